// idxsort's "Index1.src" and the collections "Contents.src" and "Index.src"
// when writing fails: a full disk or a file-size limit leaves the previous
// file as it was, with the reason reported; idxsort never writes its
// output over its input.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "../support/files.h"
#include "../support/scratch_dir.h"
#include "../support/write_faults.h"
#include "index/collect.h"
#include "index/idxsort.h"
#include "platform/locale_out.h"

namespace vm {
namespace {

using test_support::DirListing;
using test_support::WriteFault;

// Accepts every byte, so the console itself cannot fail and a status of 1 in these tests comes
// from the files.
struct StringSink : ByteSink {
  bool Put(std::string_view bytes) override {
    text.append(bytes);
    return true;
  }
  std::string text;
};

std::string ManyIndexLines(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "term" + std::to_string(i % 97) + ",,"  + std::to_string(i) + ",1\r\n";
  return s;
}

TEST(IndexWriteFaults, IdxsortKeepsThePreviousIndex) {
  for (WriteFault fault : {WriteFault::kDiskFull, WriteFault::kFileSizeLimit}) {
    test_support::ScratchDir dir("idxfault", test_support::ScratchDir::kEnter);
    dir.Write("Index.src", ManyIndexLines(3000));
    dir.Write("Index1.src", "the previous index\r\n");
    const test_support::FaultRun run = test_support::RunUnderFault(fault, 4000, [] {
      idx::HostIndexFiles files;
      StringSink sink;
      LocaleOut console(sink, LocaleEncoding{});
      const int status = idx::RunIdxsort({}, files, console, idx::kHostNameMax);
      // The result of a faulty run is a single string, so the status and the console text are
      // joined by "|" and the checks below look for "1|" at its start.
      return std::to_string(status) + "|" + sink.text;
    });
    ASSERT_TRUE(run.ended) << FaultName(fault) << ": killed";
    EXPECT_EQ(run.result.substr(0, 2), "1|") << FaultName(fault);
    EXPECT_NE(run.result.find("Index1.src: " + std::string(test_support::FaultReason(fault))), std::string::npos)
        << run.result;
    EXPECT_EQ(run.result.find("OK"), std::string::npos);
    EXPECT_EQ(dir.Read("Index1.src"), "the previous index\r\n") << FaultName(fault);
    // Nothing but the two original files may remain, so a partly written or temporary file left
    // behind would fail here.
    EXPECT_EQ(DirListing(dir.path()), "Index.src\nIndex1.src\n") << FaultName(fault);
  }
}

TEST(IndexWriteFaults, AJobsEntriesThatCannotBeWrittenAreSkippedWithAWarning) {
  for (WriteFault fault : {WriteFault::kDiskFull, WriteFault::kFileSizeLimit}) {
    test_support::ScratchDir dir("collfault", test_support::ScratchDir::kEnter);
    const std::string contents = std::string(kContentsDefinition) + "\r\ncnt(Earlier,1)\r\n";
    const std::string index = ManyIndexLines(10);
    dir.Write("Contents.src", contents);
    dir.Write("Index.src", index);
    const test_support::FaultRun run = test_support::RunUnderFault(fault, 300, [] {
      JobState job;
      job.collectContents = job.collectIndex = job.collectThisLine = true;
      job.collectPage = 2;
      Collection collection(job);
      // Each heading becomes a line of at least 35 bytes, over 1400 bytes in all, which is far
      // beyond the 300 given to RunUnderFault. The entries are only held until Flush, so this loop
      // writes no file.
      for (int i = 0; i < 40; ++i) {
        collection.Contents("A heading of some length " + std::to_string(i));
        collection.Index("term", "");
      }
      const bool ok = collection.Flush();
      std::string out = ok ? "flushed" : "failed";
      // The warnings are taken after Flush, which produces them. Both files must appear in them:
      // failing to write the contents does not keep the index from being tried and reported.
      for (const std::string& w : collection.TakeWarnings()) out += "\n" + w;
      return out;
    });
    ASSERT_TRUE(run.ended) << FaultName(fault) << ": killed";
    const std::string reason = test_support::FaultReason(fault);
    EXPECT_NE(run.result.find("failed\nthe contents of this job were not collected (40 entries): cannot write "),
              std::string::npos)
        << run.result;
    EXPECT_NE(run.result.find("Contents.src: " + reason), std::string::npos) << run.result;
    EXPECT_NE(run.result.find("\nthe index entries of this job were not collected (40 entries): cannot write "),
              std::string::npos)
        << run.result;
    EXPECT_NE(run.result.find("Index.src: " + reason), std::string::npos) << run.result;
    EXPECT_EQ(dir.Read("Contents.src"), contents) << FaultName(fault);
    EXPECT_EQ(dir.Read("Index.src"), index) << FaultName(fault);
    EXPECT_EQ(DirListing(dir.path()), "Contents.src\nIndex.src\n") << FaultName(fault);

    // The single-entry append reports the failure as its result.
    const test_support::FaultRun one = test_support::RunUnderFault(
        fault, 10, [] { return std::to_string(AddContents(kContentsFileName, "Heading", 3)); });
    ASSERT_TRUE(one.ended);
    // AddContents returns the system's error number, not just a failure flag: ENOSPC for the full
    // disk and EFBIG for the size limit. Its success value is 0.
    EXPECT_EQ(one.result, std::to_string(fault == WriteFault::kDiskFull ? ENOSPC : EFBIG));
    EXPECT_EQ(dir.Read("Contents.src"), contents) << FaultName(fault);
  }
}

TEST(IndexWriteFaults, IdxsortNeverWritesOverItsInput) {
  test_support::ScratchDir dir("idxself", test_support::ScratchDir::kEnter);
  dir.Write("Index.src", "a,,1,1\r\n");
  // A hard link gives one file two unrelated names. Comparing names, even without regard to case,
  // could not tell that they are the same, so the check has to look at the files themselves.
  ASSERT_EQ(::link("Index.src", "Other.src"), 0);
  const std::vector<std::string> cases[] = {
      {"Index.src", "Index.src"},
      {"Index.src", "INDEX.SRC"},  // the same file found without regard to case
      {"Index.src", "Other.src"},  // another name of the same file
  };
  for (const std::vector<std::string>& args : cases) {
    idx::HostIndexFiles files;
    StringSink sink;
    LocaleOut console(sink, LocaleEncoding::FromLocaleName("ja_JP.SJIS"));
    EXPECT_EQ(idx::RunIdxsort(args, files, console, idx::kHostNameMax), 1) << args[1];
    // " は入力ファイルと同じです。別の出力ファイル名を指定して下さい。"
    EXPECT_EQ(sink.text, args[1] +
                             " \x82\xcd\x93\xfc\x97\xcd\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xc6\x93\xaf\x82\xb6\x82\xc5"
                             "\x82\xb7\x81\x42\x95\xca\x82\xcc\x8f\x6f\x97\xcd\x83\x74\x83\x40\x83\x43\x83\x8b\x96\xbc"
                             "\x82\xf0\x8e\x77\x92\xe8\x82\xb5\x82\xc4\x89\xba\x82\xb3\x82\xa2\x81\x42\n");
    // The link shares its contents with Index.src, so a write in place through Other.src would
    // show up here as well.
    EXPECT_EQ(dir.Read("Index.src"), "a,,1,1\r\n");
  }
}

}  // namespace
}  // namespace vm
