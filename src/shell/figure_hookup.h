// The figure editor as velmora sets it up: its labels drawn with the
// formatter's layout of a document line, its file chooser, the print of
// its "P" choice, and the figure command the editor and the command line's
// "/G" run on the buffer's cursor line.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "editor/line_image.h"
#include "figure/figure_editor.h"
#include "figure/figure_labels.h"
#include "files/file_chooser.h"
#include "format/print_job.h"
#include "layout/document_lines.h"
#include "platform/clock.h"
#include "platform/memory_budget.h"
#include "platform/pointer.h"

namespace vm {

// Labels laid out like a document line by the formatter and drawn in a
// colour, over the screen or in exclusive-or.
class FormatterLabelImager : public LabelImager {
 public:
  explicit FormatterLabelImager(Formatter& formatter) : f_(formatter) {}
  void DrawLabel(int x, int y, std::string_view text, int colour, bool xorMode) override;

 private:
  Formatter& f_;
};

// The platform's pointer device as the figure editor reads it.
class PlatformFigurePointer : public FigurePointer {
 public:
  explicit PlatformFigurePointer(PointerDevice& device) : d_(device) {}
  bool Reset(int& buttons) override { return d_.Reset(buttons); }
  void End() override { d_.End(); }
  void Show() override { d_.Show(); }
  void Hide() override { d_.Hide(); }
  FigurePointerState Read() override {
    const PointerState s = d_.Read();
    return {s.x, s.y, s.buttons};
  }
  void MoveTo(int x, int y) override { d_.MoveTo(x, y); }
  void SetShape(const std::array<uint8_t, 64>& shape, int hotX, int hotY) override { d_.SetShape(shape, hotX, hotY); }
  void SetRangeX(int lo, int hi) override { d_.SetRangeX(lo, hi); }
  void SetRangeY(int lo, int hi) override { d_.SetRangeY(lo, hi); }

 private:
  PointerDevice& d_;
};

struct FigureHookupParts {
  Formatter& formatter;
  Clock& clock;
  MemoryBudget& budget;
  FileChooser& chooser;
  const DocumentLines& document;
  std::function<std::pair<int, int>()> block;  // the block the "P" print reads
  PointerDevice* pointer = nullptr;  // null: the keys alone
  bool figureOption = false;
  bool graphicsShown = true;  // a presenter shows the graphics screen
  std::string glyphBaseDir;   // host path of the glyph directories (pointer shapes)
  int* imagePosition = nullptr;  // the editor's image position: 0 while the figure editor runs
  LineImage* lineImage = nullptr;  // the editor's line image: drawn afresh after the figure editor
};

class FigureHookup {
 public:
  explicit FigureHookup(FigureHookupParts parts);
  // The figure command on a line with the cursor at a column.
  void Command(std::string_view line, int column);
  FigureEditor& Editor() { return *editor_; }

 private:
  FigureHookupParts p_;
  FormatterLabelImager labels_;
  std::unique_ptr<PlatformFigurePointer> pointer_;
  std::unique_ptr<FigureEditor> editor_;
};

}  // namespace vm
