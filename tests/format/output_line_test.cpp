// The line output: printer-text collection, printing one item, strips,
// bands between printer text, two passes, struts and rule blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "format/line_output.h"
#include "format/printer_text.h"
#include "output_test_support.h"
#include "printer/command_set.h"

namespace vm {
namespace {

using output_test::Rig;
using output_test::SettingsText;
using output_test::Shape;

// A byte literal with its zero bytes.
template <size_t N>
std::string S(const char (&a)[N]) {
  return std::string(a, N - 1);
}

Box Leaf(uint8_t kind, int size, int x, int y, std::string_view text) {
  Box b;
  b.kind = kind;
  b.size = static_cast<uint8_t>(size);
  b.x = x;
  b.y = y;
  b.SetText(text);
  return b;
}

// Chains boxes through C, the way a laid-out line hangs its parts together.
Box* Chain(std::vector<Box>& boxes) {
  for (size_t i = 0; i + 1 < boxes.size(); ++i) boxes[i].C = &boxes[i + 1];
  return boxes.empty() ? nullptr : &boxes[0];
}

std::vector<std::string> Texts(const PrinterTextList& list) {
  std::vector<std::string> t;
  for (const PrinterTextItem& it : list.Items()) t.push_back(std::string(it.box.Text()) + "@" + std::to_string(it.y));
  return t;
}

TEST(PrinterText, CollectsPrinterFontCharactersOnly) {
  const std::string kan = "\x8a\xbf";  // a kanji
  std::vector<Box> boxes = {
      Leaf(kBoxChar, 4, 0, 0, "a"),     // printer font: added
      Leaf(kBoxLeaf, 4, 10, 0, kan),    // kanji at normal size: added
      Leaf(kBoxLeaf, 2, 20, 0, kan),    // kanji at a small size: drawn, not printed
      Leaf(kBoxLeaf, 4, 30, 0, "x"),    // a glyph letter: drawn
      Leaf(kBoxChar, 5, 40, 0, "b"),    // wide: added
      Leaf(kBoxChar, 7, 50, 0, "c"),    // size 7 is drawn on the raster, so not printed as well
      Leaf(kBoxChar, 8, 60, 0, "d"),    // double size: added
  };
  PrinterTextList list;
  CollectPrinterText(Chain(boxes), CollectOptions{}, list);
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"a@0", kan + "@0", "b@0", "d@24"}));
}

TEST(PrinterText, AnswersFiguresAndPrinterCodes) {
  const std::string kan = "\x8e\x9a";
  Box shown = Leaf(kBoxLeaf, 4, 0, 0, kan + "A");
  Box hidden = Leaf(kBoxLeaf, 4, 0, 0, kan + "B");
  Box ans = Leaf(kBoxAnswer, 4, 0, 0, "ans");
  ans.A = &shown;
  ans.B = &hidden;
  Box inFigure = Leaf(kBoxLeaf, 4, 0, 0, kan + "F");
  Box figure = Leaf(kBoxFigure, 4, 0, 0, "");
  figure.B = &inFigure;
  Box ctrl = Leaf(kBoxPrnCtrl, 4, 5, 0, "\x1b" "A");
  Box root = Leaf(kBoxSequence, 4, 0, 0, "");
  root.A = &ans;
  root.B = &figure;
  root.C = &ctrl;

  struct Case {
    bool answers, twoPass;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {false, false, {kan + "B@0", "\x1b" "A@0"}},
      {true, false, {kan + "A@0", "\x1b" "A@0"}},
      {false, true, {kan + "B@0", "\x1b" "A@0", "\x1b" "A@0"}},
  };
  for (const Case& c : cases) {
    PrinterTextList list;
    CollectOptions o;
    o.answerPrint = c.answers;
    o.twoPass = c.twoPass;
    CollectPrinterText(&root, o, list);
    EXPECT_EQ(Texts(list), c.want) << c.answers << c.twoPass;
  }
}

TEST(PrinterText, DoubleSizeOneByteMovesDownOnEscPOnly) {
  Box d = Leaf(kBoxChar, 8, 0, 10, "d");
  for (PrnFamily f : {kPrnVP, kPrnPR, kPrnNM}) {
    PrinterTextList list;
    CollectOptions o;
    o.family = f;
    CollectPrinterText(&d, o, list);
    ASSERT_EQ(list.Size(), 1u);
    EXPECT_EQ(list.Items()[0].y, f == kPrnVP ? 34 : 10);
  }
}

