// The figure editor's file dialogues: saving the figure (asking for the
// name and before writing over a figure, with the progress of the records
// and texts) and reading a figure file into the figure in memory (with the
// file chooser on "*.FIG" when the typed name is no figure).
//
// Saving writes both files beside their final names and renames them into
// place only when both are whole, so a failed save leaves the old figure as
// it was.
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "figure/figure_model.h"
#include "platform/console.h"

namespace vm {

// The work file saved before printing, without asking.
inline constexpr char kFigureWorkName[] = "SKMO-$$";

// The chooser of a figure file: starts on the typed path with the pattern
// "*.FIG"; returns the key it ended with (CR: chosen), path the choice.
using FigureChooser = std::function<int(std::string& path)>;

struct FigureSaveResult {
  bool asked = false;    // the name was asked (not the work file)
  bool written = false;  // the files were written (ok)
  std::string error;     // why they were not (host text), empty when written or not tried
};

// SaveFigure: with kFigureWorkName writes "SKMO-$$.FIG" and ".VMX" in the
// current directory at once; with any other name (an empty one too) first
// "\rSave : " and the line input on the current file name with ".FIG",
// going on only after Enter, and the overwrite question for an existing
// element file ("Y" or Enter writes). Then the records (a carriage return,
// the count in 4 columns and " data" before every 10th) and the texts (a
// carriage return, the number in 4 columns and " text" before each). After
// a named save the saved flag tells whether it worked, " OK." or " Error."
// is written, and the figure takes the name.
FigureSaveResult SaveFigure(Console& con, Figure& fig, std::string_view name);

// ReadFigure: "読込(追加) : " at the top left, pending keys dropped, the line
// input on the current file name with ".fig"; a name without a figure file
// opens the chooser. After Enter the name (cut at its first ".") is read and
// appended; a missing file shows the quoted name and
// "が存在しないか、エラーがあります。". True when a figure was read.
bool ReadFigure(Console& con, Figure& fig, const FigureChooser& chooser);

}  // namespace vm
