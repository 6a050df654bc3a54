#include "platform/host_fs.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "../support/scratch_dir.h"

namespace vm::hostfs {
namespace {

namespace fs = std::filesystem;

const std::string kGyoretsuSjis = "\x8D\x73\x97\xF1";  // 行列
const std::string kHyoSjis = "\x95\x5C";               // 表: its trail byte is "\"

// Each test runs in a fresh temporary directory that is also the current
// directory; drive variables are cleared around it.
class HostFsTest : public ::testing::Test {
 protected:
  void SetUp() override { ClearDrives(); }
  void TearDown() override { ClearDrives(); }
  static void ClearDrives() {
    for (char c = 'A'; c <= 'Z'; ++c) unsetenv((std::string("VELMORA_DRIVE_") + c).c_str());
  }
  void Touch(const std::string& rel, const std::string& content = "x") { scratch_.Write(rel, content); }
  test_support::ScratchDir scratch_{"hostfs", test_support::ScratchDir::kEnter};
  const std::string dir_ = scratch_.path();
};

TEST_F(HostFsTest, ComponentsMatchWithoutCase) {
  Touch("VQOPT.VM8");
  Touch("FONT24/MSFIG.CHR");
  Touch("Contents.src");
  struct Case {
    std::string name, want;
  } cases[] = {
      {"VQOPT.VM8", "VQOPT.VM8"},
      {"vqopt.vm8", "VQOPT.VM8"},
      {"Vqopt.Vm8", "VQOPT.VM8"},
      {"Font24\\msfig.chr", "FONT24/MSFIG.CHR"},
      {"FONT24/MSFIG.CHR", "FONT24/MSFIG.CHR"},
      {"font24\\\\MSFIG.CHR", "FONT24/MSFIG.CHR"},  // an empty component is skipped
      {"CONTENTS.SRC", "Contents.src"},
      {".\\vqopt.vm8", "./VQOPT.VM8"},
      {"font24\\..\\vqopt.vm8", "FONT24/../VQOPT.VM8"},
      {"Font24\\", "FONT24/"},
      // Missing components keep the spelling given, so new files are created as typed.
      {"font24\\New.chr", "FONT24/New.chr"},
      {"NewDir\\Sub\\A.src", "NewDir/Sub/A.src"},
  };
  for (const auto& c : cases) EXPECT_EQ(ToHostPath(c.name), c.want) << c.name;
}

TEST_F(HostFsTest, ExactSpellingWinsOverOtherCases) {
  Touch("Index.src", "a");
  Touch("INDEX.SRC", "b");
  EXPECT_EQ(ToHostPath("Index.src"), "Index.src");
  EXPECT_EQ(ToHostPath("INDEX.SRC"), "INDEX.SRC");
  EXPECT_EQ(ToHostPath("index.src"), "INDEX.SRC");  // no exact match: the first by byte order
}

TEST_F(HostFsTest, ShiftJisNamesMeetUtf8OnDisk) {
  Touch("行列.src", "m");
  Touch("表/データ.TXT", "d");
  EXPECT_EQ(ToHostPath(kGyoretsuSjis + ".SRC"), "行列.src");
  // The trail byte 5Ch of 表 is not a directory separator.
  EXPECT_EQ(ToHostPath(kHyoSjis + "\\\x83\x66\x81\x5B\x83\x5E.txt"), "表/データ.TXT");
  std::string bytes;
  ASSERT_TRUE(ReadFile(kGyoretsuSjis + ".src", bytes));
  EXPECT_EQ(bytes, "m");
}

TEST_F(HostFsTest, ConversionsRoundTripAndReportMissingForms) {
  bool ok = false;
  EXPECT_EQ(SjisToUtf8(kGyoretsuSjis + "A\xB1\\", &ok), "行列Aｱ\\");
  EXPECT_TRUE(ok);
  EXPECT_EQ(Utf8ToSjis("行列Aｱ\\", &ok), kGyoretsuSjis + "A\xB1\\");
  EXPECT_TRUE(ok);
  Utf8ToSjis("caf\xC3\xA9", &ok);  // é has no Shift-JIS form
  EXPECT_FALSE(ok);
  Utf8ToSjis("\xF0\x9F\x98\x80", &ok);  // an emoji neither
  EXPECT_FALSE(ok);
  SjisToUtf8("ab\x88", &ok);  // lone lead byte
  EXPECT_FALSE(ok);
  // The 7-bit codes are the same in both, the backslash and tilde included.
  const std::string ascii("a\\~\x01\x7F .SRC\0z", 12);
  ok = false;
  EXPECT_EQ(SjisToUtf8(ascii, &ok), ascii);
  EXPECT_TRUE(ok);
  ok = false;
  EXPECT_EQ(Utf8ToSjis(ascii, &ok), ascii);
  EXPECT_TRUE(ok);
}

TEST_F(HostFsTest, ListingShowsShiftJisAndSkipsNamesWithoutIt) {
  Touch("b.src", "12345");
  Touch("A.SRC");
  Touch("行列.src");
  Touch("caf\xC3\xA9.src");
  Touch("bad\xFF.src");
  fs::create_directory(dir_ + "/SUB");
  std::vector<DirEntry> entries;
  ASSERT_TRUE(ListDir("", entries));
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{".", "..", "A.SRC", "SUB", "b.src", kGyoretsuSjis + ".src"}));
  EXPECT_TRUE(entries[0].isDir);
  EXPECT_TRUE(entries[3].isDir);
  EXPECT_FALSE(entries[4].isDir);
  EXPECT_EQ(entries[4].size, 5u);

  ASSERT_TRUE(ListDir("sub", entries, false));
  EXPECT_TRUE(entries.empty());
  EXPECT_FALSE(ListDir("NOSUCH", entries));
  EXPECT_GT(FreeBytes(""), 0u);
}

