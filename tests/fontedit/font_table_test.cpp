// The font table: which glyph files it shows in which order, where each
// goes on a page, when it asks to print, what it prints; and the P7 dump.
#include "fontedit/font_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "../support/files.h"
#include "../support/golden.h"
#include "../support/scratch_dir.h"
#include "fontedit_rig.h"
#include "fonts/pattern_text.h"
#include "graphics/raster_dump.h"
#include "platform/char_patterns.h"
#include "printer/bands.h"

namespace vm {
namespace {

using fontedit_test::Rig;
using test_support::ScratchDir;
using test_support::WriteFile;

// A w x h glyph file whose dots are those of art ('#' set), white.
std::string ChrOf(const std::vector<std::string>& art) {
  const int w = int(art[0].size()), h = int(art.size()), c = (w - 1) / 8 + 1;
  std::string out;
  out += char(w - 1), out += '\0', out += char(h - 1), out += '\0';
  for (const std::string& row : art) {
    std::string bytes(size_t(c), '\0');
    for (int x = 0; x < w; ++x)
      if (row[size_t(x)] == '#') bytes[size_t(x / 8)] = char(uint8_t(bytes[size_t(x / 8)]) | (0x80 >> (x % 8)));
    for (int p = 0; p < 4; ++p) out += bytes;
  }
  return out + std::string(2, '\0');
}

// Glyph k of a set: a bar k + 1 dots long, so each cell tells which glyph it holds.
std::string Bar(int k) { return ChrOf({std::string(size_t(k + 1), '#'), std::string(size_t(k + 1), '.')}); }

// A capturing printer: each page's family and bytes.
struct Printed {
  std::vector<TableFamily> families;
  std::string bytes;
};
class CapturePort : public PrinterPort {
 public:
  explicit CapturePort(std::string& sink) : sink_(sink) {}

 protected:
  void Accept(const char* data, size_t n) override { sink_.append(data, n); }

 private:
  std::string& sink_;
};
class CapturePrinter : public TablePrinterOut {
 public:
  explicit CapturePrinter(Printed& p) : p_(p) {}
  std::unique_ptr<PrinterPort> OpenPage(TableFamily family, std::string&) override {
    p_.families.push_back(family);
    return std::make_unique<CapturePort>(p_.bytes);
  }

 private:
  Printed& p_;
};

class FontTable : public ::testing::Test {
 protected:
  FontTable() : dir_("table", ScratchDir::kEnter) { std::filesystem::create_directory("Font24"); }

  // Runs the table with keys; at every wait for a key, what line 25 says
  // and the raster's picture of the first row of cells.
  void RunTable(Rig& rig, const std::string& keys) {
    rig.prompts.Type(keys);
    rig.ctx->beforeWait = [&] {
      prompts.push_back(rig.console.Screen().RowBytes(25));
      rows.push_back(DumpColours(rig.dev->Raster(), 0, 0, 0, 640, 64));
    };
    ShowFontTable(*rig.ctx);
    EXPECT_TRUE(rig.prompts.keys.empty()) << "keys left over";
  }

