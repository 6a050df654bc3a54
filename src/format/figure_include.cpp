/*
 * Turns the text of a figure box into picture settings, a line drawing or a bitmap on the page.
 * The draw hook builds a request from the box, shifts it to the current strip and passes it to the
 * includer, which tries a settings text first, then an element file with its label file, then a
 * picture. Label texts go back through the formatter's layout while the line that holds the figure
 * is still being drawn, so layout state is saved around them. The picture settings are shared by
 * all these steps and can change with each inclusion, which is why the hook remembers what each
 * figure of a line was drawn with.
 */
#include "format/figure_include.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>

#include "format/print_job.h"
#include "graphics/drawing.h"
#include "graphics/graphics_device.h"
#include "layout/format_state.h"
#include "layout/layout_context.h"
#include "layout/layout_text.h"
#include "layout/prepare_line.h"
#include "platform/host_fs.h"
#include "platform/memory_budget.h"
#include "util/file_names.h"
#include "util/little_endian.h"
#include "util/scan.h"
#include "util/sjis.h"

namespace vm {

namespace {


// Label lines are read up to this many characters.
constexpr size_t kLabelMax = 128;

// The y of a figure point on the page: y grows upward in the figure.
inline int PageY(int Y, int y) { return Y + 399 - y; }

// Owns an open file for one scope, so that each early return closes it; copying is deleted because
// two owners would close the same file twice.
class FileCloser {
 public:
  explicit FileCloser(std::FILE* f) : f_(f) {}
  ~FileCloser() {
    if (f_) std::fclose(f_);
  }
  FileCloser(const FileCloser&) = delete;
  FileCloser& operator=(const FileCloser&) = delete;

