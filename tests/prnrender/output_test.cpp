// Pages on disk: PNG dots, the PDF in poppler, and the prnrender program.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>

#include "../support/bytes.h"
#include "../support/hostile_text.h"
#include "../support/scratch_dir.h"
#include "prnrender/page_writers.h"
#include "prnrender/printer_fonts.h"
#include "prnrender/prnrender_cli.h"
#include "prnrender/stream_interpreter.h"
#include "prnrender/virtual_printer.h"
#include "prnrender/width_table.h"
#include "../support/gray_page.h"

namespace vm::prn {
namespace {

using test_support::B;
using test_support::PathExists;
using test_support::ReadFile;
using test_support::WriteFile;

using test_support::Gray;
using test_support::ReadPgm;

// A gray PNG of 1 or 8 bits a pixel, read back as 8-bit levels; bits
// gets its depth.
bool ReadPng(const std::string& path, Gray& g, double* dpi = nullptr, int* bits = nullptr) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back here, so every failure while reading ends in this
  // branch, which frees the structs and closes the file. The variables f, png and info are set
  // before setjmp and not reassigned after it, so they still hold their values after the jump.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  g.w = int(png_get_image_width(png, info));
  g.h = int(png_get_image_height(png, info));
  const int depth = png_get_bit_depth(png, info);
  // The rows are read below into one byte a pixel. A colour image would deliver more bytes a row
  // than g.px has room for, so anything but gray of 1 or 8 bits is refused before the buffer is
  // sized.
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_GRAY || (depth != 8 && depth != 1)) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return false;
  }
  // The depth is the one stored in the file, taken before the expansion below, so a caller can
  // still tell a 1-bit page from an 8-bit one although both come back as bytes.
  if (bits) *bits = depth;
  if (depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  // This has to follow the choice of expansion and precede the first row: it makes libpng deliver
  // rows in the expanded form, g.w bytes each, with 1-bit pixels as 0 or 255.
  png_read_update_info(png, info);
  // PNG stores whole pixels a metre, so the pitch comes back slightly off: 180 dots an inch is
  // about 7087 a metre, and 7087 * 0.0254 gives 180.01. Callers compare with a tolerance.
  if (dpi) *dpi = png_get_x_pixels_per_meter(png, info) * 0.0254;
  g.px.resize(size_t(g.w) * size_t(g.h));
  for (int y = 0; y < g.h; ++y) png_read_row(png, g.px.data() + size_t(y) * size_t(g.w), nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return true;
}

bool HaveTool(const char* path) { return ::access(path, X_OK) == 0; }

int RunTool(const std::string& cmd) {
  const int st = std::system(cmd.c_str());
  // A tool ended by a signal, or a shell that could not be started, has no exit status. It gives
  // -1 and so cannot pass for success.
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// A stream with a checkerboard band, a slanted stroke and a line of text.
std::string SampleStream() {
  // The spacing around kanji and the left margin are set to 0, and the line feed to 24 dots, the
  // height of a band. The two bands therefore touch, on rows 0-23 and 24-47, and the text starts
  // on row 48. The tests below count on these rows.
  std::string s = B({0x1C, 'S', 0, 0, 0x1B, 'l', 0, 0x1B, '3', 24});
  std::string band = B({0x1B, '*', 39, 48, 0});
  for (int c = 0; c < 48; ++c) {
    // The pattern flips every four columns. Columns 0-3 hold 0x0F, the lower four dots of each
    // byte, and columns 4-7 hold 0xF0, the upper four, which makes squares of 4 by 4 dots.
    const uint8_t v = (c / 4) % 2 ? 0xF0 : 0x0F;
    band += B({v, v, v});
  }
  s += B({0x1B, '$', 10, 0}) + band + "\r\n";
  std::string slant = B({0x1B, '*', 39, 24, 0});
  for (int c = 0; c < 24; ++c) {
    uint8_t v[3] = {0, 0, 0};
    // Column c gets the single pin c, counted from the top. For c = 10 that is byte 1 with 0x80 >>
    // 2 = 0x20, so the 24 columns form a diagonal one dot thick.
    v[c / 8] = uint8_t(0x80 >> (c % 8));
    slant += B({v[0], v[1], v[2]});
  }
  s += slant + "\r\n";
  // The text starts at 20/60 inch, or 60 dots. FS & and FS . enclose two kanji given as JIS codes.
  // The form feed ends the sheet, and the reset after it adds no second one.
  s += B({0x1B, '$', 20, 0}) + "Hello virtual printer" + "\x1c&\x46\x7c\x4b\x5c\x1c." + "\r\n\x0c\x1b@";
  return s;
}

// The page the sample stream makes, for the expected dots.
PageImage SamplePage() {
  struct One : PageSink {
    PageImage page;
    bool TakePage(const PageImage& p) override {
      page = p;
      return true;
    }
  } sink;
  InterpreterOptions o;
  // The options stay at their defaults, so the expected page matches the files only as long as
  // prnrender, run without a family or paper, uses the same ones.
  StreamInterpreter in(o, sink);
  in.Feed(SampleStream());
  in.Finish();
  return sink.page;
}

TEST(PngPages, BitImageDotsArePixelsAtTheDotPitch) {
  const test_support::ScratchDir tmp("prn");
  const std::string& dir = tmp.path();
  WriteFile(dir + "/in.prn", SampleStream());
  // The output name is a pattern: the page number goes in before the extension, so page.png
  // becomes page-001.png even for a single page.
  ASSERT_EQ(RunPrnrender({dir + "/in.prn", dir + "/page.png"}, stderr), 0);
  Gray g;
  double dpi = 0;
  ASSERT_TRUE(ReadPng(dir + "/page-001.png", g, &dpi));
  EXPECT_FALSE(PathExists(dir + "/page-002.png"));
  // A4 is 210 x 297 mm, which at 180 dots an inch is 1488.2 x 2104.7 dots, rounded to 1488 x 2105.
  EXPECT_EQ(g.w, 1488);
  EXPECT_EQ(g.h, 2105);
  EXPECT_NEAR(dpi, 180, 0.1);
  const PageImage p = SamplePage();
  // Rows 0-47 hold only bit images: every pixel is exactly ink or paper.
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 200; ++x) ASSERT_EQ(g.At(x, y), p.Dot(x, y) ? 0 : 255) << x << "," << y;
  // The checkerboard starts at 10/60 inch.
  EXPECT_TRUE(p.Dot(30, 4));
  // Column 30 is the first of the band and holds 0x0F, so its row 0 is blank and row 4 inked. Four
  // columns on, at 34, the byte is 0xF0 and row 0 is inked.
  EXPECT_FALSE(p.Dot(30, 0));
  EXPECT_TRUE(p.Dot(34, 0));
  // The diagonal is in the second band, which starts at row 24 and at the left edge, so its column
  // 5 has its dot on row 24 + 5.
  EXPECT_TRUE(p.Dot(5, 24 + 5));
}

// A stream whose page holds only bit images (the sample without its text).
std::string DotsOnlyStream() {
  std::string s = SampleStream();
  // The cut falls at the move to 20/60 inch that begins the text line, and so also drops the form
  // feed and reset, which are put back. The bytes searched for must stay the same as in
  // SampleStream, or the text would remain.
  return s.substr(0, s.rfind(B({0x1B, '$', 20, 0}))) + "\x0c\x1b@";
}

// The pages on disk are 1 bit a dot and hold exactly the dots the renderer
// draws: the bit images' and, where the page has text, the characters'.
TEST(PngPages, WrittenPixelsAreTheRenderedPage) {
  struct Case {
    const char* name;
    std::string stream;
    bool text;
  };
  PageRenderer renderer;
  const Case cases[] = {
      {"dots only", DotsOnlyStream(), false},
      {"dots and text", SampleStream(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const test_support::ScratchDir tmp("prn");
    const std::string& dir = tmp.path();
    WriteFile(dir + "/in.prn", c.stream);
    ASSERT_EQ(RunPrnrender({dir + "/in.prn", dir + "/page.png"}, stderr), 0);
    Gray g;
    int bits = 0;
    ASSERT_TRUE(ReadPng(dir + "/page-001.png", g, nullptr, &bits));
    EXPECT_EQ(bits, 1);
    struct One : PageSink {
      PageImage page;
      bool TakePage(const PageImage& p) override {
        page = p;
        return true;
      }
    } sink;
    InterpreterOptions o;
    StreamInterpreter in(o, sink);
    in.Feed(c.stream);
    in.Finish();
    const PageImage& p = sink.page;
    std::vector<uint8_t> rows;
    renderer.Dots(p, rows);
    ASSERT_EQ(g.w, p.widthDots);
    ASSERT_EQ(g.h, p.heightDots);
    // The loop below indexes rows by stride and height, so the size is checked first.
    ASSERT_EQ(rows.size(), size_t(p.stride) * size_t(p.heightDots));
    int wrong = 0, textDots = 0;
    for (int y = 0; y < p.heightDots; ++y)
      for (int x = 0; x < p.widthDots; ++x) {
        // Eight dots share a byte with the leftmost in the highest bit: x = 10 is bit 5 of byte 1.
        const bool ink = (rows[size_t(y) * size_t(p.stride) + size_t(x / 8)] >> (7 - x % 8)) & 1;
        // A pixel is wrong when it is black without ink, not black with ink, or any level between
        // black and white.
        wrong += (g.At(x, y) == 0) != ink || (g.At(x, y) != 0 && g.At(x, y) != 255);
        // Ink that the bit images do not have must come from the characters. Without a font none
        // are drawn, so the count is then expected to be 0 even for the page with text.
        if (ink && !p.Dot(x, y)) ++textDots;
        if (p.Dot(x, y) && !ink) ++wrong;  // every dot of the bit images stays
      }
    EXPECT_EQ(wrong, 0) << "the decoded pixels differ from the rendered page";
    EXPECT_TRUE(p.HasInk());
    if (c.text && renderer.HasFonts())
      EXPECT_GT(textDots, 300) << "the characters' dots";
    else
      EXPECT_EQ(textDots, 0);
  }
}

TEST(PngPages, TextIsSetInsideItsCells) {
  PageRenderer renderer;
  if (!renderer.HasFonts()) GTEST_SKIP() << "no printer font installed";
  const PageImage p = SamplePage();
  std::vector<uint8_t> rows;
  renderer.Dots(p, rows);
  // "Hello..." starts at 20/60 inch = 60 dots, on the line at 48 dots; the
  // ink stays within the cells: 21 one-byte cells, two kanji cells.
  const int top = 48, left = 60, right = 60 + 21 * 18 + 2 * 24;
  int inside = 0, outside = 0;
  for (int y = 30; y < 100; ++y)
    for (int x = 0; x < 600; ++x) {
      const bool ink = (rows[size_t(y) * size_t(p.stride) + size_t(x / 8)] >> (7 - x % 8)) & 1;
      // Rows 30-47 still hold the lower part of the slanted stroke. Its dots are passed over so
      // that they do not count as ink outside the cells.
      if (!ink || p.Dot(x, y)) continue;
      if (x >= left && x < right && y >= top && y < top + 24)
        ++inside;
      else
        ++outside;
    }
  EXPECT_GT(inside, 300);
  EXPECT_EQ(outside, 0);
}

// The PNG page's characters sit where the PDF sets them: nearly every dot
// of one has ink of the other within a dot.
TEST(PngPages, CharactersSitWhereThePdfSetsThem) {
  PageRenderer renderer;
  if (!renderer.HasFonts()) GTEST_SKIP() << "no printer font installed";
  if (!HaveTool("/usr/bin/pdftoppm")) GTEST_SKIP() << "poppler-utils missing";
  const test_support::ScratchDir tmp("prn");
  const std::string& dir = tmp.path();
  WriteFile(dir + "/in.prn", SampleStream());
  ASSERT_EQ(RunPrnrender({dir + "/in.prn", dir + "/out.pdf"}, stderr), 0);
  ASSERT_EQ(RunPrnrender({dir + "/in.prn", dir + "/page.png"}, stderr), 0);
  // At 180 dots an inch one pixel of the rendering is one dot of the printer, so both pages can be
  // compared at the same coordinates.
  ASSERT_EQ(RunTool("pdftoppm -r 180 -gray '" + dir + "/out.pdf' '" + dir + "/pg'"), 0);
  Gray pdf, png;
  ASSERT_TRUE(ReadPgm(dir + "/pg-1.pgm", pdf));
  ASSERT_TRUE(ReadPng(dir + "/page-001.png", png));
  auto near = [](const Gray& g, int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (g.Ink(x + dx, y + dy)) return true;
    return false;
  };
  // The line of text: rows 48-71.
  int pngInk = 0, pngAlone = 0, pdfInk = 0, pdfAlone = 0;
  for (int y = 44; y < 76; ++y)
    for (int x = 0; x < 600; ++x) {
      // Both directions are counted. Looking for the PNG's ink in the PDF alone would also pass if
      // the PDF had a solid black bar there; the second count catches ink that the PNG lacks.
      if (png.Ink(x, y)) ++pngInk, pngAlone += !near(pdf, x, y);
      if (pdf.Ink(x, y)) ++pdfInk, pdfAlone += !near(png, x, y);
    }
  EXPECT_GT(pngInk, 300);
  // Fewer than one dot in 25 may stand alone, as the two renderers can draw the edges of a glyph
  // differently.
  EXPECT_LT(pngAlone, pngInk / 25) << "of " << pngInk << " dots";
  EXPECT_LT(pdfAlone, pdfInk / 25) << "of " << pdfInk << " dots";
}

TEST(PdfOutput, OpensInPopplerWithCrispDotsAndText) {
  const test_support::ScratchDir tmp("prn");
  const std::string& dir = tmp.path();
  WriteFile(dir + "/in.prn", SampleStream() + "page two\x0c");
  ASSERT_EQ(RunPrnrender({dir + "/in.prn", dir + "/out.pdf"}, stderr), 0);
  const std::string pdf = ReadFile(dir + "/out.pdf");
  ASSERT_EQ(pdf.substr(0, 5), "%PDF-");
  // A4 is 210 / 25.4 * 72 = 595.28 points wide. The match stops after the first decimal, so the
  // number of digits written does not matter.
  EXPECT_NE(pdf.find("/MediaBox [ 0 0 595.2"), std::string::npos);
  if (!HaveTool("/usr/bin/pdftoppm") || !HaveTool("/usr/bin/pdftotext")) GTEST_SKIP() << "poppler-utils missing";

  ASSERT_EQ(RunTool("pdftotext -layout '" + dir + "/out.pdf' '" + dir + "/out.txt'"), 0);
  const std::string text = ReadFile(dir + "/out.txt");
  if (!FixedFontPath().empty()) {
    EXPECT_NE(text.find("Hello virtual printer"), std::string::npos) << text;
    EXPECT_NE(text.find("\xe6\x97\xa5\xe6\x9c\xac"), std::string::npos) << text;  // 日本
    EXPECT_NE(text.find("page two"), std::string::npos);
  }

  // The crop covers rows 0-47, above the text, so it shows nothing but bit images.
  ASSERT_EQ(RunTool("pdftoppm -r 180 -gray -f 1 -l 1 -x 0 -y 0 -W 200 -H 48 '" + dir + "/out.pdf' '" + dir +
                    "/pg'"),
            0);
  Gray g;
  ASSERT_TRUE(ReadPgm(dir + "/pg-1.pgm", g));
  const PageImage p = SamplePage();
  int wrong = 0;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 200; ++x) wrong += (g.At(x, y) < 128) != p.Dot(x, y);
  EXPECT_EQ(wrong, 0);
  // Never smoothed: no gray between ink and paper.
  int grey = 0;
  // The threshold of 128 above would accept a dark gray as ink, so smoothing needs this check of
  // its own.
  for (uint8_t v : g.px) grey += v > 0 && v < 255;
  EXPECT_EQ(grey, 0);
}

// Bit images go into the PDF as their inked parts; a part that recurs is
// stored once, and every page shows exactly its dots at the printer's
// resolution.
TEST(PdfOutput, InkedPartsAreExactAndRepeatedOnesKeptOnce) {
  std::string band = B({0x1B, '*', 39, 48, 0});
  for (int c = 0; c < 48; ++c) {
    const uint8_t v = (c / 4) % 2 ? 0xF0 : 0x0F;
    // Every third column ends in 0x81, pins 16 and 23. Column 0 is one of them, so its lowest dot
    // lies directly above the first dot of the stroke in the next band, and the two bands join.
    band += B({v, v, uint8_t(c % 3 ? v : 0x81)});
  }
  std::string slant = B({0x1B, '*', 39, 24, 0});
  for (int c = 0; c < 24; ++c) {
    uint8_t v[3] = {0, 0, 0};
    v[c / 8] = uint8_t(0x80 >> (c % 8));
    slant += B({v[0], v[1], v[2]});
  }
  const std::string formula = B({0x1B, '$', 10, 0}) + band + "\r\n" + B({0x1B, '$', 10, 0}) + slant + "\r\n";
  // The formula ends at row 48 and three more feeds of 24 lead to row 120. The lone stroke is set
  // there at 44 + 256 = 300 sixtieths of an inch, 900 dots, well apart from the formula.
  const std::string s = B({0x1C, 'S', 0, 0, 0x1B, 'l', 0, 0x1B, '3', 24}) + formula + "\r\n\r\n\r\n" +
                        B({0x1B, '$', 44, 1}) + slant + "\r\n\x0c" + formula + "\x0c\x1b@";
  const test_support::ScratchDir tmp("prn");
  const std::string& dir = tmp.path();
  WriteFile(dir + "/in.prn", s);
  ASSERT_EQ(RunPrnrender({dir + "/in.prn", dir + "/out.pdf"}, stderr), 0);
  const std::string pdf = ReadFile(dir + "/out.pdf");
  // The formula (its two bands touch: one part) on both pages, and the
  // slanted stroke on its own: two images.
  size_t images = 0;
  // The count is made on the raw bytes of the file, so it relies on the image dictionaries being
  // written uncompressed.
  for (size_t at = pdf.find("/ImageMask true"); at != std::string::npos; at = pdf.find("/ImageMask true", at + 1))
    ++images;
  EXPECT_EQ(images, 2u);
  if (!HaveTool("/usr/bin/pdftoppm")) GTEST_SKIP() << "poppler-utils missing";

  struct Pages : PageSink {
    std::vector<PageImage> pages;
    bool TakePage(const PageImage& p) override {
      pages.push_back(p);
      return true;
    }
  } sink;
  InterpreterOptions o;
  StreamInterpreter in(o, sink);
  in.Feed(s);
  in.Finish();
  ASSERT_EQ(sink.pages.size(), 2u);
  ASSERT_EQ(RunTool("pdftoppm -r 180 -gray '" + dir + "/out.pdf' '" + dir + "/pg'"), 0);
  for (int n = 1; n <= 2; ++n) {
    const PageImage& p = sink.pages[size_t(n - 1)];
    Gray g;
    ASSERT_TRUE(ReadPgm(dir + "/pg-" + std::to_string(n) + ".pgm", g));
    // Poppler may round the page up to a whole pixel, so the rendering can be larger than the
    // paper's dots. The comparison stays within the paper.
    ASSERT_GE(g.w, p.widthDots);
    ASSERT_GE(g.h, p.heightDots);
    int wrong = 0, ink = 0;
    for (int y = 0; y < p.heightDots; ++y)
      for (int x = 0; x < p.widthDots; ++x) {
        wrong += (g.At(x, y) < 128) != p.Dot(x, y);
        ink += p.Dot(x, y);
      }
    EXPECT_EQ(wrong, 0) << "page " << n;
    // Two blank pages would agree as well. The formula alone has 568 dots: 544 in the band and 24
    // in the stroke.
    EXPECT_GT(ink, 500) << "page " << n;
  }
}

TEST(PdfOutput, FullDiskIsReportedAndExitsNonZero) {
  const test_support::ScratchDir tmp("prn");
  const std::string& dir = tmp.path();
  WriteFile(dir + "/in.prn", SampleStream());
  // The device /dev/full can be opened, but writes to it fail for lack of space. The link gives it
  // a name ending in .pdf, from which prnrender takes the output format.
  ASSERT_EQ(::symlink("/dev/full", (dir + "/full.pdf").c_str()), 0);
  std::FILE* err = std::tmpfile();
  EXPECT_EQ(RunPrnrender({dir + "/in.prn", dir + "/full.pdf"}, err), 2);
  // The same stream was just written, so it must be repositioned before it is read. The buffer
  // starts zeroed and one byte is held back, which keeps the text terminated.
  std::rewind(err);
  char buf[512] = {};
  std::fread(buf, 1, sizeof buf - 1, err);
  std::fclose(err);
  EXPECT_NE(std::string(buf).find("No space left on device"), std::string::npos) << buf;

  VirtualPrinterOptions o;
  o.target = "/dev/full";
  VirtualPrinter vp(o);
  vp.Feed(SampleStream());
  EXPECT_FALSE(vp.Finish());
  EXPECT_NE(vp.Error().find("No space left on device"), std::string::npos);
}

TEST(Prnrender, CommandLineAndExitStatus) {
  const test_support::ScratchDir tmp("prn");
  const std::string& dir = tmp.path();
  WriteFile(dir + "/ok.prn", "\x1bK\x30\x21\x1bH\x0c");
  WriteFile(dir + "/bad.prn", "\x1b~x\x1bJ12");
  std::FILE* quiet = std::fopen("/dev/null", "w");
  struct C {
    std::vector<std::string> args;
    int status;
  };
  // The status is 0 for a page written without faults, 1 for one written although the stream had
  // faults, and 2 for bad arguments or a file that cannot be read or written. The upper-case .PNG
  // is accepted and the pages still end in .png.
  const C cases[] = {
      {{"--family=PR", "--paper=B4T", dir + "/ok.prn", dir + "/ok.pdf"}, 0},
      {{"--family=NM", dir + "/ok.prn", dir + "/nm.PNG"}, 0},
      {{dir + "/bad.prn", dir + "/bad.pdf"}, 1},  // written, with faults reported
      {{dir + "/missing.prn", dir + "/x.pdf"}, 2},
      {{dir + "/ok.prn", dir + "/x.tiff"}, 2},
      {{"--family=XX", dir + "/ok.prn", dir + "/x.pdf"}, 2},
      {{"--paper=A5", dir + "/ok.prn", dir + "/x.pdf"}, 2},
      {{dir + "/ok.prn"}, 2},
      {{dir + "/ok.prn", dir + "/no-such-dir/x.pdf"}, 2},
  };
  for (const C& c : cases) EXPECT_EQ(RunPrnrender(c.args, quiet), c.status) << c.args.back();
  std::fclose(quiet);
  EXPECT_TRUE(PathExists(dir + "/ok.pdf"));
  EXPECT_TRUE(PathExists(dir + "/nm-001.png"));
  EXPECT_TRUE(PathExists(dir + "/bad.pdf"));
  // B4 upright is 257 x 364 mm.
  EXPECT_NE(ReadFile(dir + "/ok.pdf").find("/MediaBox [ 0 0 728.5"), std::string::npos);
  Gray g;
  ASSERT_TRUE(ReadPng(dir + "/nm-001.png", g));
  EXPECT_EQ(g.w, 1488);  // NM: 1/180 inch
  // Page numbers are padded to three digits, and longer ones are kept whole.
  EXPECT_EQ(PngPageName("p", 7), "p-007.png");
  EXPECT_EQ(PngPageName("p", 1234), "p-1234.png");
}

// What prnrender says on its error stream for args.
std::string Diagnostics(const std::vector<std::string>& args) {
  std::FILE* err = std::tmpfile();
  // The exit status is ignored because the callers ask for runs that fail in different ways. The
  // text is appended by length, so a zero byte in a message is kept and can be noticed.
  RunPrnrender(args, err);
  std::rewind(err);
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, err)) > 0) text.append(buf, n);
  std::fclose(err);
  return text;
}

