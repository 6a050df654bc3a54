// Where the generated glyphs came from (OUTLINES): reading the lines, the
// glyph that counts as its face's character only while its image is the
// one recorded, and the build's own glyph set against its OUTLINES.
#include "fonts/glyph_outlines.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "../support/scratch_dir.h"
#include "font_test_util.h"
#include "fonts/glyph_cache.h"
#include "fonts/glyph_files.h"
#include "platform/freetype_library.h"

namespace vm {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string HashText(uint64_t h) {
  char b[17];
  std::snprintf(b, sizeof b, "%016llx", static_cast<unsigned long long>(h));
  return b;
}

TEST(ParseOutlines, KeepsWellFormedLinesOnly) {
  const struct {
    const char* line;
    bool kept;
  } cases[] = {
      {"I41 DejaVuSerif-Italic.ttf 0041 24 1 19 0123456789abcdef", true},
      {"pi DejaVuSerif.ttf 3C0 33 0 25 FFFFFFFFFFFFFFFF", true},  // names are upper-cased
      {"SUM DejaVuSans.ttf 2211 30 -1 -2 0000000000000001", true},
      {"I41 DejaVuSerif.ttf 0041 24 1 19", false},                          // a field missing
      {"I41 DejaVuSerif.ttf 0041 24 1 19 0123 extra", false},               // one too many
      {"I41 DejaVuSerif.ttf 00G1 24 1 19 0123456789abcdef", false},         // not hex
      {"I41 DejaVuSerif.ttf 0041 0 1 19 0123456789abcdef", false},          // no size
      {"I41 DejaVuSerif.ttf 0041 24 x 19 0123456789abcdef", false},         // pen not a number
      {"I41 ../x/DejaVuSerif.ttf 0041 24 1 19 0123456789abcdef", false},    // a path, not a file
      {"TOOLONGNAME DejaVuSerif.ttf 0041 24 1 19 0123456789abcdef", false}, // nine characters
      {"I41 DejaVuSerif.ttf 0041 24 1 19 0123456789abcdef0", false},        // 17 hex digits
  };
  for (const auto& c : cases) EXPECT_EQ(ParseOutlines(c.line).size(), c.kept ? 1u : 0u) << c.line;
  const auto lines = ParseOutlines("pi DejaVuSerif.ttf 3C0 33 0 25 FFFFFFFFFFFFFFFF\n\nbad\n");
  ASSERT_EQ(lines.count("PI"), 1u);
  const OutlineLine& pi = lines.at("PI");
  EXPECT_EQ(pi.faceFile, "DejaVuSerif.ttf");
  EXPECT_EQ(pi.codepoint, 0x3C0u);
  EXPECT_EQ(pi.pixelSize, 33);
  EXPECT_EQ(pi.baselineRow, 25);
  EXPECT_EQ(pi.imageHash, ~uint64_t(0));
}

TEST(GlyphOutlines, AGlyphIsItsFacesCharacterOnlyWhileItsImageIsTheRecordedOne) {
  const std::string faces = GlyphOutlines::DefaultFaceDir();
  if (!std::ifstream(faces + "/DejaVuSerif.ttf")) GTEST_SKIP() << "no DejaVu faces in " << faces;
  const test_support::ScratchDir dir("outlines");
  const fonttest::Bytes image = fonttest::ImageFromArt({"#..#", ".##.", "#..#"});
  fonttest::Bytes edited = image;
  edited[4] ^= 0x10;
  const uint64_t h = Fnv1a64(image.data(), image.size());
  std::ofstream(dir.path() + "/OUTLINES") << "I78 DejaVuSerif.ttf 0078 24 0 3 " << HashText(h) << "\n"
                                           << "I79 NoSuchFace.ttf 0079 24 0 3 " << HashText(h) << "\n"
                                           << "I7A AlsoMissing.ttf 007A 24 0 3 " << HashText(h) << "\n";
  GlyphOutlines outlines(faces);
  const std::string file = dir.path() + "/OUTLINES";
  const auto x = outlines.Find(file, "I78", image.data(), image.size());
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->facePath, faces + "/DejaVuSerif.ttf");
  EXPECT_EQ(x->codepoint, uint32_t('x'));
  EXPECT_EQ(x->baselineRow, 3);
  // The same outline each time it is asked.
  EXPECT_EQ(outlines.Find(file, "I78", image.data(), image.size()), x);
  EXPECT_EQ(outlines.Find(file, "I78", edited.data(), edited.size()), nullptr);
  EXPECT_EQ(outlines.Find(file, "I41", image.data(), image.size()), nullptr);  // drawn by hand: no line
  EXPECT_EQ(outlines.Find(dir.path() + "/NOFILE", "I78", image.data(), image.size()), nullptr);
  EXPECT_TRUE(outlines.TakeWarnings().empty());
  // Faces that are not there: their glyphs stay images, said once.
  EXPECT_EQ(outlines.Find(file, "I79", image.data(), image.size()), nullptr);
  EXPECT_EQ(outlines.Find(file, "I7A", image.data(), image.size()), nullptr);
  const std::vector<std::string> warnings = outlines.TakeWarnings();
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("NoSuchFace.ttf"), std::string::npos) << warnings[0];
  EXPECT_TRUE(outlines.TakeWarnings().empty());
}

