#include "printer/vector_pdf.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/freetype_library.h"
#include "prnrender/cairo_library.h"
#include "prnrender/glyph_runs.h"
#include "prnrender/page_writers.h"

namespace vm {

namespace {

constexpr double kPi = 3.14159265358979323846;

// ---------------------------------------------------------------- faces

struct Face {
  cairo_font_face_t* cairo = nullptr;
  FT_Face ft = nullptr;
};

// The outline faces of a job, each opened once; a face that cannot be
// opened stays null (its glyphs were checked when they were loaded, so this
// is a face that went away meanwhile).
class Faces {
 public:
  ~Faces() {
    for (auto& [path, f] : faces_)
      if (f.cairo) cairo_font_face_destroy(f.cairo);
  }
  const Face& Get(const std::string& path) {
    auto it = faces_.find(path);
    if (it != faces_.end()) return it->second;
    Face f;
    f.cairo = OpenCairoFace(path, &f.ft);
    return faces_.emplace(path, f).first->second;
  }

 private:
  std::map<std::string, Face> faces_;
};

// ---------------------------------------------------------------- shapes

// Dot (x, y) of the raster covers [x, x + 1] x [y, y + 1]: a shape's point
// stands for the centre of its dot.
inline double C(int v) { return v + 0.5; }

// Readers fill the device pixels an edge falls in, and one more where it
// falls exactly on a pixel's border: edges that lie on the borders of dots
// (line ends, dashes, a line's sides, bars) are drawn this much inside them.
constexpr double kInset = 0.02;

// The dash pattern of a 16-dot line pattern (bit 15 first), in steps along
// the line's longer axis: false when the pattern draws nothing.
bool DashesOf(uint16_t pattern, double step, std::vector<double>& dashes, double& offset) {
  dashes.clear();
  offset = 0;
  if (pattern == 0) return false;
  if (pattern == 0xFFFF) return true;
  auto on = [pattern](int k) { return (pattern >> (15 - (k & 15))) & 1; };
  int r = 0;
  while (!on(r) || on(r - 1 + 16)) ++r;  // the start of an "on" run
  int k = r, run = 0;
  bool state = true;
  for (int i = 0; i < 16; ++i, ++k) {
    if (bool(on(k)) == state) {
      ++run;
    } else {
      dashes.push_back(run * step);
      state = !state;
      run = 1;
    }
  }
  dashes.push_back(run * step);
  if (dashes.size() % 2) dashes.push_back(0);
  // Each dash a little inside its dots.
  for (size_t i = 0; i + 1 < dashes.size(); i += 2) dashes[i] -= 2 * kInset, dashes[i + 1] += 2 * kInset;
  offset = (16 - r) * step - kInset;
  return true;
}

// A line of the device: both end dots included, `thickness` dots across its
// shorter axis, dot k along the longer axis drawn when the pattern's bit
// 15 - k mod 16 is set.
void StrokeLine(cairo_t* cr, DevicePoint a, DevicePoint b, uint16_t pattern, int thickness) {
  const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
  const double major = std::max(std::fabs(dx), std::fabs(dy));
  const double t = thickness == 3 ? 3.0 : 1.0;
  if (major == 0) {
    if (!(pattern & 0x8000)) return;
    cairo_rectangle(cr, a.x + kInset, a.y - (t - 1) / 2 + kInset, 1 - 2 * kInset, t - 2 * kInset);
    cairo_fill(cr);
    return;
  }
  const double len = std::hypot(dx, dy), step = len / major;
  const double ux = dx / len, uy = dy / len;
  std::vector<double> dashes;
  double offset = 0;
  if (!DashesOf(pattern, step, dashes, offset)) return;
  const double reach = step / 2 - kInset;
  cairo_move_to(cr, C(a.x) - ux * reach, C(a.y) - uy * reach);
  cairo_line_to(cr, C(b.x) + ux * reach, C(b.y) + uy * reach);
  // Across the shorter axis the dots are `t` high: the stroke across the
  // line is that times the cosine to the longer axis.
  cairo_set_line_width(cr, t * major / len - 2 * kInset);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  cairo_set_dash(cr, dashes.data(), int(dashes.size()), offset);
  cairo_stroke(cr);
  cairo_set_dash(cr, nullptr, 0, 0);
}

// The 8 x 8 fill pattern fixed to the raster, a square of ink for each set
// bit, tiled; null for a solid one.
cairo_pattern_t* FillSource(const std::array<uint8_t, 8>& pattern) {
  bool solid = true;
  for (uint8_t b : pattern) solid = solid && b == 0xFF;
  if (solid) return nullptr;
  const cairo_rectangle_t tile{0, 0, 8, 8};
  cairo_surface_t* s = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &tile);
  cairo_t* t = cairo_create(s);
  cairo_set_source_rgb(t, 0, 0, 0);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      if ((pattern[size_t(y)] >> (7 - x)) & 1) cairo_rectangle(t, x + kInset, y + kInset, 1 - 2 * kInset, 1 - 2 * kInset);
  cairo_fill(t);
  cairo_destroy(t);
  cairo_pattern_t* p = cairo_pattern_create_for_surface(s);
  cairo_surface_destroy(s);
  cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
  return p;
}

// Fills the current path (even-odd) with the shape's fill; the path is used up.
void FillPath(cairo_t* cr, const DrawShape& s) {
  bool empty = true;
  for (uint8_t b : s.fillPattern) empty = empty && b == 0;
  if (empty) {
    cairo_new_path(cr);
    return;
  }
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_pattern_t* p = FillSource(s.fillPattern);
  if (!p) {
    cairo_fill(cr);
    return;
  }
  cairo_save(cr);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_restore(cr);
  cairo_pattern_destroy(p);
}

// The arc from the start to the end angle (counter-clockwise, y down) as a
// path about the dot centre (cx, cy); false when it is a whole ellipse.
bool ArcPath(cairo_t* cr, const DrawShape& s, bool newPath) {
  const int64_t sweep = int64_t(s.endAngle) - s.startAngle;
  int d = int(sweep % 360);
  if (d < 0) d += 360;
  const bool full = sweep >= 360;
  const double a0 = -s.startAngle * kPi / 180, a1 = -(double(s.startAngle) + (full ? 360 : d)) * kPi / 180;
  cairo_save(cr);
  cairo_translate(cr, C(s.points[0].x), C(s.points[0].y));
  cairo_scale(cr, std::max(s.rx, 1) * (s.rx == 0 ? 1e-3 : 1.0), std::max(s.ry, 1) * (s.ry == 0 ? 1e-3 : 1.0));
  if (newPath) cairo_new_sub_path(cr);
  cairo_arc_negative(cr, 0, 0, 1, a0, a1);
  cairo_restore(cr);
  return !full;
}

void DrawArc(cairo_t* cr, const DrawShape& s) {
  ArcPath(cr, s, true);
  cairo_set_line_width(cr, s.thickness == 3 ? 3.0 : 1.0);
  cairo_stroke(cr);
}

void DrawSector(cairo_t* cr, const DrawShape& s) {
  const double cx = C(s.points[0].x), cy = C(s.points[0].y);
  cairo_new_path(cr);
  cairo_move_to(cr, cx, cy);
  const bool open = ArcPath(cr, s, false);
  if (!open) {
    cairo_new_path(cr);
    ArcPath(cr, s, true);
  }
  cairo_close_path(cr);
  cairo_path_t* path = cairo_copy_path(cr);
  FillPath(cr, s);
  cairo_append_path(cr, path);
  cairo_path_destroy(path);
  cairo_set_line_width(cr, s.thickness == 3 ? 3.0 : 1.0);
  cairo_stroke(cr);
}

void DrawShapeOn(cairo_t* cr, const DrawShape& s) {
  const std::vector<DevicePoint>& p = s.points;
  switch (s.kind) {
    case DrawShape::Kind::kLine:
      if (p.size() >= 2) StrokeLine(cr, p[0], p[1], s.linePattern, s.thickness);
      break;
    case DrawShape::Kind::kRectangle:
      if (p.size() >= 2) {
        const DevicePoint lt = p[0], rb = p[1], rt{rb.x, lt.y}, lb{lt.x, rb.y};
        StrokeLine(cr, lt, rt, s.linePattern, s.thickness);
        StrokeLine(cr, rt, rb, s.linePattern, s.thickness);
        StrokeLine(cr, rb, lb, s.linePattern, s.thickness);
        StrokeLine(cr, lb, lt, s.linePattern, s.thickness);
      }
      break;
    case DrawShape::Kind::kPolyline:
      for (size_t i = 1; i < p.size(); ++i) StrokeLine(cr, p[i - 1], p[i], s.linePattern, s.thickness);
      break;
    case DrawShape::Kind::kFillPoly:
      if (p.size() >= 2) {
        cairo_new_path(cr);
        cairo_move_to(cr, C(p[0].x), C(p[0].y));
        for (size_t i = 1; i < p.size(); ++i) cairo_line_to(cr, C(p[i].x), C(p[i].y));
        cairo_close_path(cr);
        FillPath(cr, s);
        for (size_t i = 0; i < p.size(); ++i)
          StrokeLine(cr, p[i], p[(i + 1) % p.size()], s.linePattern, s.thickness);
      }
      break;
    case DrawShape::Kind::kArc:
      if (!p.empty()) DrawArc(cr, s);
      break;
    case DrawShape::Kind::kSector:
      if (!p.empty()) DrawSector(cr, s);
      break;
    case DrawShape::Kind::kBar:
      if (p.size() >= 2) {
        cairo_new_path(cr);
        cairo_rectangle(cr, std::min(p[0].x, p[1].x) + kInset, std::min(p[0].y, p[1].y) + kInset,
                        std::abs(p[1].x - p[0].x) + 1 - 2 * kInset, std::abs(p[1].y - p[0].y) + 1 - 2 * kInset);
        FillPath(cr, s);
      }
      break;
    case DrawShape::Kind::kGlyph:
      break;
  }
}

// The map from a glyph image's own space (dots from its top left, w x h)
// to its space after Orient turns it by the code: the steps of Orient,
// transpose (x and y swap, and so do the width and height) and vertical
// flip (y becomes the height less y), in its order.
cairo_matrix_t OrientMatrix(int code, int w, int h) {
  static const char* const kSteps[8] = {"", "TF", "TFTF", "FT", "TFT", "T", "F", "FTF"};
  double m[6] = {1, 0, 0, 1, 0, 0};  // x' = m0 x + m1 y + m4, y' = m2 x + m3 y + m5
  double cw = w, ch = h;
  for (const char* p = kSteps[code & 7]; *p; ++p) {
    if (*p == 'T') {
      std::swap(m[0], m[2]);
      std::swap(m[1], m[3]);
      std::swap(m[4], m[5]);
      std::swap(cw, ch);
    } else {
      m[2] = -m[2], m[3] = -m[3], m[5] = ch - m[5];
    }
  }
  cairo_matrix_t r;
  cairo_matrix_init(&r, m[0], m[2], m[1], m[3], m[4], m[5]);
  return r;
}

// The outline glyphs of a drawing as text: runs of one face and size on
// one baseline go out as one text object, in the order they were drawn.
void DrawGlyphs(cairo_t* cr, const std::vector<DrawShape>& shapes, Faces& faces) {
  prn::GlyphRuns runs(cr);
  for (const DrawShape& s : shapes) {
    if (s.kind != DrawShape::Kind::kGlyph || !s.glyph || s.points.empty()) continue;
    const GlyphOutline& g = *s.glyph;
    const Face& face = faces.Get(g.facePath);
    if (!face.cairo) continue;
    const FT_UInt gi = FT_Get_Char_Index(face.ft, FT_ULong(g.codepoint));
    if (gi == 0) continue;
    if (s.rotation != 0) {
      // A turned glyph on its own, in its image's turned space.
      runs.Flush();
      cairo_save(cr);
      cairo_translate(cr, s.points[0].x, s.points[0].y);
      cairo_matrix_t turn = OrientMatrix(s.rotation, s.width, s.height);
      cairo_transform(cr, &turn);
      prn::GlyphRuns one(cr);
      one.Add(face.cairo, g.pixelSize, g.pixelSize, gi, g.penX, g.baselineRow, char32_t(g.codepoint));
      one.Flush();
      cairo_restore(cr);
      continue;
    }
    runs.Add(face.cairo, g.pixelSize, g.pixelSize, gi, s.points[0].x + g.penX, s.points[0].y + g.baselineRow,
             char32_t(g.codepoint));
  }
}

// ---------------------------------------------------------------- the port

class VectorPdfPort : public PrinterPort,
                      public DrawingSink,
                      public prn::BandListener,
                      public prn::PageOverlay {
 public:
  explicit VectorPdfPort(const prn::VirtualPrinterOptions& options)
      : unitsPerDot_(prn::MetricsOf(options.family).unitsPerDot) {
    prn::VirtualPrinterOptions o = options;
    o.kind = prn::OutputKind::kPdf;
    o.bands = this;
    o.overlay = this;
    printer_ = std::make_unique<prn::VirtualPrinter>(o);
    if (!printer_->Ok()) Fail("Cannot write the PDF", printer_->Error());
    std::string unloaded;
    if (!LoadCairo(unloaded)) return;  // the printer has said so already
    fontOptions_ = cairo_font_options_create();
    cairo_font_options_set_hint_style(fontOptions_, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(fontOptions_, CAIRO_HINT_METRICS_OFF);
  }
  ~VectorPdfPort() override {
    EndJob();
    if (fontOptions_) cairo_font_options_destroy(fontOptions_);
  }

  bool EndJob() override {
    if (ended_) return !Failed();
    ended_ = true;
    if (!printer_->Finish() && !Failed()) Fail("Cannot write the PDF", printer_->Error());
    return !Failed();
  }

  void TakeDrawing(LineDrawing&& drawing) override {
    pending_ = std::move(drawing);
    havePending_ = !pending_.Empty();
  }

  void BandStart(int sheet, int64_t xUnits, int64_t yUnits) override {
    if (!havePending_) return;
    havePending_ = false;
    placed_.push_back(Placed{sheet, double(xUnits) / unitsPerDot_, double(yUnits) / unitsPerDot_,
                             std::move(pending_)});
    pending_ = LineDrawing{};
  }

  void Paint(cairo_t* cr, const prn::PageImage& page) override {
    cairo_set_font_options(cr, fontOptions_);
    cairo_set_source_rgb(cr, 0, 0, 0);
    while (!placed_.empty() && placed_.front().sheet <= page.number) {
      if (placed_.front().sheet == page.number) PaintLine(cr, placed_.front());
      placed_.pop_front();
    }
  }

 protected:
  void Accept(const char* data, size_t n) override {
    if (ended_) return;
    printer_->Feed(reinterpret_cast<const uint8_t*>(data), n);
    if (!printer_->Ok()) Fail("Cannot write the PDF", printer_->Error());
  }

 private:
  struct Placed {
    int sheet;
    double x, y;  // the sheet's dots of the line's column 0 and first row
    LineDrawing drawing;
  };

  // A line is drawn in place, clipped to the rows and columns the bands take
  // from the raster (nothing outside them prints). A line whose drawing
  // recurs (a formula printed again) is drawn into a form of its own the
  // second time, and every later copy uses that form.
  void PaintLine(cairo_t* cr, const Placed& p) {
    const LineDrawing& d = p.drawing;
    const int rows = d.lastRow - d.firstRow + 1;
    Form* form = nullptr;
    if (d.shapes.size() >= kFormShapes) {
      std::string key = KeyOf(d);
      auto it = forms_.find(key);
      if (it != forms_.end()) {
        form = &it->second;
      } else if (forms_.size() < kMaxForms) {
        forms_.emplace(std::move(key), Form{});
      }
    }
    if (!form) {
      cairo_save(cr);
      cairo_rectangle(cr, p.x, p.y, d.columns, rows);
      cairo_clip(cr);
      cairo_translate(cr, p.x, p.y - d.firstRow);
      DrawLineShapes(cr, d);
      cairo_restore(cr);
      return;
    }
    const cairo_rectangle_t extents{0, 0, double(d.columns), double(rows)};
    cairo_surface_t* surface = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents);
    if (form->id.empty()) {
      form->id = "velmora-line-" + std::to_string(++formsMade_);
      cairo_t* fc = cairo_create(surface);
      cairo_translate(fc, 0, -d.firstRow);
      DrawLineShapes(fc, d);
      cairo_destroy(fc);
    }
    // cairo keeps one form for all surfaces of one unique id.
    char* data = static_cast<char*>(std::malloc(form->id.size()));
    if (data) {
      std::memcpy(data, form->id.data(), form->id.size());
      if (cairo_surface_set_mime_data(surface, CAIRO_MIME_TYPE_UNIQUE_ID, reinterpret_cast<unsigned char*>(data),
                                      form->id.size(), std::free, data) != CAIRO_STATUS_SUCCESS)
        std::free(data);
    }
    cairo_save(cr);
    cairo_set_source_surface(cr, surface, p.x, p.y);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(surface);
  }

  void DrawLineShapes(cairo_t* cr, const LineDrawing& d) {
    cairo_set_font_options(cr, fontOptions_);
    cairo_set_source_rgb(cr, 0, 0, 0);
    for (const DrawShape& s : d.shapes) DrawShapeOn(cr, s);
    DrawGlyphs(cr, d.shapes, faces_);
  }

  // What a line's form shows: its rows and columns and its shapes, rows
  // counted from its first.
  static std::string KeyOf(const LineDrawing& d) {
    std::string k;
    auto put = [&k](int64_t v) { k.append(reinterpret_cast<const char*>(&v), sizeof v); };
    put(d.columns);
    put(d.lastRow - d.firstRow);
    for (const DrawShape& s : d.shapes) {
      put(int(s.kind));
      put(int64_t(s.points.size()));
      for (const DevicePoint& pt : s.points) put(int64_t(pt.x) << 32 | uint32_t(pt.y - d.firstRow));
      put(s.rx), put(s.ry), put(s.startAngle), put(s.endAngle);
      put(s.linePattern), put(s.thickness);
      for (uint8_t b : s.fillPattern) k.push_back(char(b));
      put(s.width), put(s.height), put(s.rotation);
      if (s.glyph) {
        k += s.glyph->facePath;
        put(s.glyph->codepoint), put(s.glyph->pixelSize), put(s.glyph->penX), put(s.glyph->baselineRow);
      }
    }
    return k;
  }

  // A line seen before (empty id: once) and its form's name.
  struct Form {
    std::string id;
  };
  // Past this many distinct lines the job is not one of recurring formulas:
  // new lines are drawn in place, and memory stays bounded.
  static constexpr size_t kMaxForms = 4096;
  // A form costs more than a few shapes drawn in place.
  static constexpr size_t kFormShapes = 4;

  const int unitsPerDot_;
  std::unique_ptr<prn::VirtualPrinter> printer_;
  cairo_font_options_t* fontOptions_ = nullptr;
  Faces faces_;
  std::unordered_map<std::string, Form> forms_;
  int formsMade_ = 0;
  LineDrawing pending_;
  bool havePending_ = false;
  std::deque<Placed> placed_;
  bool ended_ = false;
};

}  // namespace

std::unique_ptr<PrinterPort> MakeVectorPdfPort(const prn::VirtualPrinterOptions& options) {
  return std::make_unique<VectorPdfPort>(options);
}

}  // namespace vm
