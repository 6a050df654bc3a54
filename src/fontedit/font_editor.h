// The glyph editor: the key loop on one glyph, and the program's round of
// editor runs. Keys are read directly (the cursor keys as 0Bh, 0Ah, 08h and
// 0Ch; of several waiting keys only the last counts):
//
//   e w r / x z c / s a / d f   cursor up / down / left / right
//   the same in capitals        toggle the cell under the cursor, then move
//   8 2 / 4 6                   height / width one smaller / larger (2-64)
//   cursor keys, ^D ^S ^E ^X    shift the glyph right, left, up, down
//   < >                         pen colour down / up
//   B  L  ^  \  @  _            thicken, slant, shrink, enlarge, rotate, flip
//   I  P  O                     load, load and put at the cursor, save
//   M  N                        next / previous size directory
//   T  =                        the font table, the combined file
//   ESC ESC                     leave the editor (the glyph is dropped)
#pragma once
#include <string>
#include <vector>

#include "fontedit/editor_screen.h"
#include "fontedit/fontedit_context.h"
#include "fontedit/glyph_grid.h"
#include "fonts/chr_file.h"

namespace vm {

// Reads a glyph file of the current directory into image, adapted to the
// screen: in the 8-colour mode the first plane row of each dot row is
// dropped.
ChrRead LoadGlyphForScreen(FontEditContext& ctx, const std::string& name, std::vector<uint8_t>& image);

class FontEditor {
 public:
  // Polls of the cursor's blink: the cell shows the cursor colour from 0,
  // its own colour from kBlinkOwn, and starts again at kBlinkPeriod.
  static constexpr int kBlinkOwn = 1200;
  static constexpr int kBlinkPeriod = 2000;

  explicit FontEditor(FontEditContext& ctx);

  // One editor run: the help text, an empty 24 x 24 glyph, keys until
  // ESC ESC.
  void Run();
  // Starts a run without reading keys (for tests): help, start values,
  // full redraw.
  void Start();
  // Acts on one key; false when the key ends the run (ESC, then ESC).
  bool HandleKey(int key);
  // Redraws if a redraw is due (and was not cut short).
  void Settle();
  // A full redraw is due (after the cells were changed from outside).
  void Invalidate() { redrawDue_ = true; }

  GlyphGrid& Grid() { return grid_; }
  int Pen() const { return pen_; }
  const std::string& Name() const { return name_; }
  const GridLayout Layout() const { return LayoutOf(ctx_.dev, grid_); }

 private:
  int ReadKeyBlinking();
  void MoveKey(int dx, int dy, bool toggle);
  // Reads a glyph name on the prompt line; false unless it ended with CR.
  bool AskName(const char* prompt);
  void LoadGlyph(bool put);
  void SaveGlyph();
  void NextDirectory(int step);
  void Wait() { ctx_.WaitKey(); }

  FontEditContext& ctx_;
  EditorScreen screen_;
  GlyphGrid grid_;
  int pen_ = 15;
  std::string name_;
  bool redrawDue_ = true;
};

// The whole program between its start and its end: editor runs, each
// followed by the question whether to end; then "567".
void RunFontEditProgram(FontEditContext& ctx);

}  // namespace vm
