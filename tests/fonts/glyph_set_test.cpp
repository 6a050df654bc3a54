// The glyph files the build makes (tools/glyphgen) against the drawing rules
// of the formatter, and against the list of names in docs/glyphs.md.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "font_test_util.h"
#include "fonts/glyph_files.h"

namespace vm {
namespace {

struct Dir {
  const char* name;
  int cell;
};
// The order matters: the width test indexes Room::sides by position in this table, so a size added
// or moved here needs its column there, and the loop bound of 4, changed with it.
const Dir kDirs[] = {{"Font12", 12}, {"Font16", 16}, {"Font24", 24}, {"Font32", 32}};

// The FONT files are read once for the suite, and the tests only look glyphs up in the static
// maps. A file that did not open leaves ok_ false and its set empty, so Glyph returns null for its
// names.
class GlyphSetTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    for (const Dir& d : kDirs) {
      const std::string path = std::string(VELMORA_BINARY_DIR) + "/data/FONTS/" + d.name + "/FONT";
      std::ifstream in(path, std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(in)), {});
      std::vector<FontRecord> recs;
      std::string why;
      // Reading through istreambuf_iterator leaves the stream's state alone, so a file that opened
      // is still good here, even an empty one, and goes to the scan. One that did not open counts
      // as false without a scan.
      ok_[d.name] = in.good() || !bytes.empty() ? ScanFontRecords(bytes, recs, &why) : false;
      for (FontRecord& r : recs) sets_[d.name][r.name] = r.image;
    }
  }
  // Returns null when the name is absent. The pointer goes into the static map, whose nodes do not
  // move, so it stays valid for the whole test.
  static const fonttest::Bytes* Glyph(const char* dir, const std::string& name) {
    auto it = sets_[dir].find(name);
    return it == sets_[dir].end() ? nullptr : &it->second;
  }
  // Tests one dot in the first plane of a row. The image starts with 4 header bytes, each row
  // holds four planes of c bytes, and the leftmost dot is the top bit: x = 10 is bit 5 of the
  // plane's second byte. Nothing checks x and y, so they must lie inside the image.
  static bool Dot(const fonttest::Bytes& img, int x, int y) {
    const int c = PlaneRowBytes(ImageWidth(img.data()));
    return (img[size_t(4 + y * c * 4 + x / 8)] >> (7 - x % 8)) & 1;
  }
  // Columns set in one row of a glyph, as a string of '#' and '.'.
  static std::string Row(const fonttest::Bytes& img, int y) {
    std::string s;
    for (int x = 0; x < ImageWidth(img.data()); ++x) s += Dot(img, x, y) ? '#' : '.';
    return s;
  }
  // The last row with ink.
  static int LastInkRow(const fonttest::Bytes& img) {
    for (int y = ImageHeight(img.data()) - 1; y >= 0; --y)
      if (Row(img, y).find('#') != std::string::npos) return y;
    // A glyph without ink, such as a blank, gives -1, which lies above any real row.
    return -1;
  }
  static std::map<std::string, bool> ok_;
  static std::map<std::string, std::map<std::string, fonttest::Bytes>> sets_;
};
std::map<std::string, bool> GlyphSetTest::ok_;
std::map<std::string, std::map<std::string, fonttest::Bytes>> GlyphSetTest::sets_;

TEST_F(GlyphSetTest, FilesAreWholeAndFitTheIndex) {
  size_t total = 0;
  for (const Dir& d : kDirs) {
    EXPECT_TRUE(ok_[d.name]) << d.name << "/FONT is missing or damaged: build the target velmora_glyphs";
    total += sets_[d.name].size();
  }
  EXPECT_LE(total, size_t(GlyphFiles::kIndexCapacity));
}

