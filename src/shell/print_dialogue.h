// The editor's print dialogue (the home key): the block is checked, the
// print key asked for at the ">" prompt (with the "Print" help after the
// delay), the job run, and the cursor put near the line the formatter
// reached.
#pragma once
#include <functional>

#include "editor/edit_core.h"

namespace vm {

// Runs the job of a print key; returns the line the formatter reached (0:
// none).
using PrintKeyRunner = std::function<int(int key)>;

// key 0 asks for the key; any other key is used as given. Ctrl-C and ESC
// run nothing.
void RunPrintDialogue(EditorCore& ed, int key, const PrintKeyRunner& print);

}  // namespace vm