TEST(Prnrender, DiagnosticsShowTheControlBytesOfNames) {
  const test_support::ScratchDir tmp("prn");
  const std::string& dir = tmp.path();
  for (const auto& h : test_support::HostileTexts()) {
    const std::string name = dir + "/" + h.bytes;
    WriteFile(name + ".prn", "\x1b~x\x1bJ12");  // a stream with faults
    // The name reaches the messages by different ways: as input, as output, as a directory and as
    // the value of an option. For --widths the stream itself serves as the table.
    const std::vector<std::string> cases[] = {
        {name + ".prn", dir + "/out.pdf"},      // its faults, by the input's name
        {name + "-missing.prn", dir + "/out.pdf"},
        {name + ".prn", name + ".tiff"},
        {name + ".prn", name + "/no-such-dir/x.pdf"},
        {"--family=" + h.bytes, name + ".prn", dir + "/out.pdf"},
        {"--paper=" + h.bytes, name + ".prn", dir + "/out.pdf"},
        {"--widths=" + name + ".prn", name + ".prn", dir + "/out.pdf"},
        {"-" + h.bytes, name + ".prn", dir + "/out.pdf"},
    };
    for (const auto& args : cases) {
      const std::string err = Diagnostics(args);
      EXPECT_EQ(test_support::RawControls(err), "") << h.what << ": " << err;
      // The readable form must be there too, since a message that left the name out would also be
      // free of control bytes.
      EXPECT_NE(err.find(h.shown), std::string::npos) << h.what << ": " << err;
    }
  }
}

