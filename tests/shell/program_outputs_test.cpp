// The programs' outputs as a user meets them: a document named "notes.pdf"
// is never replaced by its own print, and under a file-size limit every
// program reports the write error and exits non-zero (never killed by
// SIGXFSZ) with the previous output as it was and no fragment beside it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "../support/files.h"
#include "../support/scratch_dir.h"
#include "../support/write_faults.h"
#include "platform/host_fs.h"

namespace vm {
namespace {

using test_support::DirListing;
using test_support::RunWithFileSizeLimit;

const long long kNoLimit = 1LL << 40;

std::string Bin(const char* name) { return std::string(VELMORA_BINARY_DIR) + "/" + name; }

std::vector<std::string> Velmora(std::vector<std::string> args) {
  std::vector<std::string> argv = {Bin("velmora"), "--home=" + std::string(VELMORA_BINARY_DIR) + "/data",
                                   "--display=headless", "--dump-screen=/dev/null"};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

// A document in Shift-JIS with CR LF line ends.
std::string Document(const std::vector<std::string>& utf8Lines) {
  std::string bytes;
  for (const std::string& l : utf8Lines) bytes += hostfs::Utf8ToSjis(l) + "\r\n";
  return bytes;
}

const std::vector<std::string> kPaper = {"!Math", "contents(Introduction) index(matrix,matrix)",
                                         "漢字と x^2+y^2 の行", "(a+b)/(c+d)", "!English", "English text."};

class ProgramOutputs : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* p : {"velmora", "idxsort", "prnrender"})
      if (!test_support::PathExists(Bin(p))) GTEST_SKIP() << p << " is not built";
  }
  // Exit code of a program that ended by itself; -1 for one killed by a signal.
  static int ExitCode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
};

TEST_F(ProgramOutputs, ADocumentNamedPdfIsNotOverwrittenByItsPrint) {
  const test_support::ScratchDir dir("notes");
  const std::string doc = Document(kPaper);
  dir.Write("notes.pdf", doc);
  std::string out;
  EXPECT_EQ(ExitCode(RunWithFileSizeLimit(dir.path(), Velmora({"notes.pdf/AP"}), kNoLimit, out)), 0) << out;
  EXPECT_EQ(dir.Read("notes.pdf"), doc);
  EXPECT_EQ(dir.Read("notes.pdf.pdf").substr(0, 5), "%PDF-");
  EXPECT_NE(out.find("1 page printed to PDF notes.pdf.pdf"), std::string::npos) << out;

  // Named as the destination, the document is refused.
  EXPECT_EQ(ExitCode(RunWithFileSizeLimit(dir.path(), Velmora({"--printer=pdf:notes.pdf", "notes.pdf/AP"}),
                                          kNoLimit, out)),
            1);
  EXPECT_NE(out.find("the PDF notes.pdf would replace the document notes.pdf"), std::string::npos) << out;
  EXPECT_EQ(dir.Read("notes.pdf"), doc);
  EXPECT_EQ(DirListing(dir.path()), "notes.pdf\nnotes.pdf.pdf\n");
}

TEST_F(ProgramOutputs, UnderAFileSizeLimitThePreviousOutputStays) {
  struct Case {
    const char* what;
    std::vector<std::string> argv;
    const char* output;  // the file the run writes
    int failure;         // the exit code when it cannot
  } cases[] = {
      {"PDF", Velmora({"--printer=pdf:good.pdf", "paper.src/AP"}), "good.pdf", 1},
      {"PNG pages", Velmora({"--printer=png:page", "paper.src/AP"}), "page-001.png", 1},
      {"printer stream", Velmora({"--printer=out.prn", "paper.src/AP"}), "out.prn", 1},
      {"contents", Velmora({"--keys-text=C<CR>", "paper.src/AO"}), "Contents.src", 1},
      {"index", Velmora({"--keys-text=I<CR>", "paper.src/AO"}), "Index.src", 1},
      {"idxsort", {Bin("idxsort"), "Big.src"}, "Index1.src", 1},
      {"prnrender", {Bin("prnrender"), "in.prn", "render.pdf"}, "render.pdf", 2},
  };
  for (const Case& c : cases) {
    const test_support::ScratchDir dir("limit");
    dir.Write("paper.src", Document(kPaper));
    std::string entries;
    for (int i = 0; i < 400; ++i) entries += "term" + std::to_string(i) + ",,1,1\r\n";
    dir.Write("Big.src", entries);
    dir.Write("in.prn", "\x1b@Hello\r\n\x0c\x1b@World\r\n\x0c");
    std::string out;
    // The earlier output, made without a limit.
    ASSERT_EQ(ExitCode(RunWithFileSizeLimit(dir.path(), c.argv, kNoLimit, out)), 0) << c.what << ": " << out;
    const std::string earlier = dir.Read(c.output);
    ASSERT_GT(earlier.size(), 10u) << c.what;
    const std::string listing = DirListing(dir.path());

    // The same run again may write only half of it.
    const int status = RunWithFileSizeLimit(dir.path(), c.argv, (long long)earlier.size() / 2, out);
    ASSERT_TRUE(WIFEXITED(status)) << c.what << ": killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), c.failure) << c.what << ": " << out;
    EXPECT_NE(out.find("File too large"), std::string::npos) << c.what << ": " << out;
    EXPECT_EQ(dir.Read(c.output), earlier) << c.what;
    EXPECT_EQ(DirListing(dir.path()), listing) << c.what;
  }
}

}  // namespace
}  // namespace vm
