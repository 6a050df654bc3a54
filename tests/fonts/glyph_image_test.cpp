/*
 * Checks the transforms that change a glyph image in place: turning and mirroring, reducing,
 * colouring, dropping to three planes and blanking. An image is a header with width and height,
 * each stored less one as 16-bit little-endian, then for each row one run of bytes per plane, then
 * two zero bytes. The tests mostly draw a picture as text, put it in a GlyphBuffer, transform it
 * there with the buffer's size as the limit, and read the planes back as text.
 */
#include "fonts/glyph_image.h"

#include <gtest/gtest.h>

#include "font_test_util.h"

namespace vm {
namespace {

using fonttest::Art;
using fonttest::ArtOfPlane;
using fonttest::Bytes;
using fonttest::ImageFromArt;
using fonttest::InBuffer;
using Pic = std::vector<std::string>;

// This shape has no symmetry, so codes 1 to 7 give seven different pictures and a mix-up of two
// codes shows.
const Pic kL = {"##.", "#.."};

struct OrientCase {
  int code;
  Pic want;
};

TEST(OrientTest, EveryCodeTurnsOrMirrors) {
  const OrientCase cases[] = {
      {0, kL},                       // not a code: unchanged
      {1, {"..", "#.", "##"}},       // quarter left
      {2, {"..#", ".##"}},           // half turn
      {3, {"##", ".#", ".."}},       // quarter right
      {4, {".##", "..#"}},           // mirror left to right
      {5, {"##", "#.", ".."}},       // main diagonal
      {6, {"#..", "##."}},           // top to bottom
      {7, {"..", ".#", "##"}},       // other diagonal
      {8, kL},
  };
  for (const OrientCase& c : cases) {
    GlyphBuffer b = InBuffer(ImageFromArt(kL));
    Orient(b.data(), b.size(), c.code);
    EXPECT_EQ(Art(b.data()), c.want) << "code " << c.code;
    // The art sets the same dots in all four planes, so planes 1 to 3 must come out turned just
    // like plane 0.
    for (int p = 1; p < 4; ++p) EXPECT_EQ(ArtOfPlane(b.data(), p), c.want) << "code " << c.code << " plane " << p;
  }
}

TEST(OrientTest, InversePairsGiveTheImageBack) {
  // Thirteen columns take two bytes per plane row, but the seven columns after a quarter turn take
  // one, so the row length changes there and back.
  const Pic pic = {"#..##..#.....", ".#.#....##..#", "..##...#.#...", "#....###.....", ".......#....#",
                   "##.#.#.#.#.#.", "............#"};
  struct Pair {
    // The quarter turns undo each other; the half turn and the mirrors undo themselves.
    int a, b;
  } pairs[] = {{1, 3}, {3, 1}, {2, 2}, {4, 4}, {5, 5}, {6, 6}, {7, 7}};
  for (const Pair& p : pairs) {
    GlyphBuffer b = InBuffer(ImageFromArt(pic));
    Orient(b.data(), b.size(), p.a);
    Orient(b.data(), b.size(), p.b);
    EXPECT_EQ(Art(b.data()), pic) << p.a << " then " << p.b;
  }
}

TEST(OrientTest, FullMatrixTurns) {
  Pic pic(64, std::string(64, '.'));
  pic[0][63] = '#';  // top right corner
  pic[10][3] = '#';
  GlyphBuffer b = InBuffer(ImageFromArt(pic));
  Orient(b.data(), b.size(), 1);
  const Pic got = Art(b.data());
  ASSERT_EQ(got.size(), 64u);
  EXPECT_EQ(got[0][0], '#');    // top right goes to top left
  EXPECT_EQ(got[60][10], '#');  // (row 10, col 3) -> (row 63 - 3, col 10)
}

TEST(OrientTest, DotsBeyondTheWidthInTheStoredBytesStayOut) {
  Bytes img = ImageFromArt({"#..", "..."});
  for (int p = 0; p < 4; ++p) img[size_t(4 + p)] |= 0x1F;  // bits of columns 3-7, outside
  GlyphBuffer b = InBuffer(img);
  Orient(b.data(), b.size(), 6);
  EXPECT_EQ(Art(b.data()), (Pic{"...", "#.."}));
  // Byte 4 + 4 lies behind the header and the four one-byte planes of the first row; code 6
  // brought the row with the stray bits here.
  EXPECT_EQ(b[4 + 4] & 0x1F, 0);  // second row, first plane: no stray bits
}

struct ReduceCase {
  const char* what;
  Pic in;
  int kind;
  Pic want;
};

// A reduced dot is set when a dot of its group is set. Halving both ways joins 2 x 2 dots, so
// (0,0) and (1,1) of the diagonal become the single dot (0,0).
TEST(ReduceTest, Kinds) {
  const Pic diag = {"#...", ".#..", "..#.", "...#"};
  const ReduceCase cases[] = {
      {"half size", diag, 1, {"#..", ".#.", "..."}},
      {"half width", diag, 2, {"#..", "#..", ".#.", ".#."}},
      {"half height", diag, 3, {"##..", "..##", "...."}},
      {"quarter", diag, 0, {"#.", ".."}},
      {"odd height", {"#", "#", "#"}, 3, {"#", "#"}},
      {"not a kind", diag, 4, diag},
  };
  for (const ReduceCase& c : cases) {
    GlyphBuffer b = InBuffer(ImageFromArt(c.in));
    Reduce(b.data(), b.size(), c.kind);
    EXPECT_EQ(Art(b.data()), c.want) << c.what;
  }
}

TEST(ReduceTest, HalvingGivesHalfPlusOneDots) {
  struct Size {
    // A reduced side is n / 2 + 1 in whole numbers, or n / 4 + 1 for kind 0: 15 gives 7 + 1 = 8,
    // and 16 quartered gives 4 + 1 = 5. Kind 2 changes only the width, kind 3 only the height.
    int w, h, kind, wantW, wantH;
  } sizes[] = {
      {16, 16, 1, 9, 9}, {15, 15, 1, 8, 8}, {16, 16, 0, 5, 5}, {8, 16, 2, 5, 16},
      {8, 16, 3, 8, 9},  {64, 64, 1, 33, 33}, {1, 1, 1, 1, 1},
  };
  for (const Size& s : sizes) {
    GlyphBuffer b = InBuffer(fonttest::SolidImage(s.w, s.h));
    Reduce(b.data(), b.size(), s.kind);
    EXPECT_EQ(ImageWidth(b.data()), s.wantW) << s.w << "x" << s.h << " kind " << s.kind;
    EXPECT_EQ(ImageHeight(b.data()), s.wantH) << s.w << "x" << s.h << " kind " << s.kind;
  }
}

TEST(ReduceTest, HalfOfSixteenLeavesLastRowAndColumnBlank) {
  GlyphBuffer b = InBuffer(fonttest::SolidImage(16, 16));
  Reduce(b.data(), b.size(), 1);
  Pic want(9, "########.");
  want[8] = ".........";
  EXPECT_EQ(Art(b.data()), want);
  // Nine columns need two bytes per plane row; the 6 is the header and the closing zeros, 78 bytes
  // together.
  EXPECT_EQ(ImageBytes(b.data()), 9 * 2 * 4 + 6);
  const size_t end = size_t(ImageBytes(b.data()));
  EXPECT_EQ(b[end - 2], 0);
  EXPECT_EQ(b[end - 1], 0);
}

TEST(ReduceTest, OverSixtyFourIsLeftAlone) {
  // One side over 64 is enough to refuse, although both images fit the buffer: 65 x 4 takes 4 x 9
  // x 4 + 6 = 150 bytes.
  for (auto [w, h] : {std::pair{65, 4}, std::pair{4, 65}}) {
    const Bytes img = fonttest::SolidImage(w, h);
    GlyphBuffer b = InBuffer(img);
    Reduce(b.data(), b.size(), 1);
    Orient(b.data(), b.size(), 1);
    EXPECT_TRUE(std::equal(img.begin(), img.end(), b.begin())) << w << "x" << h;
  }
}

TEST(TransformTest, HeaderAnnouncingMoreThanTheMemoryIsLeftAlone) {
  // 16 x 16 header, but only 20 bytes of memory behind it.
  uint8_t mem[20 + 8] = {};
  // This header calls for 16 x 2 x 4 + 6 = 134 bytes, so each transform has to compare that with
  // its limit of 20 before writing.
  WriteLe16(mem, 15);
  WriteLe16(mem + 2, 15);
  for (size_t i = 20; i < sizeof mem; ++i) mem[i] = 0xAA;  // guard
  Reduce(mem, 20, 1);
  Orient(mem, 20, 2);
  ColourImage(mem, 20, 3);
  ToThreePlanes(mem, 20);
  EXPECT_EQ(ReadLe16(mem), 15);
  for (size_t i = 20; i < sizeof mem; ++i) EXPECT_EQ(mem[i], 0xAA);
}

TEST(ColourTest, KeepsThePlaneRowsOfTheColourBits) {
  const Pic pic = {"#.#", ".#."};
  struct Case {
    int colour;
    bool planes[4];  // values 8, 4, 2, 1
  } cases[] = {{15, {1, 1, 1, 1}}, {0, {0, 0, 0, 0}}, {4, {0, 1, 0, 0}}, {9, {1, 0, 0, 1}}, {6, {0, 1, 1, 0}}};
  const Pic blank = {"...", "..."};
  for (const Case& c : cases) {
    GlyphBuffer b = InBuffer(ImageFromArt(pic));
    ColourImage(b.data(), b.size(), c.colour);
    // Colour 9 is 8 + 1: planes 0 and 3 keep the picture, planes 1 and 2 go blank.
    for (int p = 0; p < 4; ++p) EXPECT_EQ(ArtOfPlane(b.data(), p), c.planes[p] ? pic : blank) << c.colour << " " << p;
  }
}

TEST(ColourTest, ColourFourInEightColourModeKeepsOnlyTheFirstOfThree) {
  const Pic pic = {"##.", "..#"};
  GlyphBuffer b = InBuffer(ImageFromArt(pic));
  ColourImage(b.data(), b.size(), 4);
  // Dropping the value 8 plane packs the rows closer, so the value 4 plane moves from index 1 to
  // 0, and reading it back needs the plane count 3.
  ToThreePlanes(b.data(), b.size());
  EXPECT_EQ(ImageWidth(b.data()), 3);
  EXPECT_EQ(ImageHeight(b.data()), 2);
  EXPECT_EQ(ArtOfPlane(b.data(), 0, 3), pic);  // value 4
  EXPECT_EQ(ArtOfPlane(b.data(), 1, 3), (Pic{"...", "..."}));
  EXPECT_EQ(ArtOfPlane(b.data(), 2, 3), (Pic{"...", "..."}));
  // 2 rows x 3 planes x 1 byte, then the two closing zeros.
  EXPECT_EQ(b[4 + 6], 0);
  EXPECT_EQ(b[4 + 7], 0);
}

TEST(BlankImageTest, SizeAndRefusal) {
  GlyphBuffer b;
  b.fill(0xFF);
  ASSERT_TRUE(MakeBlankImage(b.data(), b.size(), 16, 16));
  EXPECT_EQ(ImageBytes(b.data()), 16 * 2 * 4 + 6);
  EXPECT_EQ(b[4], 0);
  EXPECT_FALSE(MakeBlankImage(b.data(), b.size(), 65, 65));  // 2346 bytes
  // The arguments are header values, one less than the dots: 63 means 64 dots, so 64 x 8 x 4 + 6 =
  // 2054.
  EXPECT_EQ(GlyphImageBytes(63, 63), 2054);
  // This is 2^31 + 6, too much for a 32-bit int; a wrapped result could slip under a size limit.
  EXPECT_EQ(GlyphImageBytes(0xFFFF, 0xFFFF), int64_t(65536) * 8192 * 4 + 6);
}

}  // namespace
}  // namespace vm
