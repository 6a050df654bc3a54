#include "prnrender/cairo_library.h"
#include "prnrender/page_writers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <unordered_map>

#include "platform/freetype_library.h"
#include "platform/output_file.h"
#include "prnrender/glyph_runs.h"
#include "prnrender/jis_text.h"
#include "prnrender/printer_fonts.h"
#include "prnrender/text_dots.h"
#include "util/png_encoder.h"

namespace vm::prn {

namespace {

// ---------------------------------------------------------------- fonts

// A FreeType face with its own library, handed to cairo, which frees both
// when it lets go of the face.
struct Face {
  cairo_font_face_t* cairo = nullptr;
  PrinterFace printer;
};

Face LoadFace(const std::string& path) {
  Face f;
  FT_Face ft = nullptr;
  f.cairo = OpenCairoFace(path, &ft);
  if (!f.cairo) return f;
  f.printer.ft = ft;
  f.printer.ascent = AscentOf(ft);
  return f;
}

struct Fonts {
  Face fixed, prop;
  Fonts() : fixed(LoadFace(FixedFontPath())), prop(LoadFace(ProportionalFontPath())) {}
  ~Fonts() {
    if (fixed.cairo) cairo_font_face_destroy(fixed.cairo);
    if (prop.cairo) cairo_font_face_destroy(prop.cairo);
  }
  Fonts(const Fonts&) = delete;
  Fonts& operator=(const Fonts&) = delete;
};

// Sets the page's characters; the context counts in dots. Runs of
// characters on one baseline in one face and size go out as one text
// object, so a PDF reader finds words and lines. A one-byte character at a
// fixed pitch is widened to fill its cell, as the printer's own characters
// do; that also keeps PDF readers from taking the gaps for blanks.
void DrawChars(cairo_t* cr, const PageImage& page, const Fonts& fonts) {
  if (!fonts.fixed.cairo && !fonts.prop.cairo) return;
  GlyphRuns runs(cr);
  for (const PrintedChar& c : page.chars) {
    GlyphPlace place;
    if (!PlaceChar(c, fonts.fixed.printer, fonts.prop.printer, place)) continue;
    const Face& face = place.proportional ? fonts.prop : fonts.fixed;
    runs.Add(face.cairo, place.xx, place.yy, place.glyph, place.x, place.base, c.code);
  }
}

// The cairo A1 format keeps the first pixel of each 32-bit word in its
// lowest bit on little-endian machines; the page keeps it in bit 7.
bool A1IsLsbFirst() {
  const uint32_t one = 1;
  uint8_t first;
  std::memcpy(&first, &one, 1);
  return first == 1;
}

uint8_t Reverse(uint8_t b) {
  b = uint8_t((b & 0xF0) >> 4 | (b & 0x0F) << 4);
  b = uint8_t((b & 0xCC) >> 2 | (b & 0x33) << 2);
  b = uint8_t((b & 0xAA) >> 1 | (b & 0x55) << 1);
  return b;
}

// A rectangle of a page's dots, whole bytes wide: rows y0..y1-1, bytes
// b0..b1-1 of each row.
struct InkPiece {
  int y0 = 0, y1 = 0, b0 = 0, b1 = 0;
};

bool RowHasInk(const uint8_t* row, int b0, int b1) {
  for (int i = b0; i < b1; ++i)
    if (row[i]) return true;
  return false;
}

// The inked parts of a page: runs of rows with dots, each cut where the
// run has a wide blank column gap and trimmed to its dots. A formula or a
// figure printed on several pages comes out as the same piece each time.
std::vector<InkPiece> InkPieces(const PageImage& page) {
  // Blank dot rows and columns (in bytes) that part two pieces: fewer,
  // larger pieces make a smaller PDF than many small ones.
  constexpr int kGapRows = 12, kGapBytes = 16;
  std::vector<InkPiece> pieces;
  const uint8_t* bits = page.bits.data();
  const size_t stride = size_t(page.stride);
  std::vector<uint8_t> used(stride);
  int y = page.inkTop;
  while (y <= page.inkBottom) {
    if (!RowHasInk(bits + size_t(y) * stride, 0, page.stride)) {
      ++y;
      continue;
    }
    const int y0 = y;
    int y1 = y + 1;
    for (int blank = 0; y <= page.inkBottom && blank < kGapRows; ++y) {
      if (RowHasInk(bits + size_t(y) * stride, 0, page.stride)) {
        y1 = y + 1;
        blank = 0;
      } else {
        ++blank;
      }
    }
    y = y1;
    // The byte columns with dots in these rows.
    std::fill(used.begin(), used.end(), 0);
    for (int r = y0; r < y1; ++r) {
      const uint8_t* row = bits + size_t(r) * stride;
      for (size_t i = 0; i < stride; ++i) used[i] |= row[i];
    }
    int b = 0;
    while (b < page.stride) {
      if (!used[size_t(b)]) {
        ++b;
        continue;
      }
      const int b0 = b;
      int end = b + 1, blank = 0;
      for (int i = b + 1; i < page.stride && blank < kGapBytes; ++i) {
        if (used[size_t(i)]) {
          end = i + 1;
          blank = 0;
        } else {
          ++blank;
        }
      }
      pieces.push_back(InkPiece{y0, y1, b0, end});
      b = end;
    }
  }
  return pieces;
}

// A piece as an A1 surface.
cairo_surface_t* PieceSurface(const PageImage& page, const InkPiece& p) {
  const int w = (p.b1 - p.b0) * 8, h = p.y1 - p.y0;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A1, w, h);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) return s;
  cairo_surface_flush(s);
  uint8_t* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  const bool lsb = A1IsLsbFirst();
  for (int y = 0; y < h; ++y) {
    const uint8_t* src = page.bits.data() + size_t(p.y0 + y) * size_t(page.stride) + size_t(p.b0);
    uint8_t* dst = data + size_t(y) * size_t(stride);
    std::memset(dst, 0, size_t(stride));
    for (int i = 0; i < p.b1 - p.b0; ++i) dst[i] = lsb ? Reverse(src[i]) : src[i];
  }
  cairo_surface_mark_dirty(s);
  return s;
}

