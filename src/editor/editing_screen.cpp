#include "editor/editing_screen.h"

#include <algorithm>

#include "editor/edit_keys.h"
#include "editor/edit_view.h"
#include "editor/find_replace.h"
#include "editor/line_editor.h"
#include "util/sjis.h"

namespace vm {

void EditingScreen::Find(std::string_view text) {
  ed_.find.text = CutSJ(text, kLineMax);
  EditCursor& c = ed_.cur();
  c.line = std::clamp(c.line, 1, ed_.buf.LineCount());
  int line = c.line, column = c.column;
  if (vm::Find(ed_, ed_.find.text, line, column)) {
    c.line = line;
    c.column = column;
  }
}

int EditingScreen::Run() {
  Console& con = ed_.con;
  EditCursor& c = ed_.cur();
  ed_.exit = false;
  ed_.exitKey = 0x1B;
  ed_.running = true;
  con.KanjiMode();
  con.ClearScreen();
  c.screenComplete = false;
  con.KeyQueue().clear();
  c.screenRow = std::clamp(c.screenRow, 2, std::max(2, c.textRows - 1));
  Reposition(ed_, c.line, c.column);
  std::string& queue = con.KeyQueue();
  while (!ed_.exit) {
    int key;
    if (queue.empty() && con.KeyWaiting()) {
      // A key that came while the editor was busy. Text and the keys of the
      // line editing wait in the key queue for it; the others act now.
      key = con.GetKey();
      if (IsLead(static_cast<unsigned char>(key))) {
        queue += static_cast<char>(key);
        queue += static_cast<char>(con.GetKey());
        continue;
      }
      // Ctrl-T and Ctrl-Y typed ahead would run away.
      if (key == 0x14 || key == 0x19) continue;
      if (LineEditingActsOn(key)) {
        queue += static_cast<char>(key);
        continue;
      }
    } else {
      if (c.screenRow >= c.textRows) ScrollTextUp(ed_);
      DrawStatusRow(ed_);
      PlaceCursor(ed_);
      key = EditLine(ed_);
    }
    HandleEditorKey(ed_, key);
  }
  ed_.hooks.LeaveEditor(ed_);
  ed_.running = false;
  return ed_.exitKey;
}

}  // namespace vm
