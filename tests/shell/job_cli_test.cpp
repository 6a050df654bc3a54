// A newcomer's runs of velmora from the command line: documents in UTF-8
// and with LF line ends, a document too long for the buffer, quiet batch
// runs, the forms of --printer, and errors and warnings as FILE:LINE.
// Runs the program of the build tree, headless, in a directory of its own.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "../support/files.h"
#include "../support/scratch_dir.h"
#include "platform/host_fs.h"

namespace vm {
namespace {

namespace fs = std::filesystem;
using test_support::ReadFile;
using test_support::WriteFile;

class JobCli : public ::testing::Test {
 protected:
  void SetUp() override {
    bin_ = std::string(VELMORA_BINARY_DIR) + "/velmora";
    if (!fs::exists(bin_)) GTEST_SKIP() << "velmora is not built";
  }

  std::string Path(const std::string& name) const { return dir_.Path(name); }

  // Shift-JIS CR LF lines from UTF-8 ones.
  static std::string SjisDoc(const std::vector<std::string>& utf8Lines) {
    std::string bytes;
    for (const std::string& l : utf8Lines) bytes += hostfs::Utf8ToSjis(l) + "\r\n";
    return bytes;
  }

  // Runs velmora in the test's directory with the build tree's data, headless
  // and with nothing on standard input; env goes before the command. The
  // exit status; standard output and error in out_ and err_.
  int Run(const std::string& args, const std::string& env = "") {
    const std::string cmd = "cd '" + dir_.path() + "' && " + env + " '" + bin_ + "' --home='" +
                            std::string(VELMORA_BINARY_DIR) + "/data' " + args +
                            " </dev/null >out.txt 2>err.txt";
    const int status = std::system(cmd.c_str());
    out_ = ReadFile(Path("out.txt"));
    err_ = ReadFile(Path("err.txt"));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  test_support::ScratchDir dir_{"jobcli"};
  std::string bin_, out_, err_;
};

TEST_F(JobCli, Utf8AndLfDocumentsPrintTheStreamOfTheirShiftJisCrLfTwin) {
  // The bundled example, as it is and as an editor of today writes it.
  const std::string sjis = ReadFile(std::string(VELMORA_SOURCE_DIR) + "/examples/paper.src");
  const std::string format = ReadFile(std::string(VELMORA_SOURCE_DIR) + "/examples/paper.FM8");
  ASSERT_FALSE(sjis.empty());
  std::string utf8 = hostfs::SjisToUtf8(sjis);
  utf8 = std::regex_replace(utf8, std::regex("\r\n"), "\n");
  ASSERT_EQ(utf8.find('\r'), std::string::npos);
  // And as iconv writes it: Shift-JIS with LF.
  const std::string sjisLf = std::regex_replace(sjis, std::regex("\r\n"), "\n");
  WriteFile(Path("sjis.src"), sjis);
  WriteFile(Path("utf8.src"), utf8);
  WriteFile(Path("sjislf.src"), sjisLf);
  for (const char* stem : {"sjis", "utf8", "sjislf"}) WriteFile(Path(std::string(stem) + ".FM8"), format);

  ASSERT_EQ(Run("--printer=raw:sjis.prn sjis.src/AP"), 0) << err_;
  ASSERT_EQ(Run("--printer=raw:utf8.prn utf8.src/AP"), 0) << err_;
  ASSERT_EQ(Run("--printer=raw:sjislf.prn sjislf.src/AP"), 0) << err_;
  const std::string a = ReadFile(Path("sjis.prn")), b = ReadFile(Path("utf8.prn"));
  EXPECT_GT(a.size(), 10000u);
  EXPECT_TRUE(a == b) << "the streams differ";
  EXPECT_TRUE(a == ReadFile(Path("sjislf.prn"))) << "the Shift-JIS LF stream differs";

  // Read as Shift-JIS on request, the UTF-8 bytes are other characters:
  // the first formula fails on them (the report shows what the job saw).
  EXPECT_EQ(Run("--encoding=sjis --printer=raw:forced.prn utf8.src/AP"), 1);
  EXPECT_EQ(err_.substr(0, 19), "utf8.src:4: error: ") << err_;
  EXPECT_EQ(Run("--printer=raw:forced.prn utf8.src/AP", "VELMORA_ENCODING=sjis"), 1);
  EXPECT_EQ(Run("--encoding=latin1 utf8.src/AP"), 2);
  EXPECT_NE(err_.find("unknown encoding"), std::string::npos) << err_;
}

TEST_F(JobCli, CharacterWithoutShiftJisFormEndsTheJobWithItsLine) {
  WriteFile(Path("emoji.src"), "!Math\nx^2\nsmile \xf0\x9f\x98\x80 here\n");
  EXPECT_EQ(Run("--printer=raw:out.prn emoji.src/AP"), 1);
  EXPECT_EQ(err_, "emoji.src:3: error: the character \"\xf0\x9f\x98\x80\" (U+1F600) has no Shift-JIS form\n");
  EXPECT_FALSE(fs::exists(Path("out.prn"))) << "nothing printed";
}

TEST_F(JobCli, DocumentBeyondTheBufferFailsUnlessTheMemoryIsRaised) {
  std::vector<std::string> lines{"!English"};
  for (int i = 1; i < 9000; ++i) lines.push_back("Line " + std::to_string(i) + " of a long document.");
  lines.push_back("ZZZ");
  WriteFile(Path("long.src"), SjisDoc(lines));

  EXPECT_EQ(Run("--printer=raw:long.prn long.src/AP"), 1);
  EXPECT_EQ(err_,
            "long.src:4600: error: the document does not fit: loading stopped here, the buffer holds 4600 lines "
            "with VELMORA_MEMORY_KB=1024; set VELMORA_MEMORY_KB=2048 or more to print it whole\n");
  EXPECT_FALSE(fs::exists(Path("long.prn"))) << "nothing printed";

  EXPECT_EQ(Run("--printer=raw:long.prn long.src/AP", "VELMORA_MEMORY_KB=2048"), 0) << err_;
  // The last line reached the paper: its three letters as printer text.
  const std::string prn = ReadFile(Path("long.prn"));
  EXPECT_TRUE(std::regex_search(prn, std::regex("\x1b\\$[^]{2}Z\x1b\\$[^]{2}Z\x1b\\$[^]{2}Z")));
}

TEST_F(JobCli, LongLinesAreWrappedWithoutAskingAndSaidSo) {
  WriteFile(Path("wide.src"), SjisDoc({"!English", "short", std::string(200, 'a')}));
  EXPECT_EQ(Run("-q --printer=raw:out.prn wide.src/AP"), 0) << err_;
  EXPECT_EQ(err_,
            "wide.src:3: warning: a line longer than 127 bytes: the document was read in wrap mode, its lines cut at "
            "70 bytes\n");
}

TEST_F(JobCli, DocumentBeyondTheMemorySaysSo) {
  // 200 KB hold the line slots but not 4000 long lines.
  std::vector<std::string> lines;
  for (int i = 0; i < 4000; ++i) lines.push_back(std::string(100, 'x'));
  WriteFile(Path("heavy.src"), SjisDoc(lines));
  EXPECT_EQ(Run("--printer=raw:out.prn heavy.src/AP", "VELMORA_MEMORY_KB=200"), 1);
  EXPECT_NE(err_.find("heavy.src:"), std::string::npos) << err_;
  EXPECT_NE(err_.find(": error: the document does not fit: loading stopped here, the memory is full with "
                      "VELMORA_MEMORY_KB=200; set VELMORA_MEMORY_KB=400 or more"),
            std::string::npos)
      << err_;
  EXPECT_FALSE(fs::exists(Path("out.prn")));
}

TEST_F(JobCli, BatchRunsWriteNoScreenAndOneLinePerReport) {
  WriteFile(Path("doc.src"), SjisDoc({"!Math", "x^2+1", "!English", "Text."}));
  EXPECT_EQ(Run("--printer=raw:out.prn doc.src/AP"), 0) << err_;
  EXPECT_EQ(out_, "") << "no screen on standard output without a terminal";
  EXPECT_EQ(err_, "velmora: 1 page printed to file out.prn\n");
  for (const char* quiet : {"--quiet", "-q"}) {
    EXPECT_EQ(Run(std::string(quiet) + " --printer=raw:out.prn doc.src/AP"), 0) << err_;
    EXPECT_EQ(out_, "");
    EXPECT_EQ(err_, "") << quiet;
  }
  // Asked for, the screens go where they are asked to.
  EXPECT_EQ(Run("--dump-screen=screen.txt --printer=raw:out.prn doc.src/AP"), 0) << err_;
  EXPECT_NE(ReadFile(Path("screen.txt")).find("Printer=EPSON VP"), std::string::npos);
}

TEST_F(JobCli, TheLineCountsWhatReachedThePrinter) {
  WriteFile(Path("doc.src"), SjisDoc({"x^2+1"}));
  struct Case {
    const char* options;  // typed at the option prompt
    const char* said;
  } cases[] = {
      {"P", "velmora: 1 page printed to file out.prn\n"},
      {"PS3", "velmora: 3 pages printed to file out.prn (3 copies)\n"},
      {"P4~6", "velmora: 0 pages printed to file out.prn\n"},
      {"PS0", "velmora: 0 pages printed to file out.prn (0 copies)\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(std::string("--printer=raw:out.prn --keys-text='") + c.options + "<CR>' doc.src/AO"), 0) << err_;
    EXPECT_EQ(err_, c.said) << c.options;
  }
}

TEST_F(JobCli, PrinterDestinationsByPrefixAndByName) {
  WriteFile(Path("doc.src"), SjisDoc({"x^2+1"}));
  struct Case {
    const char* dest;
    const char* file;   // what appears
    const char* magic;  // how it begins
    const char* said;   // in the success line
  } cases[] = {
      {"out.pdf", "out.pdf", "%PDF-", "PDF out.pdf"},
      {"PDF:x.pdf", "x.pdf", "%PDF-", "PDF x.pdf"},
      {"pages.png", "pages-001.png", "\x89PNG", "PNG pages-001.png"},
      {"raw:raw.pdf", "raw.pdf", "\x1cS", "file raw.pdf"},
      {"Raw:out.prn", "out.prn", "\x1cS", "file out.prn"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(std::string("--printer=") + c.dest + " doc.src/AP"), 0) << c.dest << ": " << err_;
    EXPECT_EQ(ReadFile(Path(c.file)).substr(0, std::string(c.magic).size()), c.magic) << c.dest;
    EXPECT_NE(err_.find(c.said), std::string::npos) << c.dest << ": " << err_;
  }
  EXPECT_EQ(Run("--printer=xyz:out doc.src/AP"), 2);
  EXPECT_NE(err_.find("unknown printer destination \"xyz:\""), std::string::npos) << err_;
  EXPECT_FALSE(fs::exists(Path("xyz:out")));
}

TEST_F(JobCli, WarningsNameTheLineAndTheJobGoesOn) {
  WriteFile(Path("warn.src"),
            SjisDoc({"!Math", "x=((a+b]", "!Foobar", "sqrt(x", "y=1", "a)b", "ー(x)", "!English",
                     "(text) and {@sqrt(x} here"}));
  EXPECT_EQ(Run("-q --printer=raw:out.prn warn.src/AP"), 0) << err_;
  // ("ー" carries a "[" as its trail byte: no bracket.)
  EXPECT_EQ(err_,
            "warn.src:2: warning: unbalanced brackets: '(' at column 4 is closed by ']' at column 8: \"x=((a+b]\"\n"
            "warn.src:3: warning: unknown command line, skipped: \"!Foobar\"\n"
            "warn.src:4: warning: unbalanced brackets: '(' at column 5 is not closed: \"sqrt(x\"\n"
            "warn.src:6: warning: unbalanced brackets: ')' at column 2 has no '(': \"a)b\"\n"
            "warn.src:9: warning: unbalanced brackets: '(' at column 18 is not closed: "
            "\"(text) and {@sqrt(x} here\"\n");
  EXPECT_TRUE(fs::exists(Path("out.prn")));
  // Definitions and the commands the formatter knows are no warnings; nor
  // are brackets in English text outside its formulas.
  WriteFile(Path("fine.src"),
            SjisDoc({"!Foot=- page -", "!half(%1)=%1/2", "!FMT KW=30", "{!Math}", "half(x)", "!English",
                     "(see above {@(a+b)/2} and @{x[1]}", "!Table", "1,2", "!TableEnd"}));
  EXPECT_EQ(Run("-q --printer=raw:out.prn fine.src/AP"), 0) << err_;
  EXPECT_EQ(err_, "");
}

TEST_F(JobCli, ErrorsQuoteTheWholeLineAndSayWhy) {
  WriteFile(Path("err.src"), SjisDoc({"!Math", "a", "$nosuchsymbol+1 and a long rest of the line"}));
  EXPECT_EQ(Run("--printer=raw:out.prn err.src/AP"), 1);
  EXPECT_EQ(err_.substr(0, 18), "err.src:3: error: ") << err_;
  EXPECT_NE(err_.find("in \"$nosuchsymbol+1 and a long rest of the line\"\n"), std::string::npos) << err_;

  WriteFile(Path("zero.src"), SjisDoc({"!Math", "calc(1/(2-2))"}));
  EXPECT_EQ(Run("--printer=raw:out.prn zero.src/AP"), 1);
  EXPECT_NE(err_.find("zero.src:2: error: "), std::string::npos) << err_;
  EXPECT_NE(err_.find("(division by zero) in \"calc(1/(2-2))\""), std::string::npos) << err_;
}

TEST_F(JobCli, CollectedIndexAndItsSortFollowTheDocumentsEncoding) {
  const std::string matrixUtf8 = "\xe8\xa1\x8c\xe5\x88\x97";    // "行列"
  const std::string readingUtf8 = "\xe3\x81\x8e\xe3\x82\x87";   // "ぎょ"
  WriteFile(Path("idx.src"), "!Math\na\nc index(" + matrixUtf8 + "," + readingUtf8 + ")\nd index(vector,vec)\n");
  EXPECT_EQ(Run("-q --printer=raw:out.prn --keys-text='I<CR>' idx.src/AO"), 0) << err_;
  EXPECT_EQ(ReadFile(Path("Index.src")), matrixUtf8 + "," + readingUtf8 + ",1,3\nvector,vec,1,4\n");

  const std::string idxsort = std::string(VELMORA_BINARY_DIR) + "/idxsort";
  ASSERT_EQ(std::system(("cd '" + dir_.path() + "' && '" + idxsort + "' >/dev/null 2>&1").c_str()), 0);
  const std::string sorted = ReadFile(Path("Index1.src"));
  EXPECT_NE(sorted.find("idx(" + matrixUtf8 + ",(1))\n"), std::string::npos) << sorted;
  EXPECT_EQ(sorted.find('\r'), std::string::npos) << "LF line ends, as the index had";
}

TEST_F(JobCli, VersionNamesTheProgramAndTheBanner) {
  EXPECT_EQ(Run("--version"), 0);
  EXPECT_EQ(out_.substr(0, 8), "velmora ");
  EXPECT_NE(out_.find("\n*    Velmora        V.8.23c        *\n"), std::string::npos) << out_;
}

}  // namespace
}  // namespace vm
