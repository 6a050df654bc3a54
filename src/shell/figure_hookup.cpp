/*
 * Connects the figure editor to the formatter, console and screen that the rest of the program
 * also uses. The constructor builds one editor and gives it callbacks for memory, file choice and
 * printing; Command then runs it on a line. Both Command and DrawLabel borrow shared state, so
 * each saves what it changes and puts it back before returning.
 */
#include "shell/figure_hookup.h"

#include "draw/draw_tree.h"
#include "format/figure_include.h"
#include "platform/host_fs.h"
#include "platform/interaction.h"
#include "shell/emergency_save.h"

namespace vm {

namespace {

class NoLines : public DocumentLines {
 public:
  int LineCount() const override { return 0; }
  std::string_view Line(int) const override { return {}; }
};

}  // namespace

void FormatterLabelImager::DrawLabel(int x, int y, std::string_view text, int colour, bool xorMode) {
  Drawing& d = f_.screen.Draw();
  GraphicsDevice& dev = d.Device();
  const int imageMode = d.WriteMode(), lineMode = dev.GetWriteMode(), savedColour = d.CurrentColour();
  d.SetWriteMode(xorMode ? GraphicsDevice::kXorPut : GraphicsDevice::kOrPut);
  dev.SetWriteMode(xorMode ? GraphicsDevice::kXorPut : GraphicsDevice::kCopyPut);
  static const NoLines kNoLines;
  const DocumentLines* doc = f_.layout.document;
  // The layout may have no document yet, so an empty one stands in while the label is laid out;
  // the saved pointer, null included, goes back below.
  if (!doc) f_.layout.document = &kNoLines;
  f_.state.errorText.clear();
  f_.layout.BeginLine();
  DrawContext dc(d, f_.output.Painter(), f_.settings, f_.state.errorText);
  dc.reduced = d.Scale() > 1;
  dc.normalColour = dc.textColour = dc.answerColour = colour;
  d.SetColour(colour);  // glyphs take the drawing colour
  LayoutLabelPainter painter(f_.layout, dc);
  painter.DrawLabel(x, y, text, 0);
  // An error raised by a label must not stay behind in the formatter's shared state.
  f_.state.errorText.clear();
  f_.layout.document = doc;
  d.SetWriteMode(imageMode);
  dev.SetWriteMode(lineMode);
  d.SetColour(savedColour);
}

FigureHookup::FigureHookup(FigureHookupParts parts) : p_(std::move(parts)), labels_(p_.formatter) {
  if (p_.pointer) pointer_ = std::make_unique<PlatformFigurePointer>(*p_.pointer);
  // The callbacks below capture this, so the hookup must stay at one address while the editor
  // lives. A null pointer_ leaves the editor without a pointer device.
  FigureEditorParts e{p_.formatter.console, p_.formatter.screen.Draw(), labels_, p_.clock, {}, pointer_.get(), {}, {},
                      p_.figureOption, p_.glyphBaseDir};
  e.freeMemory = [this] { return p_.budget.LargestFree(); };
  e.keeper = &EmergencySave::Figures();
  e.chooser = [this](std::string& path) {
    int key = 0x1B;
    p_.chooser.ChooseFile(1, 18, path, "*.FIG", key);
    return key;
  };
  e.print = [this] {
    // Without a block function the whole document prints: 40 lines give the range 1 to 40, both
    // ends included.
    const std::pair<int, int> b = p_.block ? p_.block() : std::pair<int, int>(1, p_.document.LineCount());
    PrintJobRequest rq;
    rq.document = &p_.document;
    rq.firstLine = b.first;
    rq.lastLine = b.second;
    rq.documentName = "SKMO";
    rq.options = "AP";
    PrintJob(p_.formatter, rq);
  };
  editor_ = std::make_unique<FigureEditor>(std::move(e));
}

void FigureHookup::Command(std::string_view line, int column) {
  Console& con = p_.formatter.console;
  if (!p_.graphicsShown) {
    StatusMessage(con, 1, "The figure editor needs a graphics screen, which this terminal does not show. Press a key.");
    con.GetCommandKey();
    return;
  }
  // The figure editor draws in its own colours and clears the screen; the
  // editor's line image is drawn afresh afterwards.
  const bool english = p_.formatter.state.englishMode;
  p_.formatter.state.englishMode = false;
  const int imagePosition = p_.imagePosition ? *p_.imagePosition : 0;
  if (p_.imagePosition) *p_.imagePosition = 0;
  if (p_.lineImage) p_.lineImage->Forget();
  FigureCommand(*editor_, con, p_.formatter.screen.Draw(), line, column,
                [] {
                  const unsigned long long free = hostfs::FreeBytes(hostfs::CurrentDirDos());
                  // An unknown size becomes the largest value, so that it cannot pass for a full
                  // disk.
                  return free == 0 ? ~0ULL : free;  // 0: not known
                });
  if (p_.lineImage) p_.lineImage->Forget();
  p_.formatter.state.englishMode = english;
  if (p_.imagePosition) *p_.imagePosition = imagePosition;
}

}  // namespace vm
