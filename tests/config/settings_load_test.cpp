// LoadSettings on real files: which format file is read, what it reports
// missing, the width table, and the shipped default settings file. (What
// the user is told about missing files: tests/format/settings_prompts_test.)
#include <string>

#include <gtest/gtest.h>

#include "../support/files.h"
#include "../support/scratch_dir.h"
#include "config/settings.h"

namespace vm {
namespace {

// The current directory while a test runs, with the home directory "home"
// in it.
struct ScratchDir : test_support::ScratchDir {
  ScratchDir() : test_support::ScratchDir("settings", kEnter) { MakeDir("home"); }
  std::string home() const { return Path("home"); }
};

struct Loaded {
  PageSettings s;
  SettingsLoad load;
};

Loaded Load(const std::string& home, const std::string& documentName) {
  Loaded r;
  SettingsSource src;
  src.homeDir = home;
  src.documentName = documentName;
  r.load = LoadSettings(r.s, src);
  return r;
}

const char kWidths[] = "A 14\r\nB 12\r\n";

TEST(FormatFileName, FromTheDocumentName) {
  struct Case {
    const char* doc;
    const char* file;
  } cases[] = {{"PAPER.SRC", "PAPER.FM8"},
               {"PAPER.SRC/X", "PAPER.FM8"},
               {"paper", "paper.FM8"},
               {"", "VQOPT.VM8"},
               {".SRC", "VQOPT.VM8"},
               {"/AP", "VQOPT.VM8"},
               // Cut to 32 characters first.
               {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.SRC", "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345.FM8"},
               // Only the name counts against the capacity; its directory stays.
               {"C:\\home\\writer\\papers\\2026\\draft.v2\\PAPER.SRC/AP",
                "C:\\home\\writer\\papers\\2026\\draft.v2\\PAPER.FM8"}};
  for (const auto& c : cases) EXPECT_EQ(FormatFileName(c.doc), c.file) << c.doc;
}

TEST(LoadSettings, DocumentFormatFileInTheCurrentDirectory) {
  ScratchDir dir;
  dir.Write("PAPER.FM8", "KW=20\r\n");
  dir.Write("VQOPT.VM8", "KW=22\r\n");
  dir.Write("home/VQOPT.VM8", "KW=24\r\n");
  dir.Write("home/EWIDTH.DAT", kWidths);
  EXPECT_EQ(Load(dir.home(), "PAPER.SRC").s.KW, 20);
  // Without its own format file the document takes the home directory's.
  EXPECT_EQ(Load(dir.home(), "OTHER.SRC").s.KW, 24);
  // Without a document name: VQOPT.VM8 of the current directory first.
  EXPECT_EQ(Load(dir.home(), "").s.KW, 22);
}

TEST(LoadSettings, FormatFileInUtf8WithLf) {
  ScratchDir dir;
  // "Fig=図面\" in UTF-8: the figure path arrives in Shift-JIS.
  dir.Write("PAPER.FM8", "KW=20\nFig=\xe5\x9b\xb3\xe9\x9d\xa2\\\nLI=9\n");
  dir.Write("home/EWIDTH.DAT", kWidths);
  const Loaded r = Load(dir.home(), "PAPER.SRC");
  EXPECT_EQ(r.s.KW, 20);
  EXPECT_EQ(r.s.LI, 9);
  EXPECT_EQ(r.s.figPath, "\x90\x7d\x96\xca\\");
}

TEST(LoadSettings, NamesMatchWhateverTheirCase) {
  ScratchDir dir;
  dir.Write("paper.fm8", "KW=20\r\n");
  dir.Write("home/vqopt.vm8", "KW=24\r\n");
  dir.Write("home/ewidth.dat", kWidths);
  EXPECT_EQ(Load(dir.home(), "PAPER.SRC").s.KW, 20);
  const Loaded r = Load(dir.home(), "X.SRC");
  EXPECT_EQ(r.s.KW, 24);
  EXPECT_TRUE(r.s.widthTablePresent);
}

TEST(LoadSettings, NoFormatFileAnywhere) {
  ScratchDir dir;
  dir.Write("home/EWIDTH.DAT", kWidths);
  const Loaded r = Load(dir.home(), "PAPER.SRC");
  EXPECT_FALSE(r.load.formatFileRead);
  EXPECT_EQ(r.s.PW, 1020);
  EXPECT_EQ(r.s.KW, 30);
  // The width table is still read.
  EXPECT_TRUE(r.s.widthTablePresent);
  EXPECT_EQ(r.s.propWidth['A' - 33], 14);
}

TEST(LoadSettings, DirectoryNamedLikeTheFileIsNoFile) {
  ScratchDir dir;
  dir.MakeDir("VQOPT.VM8");
  dir.Write("home/VQOPT.VM8", "KW=24\r\n");
  dir.Write("home/EWIDTH.DAT", kWidths);
  EXPECT_EQ(Load(dir.home(), "").s.KW, 24);
}

TEST(LoadSettings, MissingWidthTableIsReportedWithItsPath) {
  ScratchDir dir;
  dir.Write("home/VQOPT.VM8", "EFile=NOWIDTH.DAT\r\n");
  const Loaded r = Load(dir.home(), "");
  EXPECT_TRUE(r.load.formatFileRead);
  EXPECT_FALSE(r.load.widthTableRead);
  EXPECT_EQ(r.load.widthTablePath, dir.home() + "/NOWIDTH.DAT");
  EXPECT_FALSE(r.s.widthTablePresent);
  for (uint8_t w : r.s.propWidth) EXPECT_EQ(w, 0);
}

TEST(LoadSettings, SavedCopyAndFontPathReturned) {
  ScratchDir dir;
  dir.Write("home/VQOPT.VM8", "Font=A:\\FONT\r\nPaper=A4\r\nKW=26\r\nLM=3\r\n");
  dir.Write("home/EWIDTH.DAT", kWidths);
  const Loaded r = Load(dir.home(), "");
  EXPECT_EQ(r.load.fontPath, "A:\\FONT\\");
  EXPECT_EQ(r.s.saved.KW, 26);
  EXPECT_EQ(r.s.saved.PW, 1170);
  EXPECT_EQ(r.s.saved.LM, 3);
  EXPECT_EQ(r.s.saved.PL, 255);
}

TEST(LoadSettings, ReloadStartsFromTheDefaults) {
  ScratchDir dir;
  dir.Write("home/VQOPT.VM8", "Syntax=3\r\n");
  dir.Write("home/EWIDTH.DAT", kWidths);
  PageSettings s;
  SettingsSource src;
  src.homeDir = dir.home();
  LoadSettings(s, src);
  EXPECT_FALSE(s.slashBindsStrongly);
  dir.Write("home/VQOPT.VM8", "Syntax=7\r\n");
  LoadSettings(s, src);
  EXPECT_TRUE(s.slashBindsStrongly);
  EXPECT_TRUE(s.functionsWithoutBang);
}

TEST(LoadSettings, BigBinaryFileDoesNoHarm) {
  ScratchDir dir;
  std::string junk;
  uint32_t x = 12345;
  for (int i = 0; i < 200000; ++i) {
    x = x * 1103515245u + 12345u;
    junk += static_cast<char>(x >> 24);
  }
  junk += "\r\nKW=21\r\n";
  dir.Write("home/VQOPT.VM8", junk);
  dir.Write("home/EWIDTH.DAT", junk);
  const Loaded r = Load(dir.home(), "");
  EXPECT_EQ(r.s.KW, 21);
  EXPECT_TRUE(r.s.widthTablePresent);
}

TEST(WidthTable, Entries) {
  struct Case {
    std::string text;
    char ch;
    int width;
  } cases[] = {
      {"A 14\r\nB 12\r\n", 'A', 14},
      {"A 14\r\nB 12\r\n", 'B', 12},
      {"A 14", 'A', 14},                      // no line end at the end
      {"  C 9\r\n", 'C', 9},                  // blanks before the entry
      {"A\t 7 comment 99\r\n", 'A', 7},      // the rest of the line is skipped
      {"A 300\r\n", 'A', 44},                 // low 8 bits
      {"A 99999\r\n", 'A', 0},                // no 16-bit integer: no width
      {"Q\r\nR 3\r\n", 'Q', 0},              // an entry without a number
      {"Q\r\nR 3\r\n", 'R', 3},
      {"Q x\r\nR 3\r\n", 'R', 3},
      {"A 5\r\nA 6\r\n", 'A', 6},             // the last entry wins
      {"~ 5\r\n! 6\r\n", '~', 5},
      {"~ 5\r\n! 6\r\n", '!', 6},
      // Japanese text is skipped: the trail byte 7Bh of "本" is no entry,
      // the "Z" after it is.
      {"\x93\xfa\x96\x7b Z 7\r\n{ 4\r\n", '{', 4},
      {"\x93\xfa\x96\x7b Z 7\r\n", 'Z', 7},
      {"\x96\x7b 7\r\n", '{', 0},
  };
  for (const auto& c : cases) {
    PageSettings s;
    ReadWidthTable(s, c.text);
    EXPECT_TRUE(s.widthTablePresent);
    EXPECT_EQ(s.propWidth[static_cast<unsigned char>(c.ch) - 33], c.width) << c.text;
  }
}

TEST(WidthTable, ClearedBeforeReading) {
  PageSettings s;
  s.propWidth.fill(9);
  ReadWidthTable(s, "A 1\r\n");
  EXPECT_EQ(s.propWidth['A' - 33], 1);
  EXPECT_EQ(s.propWidth['B' - 33], 0);
}

std::string SourceData(const char* name) {
  return test_support::ReadFile(std::string(VELMORA_SOURCE_DIR) + "/data/" + name);
}

TEST(ShippedData, DefaultSettingsFileAsTheEditorWritesIt) {
  const std::string bytes = SourceData("VQOPT.VM8");
  const char* keys[] = {"Font=", "Prn=", "Paper=", "LM0=", "LM1=", "LM2=", "US=", "LM=", "PB=", "LI=", "LH=",
                        "KW=",   "EW=",  "EFile=", "PW=",  "PH=",  "PL=",  "Syntax=", "VL=", "CRT=", "Fig="};
  size_t at = 0;
  for (const char* key : keys) {
    const size_t end = bytes.find("\r\n", at);
    ASSERT_NE(end, std::string::npos) << key;
    const std::string line = bytes.substr(at, end - at);
    EXPECT_EQ(line.rfind(key, 0), 0u) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos);
    at = end + 2;
  }
  EXPECT_EQ(at, bytes.size());
}

TEST(ShippedData, DefaultSettingsLoad) {
  // The build tree's home directory: the shipped files plus the generated
  // width table.
  const std::string home = std::string(VELMORA_BINARY_DIR) + "/data";
  ScratchDir dir;  // an empty current directory
  const Loaded r = Load(home, "");
  EXPECT_TRUE(r.load.formatFileRead);
  EXPECT_TRUE(r.load.widthTableRead);
  EXPECT_EQ(r.load.fontPath, "FONTS\\");
  EXPECT_EQ(r.s.prn, kPrnVP);
  EXPECT_EQ(r.s.paper, kPaperA4);
  // A page as one expects it on A4 (210 x 297 mm): about 20 mm of white
  // left and right, a top margin above the head and room for the foot.
  EXPECT_EQ(r.s.LM0, 8);
  EXPECT_EQ(r.s.PW, 1200);
  EXPECT_EQ(r.s.US, 142);
  EXPECT_EQ(r.s.PH, 1880);
  const double mmPerDot = 25.4 / 180, mmPerColumn = 25.4 / 10;
  const double left = r.s.LM0 * mmPerColumn, right = 210 - left - r.s.PW * mmPerDot;
  EXPECT_NEAR(left, 20, 1.5);
  EXPECT_NEAR(right, 20, 1.5);
  EXPECT_NEAR(r.s.US * mmPerDot, 20, 1.5);
  // The foot sits LI below the text area; a foot line of 30 dots leaves
  // the bottom margin.
  EXPECT_GT(297 - (r.s.PH + r.s.LI + 30) * mmPerDot, 18);
  // Kanji solid at the printer's 24-dot kanji; one-byte characters at the
  // printer's 10 per inch.
  EXPECT_EQ(r.s.KW, 24);
  EXPECT_EQ(r.s.EW, 18);
  EXPECT_EQ(r.s.LI, 18);
  EXPECT_EQ(r.s.LM, 0);
  EXPECT_EQ(r.s.LM2, 68);
  EXPECT_EQ(r.s.PL, 255);
  EXPECT_EQ(r.s.VL, 15);
  EXPECT_EQ(r.s.syntaxLevel, 8);
  EXPECT_EQ(r.s.eFile, "EWIDTH.DAT");
  EXPECT_TRUE(r.s.widthTablePresent);
  for (int c = 33; c <= 126; ++c) {
    EXPECT_GT(r.s.propWidth[c - 33], 0) << static_cast<char>(c);
    EXPECT_LE(r.s.propWidth[c - 33], 30) << static_cast<char>(c);
  }
}

}  // namespace
}  // namespace vm
