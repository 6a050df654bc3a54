// Figures on the page. A "figure" box names a file that is drawn into the
// box when the line is drawn: a line drawing of the figure editor (the
// element file ".FIG" with its label file ".VMX" or ".TXT") or a bitmap
// picture (".BMP"). A figure text that begins with "/" instead sets the
// brightness, contrast and tone curve of the next picture.
//
// The element record and the line reader of the figure files live here,
// where the figure inclusion needs them; the figure editor's model and its
// reading of whole figures build on them.
//
// Every missing file ends an inclusion silently; a read error ends the
// drawing where it happened. Nothing is allocated from a file's sizes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "draw/draw_tree.h"
#include "graphics/bmp_picture.h"
#include "graphics/dither.h"

namespace vm {

class Clock;
class Drawing;
class Formatter;
class LayoutContext;
class MemoryBudget;
struct FormatterState;

// ---- The figure element: 11 bytes on disk, integers little-endian ----
//   0 int16 part, 2 int16 x1, 4 int16 y1, 6 byte code, 7 int16 x2, 9 int16 y2
// Code 1 is a text label laid out at (x1, y1) whose text number is x2;
// codes 3 to 10 are line segments from (x1, y1) to (x2, y2): with
// c = code - 3 the line style is c div 2 (0 solid, 1 dotted, 2 centre,
// 3 dashed) and the thickness 1 dot for even c, 3 for odd c.
struct FigureElement {
  static constexpr size_t kBytes = 11;
  static constexpr uint8_t kTextCode = 1;
  static constexpr uint8_t kFirstLineCode = 3;
  static constexpr uint8_t kLastLineCode = 10;

  int16_t part = 0;
  int16_t x1 = 0, y1 = 0;
  uint8_t code = kFirstLineCode;
  int16_t x2 = 0, y2 = 0;

  bool IsText() const { return code == kTextCode; }
  bool IsLine() const { return code >= kFirstLineCode && code <= kLastLineCode; }
  // For a line element: style 0-3 and thickness 1 or 3.
  int LineStyle() const { return (code - kFirstLineCode) / 2; }
  int Thickness() const { return (code - kFirstLineCode) % 2 ? 3 : 1; }
  // The code of a line style (0-3) and thickness (1 or 3).
  static uint8_t LineCode(int style, int thickness) { return uint8_t(3 + 2 * style + (thickness - 1) / 2); }
  bool operator==(const FigureElement& o) const {
    return part == o.part && x1 == o.x1 && y1 == o.y1 && code == o.code && x2 == o.x2 && y2 == o.y2;
  }
};

// The record in its 11 bytes, and back.
FigureElement DecodeFigureElement(const uint8_t* bytes);
void EncodeFigureElement(const FigureElement& e, uint8_t* bytes);

// Reads the next whole record; false at the end of the file or when fewer
// than 11 bytes are left (a last partial record is not an element).
bool ReadFigureElement(std::FILE* f, FigureElement& e);

// One line of a figure's text file. Lines end with CR LF (LF or CR alone
// are accepted too); at most max bytes of a line are kept and the rest is
// skipped. False at the end of the file (nothing left to read); a last
// line without an end counts as a line.
bool ReadFigureLine(std::FILE* f, size_t max, std::string& line);

// ---- Finding the files ----

// Names are at most 64 characters.
constexpr size_t kFigurePathMax = 64;

// A directory joined to a name: directly when the directory is empty or
// ends with ":" or "\", otherwise with a "\" between. The name is cut to
// 64 characters; the directory stays whole, as the document's directory is
// a host directory of any length.
std::string JoinFigurePath(std::string_view dir, std::string_view name);

// Where figure files are looked for: the directory of the setting "Fig",
// the directory of the document named on the command line, then the name
// as it is.
struct FigurePlaces {
  std::string figDir;
  std::string documentDir;
};

// Opens the first place of fileName that can be opened for reading;
// nullptr when none can. *found (if given) receives the path opened.
std::FILE* OpenFigureFile(const FigurePlaces& places, std::string_view fileName, std::string* found = nullptr);

// ---- Inclusion ----

// Draws the label texts of a line drawing as formula lines.
class FigureLabelPainter {
 public:
  virtual ~FigureLabelPainter() = default;
  // The text laid out like a document line with its top left at (x, y)
  // (printer dots) and drawn; lineNo is the document line of the figure.
  virtual void DrawLabel(int x, int y, std::string_view text, int lineNo) = 0;
};

// What a "figure" box asks for.
struct FigureRequest {
  static constexpr size_t kTextMax = 64;

