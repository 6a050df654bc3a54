// The --layout and --render tools, and our starter dictionary and function
// file, with the home directory of the build tree (its settings and the
// generated glyph files).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fonts/glyph_files.h"
#include "format/layout_tools.h"
#include "graphics/png_writer.h"
#include "layout/dictionary.h"
#include "layout/user_functions.h"
#include "platform/host_fs.h"
#include "util/sjis.h"

namespace vm {
namespace {

namespace fs = std::filesystem;

// Ends in a slash because callers append file names directly.
std::string Home() { return std::string(VELMORA_BINARY_DIR) + "/data/"; }
bool HaveGlyphs() { return fs::exists(Home() + "FONTS/Font24/FONT"); }

struct ToolRun {
  int status;
  std::string out, err;
};

// Runs the tool in this process with string streams, so that a test can check the exit status, the
// dump and the error text of one run together.
ToolRun Layout(const std::string& text, bool english = false) {
  LayoutToolOptions o;
  o.text = text;
  o.english = english;
  o.home = Home();
  std::ostringstream out, err;
  const int status = RunLayoutTool(o, out, err);
  return {status, out.str(), err.str()};
}

TEST(LayoutTool, DumpsTheTreeOfOneLine) {
  if (!HaveGlyphs()) GTEST_SKIP() << "no generated glyph files in " << Home();
  const ToolRun r = Layout("x^2");
  EXPECT_EQ(r.status, 0) << r.err;
  // root: a superscript box; B the base at the line's left edge at size 4,
  // A the exponent at half size.
  std::istringstream lines(r.out);
  // The dump goes from parent to children with A before B, so the exponent comes on the second
  // line although it follows the base in the text.
  std::string root, a, b;
  std::getline(lines, root);
  std::getline(lines, a);
  std::getline(lines, b);
  EXPECT_EQ(root.substr(0, 11), "root 3 1 0 ");
  EXPECT_EQ(a.substr(0, 4), "  A ");
  EXPECT_NE(a.find(" 2 \"2\""), std::string::npos) << a;
  EXPECT_EQ(b.substr(0, 10), "  B 0 1 0 ");
  EXPECT_NE(b.find(" 4 \"x\""), std::string::npos) << b;
}

TEST(LayoutTool, EnglishModeAndUtf8Text) {
  if (!HaveGlyphs()) GTEST_SKIP();
  const ToolRun r = Layout("a漢", true);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\"漢\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("A 1 1 0 18 24 4 \"a\""), std::string::npos) << r.out;  // kBoxChar at EW 18
}

TEST(LayoutTool, ErrorsGoToTheErrorStream) {
  // Neither call depends on glyph files, so this test has no skip. The empty output checks that a
  // failed layout leaves no partial dump behind.
  const ToolRun r = Layout("mat(9,1,x)");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("Err : in mat()\n"), std::string::npos) << r.err;
  const ToolRun missing = Layout("$nosuchglyph");
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find(" : Not Exist"), std::string::npos) << missing.err;
}

TEST(LayoutTool, RendersAPng) {
  if (!HaveGlyphs()) GTEST_SKIP();
  const std::string png = (fs::temp_directory_path() / "velmora_layout_tool_test.png").string();
  LayoutToolOptions o;
  o.text = "sqrt(a/b)";
  o.out = png;
  o.home = Home();
  std::ostringstream out, err;
  ASSERT_EQ(RunRenderTool(o, out, err), 0) << err.str();
  std::string bytes;
  ASSERT_TRUE(hostfs::ReadHostFile(png, bytes));
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
  ASSERT_TRUE(DecodePngRgb(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), w, h, rgb));
  EXPECT_GT(w, 40);
  EXPECT_GT(h, 40);
  size_t dark = 0;
  for (size_t i = 0; i + 2 < rgb.size(); i += 3) dark += rgb[i] < 128 && rgb[i + 1] < 128 && rgb[i + 2] < 128;
  EXPECT_GT(dark, 50u);
  fs::remove(png);
  // The options that just succeeded are reused with one field changed at a time, so each refusal
  // has a single cause: first the scale of 3, then, with the scale back at 1, the empty output
  // name.
  o.scale = 3;
  EXPECT_EQ(RunRenderTool(o, out, err), 1);
  o.scale = 1;
  o.out.clear();
  EXPECT_EQ(RunRenderTool(o, out, err), 1);
}

TEST(LayoutTool, ScaleEnlargesEveryDot) {
  if (!HaveGlyphs()) GTEST_SKIP();
  struct Picture {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    bool Dark(int x, int y) const { return rgb[(size_t(y) * size_t(w) + size_t(x)) * 3] < 128; }
  };
  // The ASSERT macros need a function returning void, so the picture comes back through a
  // reference. A failed assertion leaves only this lambda and the test body carries on.
  auto render = [](int scale, Picture& p) {
    const std::string png = (fs::temp_directory_path() / "velmora_layout_scale_test.png").string();
    LayoutToolOptions o;
    o.text = "x^2+1/(a+b)";
    o.out = png;
    o.home = Home();
    o.scale = scale;
    std::ostringstream out, err;
    ASSERT_EQ(RunRenderTool(o, out, err), 0) << err.str();
    std::string bytes;
    ASSERT_TRUE(hostfs::ReadHostFile(png, bytes));
    ASSERT_TRUE(DecodePngRgb(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), p.w, p.h, p.rgb));
    fs::remove(png);
  };
  Picture one, four;
  render(1, one);
  render(4, four);
  ASSERT_EQ(four.w, 4 * one.w);
  ASSERT_EQ(four.h, 4 * one.h);
  size_t dark = 0;
  for (int y = 0; y < one.h; ++y) {
    for (int x = 0; x < one.w; ++x) {
      dark += one.Dark(x, y);
      // k walks the 4 by 4 block that one dot becomes, k % 4 being the column and k / 4 the row: k
      // = 6 checks the dot at 4x + 2, 4y + 1.
      for (int k = 0; k < 16; ++k) ASSERT_EQ(four.Dark(4 * x + k % 4, 4 * y + k / 4), one.Dark(x, y)) << x << "," << y;
    }
  }
  // Guards against a comparison of nothing: two blank or empty pictures would pass all the checks
  // above.
  EXPECT_GT(dark, 50u);
}