TEST_F(GlyphSetTest, LettersDigitsAndSignsShareOneHeightAndBaseline) {
  static const char kHex[] = "0123456789ABCDEF";
  for (const Dir& d : kDirs) {
    for (int c = 0x20; c <= 0x7E; ++c) {
      // A glyph is named by the character's code in two upper-case hex digits: 'a' is 0x61, which
      // gives I61, and T61 in the other style.
      const std::string i = std::string("I") + kHex[c >> 4] + kHex[c & 15];
      const fonttest::Bytes* g = Glyph(d.name, i);
      ASSERT_NE(g, nullptr) << d.name << " " << i;
      EXPECT_EQ(ImageHeight(g->data()), d.cell) << d.name << " " << i;
      const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
      if (letter) {
        const fonttest::Bytes* t = Glyph(d.name, "T" + i.substr(1));
        ASSERT_NE(t, nullptr) << d.name << " T" << i.substr(1);
        EXPECT_EQ(ImageHeight(t->data()), d.cell);
      }
    }
    // Letters without descenders end on the same row, in both styles.
    const int base = LastInkRow(*Glyph(d.name, "I78"));
    // The codes are those of a, A, H, m, x, 0 and 1. The loop above has already ended the test if
    // one of these glyphs is absent, so the results of Glyph are dereferenced without a check.
    for (const char* n : {"I61", "I41", "I48", "I6D", "T78", "T61", "T48", "I30", "I31"})
      EXPECT_EQ(LastInkRow(*Glyph(d.name, n)), base) << d.name << " " << n;
    // Rows count downwards, so a descender gives the larger number.
    EXPECT_GT(LastInkRow(*Glyph(d.name, "I67")), base) << d.name << " g descends";
  }
}

TEST_F(GlyphSetTest, BracePiecesHaveTheirStemsOnColumnsThreeAndFour) {
  const std::string stem = "...##...";
  for (const Dir& d : kDirs) {
    // joinRows are the rows where a piece touches its neighbour: the last row of an upper piece,
    // both ends of a middle one, the first row of a lower one. With the same two columns set
    // there, stacked pieces give an unbroken stem. The heights do not grow with the cell.
    struct Piece {
      const char* name;
      int height;
      std::vector<int> joinRows;
    } pieces[] = {
        {"BRAUL", 8, {7}}, {"BRAML", 7, {0, 6}}, {"BRALL", 8, {0}},
        {"BRAUR", 8, {7}}, {"BRAMR", 7, {0, 6}}, {"BRALR", 8, {0}},
    };
    for (const Piece& p : pieces) {
      const fonttest::Bytes* g = Glyph(d.name, p.name);
      ASSERT_NE(g, nullptr) << d.name << " " << p.name;
      EXPECT_EQ(ImageWidth(g->data()), 8);
      EXPECT_EQ(ImageHeight(g->data()), p.height) << d.name << " " << p.name;
      for (int r : p.joinRows) EXPECT_EQ(Row(*g, r), stem) << d.name << " " << p.name << " row " << r;
    }
  }
}

TEST_F(GlyphSetTest, IntegralEndsMeetTheThickStroke) {
  for (const Dir& d : kDirs) {
    const fonttest::Bytes* u = Glyph(d.name, "INTU");
    const fonttest::Bytes* l = Glyph(d.name, "INTL");
    ASSERT_TRUE(u && l) << d.name;
    ASSERT_GE(ImageHeight(u->data()), 12);
    EXPECT_EQ(Row(*u, 11).substr(0, 7), "...###.") << d.name;  // columns 3-5 around 4
    ASSERT_EQ(ImageHeight(l->data()), 14);
    EXPECT_EQ(Row(*l, 1).substr(9, 5), ".###.") << d.name;  // columns 10-12 around 11
  }
}

TEST_F(GlyphSetTest, LargeOperatorsAreTallerThanALetter) {
  for (const Dir& d : kDirs)
    for (const char* n : {"SUM", "PROD", "OINT"}) {
      const fonttest::Bytes* g = Glyph(d.name, n);
      ASSERT_NE(g, nullptr) << d.name << " " << n;
      EXPECT_GT(ImageHeight(g->data()), d.cell) << d.name << " " << n;
    }
}

