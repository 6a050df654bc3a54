// Glyph files read and written whole, and the records of combined files.
#include "fonts/chr_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "../support/files.h"
#include "../support/scratch_dir.h"
#include "fonts/glyph_image.h"
#include "platform/output_file.h"

namespace vm {
namespace {

using test_support::ReadFile;
using test_support::ScratchDir;
using test_support::WriteFile;

TEST(ChrFile, ReadsTheImageItsHeaderAnnounces) {
  ScratchDir dir("chr");
  // 3 x 2 dots: one byte a plane row, four plane rows a dot row; what
  // follows the image is not part of it.
  const std::string image("\x02\x00\x01\x00\x80\x80\xa0\xa0\x40\x40\x40\x40\x00\x00", 14);
  ASSERT_TRUE(WriteFile(dir.path() + "/G.chr", image + "junk"));
  std::vector<uint8_t> got;
  EXPECT_EQ(ReadChrFile(dir.path() + "/G.chr", got), ChrRead::kOk);
  EXPECT_EQ(std::string(got.begin(), got.end()), image);
}

TEST(ChrFile, MissingShortAndOversizedFiles) {
  ScratchDir dir("chr");
  std::vector<uint8_t> got;
  EXPECT_EQ(ReadChrFile(dir.path() + "/none.chr", got), ChrRead::kNotFound);
  ASSERT_TRUE(WriteFile(dir.path() + "/short.chr", std::string("\x07\x00\x07\x00\xff", 5)));
  EXPECT_EQ(ReadChrFile(dir.path() + "/short.chr", got), ChrRead::kReadError);
  EXPECT_TRUE(got.empty());
  ASSERT_TRUE(WriteFile(dir.path() + "/head.chr", std::string("\x07", 1)));
  EXPECT_EQ(ReadChrFile(dir.path() + "/head.chr", got), ChrRead::kReadError);
  // 65 x 1 dots against a reader that takes 64 at most.
  std::string wide("\x40\x00\x00\x00", 4);
  wide += std::string(4 * 9 + 2, '\0');
  ASSERT_TRUE(WriteFile(dir.path() + "/wide.chr", wide));
  EXPECT_EQ(ReadChrFile(dir.path() + "/wide.chr", got, 64), ChrRead::kReadError);
  EXPECT_EQ(ReadChrFile(dir.path() + "/wide.chr", got, 128), ChrRead::kOk);
}

TEST(ChrFile, AFailedWriteLeavesTheOldFileAndNoOtherFile) {
  ScratchDir dir("chr");
  const std::string path = dir.path() + "/G.chr";
  ASSERT_TRUE(WriteFile(path, "old"));
  EXPECT_EQ(WriteFileReplacing(path, "new"), FileWrite::kOk);
  EXPECT_EQ(ReadFile(path), "new");
  // The disk fills up after two bytes.
  OutputFile::InjectWriteFailure(ENOSPC, 2);
  EXPECT_EQ(WriteFileReplacing(path, "newer"), FileWrite::kWriteError);
  OutputFile::InjectWriteFailure(0, -1);
  EXPECT_EQ(ReadFile(path), "new");
  // A directory in the way, or none to write in: no file can be made.
  const std::string blocked = dir.path() + "/D.chr";
  std::filesystem::create_directory(blocked);
  EXPECT_EQ(WriteFileReplacing(blocked, "new"), FileWrite::kCannotCreate);
  EXPECT_EQ(WriteFileReplacing(dir.path() + "/no/such/dir/G.chr", "x"), FileWrite::kCannotCreate);
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) (void)e, ++files;
  EXPECT_EQ(files, 2) << "G.chr and D.chr, nothing left over from the failed writes";
}

TEST(ChrFile, CombinedRecordsOfTwo24DotGlyphs) {
  std::vector<uint8_t> image(size_t(GlyphImageBytes(23, 23)), 0);
  ASSERT_TRUE(MakeBlankImage(image.data(), image.size(), 24, 24));
  std::string font;
  AppendFontRecord(font, "X", image.data(), image.size());
  AppendFontRecord(font, "YY", image.data(), image.size());
  ASSERT_EQ(font.size(), 593u);
  EXPECT_EQ(font.substr(0, 2), "\x01X");
  EXPECT_EQ(font.substr(296, 3), "\x02YY");
  EXPECT_EQ(font.substr(2, 294), std::string(image.begin(), image.end()));
}

}  // namespace
}  // namespace vm