TEST(GlyphOutlines, TheBuildsGlyphsAreTheirFacesCharacters) {
  // Every line of each OUTLINES names a glyph of its FONT whose image has
  // the recorded hash, a face that is there and a character the face has.
  const std::string faces = GlyphOutlines::DefaultFaceDir();
  FT_Library lib = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&lib), 0);
  int lines = 0;
  for (const char* d : {"Font12", "Font16", "Font24", "Font32"}) {
    const std::string base = std::string(VELMORA_BINARY_DIR) + "/data/FONTS/" + d;
    std::vector<FontRecord> records;
    ASSERT_TRUE(ScanFontRecords(ReadFile(base + "/FONT"), records)) << d;
    std::map<std::string, const FontRecord*> byName;
    for (const FontRecord& r : records) byName[r.name] = &r;
    for (const auto& [name, line] : ParseOutlines(ReadFile(base + "/OUTLINES"))) {
      ++lines;
      ASSERT_EQ(byName.count(name), 1u) << d << " " << name;
      const FontRecord& r = *byName[name];
      EXPECT_EQ(Fnv1a64(r.image.data(), r.image.size()), line.imageHash) << d << " " << name;
      FT_Face face = nullptr;
      ASSERT_EQ(FT_New_Face(lib, (faces + "/" + line.faceFile).c_str(), 0, &face), 0) << line.faceFile;
      EXPECT_NE(FT_Get_Char_Index(face, line.codepoint), 0u) << d << " " << name;
      FT_Done_Face(face);
    }
  }
  FT_Done_FreeType(lib);
  EXPECT_GT(lines, 100);
}

TEST(GlyphCacheOutline, AChrInThePlaceOfAGeneratedGlyphHasNone) {
  // The build's glyphs, with a .chr of "x" (the same shape less one dot)
  // beside the FONT of the normal size.
  const test_support::ScratchDir dir("outline_cache");
  const std::string src = std::string(VELMORA_BINARY_DIR) + "/data/FONTS/Font24";
  const std::string font24 = dir.path() + "/FONTS/Font24";
  std::filesystem::create_directories(font24);
  for (const char* f : {"FONT", "OUTLINES"}) std::filesystem::copy_file(src + "/" + f, font24 + "/" + f);
  fonttest::RecordingBackend backend;
  Console console(backend);
  GlyphBuffer buffer{};
  GlyphFiles files(console, buffer.data(), dir.path() + "/", "FONTS\\");
  files.IndexDirectory(4);
  MemoryBudget budget(1 << 20);
  GlyphCache cache(files, budget);
  std::string error;
  ASSERT_TRUE(cache.GetGlyph("I79", 4, error)) << error;  // "y", as generated
  EXPECT_NE(cache.LastOutline(), nullptr);
  EXPECT_EQ(cache.LastOutline()->codepoint, uint32_t('y'));
  ASSERT_TRUE(cache.GetGlyph("I79", 4, error));  // from the cache, the same
  EXPECT_NE(cache.LastOutline(), nullptr);

  std::vector<FontRecord> records;
  ASSERT_TRUE(ScanFontRecords(ReadFile(font24 + "/FONT"), records));
  for (const FontRecord& r : records) {
    if (r.name != "I78") continue;
    std::vector<uint8_t> img = r.image;
    for (size_t i = 4; i + 2 < img.size(); ++i)
      if (img[i]) {
        img[i] = 0;  // one byte of one plane row less
        break;
      }
    std::ofstream(font24 + "/I78.chr", std::ios::binary).write(reinterpret_cast<const char*>(img.data()), img.size());
  }
  ASSERT_TRUE(cache.GetGlyph("I78", 4, error)) << error;
  EXPECT_EQ(cache.LastOutline(), nullptr);
}

