/*
 * Lists the glyph files of the current size directory in name order and draws them in 64 x 64 dot
 * cells, stopping at the end of a page to ask whether to print it. ShowFontTable drives this with
 * names from TableNames and images from LoadGlyphForScreen, while a TableJob carries the printer
 * port from one printed page to the next. A page is printed from the screen's raster itself, so it
 * must be sent before the screen is cleared. A P7 gets its bytes from P7Dump, the other families
 * from PrnImage.
 */
#include "fontedit/font_table.h"

#include <algorithm>

#include "fontedit/editor_screen.h"
#include "fontedit/font_editor.h"
#include "fonts/glyph_image.h"
#include "platform/host_fs.h"
#include "platform/line_input.h"
#include "printer/bands.h"
#include "util/visible_text.h"

namespace vm {

namespace {

// A length of 5 to 12 leaves one to eight bytes before ".chr". The cast is needed because bytes
// above 7Fh can be negative as char, and tolower must not be given such a value.
bool IsChrName(const std::string& n) {
  if (n.size() < 5 || n.size() > 12) return false;
  std::string ext = n.substr(n.size() - 4);
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".chr";
}

std::string Stem(const std::string& n) { return n.substr(0, n.find('.')); }

// A message on line 25; it may quote a glyph name or what the printer said.
void Line25(Console& con, const std::string& text) {
  con.CursorTo(1, EditorScreen::kTableRow);
  con.Write(VisibleSjis(text));
  con.EraseEol();
}

// The printer job of one table: every page printed in it goes into one
// job, so a PDF holds all of them; a new family starts a new job.
class TableJob {
 public:
  explicit TableJob(FontEditContext& ctx) : ctx_(ctx) {}
  ~TableJob() { End(); }

  // Prints rows 0..last of the screen on the printer name's family.
  void PrintPage(int last) {
    const TableFamily family = TableFamilyOf(ctx_.printerName);
    if (family == TableFamily::kNone || ctx_.printer == nullptr) return;
    if (port_ != nullptr && family != family_) End();
    // The port opens with the first page that is printed, so a table only looked at starts no job.
    if (port_ == nullptr) {
      std::string error;
      port_ = ctx_.printer->OpenPage(family, error);
      family_ = family;
      if (port_ == nullptr) {
        Line25(ctx_.con, error);
        ctx_.WaitKey();
        return;
      }
    }
    const RasterView& raster = ctx_.dev.Raster();
    last = std::min(last, raster.height - 1);
    if (family == TableFamily::kP7) {
      ctx_.con.Write("\x1b)3");
      P7Dump(*port_, raster, 0, last);
      ctx_.con.Write("\x1b)0");
    } else {
      PrnImage(*port_, raster, 0, last, 0, PrnFamily(int(family)));
    }
    port_->Flush();
    if (port_->Failed()) End();
  }

  // With no port open this does nothing, so the destructor may follow an explicit call. A failed
  // end is shown and waits for a key; the port is dropped either way.
  void End() {
    if (port_ == nullptr) return;
    if (!port_->EndJob()) {
      Line25(ctx_.con, port_->ErrorText());
      ctx_.WaitKey();
    }
    port_.reset();
  }