  ScratchDir dir_;
  std::vector<std::string> prompts, rows;
};

std::string Trim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

TEST_F(FontTable, NamesAreSortedAPrefixFirst) {
  for (const char* n : {"B.chr", "A1.chr", "A.CHR", "FONT", "note.txt", "LONGERNAME.chr"})
    ASSERT_TRUE(WriteFile(std::string("Font24/") + n, Bar(0)));
  std::filesystem::create_directory("Font24/D.chr");
  EXPECT_EQ(TableNames("Font24"), (std::vector<std::string>{"A.CHR", "A1.chr", "B.chr"}));
  EXPECT_TRUE(TableNames("Font99").empty()) << "a missing directory gives an empty table";
}

TEST_F(FontTable, CellsPerPage) {
  Rig low, high(true);
  EXPECT_EQ(TableColumns(*low.dev) * TableRows(*low.dev), 60);
  EXPECT_EQ(TableColumns(*high.dev), 17);
  EXPECT_EQ(TableRows(*high.dev), 11);
}

TEST_F(FontTable, PageLayoutWithAGlyphThatFailsToLoad) {
  ASSERT_TRUE(WriteFile("Font24/A.chr", ChrOf({"#......#", ".#....#.", "..#..#..", "...##..."})));
  ASSERT_TRUE(WriteFile("Font24/A1.chr", ChrOf(std::vector<std::string>(20, std::string(24, '#')))));
  ASSERT_TRUE(WriteFile("Font24/BAD.chr", std::string("\x17\x00\x17\x00", 4)));
  ASSERT_TRUE(WriteFile("Font24/Q.chr", ChrOf({"###", "#.#", "###"})));
  Rig rig(false, Rig::kAtPrompts);
  ShinonomePatterns patterns;
  DevicePatterns devicePatterns(patterns);
  rig.dev->SetPatternSource(&devicePatterns);
  // BAD's ER waits for a key, the page prompt for one, "Push [ESC]" for one.
  RunTable(rig, "zn\x1b");
  ASSERT_EQ(prompts.size(), 3u);
  EXPECT_EQ(Trim(prompts[0]), "Loading BAD.chr");
  EXPECT_EQ(Trim(prompts[1]), "P:print, else next ?");
  EXPECT_EQ(Trim(prompts[2]), "Push [ESC]");
  // The first four cells at the page prompt.
  std::string cells;
  for (size_t at = 0; at < rows[1].size(); at += 641) cells += rows[1].substr(at, 256) + "\n";
  test_support::ExpectGolden("table_page.txt", cells, "the first cells at the page prompt");
}

TEST_F(FontTable, SixtyOneGlyphsMakeTwoPages) {
  for (int k = 0; k < 61; ++k) {
    char name[16];
    std::snprintf(name, sizeof name, "Font24/G%02d.chr", k);
    ASSERT_TRUE(WriteFile(name, Bar(k)));
  }
  Rig rig(false, Rig::kAtPrompts);
  RunTable(rig, "nn\x1b");
  ASSERT_EQ(prompts.size(), 3u);
  EXPECT_EQ(Trim(prompts[0]), "P:print, else next ?");
  EXPECT_EQ(Trim(prompts[1]), "P:print, else next ?");
  // The glyph image of cell k sits at x = 64 k + (64 - (width - 1)) div 2, y = 16.
  auto barAt = [&](const std::string& row, int cell) {
    const std::string line = row.substr(size_t(16 * 641), 640);
    return line.substr(size_t(cell * 64), 64);
  };
  EXPECT_EQ(barAt(rows[0], 0), std::string(32, '.') + "F" + std::string(31, '.'));
  EXPECT_EQ(barAt(rows[0], 9), std::string(27, '.') + std::string(10, 'F') + std::string(27, '.'));
  // The second page holds only the 61st glyph, in the first cell.
  EXPECT_EQ(barAt(rows[1], 0), std::string(2, '.') + std::string(61, 'F') + std::string(1, '.'));
  EXPECT_EQ(barAt(rows[1], 1), std::string(64, '.'));
}

TEST_F(FontTable, PrintsThePageOnTheFamilyThePrinterNameChooses) {
  ASSERT_TRUE(WriteFile("Font24/A.chr", ChrOf({"#......#", ".#....#.", "..#..#..", "...##..."})));
  struct PrintCase {
    std::string answer;  // typed over the offered "VP"
    bool prints;
    TableFamily family;
    std::string after;   // the printer name afterwards
  } cases[] = {
      {"\r", true, TableFamily::kESCP, "VP"},    {"ESCP\r", true, TableFamily::kESCP, "ESCP"},
      {"nm\r", true, TableFamily::kNM, "NM"},     {"PR\r", true, TableFamily::kPR, "PR"},
      {"LBP\r", false, TableFamily::kNone, "LBP"}, {"NM\x1b", false, TableFamily::kNone, "VP"},
  };
  for (const PrintCase& c : cases) {
    Rig rig(false, Rig::kAtPrompts);
    Printed printed;
    CapturePrinter printer(printed);
    rig.ctx->printer = &printer;
    prompts.clear();
    rows.clear();
    PageRaster shown;
    rig.ctx->beforeWait = [&] {
      if (rig.console.Screen().RowBytes(25).find("P:print") == 0)
        std::memcpy(shown.View().bits, rig.dev->Raster().bits, size_t(PageRaster::kPlaneBytes) * 4 * 2);
    };
    rig.prompts.Type("p" + c.answer + "\x1b");
    ShowFontTable(*rig.ctx);
    EXPECT_EQ(rig.ctx->printerName, c.after) << c.answer;
    if (!c.prints) {
      EXPECT_TRUE(printed.families.empty()) << c.answer;
      continue;
    }
    ASSERT_EQ(printed.families.size(), 1u) << c.answer;
    EXPECT_EQ(printed.families[0], c.family) << c.answer;
    MemoryPrinterPort expected;
    PrnImage(expected, shown.View(), 0, 64, 0, PrnFamily(int(c.family)));
    EXPECT_EQ(printed.bytes, expected.Bytes()) << c.answer;
    EXPECT_GT(printed.bytes.size(), 20u);
  }
}

TEST(P7Dump, TwoPassesABandColumnBytesWithTopRowInBitZero) {
  PageRaster r;
  const int red = PlaneOfCode(kPlaneCodeRed);
  r.Row(0, red, 0)[0] = 0x80;  // dot (0, 0): pass 0, first row
  // Dot column 1 on rows 2, 6 and 8 makes the column byte 1Ah, sent as 0Ah.
  for (int y : {2, 6, 8}) r.Row(0, red, y)[0] |= 0x40;
  r.Row(0, red, 17)[2] = 0x01;  // band 1, pass 1 (odd row 17), byte column 2
  MemoryPrinterPort port;
  P7Dump(port, r.View(), 0, 20);
  std::string want = "\x0f";
  want += std::string("\x1b\x18\x08\x00", 4) + std::string("\x01\x0a", 2) + std::string(6, '\0');
  want += std::string("\x1b\x10\x02", 3) + std::string("\x1b\x18\x08\x00", 4) + std::string(8, '\0');
  want += std::string("\x1b\x10\x1e", 3) + std::string("\x1b\x18\x08\x00", 4) + std::string(8, '\0');
  want += std::string("\x1b\x10\x02", 3) + std::string("\x1b\x18\x18\x00", 4) + std::string(23, '\0') + "\x01";
  // 21 rows: 5 left over, odd, so four line feeds.
  want += std::string(4, '\x0a') + "\x12";
  EXPECT_EQ(port.Bytes(), want);
}

TEST(P7Dump, LineFeedsAfterTheLastBand) {
  const struct {
    int rows, feeds;
  } cases[] = {{16, 15}, {8, 8}, {3, 2}, {32, 15}};
  for (const auto& c : cases) {
    PageRaster r;
    MemoryPrinterPort port;
    P7Dump(port, r.View(), 0, c.rows - 1);
    const std::string& b = port.Bytes();
    ASSERT_EQ(b.back(), '\x12');
    const size_t lf = b.find_last_not_of('\x0a', b.size() - 2);
    EXPECT_EQ(int(b.size() - 2 - lf), c.feeds) << c.rows << " rows";
  }
}

}  // namespace
}  // namespace vm