TEST(PrinterText, KeepsAtMost1024ItemsAndSortsTheLine) {
  PrinterTextList list;
  for (int i = 0; i < 1030; ++i) list.Add(Leaf(kBoxChar, 4, 1030 - i, i % 3, "a"));
  EXPECT_EQ(list.Size(), PrinterTextList::kMaxItems);
  EXPECT_EQ(list.Dropped(), 6u);

  PrinterTextList line;
  line.Add(Leaf(kBoxChar, 4, 30, 5, "c"));
  line.Add(Leaf(kBoxChar, 4, 10, 5, "b"));
  line.Add(Leaf(kBoxChar, 4, 10, 5, "b2"));  // on b's place: after it
  line.Add(Leaf(kBoxChar, 4, 50, 2, "a"));
  line.Add(Leaf(kBoxChar, 4, -1, 5, "negative x"));
  line.Add(Leaf(kBoxChar, 4, 10, 40, "below"));
  line.Add(Leaf(kBoxChar, 4, 10, -3, "above"));
  line.KeepLine(0, 30);
  EXPECT_EQ(Texts(line), (std::vector<std::string>{"a@2", "b@5", "b2@5", "c@5"}));

  // A line in order already stays as it is, equal places too.
  PrinterTextList sorted;
  for (const char* t : {"p", "q", "r"}) sorted.Add(Leaf(kBoxChar, 4, 10, 5, t));
  sorted.Add(Leaf(kBoxChar, 4, 20, 5, "s"));
  sorted.KeepLine(0, 30);
  EXPECT_EQ(Texts(sorted), (std::vector<std::string>{"p@5", "q@5", "r@5", "s@5"}));
}

TEST(PrinterText, OneItemPerSize) {
  PageSettings s;
  ApplySettingsDefaults(s);  // KW 30, EW 18
  const std::string kan = "\x88\x9f";
  struct Case {
    PrnFamily family;
    int size;
    std::string text;
    int x;
    std::string want;
  };
  const Case cases[] = {
      // Size 4: kanji centred in its column, one-byte characters at x + EW - 16.
      {kPrnVP, 4, kan, 10, S("\x1b$\x04\x00\x1b\\\x01\x00\x1c&0!\x1c.")},
      {kPrnVP, 4, "A", 10, S("\x1b$\x04\x00") + "A"},
      {kPrnPR, 4, kan, 10, "\x1b" "F0013\x1bK0!\x1bH"},
      // Size 5: wide.
      {kPrnPR, 5, "A", 10, "\x1b" "F0014\x1b" "e12A\x1b" "e11\x1b" "e11"},
      {kPrnVP, 5, kan, 30, S("\x1b$\x0c\x00\x1bW\x01\x1c&0!\x1c.\x1bW\x00\x1bw\x00\x1cW\x00")},
      // Size 8: double size, with the pitch it needs.
      {kPrnNM, 8, kan, 30, "\x1a" "G\x1bT24\x1b" "F0036\x1b" "e12\x1b" "e12\x1b" "e22\x1bK0!\x1bH\x1b" "e11\x1b" "e11"},
  };
  for (const Case& c : cases) {
    MemoryPrinterPort port;
    PrinterTextItem item;
    item.box = Leaf(c.size == 4 && c.text == "A" ? kBoxChar : kBoxLeaf, c.size, c.x, 0, c.text);
    item.x = c.x;
    PrintTextItem(port, item, s, c.family);
    EXPECT_EQ(port.Bytes(), c.want) << c.size << " " << c.x;
  }
}

// ---- lines through the formatter ----

class LineOutputTest : public ::testing::Test {
 protected:
  // The height (Bottom - Top) of a line as the line output lays it out.
  int Height(Rig& rig, const std::string& utf8) {
    LaidLine line = rig.f->output.FormatLine(hostfs::Utf8ToSjis(utf8), 0, false, false, false);
    EXPECT_TRUE(line);
    const int h = line ? Bottom(line.root) - Top(line.root) : -1;
    // The extent the line carries is its tree's.
    if (line) {
      EXPECT_EQ(line.Height(), h);
    }
    rig.f->output.FreeLine(line);
    return h;
  }
};

TEST_F(LineOutputTest, StrutMakesALineAtLeastLHHigh) {
  Rig rig(SettingsText("VP", "B5"));
  rig.f->settings.LH = 0;
  const int plain = Height(rig, "x");
  rig.f->settings.LH = 30;
  EXPECT_GE(Height(rig, "x"), 29);  // Bottom - Top of 30 rows
  EXPECT_GT(Height(rig, "x"), plain);
  rig.f->settings.LH = 0;
  EXPECT_EQ(Height(rig, "x"), plain);
}

// The columns of the first band header of the stream.
int FirstBandColumns(const std::string& b, size_t from = 0) {
  const size_t at = b.find("\x1b*\x27", from);
  if (at == std::string::npos) return -1;
  return static_cast<unsigned char>(b[at + 3]) + 256 * static_cast<unsigned char>(b[at + 4]);
}

// The last image before the final reset: the band of the document's line.
int LastLineBandColumns(const std::string& b) {
  size_t at = b.rfind("\x1b*\x27");
  // The last line's band: go back to the start of its image.
  return FirstBandColumns(b, at);
}