  int X = 0, Y = 0;        // the figure area's top left, printer dots
  int sx = 100, sy = 80;   // a picture's window origin
  int w = 400, h = 240;    // the box size
  std::string text;        // file name with options, or settings ("/B20C50")
  int lineNo = 0;          // the document line (for the labels)
  int scale = 1;           // preview scale; 1 when printing
};

// What an inclusion did (for tests; the program does not show it).
enum class FigureOutcome {
  kSettings,   // a settings text: the picture settings changed
  kDrawing,    // a line drawing was drawn
  kPicture,    // a picture was drawn (as far as its file allowed)
  kNothing,    // no file, no label file, a rejected picture, or a reduction of 0
};

// Reads a settings text: B := the number after "B", C := the number after
// "C" times 16 div 100, the curve off when "N" follows the "/" (numbers 0
// when absent).
void ApplyPictureSettingsText(std::string_view text, PictureSettings& settings);

// The picture option of a figure text: the five characters from its "/"
// on, taken out of the name. reduction is the number after the "/" (1
// without one); a negative number selects a negative picture; above 10 it
// switches to random dithering and counts mod 10.
struct PictureOption {
  std::string name;    // the text without its option
  int reduction = 1;
  bool positive = true;
  bool randomDither = false;
};
PictureOption ParsePictureOption(std::string_view text);

class FigureIncluder {
 public:
  FigureIncluder(Drawing& drawing, MemoryBudget& budget, PictureSettings& picture, PictureRandom& random)
      : drawing_(drawing), budget_(budget), picture_(picture), random_(random) {}

  FigurePlaces places;
  FigureLabelPainter* labels = nullptr;  // null: labels are not drawn

  FigureOutcome Include(const FigureRequest& request);
  PictureSettings& Picture() { return picture_; }
  // What the last picture did (kNotBitmap when no picture was tried).
  PictureResult LastPicture() const { return lastPicture_; }

 private:
  bool DrawLineDrawing(const FigureRequest& rq, const std::string& name);
  FigureOutcome DrawPictureFor(const FigureRequest& rq);

  Drawing& drawing_;
  MemoryBudget& budget_;
  PictureSettings& picture_;
  PictureRandom& random_;
  PictureResult lastPicture_ = PictureResult::kNotBitmap;
};

// Label texts laid out with the formatter and drawn with the drawing
// context of the line that holds the figure. Everything of a label lands
// in the printed plane: the figure's boxes are not collected as printer
// text, so printer-font characters would not reach the paper otherwise.
class LayoutLabelPainter : public FigureLabelPainter {
 public:
  LayoutLabelPainter(LayoutContext& layout, DrawContext& dc) : layout_(layout), dc_(dc) {}
  void DrawLabel(int x, int y, std::string_view text, int lineNo) override;

 private:
  LayoutContext& layout_;
  DrawContext& dc_;
};

// The drawing of "figure" boxes for DrawTree (the extension hook of the
// draw context): builds the request from the box and includes the figure,
// with the labels laid out by layout (null: no labels). A picture drawn
// again for the next strip of the same line uses the settings it was drawn
// with first, so that every strip of a line shows the same picture (the
// settings a picture uses up may come from an earlier line).
class FigureDrawExtension : public DrawExtension {
 public:
  FigureDrawExtension(FigureIncluder& includer, const FormatterState& state, LayoutContext* layout)
      : includer_(includer), state_(state), layout_(layout) {}
  bool DrawBox(DrawContext& dc, int mode, int size, const Box& b) override;

 private:
  FigureIncluder& includer_;
  const FormatterState& state_;
  LayoutContext* layout_;
  // The line whose figures were drawn last (its document line, vertical
  // position and page), and the settings each of its figures used, known
  // by the figure's place in the line and its text (strips are drawn at an
  // origin, so a box keeps its place from strip to strip).
  struct Drawn {
    int x, y;
    std::string text;
    PictureSettings settings;
  };
  int line_ = -1, vpos_ = 0, page_ = 0;
  std::vector<Drawn> drawn_;
};

// The request of a "figure" box at the preview scale.
FigureRequest FigureRequestOf(const Box& b, int lineNo, int scale);

// Figures for a formatter, as the program sets them up once: the picture
// settings (reset at start), the random thresholds (seeded from the clock),
// the inclusion on the formatter's screen and memory budget, and its draw
// hook installed in the formatter. The figure directory comes from the
// settings of each job ("Fig"); the document directory is the one of the
// document named on the command line.
class FigureSupport {
 public:
  FigureSupport(Formatter& formatter, Clock& clock);
  FigureSupport(const FigureSupport&) = delete;
  FigureSupport& operator=(const FigureSupport&) = delete;

  void SetDocumentDir(std::string dir) { includer_.places.documentDir = std::move(dir); }
  FigureIncluder& Includer() { return includer_; }
  PictureRandom& Random() { return random_; }

 private:
  PictureSettings picture_;
  PictureRandom random_;
  FigureIncluder includer_;
  FigureDrawExtension draw_;
};

}  // namespace vm
