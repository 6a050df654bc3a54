// Drawing a laid-out line: DrawTree walks a finished box tree and draws it
// on the current graphics page through the drawing layer. Positions are
// printer dots; the drawing layer divides them by the drawing scale.
#pragma once
#include <string>
#include <string_view>

#include "config/settings.h"
#include "layout/box.h"

namespace vm {

class Drawing;

// Glyphs and character patterns as the line output draws them. Positions
// are printer dots of the line and reach the device through the drawing
// layer (its x origin and scale: Drawing::DeviceX, DeviceY, or its
// primitives), as a strip of a wide line is drawn with the origin moved.
class GlyphPainter {
 public:
  virtual ~GlyphPainter() = default;
  // Draws the glyph `name` ("I41", "T61", "SUM", ...) of the directory of
  // sizeCode with its top left corner at (x, y) in printer dots, turned by
  // the rotation code (1-7, 0 none), in the drawing layer's current colour.
  // Gives the glyph's width and height as stored (before turning). False
  // when the glyph exists nowhere ("<NAME> : Not Exist" in errorText) or an
  // error is pending.
  virtual bool DrawGlyph(std::string_view name, int sizeCode, int x, int y, int rotation, int& width, int& height,
                         std::string& errorText) = 0;
  // Width and height of a glyph as stored, without drawing it.
  virtual bool GlyphSize(std::string_view name, int sizeCode, int& width, int& height, std::string& errorText) = 0;
  // Draws a Shift-JIS text from the character patterns (or the device's own
  // text) as the text drawing of the line output does for its size code, at
  // (x, y) in printer dots, each pattern turned by the rotation code.
  virtual void DrawText(int x, int y, std::string_view text, int sizeCode, int rotation) = 0;
};

// Figures: DrawMacroBox hands every kBoxFigure box to the extension of the
// draw context (the figure inclusion, format/figure_include.h), which draws
// the figure's file into it. The other drawing macros draw themselves.
class DrawExtension {
 public:
  virtual ~DrawExtension() = default;
  // Draws box b (a kBoxFigure) and returns true, or returns false when it
  // is not one the extension draws.
  virtual bool DrawBox(struct DrawContext& dc, int mode, int size, const Box& b) = 0;
};

struct DrawContext {
  DrawContext(Drawing& drawing, GlyphPainter& painter, const PageSettings& settings, std::string& errorText)
      : drawing(drawing), painter(painter), settings(settings), errorText(errorText) {}

  Drawing& drawing;
  GlyphPainter& painter;
  const PageSettings& settings;
  std::string& errorText;
  DrawExtension* extension = nullptr;

  bool printing = false;     // drawing for the printer, not a screen preview
  bool answerPrint = false;  // answers are printed
  bool reduced = false;      // the screen shows the line reduced
  double stretch = 1.0;      // the line's stretch factor (full-width mode)
  int rotation = 0;          // rotation code in force ("rotft")
  // The painter leaves out what is drawn in the text colour (a job that
  // prints: those characters reach the paper as printer text), so the text
  // drawing skips them without asking it.
  bool textColourLeftOut = false;

  int normalColour = 15;  // the screen's highest colour: lands in the printed plane
  int textColour = 11;    // printer-font characters: on the screen, out of the bit image
  int answerColour = 12;  // answers the screen alone shows

  // The colours of the 8-colour screen ("CRT=Dig8"): text 3, answers 4.
  void UseDig8Colours() {
    normalColour = 7;
    textColour = 3;
    answerColour = 4;
  }
};

// Draws the tree of b with SizeCode size in mode (0 math, 1 text, 2 English).
void DrawTree(DrawContext& dc, int mode, int size, const Box* b);

// The text drawing of kBoxLeaf and kBoxChar and of the glyph of
// kBoxFixedHeight and kBoxSequence: "$"
// glyphs, kanji from the patterns one dot right of their place, single-byte
// characters from their "I" or "T" glyph ("@" selects "T"; "@@" draws "@"),
// every character advancing as the layout measured it (a single-byte one by
// its glyph's width and `size` dots, a kanji by the double-byte advance), the stretch spread half before and half after each single-byte character,
// upwards under rotation codes 1 and 5 (from the bottom) and downwards
// under 3 and 7.
void DrawBoxText(DrawContext& dc, int mode, int size, const Box& b);

}  // namespace vm