TEST_F(GlyphSetTest, PointerShapesAreSixteenBySixteen) {
  for (const char* n : {"MSFIG", "MSCOMFIG"}) {
    const fonttest::Bytes* g = Glyph("Font24", n);
    ASSERT_NE(g, nullptr) << n;
    EXPECT_EQ(ImageWidth(g->data()), 16);
    EXPECT_EQ(ImageHeight(g->data()), 16);
    EXPECT_TRUE(Dot(*g, 1, 1)) << n << ": the hot spot";
  }
}

// The formatter sets the characters side by side, each advancing by its
// glyph's width and the size; the glyph's width is its ink and the room the
// glyph needs beyond that.
TEST_F(GlyphSetTest, WidthsAreTheInkAndTheRoomEachGlyphNeeds) {
  // Blank columns at the left and the right of a glyph.
  auto sides = [](const fonttest::Bytes& g, int& left, int& right) {
    const int w = ImageWidth(g.data()), h = ImageHeight(g.data());
    // Both start at the full width, so a dot can only lower them, and a blank glyph reports w on
    // both sides. A glyph 8 wide with ink in columns 2 to 5 gives left = 2 and right = 8 - 1 - 5 =
    // 2.
    left = w, right = w;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (Dot(g, x, y)) left = std::min(left, x), right = std::min(right, w - 1 - x);
  };
  struct Room {
    std::vector<const char*> names;
    int sides[4];  // blank columns on either side at 12, 16, 24, 32 dots
  };
  // The first group touches both edges at each size. The other two differ only at 12 dots, where +
  // and - have no blank column and = < > have one.
  const Room rooms[] = {
      {{"I61", "I66", "I69", "I6A", "I6C", "T66", "I28", "I29", "I5B", "I5D", "ALPHA", "I27"}, {0, 0, 0, 0}},
      {{"I2B", "I2D", "TIMES", "PM"}, {0, 1, 2, 3}},
      {{"I3D", "I3C", "I3E", "LEQ", "RARR"}, {1, 1, 2, 3}},
  };
  for (size_t k = 0; k < 4; ++k) {
    const Dir& d = kDirs[k];
    for (const Room& r : rooms)
      for (const char* n : r.names) {
        const fonttest::Bytes* g = Glyph(d.name, n);
        ASSERT_NE(g, nullptr) << d.name << " " << n;
        int left = 0, right = 0;
        sides(*g, left, right);
        EXPECT_EQ(left, r.sides[k]) << d.name << " " << n;
        EXPECT_EQ(right, r.sides[k]) << d.name << " " << n;
      }
    // Digits: one width (but the narrow one), the ink centred.
    const int width = ImageWidth(Glyph(d.name, "I30")->data());
    for (const char* n : {"I30", "I32", "I33", "I34", "I35", "I36", "I37", "I38", "I39"}) {
      const fonttest::Bytes* g = Glyph(d.name, n);
      EXPECT_EQ(ImageWidth(g->data()), width) << d.name << " " << n;
      int left = 0, right = 0;
      sides(*g, left, right);
      // An odd number of blank columns cannot be split evenly: a width of 9 with 6 columns of ink
      // leaves 1 and 2.
      EXPECT_LE(std::abs(left - right), 1) << d.name << " " << n;
    }
    EXPECT_LT(ImageWidth(Glyph(d.name, "I31")->data()), width) << d.name;
    // The prime is a stroke a quarter of the cell high, not a dot.
    const fonttest::Bytes* prime = Glyph(d.name, "I27");
    int rows = 0;
    for (int y = 0; y < d.cell; ++y) rows += Row(*prime, y).find('#') != std::string::npos;
    EXPECT_GE(rows, d.cell / 4) << d.name;
    EXPECT_EQ(*prime, *Glyph(d.name, "PRIME")) << d.name;
  }
}