// The pieces already in a PDF, by their dots: a piece seen before is given
// the same name, and the PDF holds its image once. Pieces are known by
// their size and two independent 64-bit hashes of their dots, so that a
// long job does not keep every piece it printed.
class PieceNames {
 public:
  // The name of the piece's dots (a new one for dots not seen before;
  // empty once kMaxNames distinct pieces have been named).
  std::string NameOf(const PageImage& page, const InkPiece& p) {
    uint64_t fnv = 14695981039346656037ull, mix = 0x9E3779B97F4A7C15ull;
    const int wb = p.b1 - p.b0;
    for (int y = p.y0; y < p.y1; ++y) {
      const uint8_t* row = page.bits.data() + size_t(y) * size_t(page.stride) + size_t(p.b0);
      for (int i = 0; i < wb; ++i) {
        fnv = (fnv ^ row[i]) * 1099511628211ull;
        mix = (mix ^ (uint64_t(row[i]) + 0x100 * uint64_t(i + 1))) * 0xBF58476D1CE4E5B9ull;
        mix ^= mix >> 29;
      }
    }
    char key[64];
    std::snprintf(key, sizeof key, "%dx%d-%016llx%016llx", wb, p.y1 - p.y0, static_cast<unsigned long long>(fnv),
                  static_cast<unsigned long long>(mix));
    auto it = names_.find(key);
    if (it != names_.end()) return it->second;
    // Past this many distinct pieces the job is not one of recurring
    // formulas: new pieces go in as they come, and memory stays bounded.
    if (names_.size() >= kMaxNames) return std::string();
    std::string name = "velmora-ink-" + std::to_string(names_.size() + 1);
    names_.emplace(key, name);
    return name;
  }

  static constexpr size_t kMaxNames = 4096;

 private:
  std::unordered_map<std::string, std::string> names_;
};

