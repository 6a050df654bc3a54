// Unsaved text is not lost when the terminal goes away. While armed, a
// SIGHUP or SIGTERM (a closed terminal window, a shutdown), or an exit from a
// terminal that is gone, finds the buffer with unsaved changes and writes it
// to an emergency file beside the document: the document's name with the
// extension ".SAV" (NONAME.SAV for a buffer without a file name), lines
// ending in CR LF. This happens before the terminal is put back; standard
// error then says where the text went. The signal then ends the program as
// it would have.
//
// A figure with unsaved changes in the figure editor goes the same way, as
// a figure of its own beside the figure's files: the figure's name with
// "_SAV" added ("NONAME_SAV" for a figure without a name), "<name>_SAV.FIG"
// and "<name>_SAV.VMX", which the figure editor reads back as the figure
// "<name>_SAV".
#pragma once
#include <string>
#include <string_view>

#include "editor/doc_files.h"
#include "editor/edit_core.h"
#include "editor/text_buffer.h"
#include "figure/figure_keeper.h"

namespace vm {

class EmergencySave {
 public:
  // The emergency file of a document name (a system text): the file part's
  // extension becomes "SAV"; a name without a file part, or a pattern,
  // gives "NONAME.SAV" in the name's directory.
  static std::string NameFor(std::string_view docName);

  // Puts the handlers in place. Called before the terminal console takes
  // over (which puts back what it found when the terminal goes away) and
  // again by Arm (to come before the console's own handlers, which put the
  // terminal back).
  static void Install();
  // Installs the handlers and watches buffer from now on.
  static void Arm(const TextBuffer& buffer);
  // Follows the document's name (call after anything that may change it).
  static void Follow(const DocumentInfo& info);
  // The line being edited, written in place of its buffer line (nullptr:
  // none).
  static void FollowWorkingLine(const WorkingLineShare* share);
  // The normal end: nothing is written from now on.
  static void Disarm();

  // The keeper the figure editor tells of its unsaved figure: the figure's
  // files are made ready at every change and written by WriteNow.
  static FigureKeeper& Figures();
  // The emergency figure name of a figure name (without extension).
  static std::string FigureNameFor(std::string_view figureName);

  // Writes the buffer to the emergency file when it holds unsaved changes,
  // and the unsaved figure to its emergency files, and says so on standard
  // error; true when something was written. Uses only async-signal-safe
  // calls on what Follow and the figure keeper prepared.
  static bool WriteNow();
};

}  // namespace vm