 private:
  std::FILE* f_;
};

// The label file beside an element file: the same path with ".VMX", else
// with ".TXT".
std::FILE* OpenLabelFile(const std::string& elementPath) {
  // Only the last three characters go and the dot stays: "A.FIG" leaves "A.", which gives "A.VMX".
  // The path must therefore end in a three-letter extension.
  const std::string stem = elementPath.substr(0, elementPath.size() - 3);
  std::FILE* f = hostfs::Open(stem + "VMX", "rb");
  if (!f) f = hostfs::Open(stem + "TXT", "rb");
  return f;
}

}  // namespace

// ---- Records and lines ----

FigureElement DecodeFigureElement(const uint8_t* p) {
  FigureElement e;
  e.part = int16_t(ReadLe16(p));
  e.x1 = int16_t(ReadLe16(p + 2));
  e.y1 = int16_t(ReadLe16(p + 4));
  e.code = p[6];
  // The one-byte code puts the last two integers at odd offsets, so the fields are read byte by
  // byte instead of laying a struct over the record.
  e.x2 = int16_t(ReadLe16(p + 7));
  e.y2 = int16_t(ReadLe16(p + 9));
  return e;
}

void EncodeFigureElement(const FigureElement& e, uint8_t* p) {
  WriteLe16(p, uint16_t(e.part));
  WriteLe16(p + 2, uint16_t(e.x1));
  WriteLe16(p + 4, uint16_t(e.y1));
  p[6] = e.code;
  WriteLe16(p + 7, uint16_t(e.x2));
  WriteLe16(p + 9, uint16_t(e.y2));
}

bool ReadFigureElement(std::FILE* f, FigureElement& e) {
  uint8_t bytes[FigureElement::kBytes];
  // A short read returns before the decoding, so the caller's element keeps its old value.
  if (std::fread(bytes, 1, sizeof bytes, f) != sizeof bytes) return false;
  e = DecodeFigureElement(bytes);
  return true;
}

bool ReadFigureLine(std::FILE* f, size_t max, std::string& line) {
  line.clear();
  int c = std::fgetc(f);
  if (c == EOF) return false;
  while (c != EOF && c != '\r' && c != '\n') {
    // Characters past max are still read, only not kept, so the next call starts at the next line
    // and not in the middle of this one.
    if (line.size() < max) line += char(c);
    c = std::fgetc(f);
  }
  // After a CR one more byte is read: an LF belongs to the same line end, anything else is put
  // back. "A", CR, "B" thus gives the lines "A" and "B".
  if (c == '\r') {
    const int n = std::fgetc(f);
    if (n != '\n' && n != EOF) std::ungetc(n, f);
  }
  return true;
}

// ---- Places ----

std::string JoinFigurePath(std::string_view dir, std::string_view name) {
  std::string path(dir);
  if (!path.empty() && path.back() != ':' && path.back() != '\\') path += '\\';
  path += CutSJ(name, kFigurePathMax);
  return path;
}

std::FILE* OpenFigureFile(const FigurePlaces& places, std::string_view fileName, std::string* found) {
  const std::string candidates[3] = {JoinFigurePath(places.figDir, fileName),
                                     JoinFigurePath(places.documentDir, fileName),
                                     CutSJ(fileName, kFigurePathMax)};
  for (const std::string& c : candidates) {
    // Empty only when the name is empty and so is the directory, or for the bare name.
    if (c.empty()) continue;
    if (std::FILE* f = hostfs::Open(c, "rb")) {
      if (found) *found = c;
      return f;
    }
  }
  return nullptr;
}

// ---- Settings and options ----

void ApplyPictureSettingsText(std::string_view text, PictureSettings& s) {
  s.brightness = KeyInt("B", text, 0);
  // Percent to sixteenths, truncated toward zero: "C50" gives 8 and "C5" gives 0. The product is
  // formed in 64 bits so that a large number cannot overflow.
  s.contrast = int((long long)KeyInt("C", text, 0) * 16 / 100);
  s.curve = !(text.size() > 1 && text[1] == 'N');
}

PictureOption ParsePictureOption(std::string_view text) {
  PictureOption o;
  const int slash = PosChar('/', text);
  if (slash == 0) {
    o.name = std::string(text);
    return o;
  }
  // PosChar counts from 1 and gives 0 for no match, hence the step back to an index. "CAT/-12" has
  // its slash at index 3, which leaves the name "CAT" and the option "/-12": negative, random
  // dither, reduction 2.
  const size_t at = size_t(slash) - 1;
  const std::string_view option = text.substr(at, 5);
  o.name = std::string(text.substr(0, at));
  if (at + option.size() < text.size()) o.name += std::string(text.substr(at + option.size()));
  int t = KeyInt("/", option, 1);
  if (t < 0) {
    o.positive = false;
    t = -t;
  }
  // 10 itself stays a plain reduction of 10, while 20 becomes random dithering with reduction 0,
  // which DrawPictureFor answers by drawing nothing.
  if (t > 10) {
    o.randomDither = true;
    t %= 10;
  }
  o.reduction = t;
  return o;
}

// ---- Inclusion ----

FigureOutcome FigureIncluder::Include(const FigureRequest& rq) {
  const std::string text = CutSJ(rq.text, FigureRequest::kTextMax);
  if (!text.empty() && text[0] == '/') {
    ApplyPictureSettingsText(text, picture_);
    return FigureOutcome::kSettings;
  }
  const std::string figName = MakeFileName(text, "FIG", "");
  if (!figName.empty()) {
    std::string found;
    if (std::FILE* f = OpenFigureFile(places, figName, &found)) {
      FileCloser closeElements(f);
      std::FILE* labelFile = OpenLabelFile(found);
      // Once the element file is open there is no way back to a bitmap: without its label file the
      // inclusion ends here.
      if (!labelFile) return FigureOutcome::kNothing;
      FileCloser closeLabels(labelFile);
      // Scaled lines keep the style they are drawn with; the solid thin
      // line is set again after every element.
      GraphicsDevice& dev = drawing_.Device();
      FigureElement e;
      std::string label;
      while (ReadFigureElement(f, e)) {
        if (e.IsText()) {
          // Labels pair with text elements purely by order, so a line is consumed even when no
          // painter is set or the line is empty. When the labels run out, the remaining line
          // segments are still drawn.
          if (!ReadFigureLine(labelFile, kLabelMax, label)) continue;  // no label left
          if (labels && !label.empty()) labels->DrawLabel(rq.X + e.x1, PageY(rq.Y, e.y1), label, rq.lineNo);
        } else if (e.IsLine()) {
          dev.SetLineStyle(e.LineStyle(), 0xFFFF, e.Thickness());
          drawing_.Line(rq.X + e.x1, PageY(rq.Y, e.y1), rq.X + e.x2, PageY(rq.Y, e.y2));
          dev.SetLineStyle(GraphicsDevice::kSolidLine, 0xFFFF, GraphicsDevice::kNormWidth);
        }
      }
      return FigureOutcome::kDrawing;
    }
  }
  return DrawPictureFor(rq);
}

FigureOutcome FigureIncluder::DrawPictureFor(const FigureRequest& rq) {
  const PictureOption o = ParsePictureOption(CutSJ(rq.text, FigureRequest::kTextMax));
  lastPicture_ = PictureResult::kNotBitmap;
  // Changes the shared settings, not a copy, and does so before the file is known to exist; the
  // Reset below covers the case where it does not.
  if (o.randomDither) picture_.ordered = false;
  const int t = o.reduction;
  const std::string bmpName = MakeFileName(o.name, "BMP", "");
  std::FILE* f = t == 0 || bmpName.empty() ? nullptr : OpenFigureFile(places, bmpName);
  if (!f) {
    // A picture that is not drawn still uses up the settings meant for it.
    picture_.Reset();
    return FigureOutcome::kNothing;
  }
  FileCloser close(f);
  const int l = std::max(rq.scale, 1);
  PictureRequest pr;
  // Window origin plus page position, scaled by the reduction: sx 100, X 50 and t 2 give 300. The
  // sum is taken in 64 bits and clamped to 2^30 either way, so it fits an int.
  pr.X0 = int(std::clamp<long long>(((long long)rq.sx + rq.X) * t, -(1LL << 30), 1LL << 30));
  pr.Y0 = int(std::clamp<long long>(((long long)rq.sy + rq.Y) * t, -(1LL << 30), 1LL << 30));
  pr.a = rq.sx;
  pr.b = rq.sy;
  pr.c = int(std::clamp<long long>((long long)rq.w * t, -(1LL << 30), 1LL << 30));
  pr.d = int(std::clamp<long long>((long long)rq.h * t, -(1LL << 30), 1LL << 30));
  pr.e = l * t;
  pr.positive = o.positive;
  FileByteSource src(f);
  lastPicture_ = DrawPicture(src, pr, drawing_, budget_, picture_, random_);
  // A truncated file still counts as a picture, since part of it may be on the page.
  const bool drawn = lastPicture_ == PictureResult::kDrawn || lastPicture_ == PictureResult::kTruncated;
  return drawn ? FigureOutcome::kPicture : FigureOutcome::kNothing;
}

// ---- Labels ----

void LayoutLabelPainter::DrawLabel(int x, int y, std::string_view text, int /*lineNo*/) {
  LayoutContext& ctx = layout_;
  if (ctx.Failed()) return;
  std::string line(text);
  if (line == "'") line = " ";  // a blank line as documents write it
  std::string error;
  if (!PrepareLine(line, ctx.Prepare(), error)) {
    ctx.Fail(error);
    return;
  }
  // The label is laid out in the same context as the line around it, so depth, maximum depth and
  // rotation are kept and put back below. The returns above come before anything is changed and
  // need no restoring.
  const int depth = ctx.depth, maxDepth = ctx.maxDepth, rotation = ctx.rotation;
  ctx.depth = 0;
  ctx.rotation = 0;
  Box* root = nullptr;
  LayoutText(ctx, line, kModeMath, 4, x, y, root);
  if (root && !ctx.Failed()) {
    // A fresh context, so the outer one's drawing state is not disturbed. The text colour starts
    // from the normal colour, even if the outer line is in another colour at this point.
    DrawContext dc(dc_.drawing, dc_.painter, dc_.settings, dc_.errorText);
    dc.printing = dc_.printing;
    dc.answerPrint = dc_.answerPrint;
    dc.reduced = dc_.reduced;
    dc.normalColour = dc_.normalColour;
    dc.textColour = dc_.normalColour;
    dc.answerColour = dc_.answerColour;
    DrawTree(dc, kModeMath, 4, root);
  }
  // Reached after a failed layout or drawing too, so that a partly built tree goes back to the
  // pool.
  FreeTree(ctx.pool, root);
  ctx.depth = depth;
  ctx.maxDepth = maxDepth;
  ctx.rotation = rotation;
}

// ---- The draw hook ----

FigureRequest FigureRequestOf(const Box& b, int lineNo, int scale) {
  FigureRequest rq;
  rq.X = b.x;
  rq.Y = b.y;
  // Child boxes serve as pairs of numbers here: A's position is the picture's window origin and
  // C's position is the size, not a place. Without A the request's defaults of 100 and 80 stay;
  // without C the box's own size is used.
  if (b.A) {
    rq.sx = b.A->x;
    rq.sy = b.A->y;
  }
  if (b.C) {
    rq.w = b.C->x;
    rq.h = b.C->y;
  } else {
    rq.w = b.width;
    rq.h = b.height;
  }
  rq.text = std::string(b.Text());
  rq.lineNo = lineNo;
  rq.scale = scale;
  return rq;
}

bool FigureDrawExtension::DrawBox(DrawContext& dc, int /*mode*/, int /*size*/, const Box& b) {
  // False leaves the box to the caller; a figure box returns true even when nothing could be
  // drawn.
  if (b.kind != kBoxFigure) return false;
  includer_.places.figDir = dc.settings.figPath;
  // A strip of a wide line is drawn with the drawing's x origin at the
  // strip: the figure is placed that far left, and drawn (its lines, its
  // labels, its picture) with no origin of its own.
  FigureRequest rq = FigureRequestOf(b, state_.lineNo, dc.drawing.Scale());
  const int origin = dc.drawing.OriginX();
  // With the strip's origin at 800, a box at x 1000 is drawn at 200. The difference is taken in 64
  // bits and clamped back to int.
  rq.X = int(std::clamp<int64_t>(int64_t(rq.X) - origin, INT_MIN, INT_MAX));
  // The destructor puts the origin back however the function is left; the caller's later boxes
  // depend on it.
  struct OriginAside {
    Drawing& d;
    int saved;
    ~OriginAside() { d.SetOriginX(saved); }
  } aside{dc.drawing, origin};
  dc.drawing.SetOriginX(0);
  FigureLabelPainter* saved = includer_.labels;
  std::unique_ptr<LayoutLabelPainter> labels;
  if (layout_) {
    labels = std::make_unique<LayoutLabelPainter>(*layout_, dc);
    includer_.labels = labels.get();
  }
  // The same box of the same line again: a further strip of that line.
  if (line_ != state_.lineNo || vpos_ != state_.page.vpos || page_ != state_.page.pageCounter) {
    line_ = state_.lineNo;
    vpos_ = state_.page.vpos;
    page_ = state_.page.pageCounter;
    drawn_.clear();
  }
  PictureSettings& settings = includer_.Picture();
  const Drawn* before = nullptr;
  // Matched by the box's own x, not rq.X, which has the strip's origin subtracted and so differs
  // from strip to strip.
  for (const Drawn& d : drawn_)
    if (d.x == b.x && d.y == b.y && d.text == rq.text) before = &d;
  if (before) settings = before->settings;
  // Copied before Include, which may change or reset the shared settings; the record must hold
  // what the picture started with.
  const PictureSettings used = settings;
  const FigureOutcome outcome = includer_.Include(rq);
  // Settings texts are not recorded, so they are applied again on each strip; a picture after them
  // still gets its recorded settings. Adding only when there was no match also means that the
  // vector never grows while before points into it.
  if (!before && outcome != FigureOutcome::kSettings && drawn_.size() < 64) drawn_.push_back({b.x, b.y, rq.text, used});
  // The painter is local to this call, so the includer must not keep pointing at it.
  includer_.labels = saved;
  return true;
}

// ---- Set-up ----

FigureSupport::FigureSupport(Formatter& formatter, Clock& clock)
    : includer_(formatter.screen.Draw(), formatter.pool.Budget(), picture_, random_),
      draw_(includer_, formatter.state, &formatter.layout) {
  // The includer holds a reference to this generator, so seeding it after the includer is built
  // still takes effect.
  random_.SeedFromClock(clock);
  // The formatter gets a pointer to a member, so this object must stay alive while the formatter
  // draws.
  formatter.SetDrawExtension(&draw_);
}

}  // namespace vm