 private:
  FontEditContext& ctx_;
  std::unique_ptr<PrinterPort> port_;
  TableFamily family_ = TableFamily::kNone;
};

}  // namespace

std::vector<std::string> TableNames(const std::string& dosDir, const std::function<void(const char*)>& sign) {
  std::vector<hostfs::DirEntry> entries;
  std::vector<std::string> names;
  hostfs::ListDir(dosDir, entries, false);
  for (const hostfs::DirEntry& e : entries)
    if (!e.isDir && IsChrName(e.name)) names.push_back(e.name);
  // Whole names alone would put "A-.chr" before "A.chr", since "-" sorts below "."; comparing the
  // stems first puts "A" ahead. Equal stems fall back to the whole name.
  auto before = [](const std::string& a, const std::string& b) {
    const std::string sa = Stem(a), sb = Stem(b);
    return sa != sb ? sa < sb : a < b;
  };
  // A selection sort, with a sign of life every 32 names.
  for (size_t i = 0; i < names.size(); ++i) {
    if (sign && i % 32 == 0 && i > 0) sign("Wait   ");
    if (sign && i % 32 == 12 && i > 12) sign("Wait...");
    size_t least = i;
    for (size_t j = i + 1; j < names.size(); ++j)
      if (before(names[j], names[least])) least = j;
    std::swap(names[i], names[least]);
  }
  return names;
}

int TableColumns(const GraphicsDevice& dev) { return (dev.MaxX() + 1) / 64; }
int TableRows(const GraphicsDevice& dev) { return dev.MaxY() / 64; }

void ShowFontTable(FontEditContext& ctx) {
  Console& con = ctx.con;
  GraphicsDevice& dev = ctx.dev;
  Line25(con, "Wait...");
  const std::vector<std::string> names =
      TableNames(ctx.DirPath(), [&con](const char* sign) { Line25(con, sign); });
  con.ClearScreen();
  dev.ClearDevice();
  dev.SetTextStyle(0, 0, 1);
  dev.SetUserCharSize(1, 1, 1, 1);
  dev.SetTextJustify(GraphicsDevice::kLeftText, GraphicsDevice::kTopText);
  dev.SetColour(dev.MaxColour());
  const int perRow = TableColumns(dev), rows = TableRows(dev), perPage = perRow * rows;
  bool stop = false;
  int onPage = 0;
  TableJob job(ctx);
  for (size_t k = 0; k < names.size() && !stop; ++k) {
    // Take is called only when a key is waiting. After ESC the current glyph is still drawn and
    // its page still gets the print question.
    if (ctx.keys.Waiting() && ctx.keys.Take() == 0x1B) stop = true;
    const std::string& name = names[k];
    Line25(con, "Loading " + name);
    const int cx = (onPage % perRow) * 64, cy = (onPage / perRow) * 64;
    const std::string stem = Stem(name);
    const int nameX = cx + 32 - 4 * int(stem.size());
    std::vector<uint8_t> image;
    // The loader wants the glyph name: the file name without ".chr".
    const ChrRead r = LoadGlyphForScreen(ctx, name.substr(0, name.size() - 4), image);
    dev.SetColour(dev.MaxColour());
    if (r == ChrRead::kOk) {
      dev.OutTextXY(nameX, cy, stem);
      // The top 16 dots of the cell belong to the name. A glyph taller than 48 rows reaches into
      // the cell below, and or-ing keeps the dots already there.
      dev.PutImage(cx + (64 - (ImageWidth(image.data()) - 1)) / 2, cy + 16, image.data(), image.size(),
                   GraphicsDevice::kOrPut);
    } else {
      dev.OutTextXY(nameX, cy, "ER");  // in place of the name
      ctx.WaitKey();
    }
    ++onPage;
    if (onPage == perPage || k + 1 == names.size() || stop) {
      Line25(con, "P:print, else next ? ");
      const int key = ctx.WaitKey();
      if (key == 'P' || key == 'p' || key == 0x10) {
        Line25(con, "Printer{VP(=ESC/P)/NM/PR} = ");
        std::string printer = ctx.printerName;
        int last = 0;
        LineInput(con, printer, last);
        if (last == '\r') {
          ctx.SetPrinterName(printer);
          // cy is the top of the row that holds the page's last glyph, so a part-filled page
          // prints only that far: in the third row cy is 128 and last is 192.
          job.PrintPage(cy + 64);
        }
      }
      con.ClearScreen();
      dev.ClearDevice();
      onPage = 0;
    }
  }
  // Ended here and not by the destructor, so that a printer error is shown before the closing
  // prompt.
  job.End();
  Line25(con, "Push [ESC]");
  ctx.WaitKey();
}

void P7Dump(PrinterPort& port, const RasterView& raster, int first, int last) {
  const int plane = PlaneOfCode(kPlaneCodeRed);
  const int columns = std::min(80, raster.rowBytes);
  auto rowByte = [&](int row, int col) -> uint8_t {
    if (row > last || row < 0 || row >= raster.height) return 0;
    return raster.Row(0, plane, row)[col];
  };
  port.PutByte(0x0F);
  for (int i = 0; i <= (last - first) / 16; ++i) {
    const int r0 = first + 16 * i;
    for (int pass = 0; pass < 2; ++pass) {
      int rows[8];
      // Pass 0 takes rows 0, 2 ... 14 of the band and pass 1 rows 1, 3 ... 15; rows past last read
      // as blank.
      for (int k = 0; k < 8; ++k) rows[k] = r0 + pass + 2 * k;
      // n ends as the last column with a dot in these eight rows, which cuts off trailing blanks;
      // a blank pass still sends column 0, that is 8 dots.
      int n = 0;
      for (int col = 0; col < columns; ++col)
        for (int k = 0; k < 8; ++k)
          if (rowByte(rows[k], col) != 0) n = col;
      if (pass == 0 && i > 0) port.Write("\x1b\x10\x1e");
      if (pass == 1) port.Write(std::string("\x1b\x10\x02", 3));
      const int dots = (n + 1) * 8;
      port.PutByte(0x1B);
      port.PutByte(0x18);
      port.PutByte(uint8_t(dots & 0xFF));
      port.PutByte(uint8_t(dots >> 8));
      for (int col = 0; col <= n; ++col) {
        uint8_t bytes[8];
        for (int k = 0; k < 8; ++k) bytes[k] = rowByte(rows[k], col);
        // Turns the eight rows on their side: each byte sent is one dot column, leftmost first,
        // with row k of the pass in bit k. If only bytes[0] is set, to 80h, this sends 01h and
        // then seven zeros.
        for (int bit = 7; bit >= 0; --bit) {
          uint8_t out = 0;
          for (int k = 0; k < 8; ++k)
            if (bytes[k] & (1 << bit)) out |= uint8_t(1 << k);
          // 1Ah is not sent as a dot column: 0Ah takes its place, at the cost of the dot in bit 4.
          port.PutByte(out == 0x1A ? 0x0A : out);
        }
      }
    }
  }
  const int t = (last - first + 1) % 16;
  const int feeds = t == 0 ? 15 : (t % 2 == 1 ? t - 1 : t);
  for (int k = 0; k < feeds; ++k) port.PutByte(0x0A);
  port.PutByte(0x12);
}

}  // namespace vm
