// How evenly formulas are set with the glyph set the build makes: formulas
// rendered as `velmora --render` renders them, measured in blank columns
// between neighbouring inked runs (one run per character of the formula).
//
// The layout puts `size` dots after every character (4 at the normal size),
// so two letters never stand closer than that; the glyphs add what each one
// needs beyond it. At size 4, with k = size / 4 for sizes 2 and 6:
// - letters, digits and brackets stand at most 3k dots further apart;
// - "+", "-", "=", "<", ">" have 3k to 7k blank columns on either side;
// - gaps of one kind in one formula differ by at most 2k (2 at least).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "format/layout_tools.h"
#include "graphics/png_writer.h"
#include "platform/host_fs.h"

namespace vm {
namespace {

namespace fs = std::filesystem;

std::string Home() { return std::string(VELMORA_BINARY_DIR) + "/data/"; }
bool HaveGlyphs() { return fs::exists(Home() + "FONTS/Font24/FONT"); }

// Which columns of a rendered line hold ink.
std::vector<bool> InkColumns(const std::string& text, std::string& error) {
  // One picture a process: the tests of this file run side by side.
  const std::string png =
      (fs::temp_directory_path() / ("velmora_formula_spacing_" + std::to_string(::getpid()) + ".png")).string();
  LayoutToolOptions o;
  o.text = text;
  o.out = png;
  o.home = Home();
  std::ostringstream out, err;
  if (RunRenderTool(o, out, err) != 0) {
    error = err.str();
    return {};
  }
  std::string bytes;
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
  if (!hostfs::ReadHostFile(png, bytes) ||
      !DecodePngRgb(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), w, h, rgb)) {
    error = "no picture";
    return {};
  }
  fs::remove(png);
  std::vector<bool> ink(size_t(w), false);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (rgb[(size_t(y) * size_t(w) + size_t(x)) * 3] < 128) ink[size_t(x)] = true;
  return ink;
}

// The blank columns between the inked runs of a rendered line.
std::vector<int> RenderedGaps(const std::string& text, std::string& error) {
  const std::vector<bool> ink = InkColumns(text, error);
  const int w = int(ink.size());
  std::vector<int> gaps;
  int lastInk = -1;
  for (int x = 0; x < w; ++x) {
    if (!ink[size_t(x)]) continue;
    if (lastInk >= 0 && x > lastInk + 1) gaps.push_back(x - lastInk - 1);
    lastInk = x;
  }
  return gaps;
}

// What each character of a formula is, for the gaps beside it.
char ClassOf(char c) {
  switch (c) {
    case '+': case '-': case '=': case '<': case '>': return '+';
    case '(': case ')': case '[': case ']': return '(';
    default: return 'a';
  }
}

enum Kind { kNeighbours, kOperator, kBrackets };
const char* const kKindNames[] = {"neighbours", "around an operator", "between two brackets"};

TEST(FormulaSpacing, NeighboursStandEvenlyAndOperatorsHaveTheirOwnRoom) {
  if (!HaveGlyphs()) GTEST_SKIP() << "no generated glyph files in " << Home();
  const char* const formulas[] = {
      "n(n+1)(2n+1)", "f(x)=ax+b", "x dx=2", "f'(x)=2x-1", "[a,b]=c", "y=10x+11", "a+b-c=d<e>f", "2n+1",
  };
  struct Size {
    const char* macro;  // sets the formula at this size
    int size;
  };
  const Size sizes[] = {{"", 4}, {"B16", 2}, {"B32", 6}};
  for (const Size& z : sizes) {
    const double k = z.size / 4.0;
    const int neighbourMax = z.size + int(std::ceil(3 * k));
    const int operatorMin = int(std::floor(3 * k)), operatorMax = int(std::ceil(7 * k));
    const int spread = std::max(2, int(std::ceil(2 * k)));
    for (const char* f : formulas) {
      const std::string text = *z.macro ? std::string(z.macro) + "(" + f + ")" : std::string(f);
      SCOPED_TRACE(text);
      std::string classes;
      for (const char* p = f; *p; ++p)
        if (*p != ' ') classes += ClassOf(*p);
      std::string error;
      const std::vector<int> gaps = RenderedGaps(text, error);
      ASSERT_EQ(error, "");
      // One inked run per character: no two touch, none falls apart.
      ASSERT_EQ(gaps.size() + 1, classes.size());
      std::map<Kind, std::vector<int>> byKind;
      for (size_t i = 0; i < gaps.size(); ++i) {
        const char a = classes[i], b = classes[i + 1];
        const Kind kind = a == '+' || b == '+' ? kOperator : a == '(' && b == '(' ? kBrackets : kNeighbours;
        byKind[kind].push_back(gaps[i]);
        SCOPED_TRACE("gap " + std::to_string(i + 1) + " " + kKindNames[kind]);
        if (kind == kOperator) {
          EXPECT_GE(gaps[i], operatorMin);
          EXPECT_LE(gaps[i], operatorMax);
        } else {
          EXPECT_LE(gaps[i], neighbourMax + (kind == kBrackets ? 1 : 0));
        }
      }
      for (const auto& [kind, list] : byKind) {
        const auto [lo, hi] = std::minmax_element(list.begin(), list.end());
        EXPECT_LE(*hi - *lo, spread) << kKindNames[kind];
      }
    }
  }
}

// The index that idxsort writes sets each term with its pages right-aligned
// at the end of a leader line: the pages end on one column, whichever
// digits they are.
TEST(FormulaSpacing, PagesOfAnIndexEndOnOneColumn) {
  if (!HaveGlyphs()) GTEST_SKIP() << "no generated glyph files in " << Home();
  const char* const pages[] = {"1", "2", "3", "4", "1,2", "1,3", "7,9", "10", "12,14", "5,8,60"};
  int first = -1;
  for (const char* p : pages) {
    SCOPED_TRACE(p);
    std::string error;
    const std::vector<bool> ink = InkColumns(std::string("linec(34,11,行列  ,( ") + p + "))", error);
    ASSERT_EQ(error, "");
    int last = int(ink.size()) - 1;
    while (last >= 0 && !ink[size_t(last)]) --last;
    ASSERT_GE(last, 0);
    if (first < 0) first = last;
    EXPECT_LE(std::abs(last - first), 1);
  }
}

}  // namespace
}  // namespace vm