// OUTLINES names, for every glyph rendered from a face, the face, the
// character, the pixel size, the pen and the baseline, and the hash of the
// image as stored in FONT.
TEST_F(GlyphSetTest, OutlinesDescribeTheStoredImages) {
  // FNV-1a in 64 bits: each byte is xored in before the multiplication, and swapping the two steps
  // gives other hashes. The header bytes are hashed along with the dots.
  auto fnv = [](const fonttest::Bytes& b) {
    uint64_t h = 0xcbf29ce484222325ULL;
    for (uint8_t c : b) h = (h ^ c) * 0x100000001b3ULL;
    return h;
  };
  for (const Dir& d : kDirs) {
    std::ifstream in(std::string(VELMORA_BINARY_DIR) + "/data/FONTS/" + d.name + "/OUTLINES");
    ASSERT_TRUE(in.good()) << d.name;
    std::string line;
    int lines = 0;
    while (std::getline(in, line)) {
      std::istringstream f(line);
      std::string name, face, cp, hash;
      int px = 0, penX = 0, baseRow = 0;
      ASSERT_TRUE(bool(f >> name >> face >> cp >> px >> penX >> baseRow >> hash)) << line;
      ++lines;
      const fonttest::Bytes* g = Glyph(d.name, name);
      ASSERT_NE(g, nullptr) << d.name << " " << line;
      // Sixteen hex digits and the terminating zero. The hash is compared as text, so OUTLINES
      // must hold it in lower case with its leading zeros.
      char want[17];
      std::snprintf(want, sizeof want, "%016llx", static_cast<unsigned long long>(fnv(*g)));
      EXPECT_EQ(hash, want) << d.name << " " << name;
      EXPECT_GE(px, d.cell / 2) << line;
    }
    // Without a lower bound an empty OUTLINES would pass, since the loop above would check
    // nothing.
    EXPECT_GT(lines, 200) << d.name;
    // Letters of one style share their baseline row.
    std::ifstream again(std::string(VELMORA_BINARY_DIR) + "/data/FONTS/" + d.name + "/OUTLINES");
    std::set<int> baselines;
    while (std::getline(again, line))
      if (line.rfind("I6", 0) == 0 || line.rfind("I7", 0) == 0 || line.rfind("T6", 0) == 0) {
        std::istringstream f(line);
        std::string name, face, cp;
        int px = 0, penX = 0, baseRow = 0;
        f >> name >> face >> cp >> px >> penX >> baseRow;
        baselines.insert(baseRow);
      }
    EXPECT_LE(baselines.size(), 2u) << d.name << ": letters on more rows than one (two where a descender moved in)";
  }
}

TEST_F(GlyphSetTest, EveryDocumentedNameIsThereInEverySize) {
  std::ifstream in(std::string(VELMORA_SOURCE_DIR) + "/docs/glyphs.md");
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string doc = ss.str();
  // Matches a table cell that holds only a dollar sign and letters in backticks, and captures the
  // letters. A name with a digit in it does not match and is not checked.
  const std::regex row("\\| `\\$([A-Za-z]+)` \\|");
  int names = 0;
  for (auto it = std::sregex_iterator(doc.begin(), doc.end(), row); it != std::sregex_iterator(); ++it) {
    std::string n = (*it)[1];
    for (char& c : n) c = char(std::toupper(static_cast<unsigned char>(c)));
    ++names;
    EXPECT_LE(n.size(), 8u) << n;
    for (const Dir& d : kDirs) {
      if ((n == "MSFIG" || n == "MSCOMFIG") && std::string(d.name) != "Font24") continue;
      EXPECT_NE(Glyph(d.name, n), nullptr) << d.name << " has no " << n;
    }
  }
  // A missing document or a changed table layout would give no matches, and the loop would pass
  // without testing a name.
  EXPECT_GT(names, 90);
}

}  // namespace
}  // namespace vm
