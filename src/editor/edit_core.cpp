/*
 * Answers editing commands with a note on row 1, then spins while the console is idle. The key
 * that ends the wait is not read here, so the editor gets it next. NotBuilt also clears
 * screenComplete, because the note has replaced what the screen showed.
 */
#include "editor/edit_core.h"

#include "platform/interaction.h"

namespace vm {

void UnbuiltEditHooks::NotBuilt(EditorCore& ed, std::string_view what) {
  note_ = std::string(what) + " is not built yet";
  StatusMessage(ed.con, 1, note_);
  // The message stays until a key comes; the key is the editor's.
  while (ed.con.IsIdle()) {
  }
  ed.cur().screenComplete = false;
}

// The value returned is the Ctrl-K code itself; BlockKey leaves the editor only for 'D', so
// editing goes on.
int UnbuiltEditHooks::BlockMenu(EditorCore& ed) {
  NotBuilt(ed, "^K The block menu");
  return 0x0B;
}
void UnbuiltEditHooks::PrintDialogue(EditorCore& ed, int) { NotBuilt(ed, "The print dialogue"); }
void UnbuiltEditHooks::Figure(EditorCore& ed) { NotBuilt(ed, "The figure command"); }
void UnbuiltEditHooks::ImageShift(EditorCore& ed, int) { NotBuilt(ed, "The image display"); }
void UnbuiltEditHooks::ImageMode(EditorCore& ed) { NotBuilt(ed, "The image display"); }
void UnbuiltEditHooks::NextScale(EditorCore& ed) { NotBuilt(ed, "The drawing scale"); }
void UnbuiltEditHooks::ImageRows(EditorCore& ed) { NotBuilt(ed, "The image display"); }
void UnbuiltEditHooks::AskImageDisplay(EditorCore& ed) { NotBuilt(ed, "The image display"); }
void UnbuiltEditHooks::WidthMeasure(EditorCore& ed, std::string_view) { NotBuilt(ed, "The width measurement"); }
void UnbuiltEditHooks::ClearCellCache(EditorCore& ed) { NotBuilt(ed, "The cell cache"); }

}  // namespace vm
