#include "fonts/glyph_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "font_test_util.h"

namespace vm {
namespace {

using fonttest::AppendRecord;
using fonttest::Art;
using fonttest::AsString;
using fonttest::Bytes;
using fonttest::ImageFromArt;
using fonttest::SolidImage;

const std::string kDiskError = "\x1b[1;1HDisk Error. Press [ESC] \x1b[0K\r\x1b[0K";

class GlyphFilesTest : public fonttest::GlyphFilesFixture {
 protected:

  // Writes the FONT of the 24-dot directory and indexes it.
  void Font24(const std::string& bytes, bool index = true) {
    dir_.Write("FONTS/Font24/FONT", bytes);
    if (index) files_.BuildGlyphIndex();
    backend_.out.clear();
  }
  std::string FontName() const { return files_.DirFileName(4, "FONT"); }
};

TEST_F(GlyphFilesTest, SizeCodesSelectDirectories) {
  const int want[] = {1, 1, 2, 2, 4, 4, 6, 4, 4};
  for (int s = 0; s <= 8; ++s) EXPECT_EQ(files_.DirCodeOfSize(s), want[s]) << s;
  EXPECT_EQ(files_.DirCodeOfSize(-3), 1);
  EXPECT_EQ(files_.Directory(1), "Font12\\");
  EXPECT_EQ(files_.Directory(6), "Font32\\");
  EXPECT_EQ(files_.DirFileName(2, "FONT"), "FONTS\\Font16\\FONT");
}

TEST_F(GlyphFilesTest, SingleFileWinsOverTheCombinedFile) {
  std::string font;
  AppendRecord(font, "SUM", ImageFromArt({"#.", ".#"}));
  Font24(font);
  dir_.Write("FONTS/Font24/SUM.chr", AsString(ImageFromArt({".#", "#."})));
  ASSERT_TRUE(files_.FindGlyph(4, "sum"));
  EXPECT_EQ(Art(files_.Image()), (std::vector<std::string>{".#", "#."}));
  EXPECT_EQ(files_.OpenCounts().combined, 1);  // only the indexing scan
}

TEST_F(GlyphFilesTest, SingleFilesAreFoundInAnyCaseAndOnlyWhileTheyAreThere) {
  std::string font;
  AppendRecord(font, "SUM", ImageFromArt({"#."}));
  Font24(font);
  const std::vector<std::string> single = {".#", "#."};
  for (const char* onDisk : {"sum.CHR", "Sum.chr", "SUM.CHR"}) {
    SCOPED_TRACE(onDisk);
    const std::string path = dir_.Path(std::string("FONTS/Font24/") + onDisk);
    dir_.Write(std::string("FONTS/Font24/") + onDisk, AsString(ImageFromArt({".#", "#."})));
    ASSERT_TRUE(files_.FindGlyph(4, "sum"));
    EXPECT_EQ(Art(files_.Image()), single);
    // Gone again: the combined file's record is what there is.
    ASSERT_EQ(std::remove(path.c_str()), 0);
    ASSERT_TRUE(files_.FindGlyph(4, "Sum"));
    EXPECT_EQ(Art(files_.Image()), (std::vector<std::string>{"#."}));
  }
}

TEST_F(GlyphFilesTest, CombinedRecordsAndTheirSizes) {
  std::string font;
  AppendRecord(font, "", SolidImage(16, 16));     // empty name: 135 bytes
  AppendRecord(font, "A", SolidImage(24, 24));    // 296 bytes at 135
  AppendRecord(font, "dot", ImageFromArt({"#"}));  // at 135 + 296
  Font24(font);
  ASSERT_EQ(files_.Index().size(), 3u);
  EXPECT_EQ(files_.Index()[0].position, 0);
  EXPECT_EQ(files_.Index()[1].position, 135);
  EXPECT_EQ(files_.Index()[2].position, 135 + 295 + 1);
  EXPECT_EQ(files_.Index()[2].name, "DOT");
  ASSERT_TRUE(files_.FindGlyph(4, "Dot"));
  EXPECT_EQ(ImageWidth(files_.Image()), 1);
  ASSERT_TRUE(files_.FindGlyph(4, ""));
  EXPECT_EQ(ImageWidth(files_.Image()), 16);
}

TEST_F(GlyphFilesTest, MissingNameOpensFilesOnlyUntilTenOthersPushItOut) {
  Font24("");
  EXPECT_FALSE(files_.FindGlyph(4, "NOPE"));
  const int opens = files_.OpenCounts().single + files_.OpenCounts().combined;
  EXPECT_TRUE(files_.InMissList(4, "NOPE"));
  EXPECT_FALSE(files_.FindGlyph(4, "nope"));
  EXPECT_FALSE(files_.FindGlyph(4, "NOPE"));
  // A .chr that appears now is not seen while the name is in the list...
  dir_.Write("FONTS/Font24/NOPE.chr", AsString(ImageFromArt({"#"})));
  EXPECT_FALSE(files_.FindGlyph(4, "NOPE"));
  EXPECT_EQ(files_.OpenCounts().single + files_.OpenCounts().combined, opens);
  for (int i = 0; i < 9; ++i) EXPECT_FALSE(files_.FindGlyph(4, "X" + std::to_string(i)));
  EXPECT_TRUE(files_.InMissList(4, "NOPE"));
  EXPECT_FALSE(files_.FindGlyph(4, "X9"));  // the eleventh overwrites the first
  EXPECT_FALSE(files_.InMissList(4, "NOPE"));
  EXPECT_TRUE(files_.FindGlyph(4, "NOPE"));  // ...and is after it was pushed out
}

TEST_F(GlyphFilesTest, MissListKeepsDirectoriesApart) {
  dir_.Write("FONTS/Font16/A.chr", AsString(ImageFromArt({"#"})));
  EXPECT_FALSE(files_.FindGlyph(4, "A"));
  EXPECT_TRUE(files_.FindGlyph(2, "A"));
}

TEST_F(GlyphFilesTest, NameNotInTheIndexIsNotLookedForInTheCombinedFile) {
  Font24("");
  std::string font;
  AppendRecord(font, "LATE", ImageFromArt({"#"}));
  dir_.Write("FONTS/Font24/FONT", font);  // added after the index was built
  const int combined = files_.OpenCounts().combined;
  EXPECT_FALSE(files_.FindGlyph(4, "LATE"));
  EXPECT_EQ(files_.OpenCounts().combined, combined);
}

TEST_F(GlyphFilesTest, RecordsOverTheEdgesOfTheReadsAreFound) {
  // 900 records of 19 bytes (an 8-letter name, a 1 x 1 image whose four
  // plane bytes tell it apart) make a file of over 17 KB in which every
  // 4 KB edge falls inside a record: at 4096, 8192, 12288 and 16384 it cuts
  // a header, a name, an image and a name. The scan that indexes the file
  // passes them all, and each is found with its own image.
  std::vector<std::pair<std::string, Bytes>> glyphs;
  std::string font;
  for (int i = 0; i < 900; ++i) {
    Bytes img = ImageFromArt({"#"});
    for (int p = 0; p < 4; ++p) img[size_t(4 + p)] = uint8_t((i >> (2 * p)) * 37 + p);
    char name[9];
    std::snprintf(name, sizeof name, "N%07d", i);
    AppendRecord(font, name, img);
    glyphs.emplace_back(name, img);
  }
  ASSERT_EQ(font.size(), 900u * 19);
  Font24(font);  // indexed by scanning the file
  for (bool indexFile : {false, true}) {
    if (indexFile) {
      files_.BuildGlyphIndex();  // from the index file the scan wrote
      backend_.out.clear();      // (the other size directories are missing)
    }
    EXPECT_EQ(files_.OpenCounts().indexFile, indexFile ? 1 : 0);
    for (const auto& [name, img] : glyphs) {
      ASSERT_TRUE(files_.FindGlyph(4, name)) << name;
      EXPECT_EQ(Bytes(files_.Image(), files_.Image() + img.size()), img) << name;
    }
    EXPECT_EQ(backend_.out, "");
  }
}

TEST_F(GlyphFilesTest, StaleIndexPositionScansOnToTheEnd) {
  std::string font;
  AppendRecord(font, "P", ImageFromArt({"#"}));
  AppendRecord(font, "Q", ImageFromArt({"##"}));
  Font24(font);
  // The file is rewritten after indexing: Q moves to the front, P behind a
  // new record; every indexed position still starts a record.
  std::string moved;
  AppendRecord(moved, "Q", ImageFromArt({"###"}));
  AppendRecord(moved, "R", ImageFromArt({"#"}));
  AppendRecord(moved, "P", ImageFromArt({"####"}));
  dir_.Write("FONTS/Font24/FONT", moved);
  ASSERT_TRUE(files_.FindGlyph(4, "P"));  // indexed at 0: found further on
  EXPECT_EQ(ImageWidth(files_.Image()), 4);
  // Q was indexed at 12, behind its new place: the walk from there reads R
  // and P and reaches the end.
  EXPECT_FALSE(files_.FindGlyph(4, "Q"));
  EXPECT_EQ(backend_.out, "");
}

TEST_F(GlyphFilesTest, FileChangedToGarbageAtTheIndexedPosition) {
  std::string font;
  AppendRecord(font, "AAAA", SolidImage(8, 8));
  AppendRecord(font, "B", ImageFromArt({"#"}));
  Font24(font);
  // B's record position now falls in the middle of a huge-looking header.
  std::string garbage(font.size(), '\xFF');
  dir_.Write("FONTS/Font24/FONT", garbage);
  EXPECT_FALSE(files_.FindGlyph(4, "B"));
  EXPECT_EQ(backend_.out, kDiskError);  // the name bytes run past the end
}

struct CorruptCase {
  const char* what;
  std::string bytes;  // the FONT file
  bool indexError;    // the indexing scan shows the disk error
  bool found;         // glyph "G" found afterwards
  bool findError;     // looking for it shows the disk error
};

TEST_F(GlyphFilesTest, CorruptCombinedFiles) {
  const Bytes img = ImageFromArt({"##", "#."});
  std::string good;
  AppendRecord(good, "G", img);
  Bytes huge = img;
  WriteLe16(huge.data(), 0xFFFF);  // announces 65536 x 2: far over the buffer
  std::string hugeG, hugeH;
  AppendRecord(hugeG, "G", huge);
  AppendRecord(hugeH, "H", huge);
  std::string bigRec;
  AppendRecord(bigRec, "G", SolidImage(64, 64));  // 2054 bytes: fits
  Bytes over = ImageFromArt({"#"});
  WriteLe16(over.data(), 71);  // 72 x 64: 2310 bytes, more than the buffer
  WriteLe16(over.data() + 2, 63);
  std::string overRec;
  AppendRecord(overRec, "G", over);

  const CorruptCase cases[] = {
      {"good", good, false, true, false},
      {"truncated image", good.substr(0, good.size() - 3), false, false, true},
      {"truncated header", good.substr(0, 4), true, false, false},
      {"name length past the end", std::string("\xC8G", 2), true, false, false},
      {"huge header asked for", hugeG, false, false, true},
      {"huge record ends the walk", hugeH.substr(0, 7) + good, false, false, false},
      {"64 x 64 fits", bigRec, false, true, false},
      {"72 x 64 refused", overRec + std::string(2300, '\0'), false, false, true},
      {"zero bytes", "", false, false, false},
  };
  for (const CorruptCase& c : cases) {
    SCOPED_TRACE(c.what);
    fonttest::RecordingBackend backend;
    Console console(backend);
    GlyphBuffer buffer;
    buffer.fill(0x5A);
    fonttest::TempDir dir;
    dir.Write("F/Font24/FONT", c.bytes);
    GlyphFiles files(console, buffer.data(), dir.Root(), "F\\");
    files.IndexDirectory(4);  // indexing walks the whole file
    EXPECT_EQ(backend.out, c.indexError ? kDiskError : "");
    backend.out.clear();
    EXPECT_EQ(files.FindGlyph(4, "G"), c.found);
    EXPECT_EQ(backend.out, c.findError ? kDiskError : "");
  }
}

struct SingleCase {
  const char* what;
  std::string bytes;
  bool found;
};

TEST_F(GlyphFilesTest, CorruptSingleGlyphFiles) {
  const Bytes img = ImageFromArt({"##", "#."});
  Bytes huge = img;
  WriteLe16(huge.data() + 2, 0x7FFF);
  const SingleCase cases[] = {
      {"good", AsString(img), true},
      {"longer than its image", AsString(img) + "junk", true},
      {"truncated", AsString(img).substr(0, 9), false},
      {"header only", AsString(img).substr(0, 3), false},
      {"empty", "", false},
      {"huge header", AsString(huge) + std::string(3000, '\0'), false},
  };
  for (const SingleCase& c : cases) {
    SCOPED_TRACE(c.what);
    backend_.out.clear();
    dir_.Write("FONTS/Font12/G.chr", c.bytes);
    files_.ClearMissList();
    EXPECT_EQ(files_.FindGlyph(1, "G"), c.found);
    EXPECT_EQ(backend_.out, c.found ? "" : kDiskError);
    // A read error is no miss: the name is not remembered as missing.
    EXPECT_FALSE(files_.InMissList(1, "G"));
  }
}

TEST_F(GlyphFilesTest, LoadBufferIsNotTouchedPastItsEnd) {
  // The buffer sits between guards; a refused 65 x 65 glyph must not reach them.
  struct Guarded {
    uint8_t before[64];
    GlyphBuffer buf;
    uint8_t after[64];
  } g;
  std::memset(g.before, 0xEE, sizeof g.before);
  std::memset(g.after, 0xEE, sizeof g.after);
  GlyphFiles files(console_, g.buf.data(), dir_.Root(), "FONTS\\");
  Bytes over = SolidImage(65, 65);
  dir_.Write("FONTS/Font24/G.chr", AsString(over));
  EXPECT_FALSE(files.FindGlyph(4, "G"));
  for (uint8_t b : g.after) ASSERT_EQ(b, 0xEE);
  for (uint8_t b : g.before) ASSERT_EQ(b, 0xEE);
}

TEST_F(GlyphFilesTest, MissingCombinedFileForAnIndexedName) {
  std::string font;
  AppendRecord(font, "G", ImageFromArt({"#"}));
  Font24(font);
  std::filesystem::remove(dir_.Root() + "FONTS/Font24/FONT");
  EXPECT_FALSE(files_.FindGlyph(4, "G"));
  EXPECT_EQ(backend_.out, "\r\nSet \"FONTS\\Font24\\FONT\" and restart !");
}

// The combined file stays open between lookups; what the next lookup reads
// is the file as it is then, however it was changed.
TEST_F(GlyphFilesTest, CombinedFileChangedBetweenLookupsIsReadAsItIsNow) {
  struct Case {
    const char* how;
    bool replace;  // written beside and renamed over it, else written over in place
  };
  for (const Case& c : {Case{"in place", false}, Case{"replaced", true}}) {
    SCOPED_TRACE(c.how);
    std::string font;
    AppendRecord(font, "G", ImageFromArt({"#"}));
    Font24(font);
    ASSERT_TRUE(files_.FindGlyph(4, "G"));
    EXPECT_EQ(ImageWidth(files_.Image()), 1);
    for (int width = 2; width <= 3; ++width) {
      std::string next;
      AppendRecord(next, "G", ImageFromArt({std::string(size_t(width), '#')}));
      if (c.replace) {
        dir_.Write("FONTS/Font24/FONT.NEW", next);
        ASSERT_EQ(std::rename(dir_.Path("FONTS/Font24/FONT.NEW").c_str(), dir_.Path("FONTS/Font24/FONT").c_str()), 0);
      } else {
        dir_.Write("FONTS/Font24/FONT", next);
      }
      ASSERT_TRUE(files_.FindGlyph(4, "G"));
      EXPECT_EQ(ImageWidth(files_.Image()), width);
    }
  }
  EXPECT_EQ(backend_.out, "");
}

TEST_F(GlyphFilesTest, MissingFileNamedWithControlBytesIsShown) {
  const std::string dir = "F\x1b[2J\x07";
  GlyphFiles files(console_, buffer_.data(), dir_.Root(), dir + "\\");
  std::string font;
  AppendRecord(font, "G", ImageFromArt({"#"}));
  dir_.Write(dir + "/Font24/FONT", font);
  files.BuildGlyphIndex();
  std::filesystem::remove(dir_.Root() + dir + "/Font24/FONT");
  backend_.out.clear();
  EXPECT_FALSE(files.FindGlyph(4, "G"));
  EXPECT_EQ(backend_.out, "\r\nSet \"F^[[2J^G\\Font24\\FONT\" and restart !");
}

TEST_F(GlyphFilesTest, NamesThatAreNoFileNames) {
  dir_.Write("G.chr", AsString(ImageFromArt({"#"})));
  // "..\..\G" would leave the size directory.
  EXPECT_FALSE(files_.FindGlyph(4, "..\\..\\G"));
  EXPECT_FALSE(files_.FindGlyph(4, "../../G"));
  EXPECT_EQ(files_.OpenCounts().single, 0);
}

TEST_F(GlyphFilesTest, IndexStopsAtAThousandEntries) {
  std::string font;
  for (int i = 0; i < 1005; ++i) AppendRecord(font, "G" + std::to_string(i), ImageFromArt({"#"}));
  Font24(font);
  EXPECT_EQ(files_.Index().size(), 1000u);
  EXPECT_TRUE(files_.FindGlyph(4, "G999"));
  EXPECT_FALSE(files_.FindGlyph(4, "G1000"));
  dir_.Write("FONTS/Font24/G1001.chr", AsString(ImageFromArt({"#"})));
  EXPECT_TRUE(files_.FindGlyph(4, "G1001"));  // only as a single glyph file
}

TEST_F(GlyphFilesTest, LongRecordNamesAreScannedButNotIndexed) {
  std::string font;
  AppendRecord(font, "NINECHARS", ImageFromArt({"#"}));
  AppendRecord(font, "OK", ImageFromArt({"##"}));
  Font24(font);
  ASSERT_EQ(files_.Index().size(), 1u);
  EXPECT_EQ(files_.Index()[0].name, "OK");
  EXPECT_FALSE(files_.FindGlyph(4, "NINECHARS"));
  EXPECT_TRUE(files_.FindGlyph(4, "OK"));
}

}  // namespace
}  // namespace vm
