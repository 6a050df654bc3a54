// A settings file without "Font=" (or with the settings editor's empty
// default) leaves the font path empty: the glyph directories of the home
// directory itself. This program's home keeps them in its FONTS directory,
// and an empty path must find them there rather than stop at every start
// with "Set ... and restart !".
#include <gtest/gtest.h>

#include <string>

#include "font_test_util.h"
#include "fonts/glyph_files.h"

namespace vm::fonttest {
namespace {

std::string FontWithX() {
  std::string font;
  AppendRecord(font, "X", SolidImage(8, 8));
  return font;
}

struct Files {
  explicit Files(const std::string& home, const std::string& fontPath)
      : console(backend), files(console, buffer.data(), home, fontPath) {}
  RecordingBackend backend;
  Console console;
  GlyphBuffer buffer{};
  GlyphFiles files;
};

TEST(QaEmptyFontPath, FindsTheGlyphDirectoriesOfTheHomesFontsDirectory) {
  TempDir dir;
  for (const char* d : {"FONTS/Font12/FONT", "FONTS/Font16/FONT", "FONTS/Font24/FONT"}) dir.Write(d, FontWithX());
  Files r(dir.Root(), "");
  r.files.BuildGlyphIndex();
  EXPECT_EQ(r.backend.out, "");
  EXPECT_TRUE(r.files.FindGlyph(4, "x"));
  EXPECT_EQ(r.files.DirFileName(4, "FONT"), "FONTS\\Font24\\FONT");
}

TEST(QaEmptyFontPath, SizeDirectoriesInTheHomeItselfComeFirst) {
  TempDir dir;
  for (const char* d : {"Font12/FONT", "Font16/FONT", "Font24/FONT"}) dir.Write(d, FontWithX());
  dir.Write("FONTS/Font24/FONT", "");
  Files r(dir.Root(), "");
  r.files.BuildGlyphIndex();
  EXPECT_EQ(r.backend.out, "");
  EXPECT_TRUE(r.files.FindGlyph(4, "X"));
  EXPECT_EQ(r.files.DirFileName(4, "FONT"), "Font24\\FONT");
}

TEST(QaEmptyFontPath, WithoutAnyGlyphDirectoryTheMessagesNameThePlainDirectories) {
  TempDir dir;
  dir.Write("VQOPT.VM8", "");
  Files r(dir.Root(), "");
  r.files.BuildGlyphIndex();
  EXPECT_EQ(r.backend.out,
            "\r\nSet \"Font24\\FONT\" and restart !"
            "\r\nSet \"Font16\\FONT\" and restart !"
            "\r\nSet \"Font12\\FONT\" and restart !");
}

TEST(QaEmptyFontPath, AGivenFontPathIsTakenAsItIs) {
  TempDir dir;
  dir.Write("FONTS/Font24/FONT", FontWithX());
  Files r(dir.Root(), "OTHER\\");
  r.files.SetFontPath("OTHER\\");
  EXPECT_EQ(r.files.DirFileName(4, "FONT"), "OTHER\\Font24\\FONT");
  r.files.SetFontPath("");
  EXPECT_EQ(r.files.DirFileName(4, "FONT"), "FONTS\\Font24\\FONT");
}

}  // namespace
}  // namespace vm::fonttest
