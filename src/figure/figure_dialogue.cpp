/*
 * Handles the console side of saving and reading a figure, and leaves the file formats to the
 * figure file functions. SaveFigure settles a base name and hands it to WriteFigureFiles, which
 * builds the bytes of both files from the figure and commits them as a pair. ReadFigure settles a
 * name and has ReadFigureFiles append to the same figure. A name prompt ended by a key other than
 * Enter leaves the figure untouched.
 */
#include "figure/figure_dialogue.h"

#include "figure/figure_files.h"
#include "platform/host_fs.h"
#include "platform/line_input.h"
#include "platform/output_file.h"
#include "util/file_names.h"
#include "util/scan.h"
#include "util/visible_text.h"

namespace vm {

namespace {

std::string Sj(std::string_view utf8) { return hostfs::Utf8ToSjis(utf8); }

// Writes the two files of a figure beside their final names; both take
// their names only when both are whole.
bool WriteFigureFiles(Console& con, const Figure& fig, const std::string& base, std::string& error) {
  OutputFile elements, texts;
  if (!elements.Open(hostfs::ToHostPath(base + ".FIG"))) {
    error = elements.Error();
    return false;
  }
  if (!texts.Open(hostfs::ToHostPath(base + ".VMX"))) {
    error = texts.Error();
    return false;
  }
  const std::string records = ElementFileBytes(fig);
  bool ok = true;
  for (size_t i = 0; ok && i < fig.elements.size(); ++i) {
    if ((i + 1) % 10 == 0) con.Write("\r" + IntText(int32_t(i + 1), 4, ' ') + " data");
    ok = elements.Write(records.data() + i * FigureElement::kBytes, FigureElement::kBytes);
  }
  // The text counts are display only; the text file goes out in a single write after them.
  for (size_t i = 0; i < fig.texts.size(); ++i) con.Write("\r" + IntText(int32_t(i + 1), 4, ' ') + " text");
  ok = ok && texts.Write(TextFileBytes(fig));
  // The order matters: both files are finished before either is committed, and a failed text
  // commit stops the chain before the element file is replaced.
  ok = ok && elements.Finish() && texts.Finish() && texts.Commit() && elements.Commit();
  if (!ok) error = !elements.Error().empty() ? elements.Error() : texts.Error();
  return ok;
}

}  // namespace

FigureSaveResult SaveFigure(Console& con, Figure& fig, std::string_view name) {
  FigureSaveResult r;
  std::string base = kFigureWorkName;
  if (name != kFigureWorkName) {
    r.asked = true;
    con.Write("\r");
    con.Write("Save : ");
    std::string text = MakeFileName(fig.fileName, "FIG", "");
    int key = 0;
    LineInput(con, text, key);
    if (key != 0x0D) return r;
    base = FigureBaseName(text);
    if (base.empty()) return r;
    if (hostfs::FileExists(base + ".FIG")) {
      con.Write("\r\"" + VisibleSjis(base) + "\"" + Sj("が存在します。重ね書きしますか？ "));
      const int k = con.GetKey();
      if (!(k == 'Y' || k == 'y' || k == 0x0D)) return r;
    }
  }
  r.written = WriteFigureFiles(con, fig, base, r.error);
  // The work file changes neither the saved flag nor the file name, so printing does not make an
  // unsaved figure count as saved.
  if (r.asked) {
    fig.saved = r.written;
    if (r.written) fig.fileName = base;
    con.Write(r.written ? " OK." : " Error.");
  }
  return r;
}

bool ReadFigure(Console& con, Figure& fig, const FigureChooser& chooser) {
  con.CursorTo(1, 1);
  con.Write(Sj("読込(追加) : "));
  while (con.KeyWaiting()) con.GetKey();
  std::string text = MakeFileName(fig.fileName, "fig", "");
  int key = 0;
  LineInput(con, text, key);
  // The chooser's key replaces the typed one, so leaving it without a choice ends in the same
  // return as leaving the line input.
  if (key == 0x0D && !hostfs::FileExists(MakeFileName(text, "FIG", "")) && chooser) {
    std::string path = text;
    key = chooser(path);
    if (key == 0x0D) text = path;
  }
  if (key != 0x0D) return false;
  const FigureReadResult read = ReadFigureFiles(text, fig, [&con](const std::string& p) { con.Write(p); });
  if (!read.read) {
    con.Write(read.message);
    return false;
  }
  return true;
}

}  // namespace vm