void DrawInk(cairo_t* cr, const PageImage& page, PieceNames& names) {
  if (!page.HasInk() || page.bits.empty()) return;
  cairo_set_source_rgb(cr, 0, 0, 0);
  for (const InkPiece& p : InkPieces(page)) {
    cairo_surface_t* ink = PieceSurface(page, p);
    const std::string name = names.NameOf(page, p);
    // cairo keeps one image for all surfaces of one unique id; the data
    // must outlive the surface, which frees it.
    char* id = name.empty() ? nullptr : static_cast<char*>(std::malloc(name.size()));
    if (id) {
      std::memcpy(id, name.data(), name.size());
      if (cairo_surface_set_mime_data(ink, CAIRO_MIME_TYPE_UNIQUE_ID, reinterpret_cast<unsigned char*>(id),
                                      name.size(), std::free, id) != CAIRO_STATUS_SUCCESS)
        std::free(id);
    }
    cairo_pattern_t* pat = cairo_pattern_create_for_surface(ink);
    // Printer dots are squares of one dot pitch: never smoothed.
    cairo_pattern_set_filter(pat, CAIRO_FILTER_NEAREST);
    // Readers fill the device pixels an image's edges fall in, and one
    // more where an edge falls exactly on a pixel's border: each piece sits
    // a fiftieth of a dot inside its dots, so that it covers exactly them.
    const double w = (p.b1 - p.b0) * 8.0, h = p.y1 - p.y0, inset = 0.02;
    cairo_matrix_t m;
    cairo_matrix_init_scale(&m, w / (w - 2 * inset), h / (h - 2 * inset));
    cairo_matrix_translate(&m, -(p.b0 * 8.0 + inset), -(p.y0 + inset));
    cairo_pattern_set_matrix(pat, &m);
    cairo_mask(cr, pat);
    cairo_pattern_destroy(pat);
    cairo_surface_destroy(ink);
  }
}

// ---------------------------------------------------------------- PDF

// The PDF goes to a file beside its name and takes the name when it is
// complete; a PDF that failed leaves the previous one as it was.
class PdfWriter : public PageFileWriter {
 public:
  PdfWriter(const std::string& path, PageOverlay* overlay) : path_(path), overlay_(overlay) {
    if (!out_.Open(path)) error_ = out_.Error();
  }
  ~PdfWriter() override { Close(); }

  bool TakePage(const PageImage& page) override {
    if (!error_.empty() || closed_) return false;
    if (!surface_) {
      surface_ = cairo_pdf_surface_create_for_stream(&PdfWriter::WriteChunk, this, page.widthPt, page.heightPt);
      cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_CREATOR, "Velmora virtual printer");
      cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_TITLE, path_.c_str());
    } else {
      cairo_pdf_surface_set_size(surface_, page.widthPt, page.heightPt);
    }
    cairo_t* cr = cairo_create(surface_);
    cairo_scale(cr, 72.0 / page.dpi, 72.0 / page.dpi);
    DrawInk(cr, page, pieceNames_);
    if (overlay_) {
      cairo_save(cr);
      overlay_->Paint(cr, page);
      cairo_restore(cr);
    }
    cairo_set_source_rgb(cr, 0, 0, 0);
    DrawChars(cr, page, fonts_);
    cairo_show_page(cr);
    const cairo_status_t st = cairo_status(cr);
    cairo_destroy(cr);
    if (st != CAIRO_STATUS_SUCCESS && error_.empty())
      error_ = out_.Failed() ? out_.Error() : std::string("cannot make the PDF: ") + cairo_status_to_string(st);
    if (error_.empty()) ++pages_;
    return error_.empty();
  }

  bool Close() override {
    if (closed_) return error_.empty();
    closed_ = true;
    if (!surface_ && out_.IsOpen() && error_.empty()) {
      // A PDF needs a page: a stream that gave none becomes one blank A4 sheet.
      surface_ = cairo_pdf_surface_create_for_stream(&PdfWriter::WriteChunk, this, 595.28, 841.89);
      cairo_t* cr = cairo_create(surface_);
      cairo_show_page(cr);
      cairo_destroy(cr);
    }
    if (surface_) {
      cairo_surface_finish(surface_);
      const cairo_status_t st = cairo_surface_status(surface_);
      if (st != CAIRO_STATUS_SUCCESS && error_.empty())
        error_ = out_.Failed() ? out_.Error() : std::string("cannot make the PDF: ") + cairo_status_to_string(st);
      cairo_surface_destroy(surface_);
      surface_ = nullptr;
    }
    if (out_.IsOpen()) {
      if (!error_.empty()) {
        out_.Discard();
      } else if (!out_.Commit()) {
        error_ = out_.Error();
      }
    }
    return error_.empty();
  }

 private:
  static cairo_status_t WriteChunk(void* closure, const unsigned char* data, unsigned int length) {
    auto* self = static_cast<PdfWriter*>(closure);
    if (!self->out_.Write(reinterpret_cast<const char*>(data), length)) return CAIRO_STATUS_WRITE_ERROR;
    return CAIRO_STATUS_SUCCESS;
  }

  std::string path_;
  PageOverlay* overlay_ = nullptr;
  OutputFile out_;
  cairo_surface_t* surface_ = nullptr;
  Fonts fonts_;
  PieceNames pieceNames_;
  bool closed_ = false;
};