TEST(WidthTable, FormatParseAndTheFontsOwnWidths) {
  WidthTable w{};
  // Index 0 is '!', code 33, and the 94 entries reach '~'. The widths run from 5 to 24 and then
  // repeat, so neighbours differ and a table shifted by one entry would not compare equal.
  for (int i = 0; i < 94; ++i) w[size_t(i)] = uint8_t(5 + i % 20);
  const std::string text = FormatWidthTable(w);
  EXPECT_EQ(text.substr(0, 10), "! 5\r\n\" 6\r\n");
  WidthTable back{};
  ASSERT_TRUE(ParseWidthTable(text, back));
  EXPECT_EQ(back, w);
  // The reader's rules: a line that starts with a blank or a non-ASCII
  // character is read from its first printable ASCII character.
  ASSERT_TRUE(ParseWidthTable("  A 14 comment\r\n\x82\xa0" "B  9\nC\n", back));
  EXPECT_EQ(back['A' - 33], 14);
  EXPECT_EQ(back['B' - 33], 9);
  // A letter without a number reads as 0. The table still held 19 for C from the round trip above,
  // so this also shows that the old value is replaced.
  EXPECT_EQ(back['C' - 33], 0);
  EXPECT_FALSE(ParseWidthTable(" \r\n", back));

  const std::string font = "/usr/share/fonts/opentype/ipafont-mincho/ipamp.ttf";
  if (!PathExists(font)) GTEST_SKIP() << "no proportional printer font";
  std::string err;
  ASSERT_TRUE(WidthsFromFont(font, 24, back, err)) << err;
  // Narrow letters are compared with wide ones instead of with fixed numbers, so the check does
  // not depend on the font's exact widths.
  EXPECT_LT(back['i' - 33], back['m' - 33]);
  EXPECT_LT(back['l' - 33], back['W' - 33]);
}

TEST(WidthTable, TheGeneratedTableHoldsTheFontsWidths) {
  const std::string font = "/usr/share/fonts/opentype/ipafont-mincho/ipamp.ttf";
  WidthTable back{};
  std::string err;
  if (!PathExists(font) || !WidthsFromFont(font, 24, back, err)) GTEST_SKIP() << "no proportional printer font";
  const std::string built = std::string(VELMORA_BINARY_DIR) + "/data/EWIDTH.DAT";
  WidthTable gen{};
  // A table in the source tree, or none that can be loaded from the build tree, leaves no
  // generated table to compare, so the test is skipped.
  if (PathExists(std::string(VELMORA_SOURCE_DIR) + "/data/EWIDTH.DAT") || !LoadWidthTable(built, gen))
    GTEST_SKIP() << "EWIDTH.DAT is not generated in this tree";
  // The whole table has to match, so the build must measure the font at the same size as the call
  // above, 24.
  EXPECT_EQ(gen, back);
}

}  // namespace
}  // namespace vm::prn
