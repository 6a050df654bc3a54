// What the editing screen holds while it runs: the parts it works with (the
// console, the buffer, the document's names, the help viewer), its own state
// (modes, the previous position, the remembered find), and the doors to the
// commands other modules carry out (block menu, print dialogue, image
// display, width measurement, figure command).
#pragma once
#include <csignal>
#include <cstring>
#include <string>
#include <string_view>

#include "editor/doc_files.h"
#include "editor/help_viewer.h"
#include "editor/text_buffer.h"
#include "platform/clock.h"
#include "platform/console.h"

namespace vm {

struct EditorCore;

// Commands of the editing screen that other modules fill. Every call comes
// with the editor, so a command can move the cursor and redraw.
class EditHooks {
 public:
  virtual ~EditHooks() = default;
  // Ctrl-K: the block menu. Returns the key it ended with ('D' leaves the
  // editor for the menu page).
  virtual int BlockMenu(EditorCore& ed) = 0;
  // The home key (key 0: ask for the print key) and the command line's "/A".
  virtual void PrintDialogue(EditorCore& ed, int key) = 0;
  // Ctrl-Q G and the command line's "/G".
  virtual void Figure(EditorCore& ed) = 0;
  // The image display of the working line (while a "!" line or the display
  // is on); never waits.
  virtual void ShowImage(EditorCore& ed, std::string_view workLine) = 0;
  virtual bool ImageOn() = 0;
  virtual bool ImageSingleLines() = 0;
  // Ctrl-B (-1) and Ctrl-V (+1).
  virtual void ImageShift(EditorCore& ed, int direction) = 0;
  // Ctrl-Q I, Ctrl-Q Q, Ctrl-Q V and the menu's "V".
  virtual void ImageMode(EditorCore& ed) = 0;
  virtual void NextScale(EditorCore& ed) = 0;
  virtual void ImageRows(EditorCore& ed) = 0;
  virtual void AskImageDisplay(EditorCore& ed) = 0;
  // Ctrl-J: the width of the text before the cursor, shown on row 1.
  virtual void WidthMeasure(EditorCore& ed, std::string_view before) = 0;
  // Ctrl-O C: the table calculation's cell cache emptied.
  virtual void ClearCellCache(EditorCore& ed) = 0;
  // When the editor is left: the formatter's line cache cleared.
  virtual void LeaveEditor(EditorCore& ed) = 0;
};

// Hooks for commands that are not there yet: each says so on the status row
// and waits until a key is waiting (the key is left for the editor).
class UnbuiltEditHooks : public EditHooks {
 public:
  int BlockMenu(EditorCore& ed) override;
  void PrintDialogue(EditorCore& ed, int key) override;
  void Figure(EditorCore& ed) override;
  void ShowImage(EditorCore&, std::string_view) override {}
  bool ImageOn() override { return false; }
  bool ImageSingleLines() override { return true; }
  void ImageShift(EditorCore& ed, int direction) override;
  void ImageMode(EditorCore& ed) override;
  void NextScale(EditorCore& ed) override;
  void ImageRows(EditorCore& ed) override;
  void AskImageDisplay(EditorCore& ed) override;
  void WidthMeasure(EditorCore& ed, std::string_view before) override;
  void ClearCellCache(EditorCore& ed) override;
  void LeaveEditor(EditorCore&) override {}
  // What was said last (tests).
  const std::string& LastNote() const { return note_; }

 protected:
  void NotBuilt(EditorCore& ed, std::string_view what);

 private:
  std::string note_;
};

// The line being edited, where a signal handler can read it: its document
// line number (0 while no line is being edited) and its text, trailing
// blanks removed. Written only by the editor.
struct WorkingLineShare {
  static constexpr size_t kMax = 256;
  volatile std::sig_atomic_t line = 0;
  volatile std::sig_atomic_t length = 0;
  char bytes[kMax] = {};

  void Put(int lineNo, std::string_view text) {
    line = 0;
    const size_t n = text.size() < kMax ? text.size() : kMax;
    std::memcpy(bytes, text.data(), n);
    length = static_cast<std::sig_atomic_t>(n);
    line = lineNo;
  }
  void Clear() { line = 0; }
};

// The remembered find and replacement.
struct FindMemory {
  std::string text;         // 127
  std::string replacement;  // 127
  std::string options;      // 16, upper-cased
  bool lastWasReplace = false;
  bool found = false;
};

struct EditorParts {
  Console& con;
  Clock& clock;
  TextBuffer& buf;
  DocumentInfo& info;
  HelpViewer& help;
  EditHooks& hooks;
};

struct EditorCore {
  explicit EditorCore(const EditorParts& p)
      : con(p.con), clock(p.clock), buf(p.buf), info(p.info), help(p.help), hooks(p.hooks) {}

  Console& con;
  Clock& clock;
  TextBuffer& buf;
  DocumentInfo& info;
  HelpViewer& help;
  EditHooks& hooks;

  EditCursor& cur() { return buf.cursor; }
  // The document line on the first text row.
  int TopLine() const { return buf.cursor.line - buf.cursor.screenRow + 2; }

  bool insert = true;
  bool wordMode = false;
  int prevLine = 1, prevColumn = 1;
  bool exit = false;
  int exitKey = 0x1B;
  bool running = false;  // inside Run (not a command the menu calls)
  bool blockHidden = false;
  bool blockHighlight = false;
  int lastClockMinute = 0, lastClockSecond = 0;
  bool clockShown = false;
  FindMemory find;

  // While a line is edited: its working text (shown on the cursor row in
  // place of the buffer's line) and the copy for the emergency save.
  const std::string* working = nullptr;
  WorkingLineShare share;
};

// The word characters: ".", digits and ASCII letters.
constexpr bool IsWordChar(unsigned char c) {
  return c == '.' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace vm