// ---------------------------------------------------------------- PNG

// Opens out for hostPath and writes a page of 1-bit rows into it (a set
// bit ink; row(y) gives the page.stride bytes of row y); false, with the
// message in error and out discarded, when that fails.
template <typename RowOf>
bool EncodeDotsPng(OutputFile& out, const std::string& hostPath, const PageImage& page, RowOf row,
                   PngEncoder& encoder, std::vector<uint8_t>& bytes, std::string& error) {
  // A page that replaces one of an earlier set is flushed to the disk
  // before it takes its name; a new page has no earlier one to lose.
  if (!out.Open(hostPath, OutputFile::Sync::kWhenReplacing)) {
    error = out.Error();
    return false;
  }
  PngFormat f;
  f.width = page.widthDots;
  f.height = page.heightDots;
  f.bitDepth = 1;
  f.setBitsBlack = true;
  f.dotsPerInch = page.dpi;
  // Pages are mostly blank paper: runs of one byte pack them nearly as
  // well as the best level, and row filters cost more than they save.
  f.compression = 1;
  f.unfiltered = true;
  f.runsOnly = true;
  // The file is made in memory and written in one go.
  bytes.clear();
  std::string message;
  bool ok = encoder.Encode(
      f, size_t(page.stride), [&](int y, uint8_t*) { return row(y); },
      [&](const uint8_t* data, size_t n) {
        bytes.insert(bytes.end(), data, data + n);
        return true;
      },
      &message);
  ok = ok && out.Write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (!ok) {
    error = out.Failed() ? out.Error() : "cannot write " + hostPath + ": " + message;
    out.Discard();
    return false;
  }
  return true;
}

// The dots of a page as the printer prints them, 1 bit a dot: the bit
// images' dots and, over them, the characters' (text_dots.h). Only the rows
// under characters are copied and drawn on; the other rows are the page's
// own or blank.
class PageDots {
 public:
  bool HasFonts() const { return text_.HasFonts(); }

  // Prepares page; Row(y) is then valid until the next page.
  void Take(const PageImage& page) {
    page_ = &page;
    const size_t stride = size_t(page.stride);
    if (blank_.size() != stride) blank_.assign(stride, 0);
    textTop_ = 0;
    textBottom_ = -1;
    if (!text_.Lay(page, textTop_, textBottom_)) return;
    const size_t n = size_t(textBottom_ - textTop_ + 1);
    if (textRows_.size() < n * stride) textRows_.resize(n * stride);
    for (int y = textTop_; y <= textBottom_; ++y) {
      uint8_t* d = textRows_.data() + size_t(y - textTop_) * stride;
      if (InInk(y))
        std::memcpy(d, page.bits.data() + size_t(y) * stride, stride);
      else
        std::memset(d, 0, stride);
    }
    text_.Draw(textRows_.data(), stride, page.widthDots, textTop_, int(n));
  }

  const uint8_t* Row(int y) const {
    const size_t stride = size_t(page_->stride);
    if (y >= textTop_ && y <= textBottom_) return textRows_.data() + size_t(y - textTop_) * stride;
    if (InInk(y)) return page_->bits.data() + size_t(y) * stride;
    return blank_.data();
  }

 private:
  bool InInk(int y) const {
    return page_->HasInk() && !page_->bits.empty() && y >= page_->inkTop && y <= page_->inkBottom;
  }

  TextDots text_;
  const PageImage* page_ = nullptr;
  int textTop_ = 0, textBottom_ = -1;
  std::vector<uint8_t> textRows_, blank_;
};

// Each page is written beside its name and kept under its temporary name
// until the job ends: then all pages take their names, and pages of an
// earlier, longer job with the same prefix that follow the last new page
// are removed, so the set on disk is the job's. A job that fails leaves
// the earlier set as it was.
class PngWriter : public PageFileWriter {
 public:
  explicit PngWriter(const std::string& prefix) : prefix_(prefix) {}
  ~PngWriter() override {
    for (OutputFile& f : pending_) f.Discard();
  }