// ---- data/VQDIC.VM8 and data/VQFUN.VM8 ----

std::string DataFile(const char* name) {
  // Read from the source tree, unlike the glyph files. A failed read is only recorded here, since
  // ASSERT cannot be used in a function that returns a value; the caller goes on with what it
  // gets.
  std::string bytes;
  EXPECT_TRUE(hostfs::ReadHostFile(std::string(VELMORA_SOURCE_DIR) + "/data/" + name, bytes)) << name;
  return bytes;
}

TEST(LayoutStarterFiles, DictionaryFitsAndIsIdempotent) {
  Dictionary d;
  d.Parse(DataFile("VQDIC.VM8"));
  // With no entries the loops below would pass without checking anything.
  ASSERT_FALSE(d.Entries().empty());
  EXPECT_LE(d.Entries().size(), Dictionary::kMaxEntries);
  // Texts are prepared more than once (a user function's arguments are part
  // of its prepared body): no key may occur in any replacement.
  for (const DictionaryEntry& k : d.Entries()) {
    EXPECT_FALSE(k.key.empty());
    for (const DictionaryEntry& e : d.Entries()) {
      EXPECT_EQ(PosStr(k.key, e.text), 0) << k.key << " in " << e.text;
      // A calc equal to its own key is exempt: it necessarily contains that key, but putting it in
      // place changes nothing, however often that is done.
      if (e.calc != e.key) {
        EXPECT_EQ(PosStr(k.key, e.calc), 0) << k.key << " in " << e.calc;
      }
    }
  }
}

TEST(LayoutStarterFiles, EverySymbolExistsInTheGlyphSet) {
  if (!HaveGlyphs()) GTEST_SKIP();
  std::set<std::string> names;
  std::string bytes;
  ASSERT_TRUE(hostfs::ReadHostFile(Home() + "FONTS/Font24/FONT", bytes));
  std::vector<FontRecord> records;
  ASSERT_TRUE(ScanFontRecords(bytes, records));
  for (const FontRecord& r : records) names.insert(UpperSJ(r.name));
  // Both the record names and the names looked up go through UpperSJ, so a difference in letter
  // case does not count as a missing glyph.
  Dictionary d;
  d.Parse(DataFile("VQDIC.VM8"));
  FunctionList f;
  f.Parse(DataFile("VQFUN.VM8"));
  std::vector<std::string> texts;
  for (const DictionaryEntry& e : d.Entries()) texts.push_back(e.text);
  texts.insert(texts.end(), f.Entries().begin(), f.Entries().end());
  for (const std::string& t : texts) {
    for (size_t i = t.find('$'); i != std::string::npos; i = t.find('$', i + 1)) {
      // The name is the run of letters and digits after the dollar sign: in "$geq+1" j stops at 4
      // and the name is "geq". The cast is needed because isalnum is undefined for negative
      // values, which bytes from 0x80 up can have as plain char.
      size_t j = i + 1;
      while (j < t.size() && std::isalnum(static_cast<unsigned char>(t[j]))) ++j;
      EXPECT_TRUE(names.count(UpperSJ(t.substr(i + 1, j - i - 1)))) << t;
    }
  }
}

TEST(LayoutStarterFiles, EveryFunctionLaysOut) {
  if (!HaveGlyphs()) GTEST_SKIP();
  FunctionList f;
  f.Parse(DataFile("VQFUN.VM8"));
  ASSERT_GE(f.Entries().size(), 10u);
  for (const std::string& def : f.Entries()) {
    // A call with as many arguments as the definition has parameters.
    const size_t open = def.find('('), close = def.find(')');
    // Only the part between the first pair of parentheses is counted, so parameters used again in
    // the body do not add arguments. Both parentheses must be present in the definition.
    const int params = static_cast<int>(std::count(def.begin() + long(open), def.begin() + long(close), '%'));
    // Drops the first character of the definition and keeps the opening parenthesis: with open at
    // 4 this takes characters 1 to 4, a three-letter name and "(". Two parameters then complete it
    // to the form "abc(x,x)".
    std::string call = def.substr(1, open);
    for (int i = 0; i < params; ++i) call += (i ? ",x" : "x");
    call += ")";
    const ToolRun r = Layout(call);
    EXPECT_EQ(r.status, 0) << call << ": " << r.err;
    // Success alone would not prove that the function was found, so the dump must also not show
    // its name as literal text.
    EXPECT_EQ(r.out.find("\"" + def.substr(1, open - 1) + "\""), std::string::npos) << call << " was not expanded";
  }
  // Covers replacements of character pairs as well as single symbols. Three of them are looked up
  // in the dump; the others only have to lay out without an error.
  const ToolRun dict = Layout("x->0, a>=b, α+β, 2*π, ±1");
  EXPECT_EQ(dict.status, 0) << dict.err;
  EXPECT_NE(dict.out.find("\"$rarr\""), std::string::npos) << dict.out;
  EXPECT_NE(dict.out.find("\"$geq\""), std::string::npos) << dict.out;
  EXPECT_NE(dict.out.find("\"$alpha\""), std::string::npos) << dict.out;
}

}  // namespace
}  // namespace vm
