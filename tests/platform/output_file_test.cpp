// Output files: the new bytes take the name only when they are whole; a
// full disk, a file-size limit or a discarded output leaves the previous
// file and nothing else; links, devices and names that cannot be written.
#include "platform/output_file.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../support/files.h"
#include "../support/scratch_dir.h"
#include "../support/write_faults.h"

namespace vm {
namespace {

using test_support::DirListing;
using test_support::ReadFile;
using test_support::RunUnderFault;
using test_support::WriteFault;

mode_t ModeOf(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(OutputFile, TheNewFileTakesTheNameOnlyWhenCommitted) {
  const test_support::ScratchDir dir("out");
  const std::string path = dir.Path("good.pdf");
  dir.Write("good.pdf", "the previous output");
  ::chmod(path.c_str(), 0640);

  OutputFile out;
  ASSERT_TRUE(out.Open(path)) << out.Error();
  ASSERT_TRUE(out.Write(std::string(100000, 'n')));
  // While it is written the previous file is there, and the new one beside it.
  EXPECT_EQ(ReadFile(path), "the previous output");
  const std::string during = DirListing(dir.path());
  EXPECT_EQ(std::count(during.begin(), during.end(), '\n'), 2) << during;
  ASSERT_TRUE(out.Commit()) << out.Error();
  EXPECT_EQ(ReadFile(path), std::string(100000, 'n'));
  EXPECT_EQ(DirListing(dir.path()), "good.pdf\n");
  EXPECT_EQ(ModeOf(path), 0640u);  // the file keeps its permissions
}

// A file that grows large has its blocks reserved ahead of the writes; the
// reserve never shows in its size or its bytes, and none of it is left on
// the disk once the file is closed, whichever way it is closed.
TEST(OutputFile, ALargeFileReservesAheadAndKeepsNothingOfItsReserve) {
  const test_support::ScratchDir dir("out");
  std::string piece(64 * 1024 + 7, 'r');  // pieces that end inside a block
  const int pieces = 40;                    // about 2.5 MiB
  enum class End { kCommit, kPark };
  for (End end : {End::kCommit, End::kPark}) {
    const std::string path = dir.Path(end == End::kCommit ? "big.prn" : "parked.prn");
    OutputFile out;
    ASSERT_TRUE(out.Open(path)) << out.Error();
    unsigned long long reserved = 0;
    for (int i = 0; i < pieces; ++i) {
      piece[0] = char('a' + i % 26);
      ASSERT_TRUE(out.Write(piece));
      reserved = std::max(reserved, out.ReservedTo());
      if (out.BytesWritten() < OutputFile::kReserveFrom) {
        EXPECT_EQ(out.ReservedTo(), 0u);
      }
    }
    const unsigned long long size = out.BytesWritten();
    // A file system that takes no reserve (it may refuse) writes as before.
    if (reserved > 0) {
      EXPECT_GT(reserved, size - piece.size());
    }
    if (end == End::kPark) {
      ASSERT_TRUE(out.Park()) << out.Error();
    }
    ASSERT_TRUE(out.Commit()) << out.Error();
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ((unsigned long long)st.st_size, size);
    // At most the block the file ends in, beyond its size.
    EXPECT_LE((unsigned long long)st.st_blocks * 512, size + 64 * 1024) << (end == End::kCommit ? "commit" : "park");
    std::string want;
    for (int i = 0; i < pieces; ++i) {
      piece[0] = char('a' + i % 26);
      want += piece;
    }
    EXPECT_TRUE(ReadFile(path) == want);
  }
}

TEST(OutputFile, AnOutputNotCommittedLeavesThePreviousFile) {
  const test_support::ScratchDir dir("out");
  dir.Write("good.pdf", "kept");
  {
    OutputFile out;
    ASSERT_TRUE(out.Open(dir.Path("good.pdf")));
    out.Write("half a file");
  }  // never committed
  {
    OutputFile out;
    ASSERT_TRUE(out.Open(dir.Path("new.pdf")));
    out.Write("half a file");
    out.Discard();
  }
  EXPECT_EQ(DirListing(dir.path()), "good.pdf\n");
  EXPECT_EQ(dir.Read("good.pdf"), "kept");
}

int OpenDescriptors() {
  int n = 0;
  for (int fd = 0; fd < 1024; ++fd) n += ::fcntl(fd, F_GETFD) != -1;
  return n;
}

// Parked outputs hold no descriptor and keep their temporary names until
// they are committed; one that is dropped, or whose data cannot be
// flushed, leaves the previous file.
TEST(OutputFile, ParkedOutputsWaitBesideTheirNamesWithoutADescriptor) {
  const test_support::ScratchDir dir("out");
  for (const char* name : {"a.png", "b.png", "c.png", "d.png"}) dir.Write(name, std::string("old ") + name);
  const int before = OpenDescriptors();
  std::vector<OutputFile> parked;
  for (const char* name : {"a.png", "b.png", "c.png", "d.png"}) {
    OutputFile out;
    ASSERT_TRUE(out.Open(dir.Path(name))) << out.Error();
    ASSERT_TRUE(out.Write(std::string("new ") + name));
    ASSERT_TRUE(out.Park()) << out.Error();
    parked.push_back(std::move(out));
  }
  EXPECT_EQ(OpenDescriptors(), before);
  EXPECT_EQ(dir.Read("a.png"), "old a.png");
  const std::string during = DirListing(dir.path());
  EXPECT_EQ(std::count(during.begin(), during.end(), '\n'), 8) << during;

  // c's temporary file is gone: its flush fails and says so.
  const size_t at = during.find(".c.png");
  ASSERT_NE(at, std::string::npos) << during;
  const std::string cTemp = during.substr(at, during.find('\n', at) - at);
  ASSERT_EQ(::unlink(dir.Path(cTemp).c_str()), 0) << cTemp;
  EXPECT_FALSE(parked[2].Flush());
  EXPECT_NE(parked[2].Error().find("c.png"), std::string::npos) << parked[2].Error();
  EXPECT_FALSE(parked[2].Commit(false));

  for (int i : {0, 1}) {
    EXPECT_TRUE(parked[size_t(i)].Flush()) << parked[size_t(i)].Error();
    EXPECT_TRUE(parked[size_t(i)].Commit(false)) << parked[size_t(i)].Error();
  }
  parked.clear();  // d is dropped
  SyncDirectoryOf(dir.Path("a.png"));
  EXPECT_EQ(dir.Read("a.png"), "new a.png");
  EXPECT_EQ(dir.Read("b.png"), "new b.png");
  EXPECT_EQ(dir.Read("c.png"), "old c.png");
  EXPECT_EQ(dir.Read("d.png"), "old d.png");
  EXPECT_EQ(DirListing(dir.path()), "a.png\nb.png\nc.png\nd.png\n");
}

TEST(OutputFile, WriteFaultsLeaveThePreviousFileAndNoFragment) {
  for (WriteFault fault : {WriteFault::kDiskFull, WriteFault::kFileSizeLimit}) {
    const test_support::ScratchDir dir("out");
    dir.Write("good.pdf", "the previous output");
    const test_support::FaultRun run = RunUnderFault(fault, 40000, [&] {
      OutputFile out;
      if (!out.Open(dir.Path("good.pdf"))) return "open: " + out.Error();
      for (int i = 0; i < 10 && out.Write(std::string(10000, 'x')); ++i) {
      }
      return out.Commit() ? std::string("committed") : out.Error();
    });
    ASSERT_TRUE(run.ended) << FaultName(fault) << ": killed";
    EXPECT_EQ(run.result, "cannot write " + dir.Path("good.pdf") + ": " + test_support::FaultReason(fault) +
                              (fault == WriteFault::kFileSizeLimit ? " (over the file-size limit)" : ""))
        << FaultName(fault);
    EXPECT_EQ(dir.Read("good.pdf"), "the previous output") << FaultName(fault);
    EXPECT_EQ(DirListing(dir.path()), "good.pdf\n") << FaultName(fault);
  }
}

TEST(OutputFile, NamesThatCannotBeWritten) {
  const test_support::ScratchDir dir("out");
  dir.MakeDir("adir");
  struct Case {
    std::string path, reason;
  } cases[] = {
      {dir.Path("nodir/x.pdf"), "No such file or directory"},
      {dir.Path("adir"), "Is a directory"},
      {"", "No such file or directory"},
  };
  for (const Case& c : cases) {
    OutputFile out;
    EXPECT_FALSE(out.Open(c.path)) << c.path;
    EXPECT_EQ(out.Error(), "cannot write " + c.path + ": " + c.reason);
    EXPECT_FALSE(out.Write("x"));
    EXPECT_FALSE(out.Commit());
  }
  EXPECT_EQ(DirListing(dir.path()), "adir\n");
}

TEST(OutputFile, AFileTheUserMayNotWriteIsNotReplaced) {
  const test_support::ScratchDir dir("out");
  dir.Write("kept.pdf", "protected");
  ::chmod(dir.path().c_str(), 0777);
  ::chmod(dir.Path("kept.pdf").c_str(), 0444);
  // Root may write any file: the check runs as an ordinary user.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::geteuid() == 0 && ::setuid(65534) != 0) ::_exit(9);
    OutputFile out;
    const bool opened = out.Open(dir.Path("kept.pdf"));
    ::_exit(!opened && out.ErrorNumber() == EACCES ? 0 : 8);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(dir.Read("kept.pdf"), "protected");
  EXPECT_EQ(DirListing(dir.path()), "kept.pdf\n");
}

TEST(OutputFile, ALinkKeepsPointingAtTheFileItNames) {
  const test_support::ScratchDir dir("out");
  dir.Write("real/target.pdf", "old");
  ASSERT_EQ(::symlink("real/target.pdf", dir.Path("link.pdf").c_str()), 0);
  std::string error;
  ASSERT_TRUE(ReplaceFileContents(dir.Path("link.pdf"), "new", error)) << error;
  EXPECT_EQ(dir.Read("real/target.pdf"), "new");
  char buf[64] = {};
  ASSERT_GT(::readlink(dir.Path("link.pdf").c_str(), buf, sizeof buf - 1), 0);
  EXPECT_STREQ(buf, "real/target.pdf");
  EXPECT_EQ(DirListing(dir.Path("real")), "target.pdf\n");
}

TEST(OutputFile, DevicesAreWrittenInPlace) {
  OutputFile null;
  ASSERT_TRUE(null.Open("/dev/null"));
  EXPECT_TRUE(null.InPlace());
  EXPECT_TRUE(null.Write("bytes"));
  EXPECT_TRUE(null.Commit()) << null.Error();

  if (test_support::PathExists("/dev/full")) {
    OutputFile full;
    ASSERT_TRUE(full.Open("/dev/full"));
    EXPECT_FALSE(full.Write(std::string(100000, 'x')) && full.Commit());
    EXPECT_EQ(full.Error(), "cannot write /dev/full: No space left on device");
    struct stat st;
    ASSERT_EQ(::stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));  // never replaced by a file
  }
}

TEST(OutputFile, AFileIsFlushedToTheDiskWhenItReplacesOne) {
  const test_support::ScratchDir dir("out");
  dir.Write("old.prn", "the previous stream");
  struct Case {
    const char* name;
    OutputFile::Sync sync;
    bool syncs;
  } cases[] = {
      {"old.prn", OutputFile::Sync::kAlways, true},
      {"new.prn", OutputFile::Sync::kAlways, true},
      {"old.prn", OutputFile::Sync::kWhenReplacing, true},
      {"new.prn", OutputFile::Sync::kWhenReplacing, false},
  };
  for (const Case& c : cases) {
    ::unlink(dir.Path("new.prn").c_str());
    OutputFile out;
    ASSERT_TRUE(out.Open(dir.Path(c.name), c.sync)) << out.Error();
    EXPECT_EQ(out.Syncs(), c.syncs) << c.name;
    ASSERT_TRUE(out.Write("bytes"));
    ASSERT_TRUE(out.Commit()) << out.Error();
    EXPECT_EQ(ReadFile(dir.Path(c.name)), "bytes") << c.name;
    dir.Write("old.prn", "the previous stream");
  }
  OutputFile null;
  ASSERT_TRUE(null.Open("/dev/null", OutputFile::Sync::kAlways));
  EXPECT_FALSE(null.Syncs());  // a device has no disk to be flushed to
}

}  // namespace
}  // namespace vm
