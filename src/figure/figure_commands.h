// The twelve drawing commands of the figure editor and the events that
// drive them. The drawing loop hands every pointer position it reads to
// HandleEvent with the button state (0 none, 1 left, 2 right, 3 both);
// an event is processed when the point lies in the drawing area's columns
// and the point, the buttons or the input text changed. The command of the
// current mode then acts for the button state on the previous point (where
// the preview was shown), and the preview (in exclusive-or, colour 14) is
// removed and drawn again:
//
//   mode  item   left                 right                 both
//   0     Circ   add a circle         anchor := point       anchor := point
//   1     VMX    place the input text pick nearest text     delete nearest text
//   2     Box    add a rectangle      anchor := point       anchor := point
//   3     Line   add a line, anchor   anchor := point       anchor := point
//   4     Free   as Line, then the last two lines merge when they continue
//   5     Lsty   cycle / apply style  part of nearest line  cycle the part
//   6     Erase  delete nearest line  its part's name       delete the part
//   7     Parts  line joins the part  part of nearest line  -
//   8     Move   commit the copies    copies to the point   -
//   9     Trans  rotate the copies    slant and scale       commit the copies
//   10    Coord  anchor mark style    grid on/off           anchor := point
//   11    ReadF  read a figure        -                     -
//
// Coordinates are figure dots (y upwards). The copies of Move and Trans are
// kept apart from the figure until they are committed.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "figure/figure_model.h"
#include "figure/figure_screen.h"

namespace vm {

struct DrawingState {
  enum Mode { kCirc, kVmx, kBox, kLine, kFree, kLsty, kErase, kParts, kMove, kTrans, kCoord, kReadF };
  static constexpr size_t kInputMax = 80;

  int x = 308, y = 196;          // the point
  int prevX = 308, prevY = 196;  // the point of the last processed event
  int anchorX = 308, anchorY = 196;
  int buttons = 0, prevButtons = 0;
  int mode = kFree, prevMode = kFree;
  int shownMode = kFree;         // the mode of the preview on the screen
  std::string input, prevInput;  // the input line's text
  int inputCursor = 1;           // its cursor column
  bool mouse = false;            // buttons come from a pointer (else a key gives one event's state)

  // The selection of Move and Trans.
  std::vector<FigureElement> copies;
  int selectedPart = 0;
  int copyPart = 0;
  int sx = 0, sy = 0, tx = 0, ty = 0;
  int d = 1;
  double A = 1, B = 0, C = 0, D = 1;
};

class FigureCommands {
 public:
  FigureCommands(Figure& fig, FigureScreen& screen, DrawingState& state) : fig_(fig), screen_(screen), s_(state) {}

  // What the editor around the commands does for them.
  std::function<void()> redraw;          // the whole screen drawn again (with the preview)
  std::function<bool()> scrollAtEdge;    // the view scrolled for the point (and was redrawn)
  std::function<void()> readFigure;      // the figure file dialogue (ReadF)
  std::function<void(int)> delay;        // a pause of so many milliseconds

  void HandleEvent(int x, int y, int buttons);
  // Whether HandleEvent would process this event.
  bool IsEvent(int x, int y, int buttons) const;
  // Draws (or, drawn again, removes) the preview of a mode, and writes the
  // status line.
  void DrawPreview(int mode, int ax, int ay, int px, int py, const std::string& text);
  void DrawCurrentPreview() { DrawPreview(s_.mode, s_.anchorX, s_.anchorY, s_.x, s_.y, s_.input); }
  // Enter in the modes but Box and VMX: the part named by the input line
  // becomes the current part (a new one when no part has the name).
  void SetPartFromInput();
  // Box mode: Enter (+1) opens the figure at the band anchor-point, Ctrl-Y
  // (-1) closes it.
  void Stretch(int sign);
  // The nearest line element (1-based) to a point, among the lines whose
  // part's name is not `excluded` (when exclude is set); 0 if none is near.
  int NearestLine(int px, int py, bool exclude = false, const std::string& excluded = {}) const;
  int NearestText(int px, int py) const;
  // Draws a line in the current style; unless preview, appends it to the
  // figure when there is room.
  void AddLine(int x1, int y1, int x2, int y2, bool preview);

  // The vertices of the circle about (cx, cy) through the point: 61 or 31
  // points, the last equal to the first.
  static std::vector<std::pair<int, int>> CirclePoints(int cx, int cy, int px, int py);
  // The copies' points for the selection's factors.
  void Transform();

 private:
  void Command(int px, int py);
  void SetAnchor(int x, int y);
  void Circle(int px, int py, bool preview);
  void Rectangle(int px, int py, bool preview);
  void CycleStyle(int n);
  void ApplyStyle(int n);
  void DeleteElement(int n);
  void ShowInput();
  void Select();
  void Commit();
  void MergeFree();
  void Pause(int ms) {
    if (delay) delay(ms);
  }
  void Redraw() {
    if (redraw) redraw();
  }

  Figure& fig_;
  FigureScreen& screen_;
  DrawingState& s_;
};

}  // namespace vm
