#include "draw/draw_tree.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>

#include "draw/brackets_draw.h"
#include "draw/macro_draw.h"
#include "graphics/drawing.h"
#include "layout/brackets_layout.h"
#include "layout/layout_context.h"
#include "layout/layout_metrics.h"
#include "util/sjis.h"

namespace vm {

namespace {

// How far a glyph may reach beyond the box it is placed in, in dots.
constexpr int kTextOverhang = 64;

inline bool IsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The kanji advance of the text drawing: the double-byte advance the layout
// measured the text with.
int KanjiStep(int size, const PageSettings& s) { return DoubleByteAdvance(size, s); }

// Printer-font sizes: their characters print as printer text.
inline bool PrinterFontSize(int size) { return size == 4 || size == 5 || size == 8; }

class ColourScope {
 public:
  ColourScope(Drawing& d, int colour) : d_(d), saved_(d.CurrentColour()) { d_.SetColour(colour); }
  ~ColourScope() { d_.SetColour(saved_); }

 private:
  Drawing& d_;
  int saved_;
};

void Thick(Drawing& d, bool on) {
  d.Device().SetLineStyle(GraphicsDevice::kSolidLine, 0xFFFF, on ? GraphicsDevice::kThickWidth : 1);
}

// A pen that walks along the writing direction of a rotation code.
struct Pen {
  int x, y;
  int rotation;
  // Places a glyph `advance` dots long and gives where its top left corner goes.
  void Place(int advance, int& gx, int& gy) {
    if (rotation == 1 || rotation == 5) {  // upwards: the glyph's top at y - its length
      y -= advance;
      gx = x;
      gy = y;
    } else if (rotation == 3 || rotation == 7) {
      gx = x;
      gy = y;
      y += advance;
    } else {
      gx = x;
      gy = y;
      x += advance;
    }
  }
  void Skip(int dots) {
    int gx, gy;
    Place(dots, gx, gy);
  }
};

}  // namespace

void DrawBoxText(DrawContext& dc, int mode, int size, const Box& b) {
  const std::string_view text = b.Text();
  if (text.empty()) return;
  // Printer-font characters in the text colour that the painter leaves out.
  const bool leftOut = dc.textColourLeftOut && PrinterFontSize(size);
  if (leftOut) {
    // A character, or a text of double-byte characters only: nothing of
    // it is drawn.
    if (b.kind == kBoxChar) return;
    size_t k = 0;
    while (k < text.size() && IsLead(static_cast<unsigned char>(text[k]))) k += 2;
    if (k >= text.size()) return;
  }
  Drawing& d = dc.drawing;
  const int rot = dc.rotation;
  // A wide line is drawn once per strip, and most of its text lies outside
  // any one strip: text that cannot reach the strip is not drawn. It runs
  // right from the box's x (turned text runs along the other axis and is
  // always drawn), spread by a justified line's stretch, over the width of
  // a leaf or a character (which is its text's) or over the steps of its
  // double-byte characters; the text of other boxes (an operator with
  // what follows it) may reach past their width and is always drawn.
  if (rot == 0) {
    int64_t reach = -1;
    if (b.kind == kBoxLeaf || b.kind == kBoxChar) {
      reach = std::max(b.width, 0);
    } else if (IsLead(static_cast<unsigned char>(text[0]))) {
      int chars = 0;
      size_t k = 0;
      while (k < text.size() && IsLead(static_cast<unsigned char>(text[k]))) {
        ++chars;
        k += 2;
      }
      if (k >= text.size()) reach = int64_t(chars) * KanjiStep(size, dc.settings);
    }
    if (reach >= 0) {
      if (dc.stretch > 1.0) {
        const double spread = std::min(dc.stretch, 64.0);
        reach = int64_t(double(reach) * spread * spread);
      }
      const int64_t x1 = int64_t(b.x) - kTextOverhang;
      const int64_t x2 = int64_t(b.x) + reach + kTextOverhang;
      if (x1 > INT_MIN && x2 < INT_MAX && !d.ColumnsVisible(int(x1), int(x2))) return;
    }
  }
  Pen pen{b.x, (rot == 1 || rot == 5) ? b.y + b.height : b.y, rot};
  int w = 0, h = 0;
  if (b.kind == kBoxChar) {
    ColourScope colour(d, PrinterFontSize(size) ? dc.textColour : dc.normalColour);
    dc.painter.DrawText(pen.x, pen.y, text, size, rot);
    return;
  }
  if (text[0] == '$' && text.size() > 1) {
    const std::string_view name = text.substr(1);
    if (rot == 1 || rot == 5) {
      if (!dc.painter.GlyphSize(name, size, w, h, dc.errorText)) return;
      pen.y -= w;
    }
    dc.painter.DrawGlyph(name, size, pen.x, pen.y, rot, w, h, dc.errorText);
    return;
  }
  size_t i = 0;
  bool upright = mode == kModeText;
  if (text[0] == '@') {
    upright = true;
    i = 1;
  }
  // The stretch of a justified line, spread over the characters.
  double extra = 0.0;
  if (dc.stretch > 1.0) {
    int chars = 0;
    for (size_t k = i; k < text.size(); k += IsLead(static_cast<unsigned char>(text[k])) ? 2 : 1) ++chars;
    if (chars > 0) extra = (dc.stretch - 1.0) * b.width / chars;
  }
  double carry = 0.0;  // fractions of the spread not yet placed
  auto spread = [&](double dots) {
    if (dots == 0.0) return;  // nothing to place (carry stays as it is)
    carry += dots;
    const int whole = static_cast<int>(carry);
    carry -= whole;
    if (whole) pen.Skip(whole);
  };
  static const char kHex[] = "0123456789ABCDEF";
  int step = -1;  // the kanji advance, once a kanji needs it
  while (i < text.size() && dc.errorText.empty()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (IsLead(c)) {
      const size_t len = i + 1 < text.size() ? 2 : 1;
      const std::string_view ch = text.substr(i, len);
      if (step < 0) step = KanjiStep(size, dc.settings);
      int gx, gy;
      pen.Place(step, gx, gy);
      if (len == 2) {
        const bool fullSpace = ch == "\x81\x40";
        if (fullSpace && !dc.printing && !dc.reduced) {
          ColourScope colour(d, 2);
          dc.painter.DrawText(gx + 1, gy, "\x81\xa0", size, rot);  // "□"
        } else if (!fullSpace && !leftOut) {
          ColourScope colour(d, PrinterFontSize(size) ? dc.textColour : dc.normalColour);
          dc.painter.DrawText(gx + 1, gy, ch, size, rot);
        }
      }
      i += len;
      continue;
    }
    spread(extra / 2);
    if (c == ' ') {
      pen.Skip(BlankAdvance(size, dc.settings));
    } else {
      const char name[3] = {upright && IsLetter(c) ? 'T' : 'I', kHex[c >> 4], kHex[c & 15]};
      const std::string_view gname(name, 3);
      // Each character advances as the layout measured it: its glyph's
      // width and `size` dots after it.
      if (rot == 1 || rot == 5) {  // upwards: the glyph's top lies its width above the pen
        if (!dc.painter.GlyphSize(gname, size, w, h, dc.errorText)) break;
        pen.y -= w;
        dc.painter.DrawGlyph(gname, size, pen.x, pen.y, rot, w, h, dc.errorText);
        pen.y -= std::max(size, 0);
      } else {
        if (!dc.painter.DrawGlyph(gname, size, pen.x, pen.y, rot, w, h, dc.errorText)) break;
        pen.Skip(w + std::max(size, 0));
      }
    }
    spread(extra / 2);
    ++i;
  }
}

void DrawTree(DrawContext& dc, int mode, int size, const Box* b) {
  if (!b || !dc.errorText.empty()) return;
  Drawing& d = dc.drawing;
  const int half = size / 2;
  const int s = size;
  switch (b->kind) {
    case kBoxLeaf: DrawBoxText(dc, mode, s, *b); break;
    case kBoxChar:
      if (!(dc.textColourLeftOut && PrinterFontSize(s))) DrawBoxText(dc, mode, s, *b);  // else left out
      break;
    case kBoxBrackets:
      DrawBrackets(dc, *b);
      DrawTree(dc, mode, s, b->B);
      break;
    case kBoxScript:
      DrawTree(dc, mode, s, b->B);
      DrawTree(dc, mode, half, b->A);
      DrawTree(dc, mode, half, b->C);
      break;
    case kBoxSubscript:
      DrawTree(dc, mode, s, b->B);
      DrawTree(dc, mode, half, b->C);
      break;
    case kBoxFraction:
      DrawTree(dc, mode, s, b->A);
      DrawTree(dc, mode, s, b->B);
      if (b->width - s > 0) d.Line(b->x + 1, b->y, b->x + b->width - s, b->y);
      DrawTree(dc, mode, s, b->C);
      break;
    case kBoxStack:
      DrawTree(dc, mode, s, b->A);
      DrawTree(dc, mode, s, b->B);
      DrawTree(dc, mode, s, b->C);
      break;
    case kBoxFixedHeight:
    case kBoxSequence:
      DrawTree(dc, mode, s, b->A);
      DrawTree(dc, mode, s, b->B);
      if (b->textLen != 0) DrawBoxText(dc, mode, s, *b);
      DrawTree(dc, mode, s, b->C);
      break;
    case kBoxIntegral: {
      const int h = b->height;
      int w = 0, gh = 0;
      dc.painter.DrawGlyph("INTU", s, b->x + h / 4 + 1, b->y, dc.rotation, w, gh, dc.errorText);
      dc.painter.DrawGlyph("INTL", s, b->x, b->y + h - 14, dc.rotation, w, gh, dc.errorText);
      Thick(d, true);
      d.Line(b->x + 11, b->y + h - 13, b->x + h / 4 + 5, b->y + 11);
      Thick(d, false);
      DrawTree(dc, mode, half, b->C);
      DrawTree(dc, mode, half, b->A);
      DrawTree(dc, mode, s, b->B);
      break;
    }
    case kBoxRadical: {
      // The sign: a 20 x 20 figure scaled to 3s + 8 dots wide and the box's
      // height, counted upwards from its bottom.
      const int w = 3 * s + 8, h = std::max(b->height - 1, 1);
      const int bottom = b->y + b->height - 1;
      auto px = [&](int u) { return b->x + u * w / 20; };
      auto py = [&](int v) { return bottom - v * h / 20; };
      d.Line(px(4), py(6), px(8), py(8));
      Thick(d, true);
      d.Line(px(8), py(8), px(12), py(2));
      Thick(d, false);
      d.Line(px(12), py(2), px(20), py(20));
      d.Line(px(20), py(20), b->x + b->width - s, py(20));
      DrawTree(dc, mode, half, b->A);
      DrawTree(dc, mode, s, b->B);
      break;
    }
    case kBoxSum: {
      int w = 0, h = 0;
      dc.painter.DrawGlyph("SUM", s, b->x, b->y, dc.rotation, w, h, dc.errorText);
      DrawTree(dc, mode, half, b->C);
      DrawTree(dc, mode, half, b->A);
      DrawTree(dc, mode, s, b->B);
      break;
    }
    case kBoxFrame: {
      const std::string_view name = b->Text();
      const int kw = dc.settings.KW;
      if (name == "rbox" || name == "rbox2") {
        const int r = b->height >= 24 && b->width >= 24 ? 10 : 8;
        const int x1 = b->x + kw / 4, y1 = b->y + 1, x2 = b->x + b->width - kw / 4, y2 = b->y + b->height - 2;
        if (name == "rbox2") {
          // A light fill keeps the framed text readable on the screen and paper.
          d.SetFillStyle(11, d.CurrentColour());
          // The box less its corners, without an outline of its own.
          d.Bar(x1 + r, y1, x2 - r, y2);
          d.Bar(x1, y1 + r, x2, y2 - r);
        }
        d.RoundedBox(x1, y1, x2, y2, r, false);
      } else {
        Thick(d, name == "box2");
        d.Rectangle(b->x + kw / 4, b->y + 1, b->x + b->width - kw / 4, b->y + b->height - 2);
        Thick(d, false);
      }
      if (name == "emp" && !dc.answerPrint) {
        DrawTree(dc, mode, s, b->B);
        if (!dc.printing) {
          ColourScope colour(d, dc.answerColour);
          DrawTree(dc, mode, s, b->A);
        }
      } else {
        DrawTree(dc, mode, s, b->A);
      }
      break;
    }
    case kBoxAnswer:
      if (dc.answerPrint) {
        DrawTree(dc, mode, s, b->A);
      } else {
        DrawTree(dc, mode, s, b->B);
        if (!dc.printing) {
          ColourScope colour(d, dc.answerColour);
          DrawTree(dc, mode, s, b->A);
        }
      }
      break;
    case kBoxUpright: DrawTree(dc, kModeText, s, b->B); break;
    case kBoxBai: DrawTree(dc, mode, std::min(s + 1, 8), b->B); break;
    case kBoxBai4: DrawTree(dc, mode, 8, b->B); break;
    case kBoxB32: DrawTree(dc, mode, 6, b->B); break;
    case kBoxB16: DrawTree(dc, mode, 2, b->B); break;
    case kBoxMatrix:
      for (const Box* cell = b->C; cell && dc.errorText.empty(); cell = cell->C) {
        DrawTree(dc, mode, s, cell->A);
        DrawTree(dc, mode, s, cell->B);
      }
      break;
    case kBoxRotate: {
      const int saved = dc.rotation;
      dc.rotation = b->rotation;
      DrawTree(dc, mode, s, b->B);
      dc.rotation = saved;
      break;
    }
    case kBoxContents:
    case kBoxIndex: DrawTree(dc, mode, s, b->B); break;
    case kBoxDiag:
    case kBoxLine:
    case kBoxArc:
    case kBoxPoly:
    case kBoxLeader:
    case kBoxFigure:
    case kBoxPrnCtrl:
      DrawMacroBox(dc, mode, s, *b);
      break;
    default: break;
  }
}

}  // namespace vm
