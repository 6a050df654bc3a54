/*
 * Maps a print key to job options and runs the job under temporary settings. PrintDocument saves
 * the drawing scale and image display, changes them as PrintKeyOptions chose, calls PrintJob and
 * then puts both back.
 */
#include "shell/print_command.h"

#include "platform/interaction.h"
#include "util/sjis.h"

namespace vm {
namespace {

constexpr size_t kAskedMax = 16;
constexpr size_t kNameMax = 4096;  // a path; the settings cut the name

int Ctrl(char c) { return c - 'A' + 1; }

}  // namespace

PrintKeyChoice PrintKeyOptions(int key) {
  PrintKeyChoice c;
  // Half of a double-byte character is no key, so this test comes before the letters.
  if (IsLead(static_cast<unsigned char>(key))) {
    c.run = false;
    return c;
  }
  if (key == 'P' || key == Ctrl('P')) {
    c.options = "NP";
    c.fullSize = true;
  } else if (key == 'N' || key == Ctrl('N')) {
    c.options = "ND";
  } else if (key == 'A' || key == Ctrl('A')) {
    c.options = "AP";
    c.fullSize = true;
  } else if (key == 'D' || key == Ctrl('D')) {
    c.options = "AD";
  } else if (key == 0x0D || key == 'V' || key == Ctrl('V')) {
    c.options = "AN";
    c.imageOn = true;
  } else if (key == 'O' || key == Ctrl('O')) {
    c.askOptions = true;
  }
  // An unknown key still has run set, and its job starts with empty options.
  return c;
}

PrintJobResult PrintDocument(PrintCommand& cmd, const DocumentLines& doc, int firstLine, int lastLine,
                             std::string_view documentName, int key) {
  PrintKeyChoice choice = PrintKeyOptions(key);
  PrintJobResult result;
  if (!choice.run) return result;
  Formatter& f = cmd.formatter;
  Drawing& drawing = f.screen.Draw();
  const ImageDisplay saved = cmd.image;
  const int savedScale = drawing.Scale();
  cmd.image.on = false;
  cmd.image.position = 10;
  if (choice.imageOn) cmd.image.on = true;
  if (choice.askOptions) {
    f.console.Write("Option({A}{Pn~n}{Sn}{I}{C}): ");
    choice.options = UpperSJ(CutSJ(PromptLine(f.console, ""), kAskedMax));
    // The text is upper-cased first, so a typed "s" also selects full size.
    choice.fullSize = choice.options.find('S') != std::string::npos;
  }
  if (choice.fullSize) drawing.SetScale(1);
  // The job's own scale must follow the drawing's, here and when it is restored.
  f.job.scale = drawing.Scale();

  PrintJobRequest rq;
  rq.document = &doc;
  rq.firstLine = firstLine;
  rq.lastLine = lastLine;
  rq.documentName = CutSJ(documentName, kNameMax);
  rq.options = choice.options;
  if (cmd.busy) cmd.busy->SetBusy(true);
  result = PrintJob(f, rq);
  if (cmd.busy) cmd.busy->SetBusy(false);
  // The flush waits for the job to end, as the job fills the collection.
  if (cmd.collection) cmd.collection->Flush();

  cmd.image = saved;
  drawing.SetScale(savedScale);
  f.job.scale = savedScale;
  return result;
}

}  // namespace vm
