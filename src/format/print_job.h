// Print jobs: the formatter as one object (state, layout, line output and
// page composition over the screen and the glyphs), and the job that
// formats a block of the document once or several times, to the printer,
// to the screen, or only for the contents and index collection.
//
// Option string (at most 32 characters, upper-cased):
//   "P" print on the printer     "A" answers shown      "C" contents only
//   "I" index only               "D" screen with the printer's metrics
//   "S" n copies (1)             "P" n first page (-2000)   "~" n last page (2000)
// Without "P", "D", "C" and "I" the job is a screen preview: the screen
// device's metrics, answers hidden, drawing scale 4.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "config/settings.h"
#include "draw/draw_tree.h"
#include "format/line_output.h"
#include "format/page_composer.h"
#include "format/page_flow.h"
#include "format/print_job_state.h"
#include "format/print_pipeline.h"
#include "format/screen_device.h"
#include "layout/box.h"
#include "layout/dictionary.h"
#include "layout/document_lines.h"
#include "layout/format_state.h"
#include "layout/layout_context.h"
#include "layout/page_macros.h"
#include "layout/user_functions.h"
#include "platform/console.h"
#include "platform/memory_budget.h"
#include "platform/printer_port.h"

namespace vm {

// Where a printing job's bytes go; the program shell supplies it.
class PrinterOutput {
 public:
  virtual ~PrinterOutput() = default;
  // The sink of one job, for the job's settings (family, paper, widths).
  // Never null: a sink that could not be opened comes back failed.
  virtual std::unique_ptr<PrinterPort> OpenJob(const PageSettings& settings) = 0;
};

class Formatter {
 public:
  Formatter(Console& console, ScreenDevice& screen, GlyphMetrics& metrics, GlyphPainter& painter,
            MemoryBudget& budget, std::string homeDir);
  Formatter(const Formatter&) = delete;
  Formatter& operator=(const Formatter&) = delete;

  // The formatter's start-up: settings and width table, dictionary and
  // user functions (each reports what is missing and goes on).
  void StartUp();

  Console& console;
  ScreenDevice& screen;
  std::string homeDir;  // host path, ends in "/"

  PageSettings settings;
  FormatterState state;
  JobState job;
  BoxPool pool;
  Dictionary dictionary;
  FunctionList functions;
  LayoutContext layout;
  PageMacros pageMacros;   // the macros heads, feet and blank lines need
  LineOutput output;
  PageComposer composer;
  PageFlow flow;  // the reading loop's sink: line output and page composition

  // The name the next job derives its format file from (32).
  std::string settingsName;
  // Where printing jobs send their bytes (null: a job that prints fails).
  PrinterOutput* printer = nullptr;
  // The macros of drawing and calculation modules, when there are any.
  void SetMacroExtension(MacroExtension* extension) { pageMacros.SetNext(extension); }
  void SetDrawExtension(DrawExtension* extension);
  // Print threads for the jobs that print (threads 0: none): they draw from
  // the glyphs `cache` holds, and ask `patterns` from any thread, so it has
  // to allow that (SynchronizedPatterns).
  void UsePrintThreads(GlyphCache& cache, CharPatternSource& patterns, int threads);
  int PrintThreads() const;
  const PrintPipeline* Pipeline() const { return pipeline_.get(); }
  PrintPipeline* Pipeline() { return pipeline_.get(); }

  // The drawing module's extension (figures), null when there is none.
  DrawExtension* DrawExtensionInUse() const { return drawExtension_; }

 private:
  friend struct PrintJobRun;
  DrawExtension* drawExtension_ = nullptr;  // figures, when a module draws them
  std::unique_ptr<PrintPipeline> pipeline_;
};

struct PrintJobRequest {
  const DocumentLines* document = nullptr;
  int firstLine = 1;   // the block the job reads
  int lastLine = 0;
  std::string documentName;  // selects the next job's format file (32)
  std::string options;       // the option string (32)
};

struct PrintJobResult {
  bool formatted = false;  // the document was formatted at least once
  bool printed = false;    // the job printed (its output went to the printer)
  bool ok = true;          // no error text, and the settings were found
  std::string error;       // the error text the job ended with
  std::string detail;      // a longer reason (a printer that failed)
  int lastLine = 0;        // the line the formatter reached
  int pages = 0;           // pages begun in the last pass
  int copies = 1;          // the copies formatted
  int pagesPrinted = 0;    // the pages that reached the printer, every copy counted
};

// The print job: banner, settings, options, the printer's name and the
// "Press [RET]" question, each copy through the reading loop, the final
// prompt.
PrintJobResult PrintJob(Formatter& formatter, const PrintJobRequest& request);

// The option string as the job reads it: upper-cased, cut to 32.
struct JobOptions {
  bool print = false, answers = false, contents = false, index = false, screen = false;
  int copies = 1;
  int firstPage = JobState::kFirstPageDefault;
  int lastPage = JobState::kLastPageDefault;
  bool Preview() const { return !print && !screen && !contents && !index; }
};
JobOptions ParseJobOptions(std::string_view options);

// The five lines of the job banner.
std::string JobBanner();

}  // namespace vm
