/*
 * Checks the block, asks for a print key when none was given, runs the job and moves the cursor by
 * the line number it returns.
 */
#include "shell/print_dialogue.h"

#include <algorithm>

#include "platform/interaction.h"

namespace vm {

void RunPrintDialogue(EditorCore& ed, int key, const PrintKeyRunner& print) {
  Console& con = ed.con;
  EditCursor& c = ed.cur();
  c.screenComplete = false;
  if (!ed.buf.BlockValid()) return;
  if (key == 0) {
    StatusMessage(con, 1, ">   (A/P:printer  D/N:CRT  V/[RET]:preview  OC/OI)");
    con.CursorTo(2, 1);
    ed.help.HelpAfterIdle("Print", ">", 1);
    con.CursorTo(1, 1);
    con.EraseEol();
    key = con.GetCommandKey();
    if (key >= 'a' && key <= 'z') key -= 'a' - 'A';
  }
  if (key == 0x03 || key == 0x1B || !print) return;
  const int n = print(key);
  if (n > 0) {
    // Goes two lines back from the line reached, within the text: 40 gives 38, while 1 and 2 stay.
    c.line = std::min(n < 3 ? n : n - 2, ed.buf.LineCount());
    c.column = c.firstColumn = c.screenColumn = 1;
  }
  if (ed.running) con.ClearScreen();
}

}  // namespace vm