TEST_F(LineOutputTest, NarrowLinesPrintOnePageWideLinesInStrips) {
  Rig rig(SettingsText("VP", "A4"));
  // About 600 dots: one page of the raster, trimmed in byte columns.
  rig.Run({"x^2 漢字漢字漢字漢字漢字漢字漢字漢字漢字 y^2"}, "NP");
  const int narrow = LastLineBandColumns(rig.printer.bytes);
  EXPECT_GT(narrow, 500);
  EXPECT_LE(narrow, 640);
  EXPECT_EQ(narrow % 8, 0);
  // About 700 dots: strip A in full (612 columns) and strip B to its content.
  rig.Run({"x^2 漢字漢字漢字漢字漢字漢字漢字漢字漢字漢字漢字 y^2"}, "NP");
  const int wide = LastLineBandColumns(rig.printer.bytes);
  EXPECT_GT(wide, 612);
  EXPECT_LT(wide, 1224);
}

TEST_F(LineOutputTest, RuleBlockOnA4PrintsTwoStrips) {
  Rig rig(SettingsText("VP", "A4"));
  // A narrow block: the rule band still goes through the strips, whose
  // first strip is trimmed to its content (not to a byte column + 16).
  rig.Run({"!Kei", "+----+", "", "!KeiEnd"}, "NP");
  const std::string& b = rig.printer.bytes;
  // The rule band is the last image: its columns end one dot after the rule.
  const int cols = LastLineBandColumns(b);
  const int rightCentre = static_cast<int>(RuleColumnCentre(6, 30));
  EXPECT_GE(cols, rightCentre);
  EXPECT_LT(cols, rightCentre + 8);
}

TEST_F(LineOutputTest, KanjiOnTwoBaselinesPrintBetweenBands) {
  Rig rig(SettingsText("VP", "B5"));
  rig.Run({"(上)/(下)"}, "NP");
  std::vector<std::string> s = Shape(rig.printer.bytes);
  // From the line's first text on: numerator, the band between, the
  // denominator, the band below.
  auto it = std::find_if(s.begin(), s.end(), [](const std::string& t) { return t.rfind("t:", 0) == 0; });
  ASSERT_NE(it, s.end());
  std::vector<std::string> line;
  for (; it != s.end() && *it != "reset"; ++it)
    if (it->rfind("at:", 0) != 0 && it->rfind("lf:", 0) != 0) line.push_back(*it);
  ASSERT_EQ(line.size(), 4u);
  EXPECT_EQ(line[0], "t:>e");   // 上
  EXPECT_EQ(line[1].substr(0, 4), "img:");
  EXPECT_EQ(line[1].back(), '*');  // the fraction rule
  EXPECT_EQ(line[2], "t:2<");   // 下
  EXPECT_EQ(line[3].substr(0, 4), "img:");
}

TEST_F(LineOutputTest, TwoPassesOfThreeAndTwoKanji) {
  Rig rig(SettingsText("VP", "B5"));
  rig.Run({"!Alt2P", "漢字漢字漢"}, "NP");
  const std::string& b = rig.printer.bytes;
  // The passes are the runs of kanji between two CRs.
  const std::string kanjiIn = "\x1c&";
  const size_t first = b.find(kanjiIn);  // the head holds no kanji
  ASSERT_NE(first, std::string::npos);
  const size_t cr1 = b.find('\r', first);
  const size_t cr2 = b.find('\r', cr1 + 1);
  auto count = [&](size_t from, size_t to) {
    int n = 0;
    for (size_t p = b.find(kanjiIn, from); p != std::string::npos && p < to; p = b.find(kanjiIn, p + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count(first, cr1), 3);
  EXPECT_EQ(count(cr1, cr2), 2);
}

TEST_F(LineOutputTest, RuleFlagDecidesWhichRuleRowsReachThePaper) {
  Rig rig(SettingsText("VP", "B5"));
  // Text row, two empty rows, text row, one empty row: the first row with
  // its top rule, the second empty row's band, the second row, the bottom
  // rule band.
  rig.Run({"!Kei", "+----+----+", "|a|b", "", "", "|c|d", "", "!KeiEnd"}, "NP");
  std::vector<std::string> s = Shape(rig.printer.bytes);
  std::vector<std::string> images;
  for (const std::string& t : s)
    if (t.rfind("img:", 0) == 0) images.push_back(t);
  // The head (blank), row a|b, the rule band, row c|d, the bottom band.
  ASSERT_EQ(images.size(), 5u) << ::testing::PrintToString(s);
  EXPECT_EQ(images[2], "img:2*");
  EXPECT_EQ(images[4], "img:2*");
  EXPECT_EQ(images[1].back(), '*');
  EXPECT_EQ(images[3].back(), '*');
}

TEST_F(LineOutputTest, BlankLinePrintsOneEmptyLineAndNotItsComment) {
  Rig rig(SettingsText("VP", "B5"));
  rig.Run({"a", "' a comment", "b"}, "NP");
  const std::vector<std::string> s = Shape(rig.printer.bytes);
  int images = 0;
  for (const std::string& t : s) {
    if (t.rfind("img:", 0) == 0) ++images;
    EXPECT_EQ(t.find("comment"), std::string::npos);
  }
  EXPECT_EQ(images, 4);  // head, a, the blank line, b
}

}  // namespace
}  // namespace vm
