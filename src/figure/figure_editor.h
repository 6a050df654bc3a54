// The figure editor's shell: a whole run from its start (the element list,
// "Skemo Starting...") through the choice prompt (draw with the pointer or
// with the keys, read, save, print, new, quit) to its end; the title page;
// RedrawFigure (frame, menu, grid, frame of the figure call, page guides,
// elements); and the drawing loop that turns keys and pointer positions
// into the events of the drawing commands, with scrolling, TAB zoom 1-2-4,
// moving the point by keys, and the pointer glyph.
//
//   ESC G  draw (with the pointer when there is one)   H  draw with the keys
//   R      read a figure (appended)                   S  save
//   P      print (only when started by the command line's "/G")
//   N      a new, empty figure                        Q  end (asks over unsaved changes)
//
// Keys while drawing: ^A ^V / ^B ^F / ^W / ^Z scroll left, right, up,
// down; ^H ^J ^K ^L move the point (without a pointer); ^U, TAB, ^O are
// the left, right and both buttons (TAB zooms with a pointer); Enter sets
// the part (in Box mode stretches, ^Y shrinks); text goes to the input line
// (^D ^S move its cursor, ^G deletes, BS deletes before it with a pointer);
// ESC ends drawing. Moving the point right of the drawing area chooses the
// menu item at its height. Without a pointer each key that moves the point
// or gives a button is an event of its own, so keys typed ahead (or a key
// script) draw where they say.
#pragma once
#include <functional>
#include <string>

#include "figure/figure_commands.h"
#include "figure/figure_dialogue.h"
#include "figure/figure_keeper.h"
#include "figure/figure_labels.h"
#include "figure/figure_model.h"
#include "figure/figure_pointer.h"
#include "figure/figure_screen.h"
#include "graphics/drawing.h"
#include "platform/clock.h"
#include "platform/console.h"

namespace vm {

struct FigureEditorParts {
  Console& con;
  Drawing& drawing;     // the graphics screen
  LabelImager& labels;  // formula texts
  Clock& clock;
  std::function<size_t()> freeMemory;  // bytes the element list may come from
  FigurePointer* pointer = nullptr;    // null: the keys alone
  FigureChooser chooser;               // may be empty
  // "P" (only with the command line's "/G"): prints with the work file
  // saved; may be empty.
  std::function<void()> print;
  bool figureOption = false;           // started by "/G"
  std::string pointerShapeDir;         // host directory of "FONT24" (the glyph base), may be empty
  FigureKeeper* keeper = nullptr;      // told of every change; may be null
};

class FigureEditor {
 public:
  explicit FigureEditor(FigureEditorParts parts);

  // RunFigureEditor: the whole run on the figure file name (may be empty)
  // and the frame of the figure call.
  void Run(const std::string& fileName, const FigureFrame& frame);
  // The state kept from one run to the next: the mouse kind.
  void Reset() { mouseKind_ = 0; }

  // The figure as the last run left it (the part names stay between runs).
  const Figure& Fig() const { return fig_; }
  const DrawingState& State() const { return state_; }
  const FigureScreen& Screen() const { return screen_; }

 private:
  void TitleScreen();
  void FigureInfo();
  void Redraw();
  void DrawingLoop();
  void HandleKey(int key);
  void ReadPointer();
  void PointerStep();
  void Scroll(int key);
  void Zoom();
  bool ScrollAtEdge();
  void PointerGlyph(bool draw);
  void MovePointerToPoint();
  void LoadPointerShape();
  void InsertInput(const std::string& bytes);
  int Prompt(const std::string& text);
  void TellKeeper();

  FigureEditorParts p_;
  Figure fig_;
  FigureScreen screen_;
  DrawingState state_;
  FigureCommands commands_;
  bool mouse_ = false;
  int mouseKind_ = 0;
  bool inputShown_ = false;
  int lastKey_ = 0;
  int prevScreenX_ = 0;
  bool glyphShown_ = false;
  int glyphX_ = 0, glyphY_ = 0;
};

// The "figure(" call at a column of a document line: the figure file name
// and the frame (x, y, width, height; 100, 80, 400, 240 for numbers that
// cannot be read). found is false (empty name, the default frame) unless
// the word at the column is exactly "figure" followed by "(".
struct FigureCall {
  bool found = false;
  std::string fileName;
  FigureFrame frame;
};
FigureCall FigureCallAt(std::string_view line, int column);

}  // namespace vm

namespace vm {

// The figure command (the editor's, and the command line's "/G") on a
// document line with the cursor at a column: with less than 65500 bytes
// free on the current drive it asks first; then the figure editor runs on
// the line's "figure(" call at the drawing scale 1, and the scale is put
// back. freeDiskBytes may be empty (the space is not checked).
void FigureCommand(FigureEditor& editor, Console& con, Drawing& drawing, std::string_view line, int column,
                   const std::function<unsigned long long()>& freeDiskBytes);

}  // namespace vm