TEST_F(HostFsTest, DrivesMapToTheirVariablesOrTheRoot) {
  Touch("FONT24/MSFIG.CHR");
  setenv("VELMORA_DRIVE_D", dir_.c_str(), 1);
  EXPECT_EQ(ToHostPath("D:\\font24\\msfig.chr"), dir_ + "/FONT24/MSFIG.CHR");
  EXPECT_EQ(ToHostPath("d:font24\\msfig.chr"), dir_ + "/FONT24/MSFIG.CHR");
  EXPECT_EQ(ToHostPath("D:\\"), dir_ + "/");
  EXPECT_EQ(DriveRoot('c'), "/");
  EXPECT_EQ(ToHostPath("C:\\tmp"), "/tmp");
  // Relative to a host directory (the home directory), unless absolute.
  EXPECT_EQ(ResolveIn(dir_, "Font24\\MsFig.Chr"), dir_ + "/FONT24/MSFIG.CHR");
  EXPECT_EQ(ResolveIn(dir_ + "/", "vqopt.vm8"), dir_ + "/vqopt.vm8");
  EXPECT_EQ(ResolveIn("/nowhere", "D:\\FONT24"), dir_ + "/FONT24");
}

// Several names at once come out as one at a time, in every way a name is
// found (exactly, without case, the first of two spellings, not at all).
TEST_F(HostFsTest, SeveralNamesResolveAsEachAlone) {
  Touch("FONT16/A.CHR");
  Touch("Font24/A.CHR");
  Touch("font32/A.CHR");
  Touch("FONT32/A.CHR");
  Touch("fonts/FONT24/A.CHR");
  Touch("VQOPT.VM8");
  const std::vector<std::string_view> names = {"Font12", "Font16", "Font24", "Font32", "FONTS",
                                               "vqopt.vm8", "fonts\font24", "..", kHyoSjis};
  for (const std::string& home : {dir_, dir_ + "/"}) {
    const std::vector<std::string> all = ResolveEachIn(home, names);
    ASSERT_EQ(all.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(all[i], ResolveIn(home, names[i])) << names[i];
  }
  EXPECT_EQ(ResolveEachIn(dir_, {"Font32"})[0], dir_ + "/FONT32");
}

TEST_F(HostFsTest, CurrentDirectoryInDosFormAndBack) {
  fs::create_directory(dir_ + "/Paper");
  // Without drive variables the host root is drive C.
  std::string want = "C:" + dir_;
  for (char& c : want) if (c == '/') c = '\\';
  EXPECT_EQ(CurrentDirDos(), want);

  setenv("VELMORA_DRIVE_E", dir_.c_str(), 1);
  EXPECT_EQ(CurrentDirDos(), "E:\\");
  ASSERT_TRUE(ChangeDirDos("paper"));
  EXPECT_EQ(CurrentDirDos(), "E:\\Paper");
  std::string d;
  ASSERT_TRUE(DriveCurrentDir('e', d));
  EXPECT_EQ(d, "E:\\Paper");
  ASSERT_TRUE(DriveCurrentDir('B', d));
  EXPECT_EQ(d, "B:\\");
  ASSERT_TRUE(ChangeDirDos("E:\\"));
  EXPECT_EQ(fs::current_path(), fs::path(dir_));
  EXPECT_FALSE(ChangeDirDos("NOSUCH"));
  // A "\" without a drive starts at the current drive's root.
  EXPECT_EQ(ToHostPath("\\paper"), dir_ + "/Paper");
}

TEST_F(HostFsTest, HostToDosPrefersTheLongestDriveRoot) {
  fs::create_directories(dir_ + "/a/b");
  setenv("VELMORA_DRIVE_F", dir_.c_str(), 1);
  setenv("VELMORA_DRIVE_G", (dir_ + "/a/").c_str(), 1);
  std::string dos;
  ASSERT_TRUE(HostToDos(dir_ + "/a/b", dos));
  EXPECT_EQ(dos, "G:\\b");
  ASSERT_TRUE(HostToDos(dir_ + "/ab", dos));  // not under /a
  EXPECT_EQ(dos, "F:\\ab");
  ASSERT_TRUE(HostToDos("/usr/行列", dos));
  EXPECT_EQ(dos, "C:\\usr\\" + kGyoretsuSjis);
  EXPECT_FALSE(HostToDos("/usr/caf\xC3\xA9", dos));  // no Shift-JIS form
  EXPECT_FALSE(HostToDos("relative", dos));
}

TEST_F(HostFsTest, OpenWritesOverTheExistingSpellingOrCreatesTheGivenOne) {
  Touch("VQOPT.VM8", "old");
  std::FILE* f = Open("vqopt.vm8", "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("new", f);
  std::fclose(f);
  std::string bytes;
  ASSERT_TRUE(ReadHostFile(dir_ + "/VQOPT.VM8", bytes));
  EXPECT_EQ(bytes, "new");
  EXPECT_FALSE(fs::exists(dir_ + "/vqopt.vm8"));

  f = Open("Index1.src", "wb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_TRUE(fs::exists(dir_ + "/Index1.src"));
}

TEST_F(HostFsTest, FileExistsOnlyForReadableFiles) {
  Touch("A.SRC");
  fs::create_directory(dir_ + "/DIR");
  EXPECT_TRUE(FileExists("a.src"));
  EXPECT_FALSE(FileExists("dir"));
  EXPECT_FALSE(FileExists("missing.src"));
  EXPECT_FALSE(FileExists(""));
  std::string bytes = "junk";
  EXPECT_FALSE(ReadFile("missing.src", bytes));
  EXPECT_TRUE(bytes.empty());
}

}  // namespace
}  // namespace vm::hostfs
