#include "draw/brackets_draw.h"

#include <algorithm>
#include <string>

#include "graphics/drawing.h"
#include "layout/brackets_layout.h"

namespace vm {

namespace {

void Glyph(DrawContext& dc, const char* name, int size, int x, int y, int* height = nullptr) {
  int w = 0, h = 0;
  dc.painter.DrawGlyph(name, size, x, y, dc.rotation, w, h, dc.errorText);
  if (height) *height = h;
}

void CharGlyph(DrawContext& dc, char c, int size, int x, int y) {
  static const char kHex[] = "0123456789ABCDEF";
  const auto u = static_cast<unsigned char>(c);
  const char name[4] = {'I', kHex[u >> 4], kHex[u & 15], 0};
  Glyph(dc, name, size, x, y);
}

// Where a bracket glyph of width w goes in its place of `place` dots: the
// blank before it (s dots of the text before, then the offset) equals the
// blank after it (the rest of the place); an odd dot goes before, since the
// sign that may follow has its own side space.
int BracketOffset(DrawContext& dc, char c, int size, int place) {
  static const char kHex[] = "0123456789ABCDEF";
  const auto u = static_cast<unsigned char>(c);
  const char name[3] = {'I', kHex[u >> 4], kHex[u & 15]};
  int w = 0, h = 0;
  if (!dc.painter.GlyphSize(std::string_view(name, 3), size, w, h, dc.errorText)) return size;
  return std::clamp((place - w - size + 1) / 2, 0, std::max(place - w, 0));
}

}  // namespace

void DrawBrackets(DrawContext& dc, const Box& b) {
  const std::string_view pair = b.Text();
  const char left = pair.size() > 0 ? pair[0] : ' ';
  const char right = pair.size() > 1 ? pair[1] : ' ';
  const int s = b.size, x = b.x, y = b.y, h = b.height;
  const int M = y + h / 2;
  const int L = x + s;
  const int R = x + b.width - 2 * s + 4;
  Drawing& d = dc.drawing;
  if (h < 6 * s + 8) {
    // Each bracket has 2s + 4 dots of its own; its glyph stands in them so
    // that it is as far from what comes before it as from what follows,
    // counting the s dots that end the text before it.
    const int place = 2 * s + 4;
    if (left != ' ') CharGlyph(dc, left, s, x + BracketOffset(dc, left, s, place), y);
    if (right != ' ') CharGlyph(dc, right, s, x + b.width - place + BracketOffset(dc, right, s, place), y);
    return;
  }
  const int bottom = y + h - 1;
  switch (left) {
    case '(':
      d.BracketArc(x + 3, M, x + 3 + 2 * s, y);
      if (h > 23) d.BracketArc(x + 4, M, x + 4 + 2 * s, y);
      break;
    case '[':
      d.Line(L + 4, y, L, y);
      d.Line(L, y, L, bottom);
      d.Line(L, bottom, L + 4, bottom);
      if (s > 2) {
        d.Line(L - 1, y, L - 1, bottom);
        d.Line(L, y + 1, L + 4, y + 1);
        d.Line(L, bottom - 1, L + 4, bottom - 1);
      }
      break;
    case '{': {
      int upper = 0, middle = 0;
      Glyph(dc, "BRAUL", s, x + 2, y, &upper);
      Glyph(dc, "BRAML", s, x + 2, M - 3, &middle);
      Glyph(dc, "BRALL", s, x + 2, y + h - 8);
      for (int lx : {x + 5, x + 6}) {
        d.Line(lx, y + upper, lx, M - 3);
        d.Line(lx, M + 3, lx, y + h - 8);
      }
      break;
    }
    case '|':
      d.Line(L + 1, y, L + 1, bottom);
      d.Line(L + 2, y, L + 2, bottom);
      break;
    default: break;
  }
  switch (right) {
    case ')':
      d.BracketArc(R - 1, M, R - 1 - 2 * s, y);
      if (h > 23) d.BracketArc(R - 2, M, R - 2 - 2 * s, y);
      break;
    case ']': {
      const int rx = R - s - 1, inner = R - s - 5;
      d.Line(inner, y, rx, y);
      d.Line(rx, y, rx, bottom);
      d.Line(rx, bottom, inner, bottom);
      if (s > 2) {
        d.Line(rx + 1, y, rx + 1, bottom);
        d.Line(inner, y + 1, rx, y + 1);
        d.Line(inner, bottom - 1, rx, bottom - 1);
      }
      break;
    }
    case '}': {
      int upper = 0;
      Glyph(dc, "BRAUR", s, R - 8, y, &upper);
      Glyph(dc, "BRAMR", s, R - 8, M - 3);
      Glyph(dc, "BRALR", s, R - 8, y + h - 8);
      for (int lx : {R - 5, R - 4}) {
        d.Line(lx, y + upper, lx, M - 3);
        d.Line(lx, M + 3, lx, y + h - 8);
      }
      break;
    }
    case '|':
      d.Line(R - s - 1, y, R - s - 1, bottom);
      d.Line(R - s, y, R - s, bottom);
      break;
    default: break;
  }
}

}  // namespace vm
