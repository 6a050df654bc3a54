// The image display of the editing screen: the line being edited drawn
// typeset in the graphics area below the text rows, with its shift, its
// mode (the edited line, or a fixed start line that "!" lines set up), the
// drawing scale cycle and the row where the text rows end.
#pragma once
#include <string_view>

#include "editor/edit_core.h"

namespace vm {

// What the display draws with: the formatter's image of a document line.
class LineImager {
 public:
  virtual ~LineImager() = default;
  // Draws text as line lineNo with the viewport at dot row `row`, shifted
  // by `shift` dots; skips the work when the same text was drawn last and
  // gives up when a key arrives.
  virtual void Draw(std::string_view text, int lineNo, int row, int shift) = 0;
  // Forgets the text drawn last, so that the next Draw draws.
  virtual void ForgetLine() = 0;
  virtual void ClearGraphics() = 0;
  virtual int Scale() = 0;
  virtual void SetScale(int scale) = 0;
};

// The values the display shares with the rest of the program.
struct ImageValues {
  bool& on;          // the image display is on
  int& position;     // dot row the display draws at
  int16_t& rows;     // the row setting: last text row while the display is on
};

class EditorImage {
 public:
  static constexpr int kShiftStep = 40;
  static constexpr int kShiftMin = -800;

  EditorImage(LineImager& imager, ImageValues values) : imager_(imager), v_(values) {}

  // The working line of the cursor line (trailing blanks are not drawn).
  void Show(EditorCore& ed, std::string_view work);
  bool On() const { return v_.on; }
  bool SingleLines() const { return single_; }
  // -1: left by 40 dots (down to -800), +1: right (up to 0).
  void Shift(int direction);
  int ShiftDots() const { return shift_; }
  void ToggleMode() { single_ = !single_; }
  // The next Show draws even an unchanged line (the editor was left).
  void Forget() { imager_.ForgetLine(); }
  // 2, 4, 1, 2, ...; the graphics cleared.
  void NextScale();
  // "Editor Screen : " and the row setting: the same value again switches
  // the display off or on; the text rows follow.
  void AskRows(EditorCore& ed);
  // Ctrl-Q V: AskRows, the graphics cleared and single-line mode again.
  void ChangeRows(EditorCore& ed);

 private:
  LineImager& imager_;
  ImageValues v_;
  int shift_ = 0;
  bool single_ = true;
};

}  // namespace vm