// The build's glyphs of the normal size in a scratch home, without their
// OUTLINES until a test puts it there.
class GlyphCacheOutlineLater : public ::testing::Test {
 protected:
  GlyphCacheOutlineLater()
      : dir_("outline_later"),
        font24_(dir_.path() + "/FONTS/Font24"),
        console_(backend_),
        files_(console_, buffer_.data(), dir_.path() + "/", "FONTS\\"),
        budget_(1 << 20),
        cache_(files_, budget_) {
    std::filesystem::create_directories(font24_);
    std::filesystem::copy_file(Built("FONT"), font24_ + "/FONT");
    files_.IndexDirectory(4);
  }
  static std::string Built(const char* file) {
    return std::string(VELMORA_BINARY_DIR) + "/data/FONTS/Font24/" + file;
  }
  void PutOutlines() { std::filesystem::copy_file(Built("OUTLINES"), font24_ + "/OUTLINES"); }

  const test_support::ScratchDir dir_;
  const std::string font24_;
  fonttest::RecordingBackend backend_;
  Console console_;
  GlyphBuffer buffer_{};
  GlyphFiles files_;
  MemoryBudget budget_;
  GlyphCache cache_;
};

TEST_F(GlyphCacheOutlineLater, OutlinesAreReadWhenFirstAskedFor) {
  // A print that draws no outline never reads OUTLINES: here it is not
  // there yet while the glyphs load, and found once an outline is asked.
  std::string error;
  ASSERT_TRUE(cache_.GetGlyph("I79", 4, error)) << error;  // "y"
  ASSERT_TRUE(cache_.GetGlyph("I78", 4, error)) << error;  // "x"
  PutOutlines();
  ASSERT_TRUE(cache_.GetGlyph("I79", 4, error));  // from the cache
  ASSERT_NE(cache_.LastOutline(), nullptr);
  EXPECT_EQ(cache_.LastOutline()->codepoint, uint32_t('y'));
  ASSERT_TRUE(cache_.GetGlyph("I78", 4, error));
  ASSERT_NE(cache_.LastOutline(), nullptr);
  EXPECT_EQ(cache_.LastOutline()->codepoint, uint32_t('x'));
}

TEST_F(GlyphCacheOutlineLater, ASharedTableCarriesOutlinesOnlyForTheVectorPdf) {
  PutOutlines();
  std::string error;
  ASSERT_TRUE(cache_.GetGlyph("I79", 4, error)) << error;
  // A job without outlines: neither the glyphs kept nor those loaded later
  // carry one.
  GlyphTable plain;
  cache_.ShareWith(&plain);
  ASSERT_TRUE(cache_.GetGlyph("I78", 4, error)) << error;
  for (const char* name : {"I79", "I78"}) {
    const auto g = plain.Find(files_.DirCodeOfSize(4), name);
    ASSERT_NE(g, nullptr) << name;
    EXPECT_EQ(g->outline, nullptr) << name;
  }
  // A job for the vector PDF: both, and the next glyph loaded.
  GlyphTable vector;
  cache_.ShareWith(&vector, true);
  ASSERT_TRUE(cache_.GetGlyph("I7A", 4, error)) << error;  // "z"
  const struct {
    const char* name;
    char codepoint;
  } cases[] = {{"I79", 'y'}, {"I78", 'x'}, {"I7A", 'z'}};
  for (const auto& c : cases) {
    const auto g = vector.Find(files_.DirCodeOfSize(4), c.name);
    ASSERT_NE(g, nullptr) << c.name;
    ASSERT_NE(g->outline, nullptr) << c.name;
    EXPECT_EQ(g->outline->codepoint, uint32_t(c.codepoint)) << c.name;
  }
  cache_.ShareWith(nullptr);
}

}  // namespace
}  // namespace vm