  bool TakePage(const PageImage& page) override {
    if (!error_.empty() || closed_) return false;
    OutputFile out;
    std::string err;
    const std::string name = PngPageName(prefix_, pages_ + 1);
    dots_.Take(page);
    const bool ok = EncodeDotsPng(out, name, page, [this](int y) { return dots_.Row(y); }, encoder_, bytes_, err);
    // The page goes to the disk while the next ones are made; Close waits.
    if (!ok || !out.Park()) {
      error_ = err.empty() ? out.Error() : err;
      out.Discard();
      DiscardPending();
      return false;
    }
    pending_.push_back(std::move(out));
    ++pages_;
    return true;
  }

  bool Close() override {
    if (closed_) return error_.empty();
    closed_ = true;
    if (!error_.empty()) return false;
    // Every page on the disk before any takes its name: a page that cannot
    // be written leaves the earlier set whole.
    for (OutputFile& f : pending_) {
      if (!f.Flush()) {
        error_ = f.Error();
        DiscardPending();
        return false;
      }
    }
    bool synced = false;
    for (OutputFile& f : pending_) {
      synced = synced || f.Syncs();
      if (!f.Commit(false)) {
        error_ = f.Error();
        DiscardPending();
        return false;
      }
    }
    pending_.clear();
    // The rest of an earlier, longer set.
    for (int n = pages_ + 1;; ++n) {
      const std::string stale = PngPageName(prefix_, n);
      struct stat st;
      if (::lstat(stale.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || ::unlink(stale.c_str()) != 0) break;
    }
    if (synced) SyncDirectoryOf(PngPageName(prefix_, 1));
    return true;
  }

 private:
  void DiscardPending() {
    for (OutputFile& f : pending_) f.Discard();
    pending_.clear();
  }

  std::string prefix_;
  PageDots dots_;
  PngEncoder encoder_;
  std::vector<uint8_t> bytes_;  // the page's PNG, written at once
  std::vector<OutputFile> pending_;
  bool closed_ = false;
};

}  // namespace

// ---------------------------------------------------------------- renderer

struct PageRenderer::Impl {
  PageDots dots;
};

PageRenderer::PageRenderer() : impl_(std::make_unique<Impl>()) {}
PageRenderer::~PageRenderer() = default;

bool PageRenderer::HasFonts() const { return impl_->dots.HasFonts(); }

void PageRenderer::Dots(const PageImage& page, std::vector<uint8_t>& rows) {
  const size_t stride = size_t(std::max(page.stride, 0));
  rows.assign(stride * size_t(std::max(page.heightDots, 0)), 0);
  if (rows.empty()) return;
  impl_->dots.Take(page);
  for (int y = 0; y < page.heightDots; ++y) std::memcpy(rows.data() + size_t(y) * stride, impl_->dots.Row(y), stride);
}

std::string PngPageName(const std::string& prefix, int number) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "-%03d.png", number);
  return prefix + buf;
}

bool IsPngPageOf(const std::string& prefix, const std::string& path) {
  if (path.size() < 4 || strcasecmp(path.c_str() + path.size() - 4, ".png") != 0) return false;
  const size_t end = path.size() - 4;
  size_t start = end;
  while (start > 0 && path[start - 1] >= '0' && path[start - 1] <= '9') --start;
  if (start == end || start == 0 || path[start - 1] != '-' || end - start > 9) return false;
  const int number = std::atoi(path.substr(start, end - start).c_str());
  if (number <= 0) return false;
  const std::string page = PngPageName(prefix, number);
  return page == path || SameHostFile(page, path);
}

namespace {

// A writer that writes nothing, for the reason it was made with.
class UnwritableWriter : public PageFileWriter {
 public:
  explicit UnwritableWriter(std::string why) { error_ = std::move(why); }
  bool TakePage(const PageImage&) override { return false; }
  bool Close() override { return false; }
};

}  // namespace

std::unique_ptr<PageFileWriter> MakePdfWriter(const std::string& hostPath, PageOverlay* overlay) {
  std::string why;
  if (!LoadCairo(why)) return std::make_unique<UnwritableWriter>(why);
  return std::make_unique<PdfWriter>(hostPath, overlay);
}

std::unique_ptr<PageFileWriter> MakePngWriter(const std::string& prefix) {
  return std::make_unique<PngWriter>(prefix);
}

}  // namespace vm::prn
