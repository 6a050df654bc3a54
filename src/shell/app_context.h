// Everything one run of velmora holds, built in the program's start-up
// order: the console, the memory budget, the graphics screen and drawing
// layer, the character patterns, the glyph files and cache, the settings
// and the formatter, the printer destination, and the document buffer.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "editor/block_menu.h"
#include "editor/doc_files.h"
#include "editor/editor_image.h"
#include "editor/edit_screen.h"
#include "editor/editing_screen.h"
#include "editor/help_viewer.h"
#include "editor/line_image.h"
#include "editor/text_buffer.h"
#include "files/directory_source.h"
#include "files/file_chooser.h"
#include "format/figure_include.h"
#include "format/formatter_world.h"
#include "format/print_job.h"
#include "format/screen_device.h"
#include "index/collect.h"
#include "layout/document_lines.h"
#include "platform/char_patterns.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/console_options.h"
#include "platform/memory_budget.h"
#include "printer/printer_destination.h"
#include "shell/figure_hookup.h"
#include "shell/print_command.h"
#include "shell/print_dialogue.h"
#include "shell/startup.h"
#include "table/calc_macros.h"

namespace vm {

// The editor's text buffer as the formatter reads it.
class BufferDocument : public DocumentLines {
 public:
  explicit BufferDocument(const TextBuffer& buffer) : buffer_(buffer) {}
  int LineCount() const override { return buffer_.LineCount(); }
  std::string_view Line(int n) const override {
    if (n < 1 || n > buffer_.LineCount()) return {};
    return buffer_.Line(n);
  }

 private:
  const TextBuffer& buffer_;
};

// Key polls of a busy formatter reach the terminal at most every few
// milliseconds: the terminal's poll waits a little when no key is there,
// which between every two lines of a long document would add up to
// seconds. Waiting for a key is never held back.
class PollThrottle : public ConsoleBackend, public BusyHint {
 public:
  static constexpr int64_t kIntervalMs = 40;

  PollThrottle(ConsoleBackend& inner, Clock& clock) : inner_(inner), clock_(clock) {}
  void Write(std::string_view bytes) override { inner_.Write(bytes); }
  bool PollKey(KeyEvent& ev) override;
  KeyEvent WaitKey() override { return inner_.WaitKey(); }
  void Repaint(const TextScreen& screen) override { inner_.Repaint(screen); }
  void Finish() override { inner_.Finish(); }
  void AttachScreen(const ShownGraphics* graphics, CharPatternSource* patterns, ScreenShots* shots) override {
    inner_.AttachScreen(graphics, patterns, shots);
  }
  PointerDevice* Pointer() override { return inner_.Pointer(); }
  bool ShowsGraphics() const override { return inner_.ShowsGraphics(); }
  void SetBusy(bool busy) override { busy_ = busy; }

 private:
  ConsoleBackend& inner_;
  Clock& clock_;
  bool busy_ = false;
  bool polled_ = false;
  int64_t lastMs_ = 0;
};

// Printer bytes of a job to the destination the user chose.
class DestinationPrinter : public PrinterOutput {
 public:
  DestinationPrinter(PrinterDestination dest, std::string documentHostPath)
      : dest_(std::move(dest)), documentHostPath_(std::move(documentHostPath)) {}
  std::unique_ptr<PrinterPort> OpenJob(const PageSettings& settings) override;
  PrinterJobInfo JobInfo(const PageSettings& settings) const;
  const PrinterDestination& Destination() const { return dest_; }
  // Only a printer on a device has paper that the user can change between
  // pages; a file, a spooler command and the virtual printer have none.
  bool HasPaper() const;

 private:
  PrinterDestination dest_;
  std::string documentHostPath_;
};

struct AppConfig {
  std::string home;              // --home; empty: the program's home directory
  PrinterDestination printer;    // --printer / VELMORA_PRINTER
  std::string screenshots;       // --screenshots=PREFIX
  std::string screenshotsGraphics;  // --screenshots-graphics=PREFIX
  std::string documentHostPath;  // the document as a host path (PDF beside it)
  bool documentExists = true;
};

// The editor's doors to commands of other modules: those that are built
// are filled here, the rest say that they are not built yet.
class ShellEditHooks : public BlockEditHooks {
 public:
  ShellEditHooks(TableCalculation& calculation, vm::BlockMenu& blocks)
      : BlockEditHooks(blocks), calculation_(calculation) {}
  void ClearCellCache(EditorCore&) override { calculation_.ClearCellCache(); }
  // Ctrl-Q G and "/G": the figure editor on the cursor line, then the
  // editing screen drawn afresh.
  void Figure(EditorCore& ed) override;
  std::function<void()> figureCommand;
  // The home key and "/A" through the editor: the print dialogue.
  void PrintDialogue(EditorCore& ed, int key) override { RunPrintDialogue(ed, key, printCommand); }
  PrintKeyRunner printCommand;
  // Ctrl-J: the width of the text before the cursor on row 1, until a key.
  void WidthMeasure(EditorCore& ed, std::string_view before) override;
  // Writes the measure of the text on line n at the cursor.
  std::function<void(std::string_view text, int line)> measureCommand;
  // The image display, once the formatter is there.
  EditorImage* image = nullptr;
  void ShowImage(EditorCore& ed, std::string_view work) override {
    if (image) image->Show(ed, work);
  }
  bool ImageOn() override { return image ? image->On() : false; }
  void LeaveEditor(EditorCore&) override {
    if (image) image->Forget();
  }
  bool ImageSingleLines() override { return image ? image->SingleLines() : true; }
  void ImageShift(EditorCore& ed, int direction) override {
    if (image) image->Shift(direction);
    else UnbuiltEditHooks::ImageShift(ed, direction);
  }
  void ImageMode(EditorCore& ed) override {
    if (image) image->ToggleMode();
    else UnbuiltEditHooks::ImageMode(ed);
  }
  void NextScale(EditorCore& ed) override {
    if (image) image->NextScale();
    else UnbuiltEditHooks::NextScale(ed);
  }
  void ImageRows(EditorCore& ed) override {
    if (image) image->ChangeRows(ed);
    else UnbuiltEditHooks::ImageRows(ed);
  }
  void AskImageDisplay(EditorCore& ed) override {
    if (image) image->AskRows(ed);
    else UnbuiltEditHooks::AskImageDisplay(ed);
  }

 private:
  TableCalculation& calculation_;
};

class AppContext {
 public:
  explicit AppContext(AppConfig config);
  ~AppContext();
  AppContext(const AppContext&) = delete;
  AppContext& operator=(const AppContext&) = delete;

  // The console: a backend made from the options and environment (false
  // with a message), or one the caller owns (tests).
  bool OpenConsole(const ConsoleOptions& options, const ConsoleEnvironment& env, std::string& error);
  void UseConsole(ConsoleBackend& backend, Clock& clock);

  // Start-up steps 2 to 12 for the plan; 0, or the exit code of a graphics
  // start that failed.
  int StartUp(const StartupPlan& plan);

  // Loads the plan's document into the buffer and applies its find
  // specification. False (with a message) when it could not be read. A
  // load that went through but changed the text (a file read in wrap mode)
  // leaves a warning line in LoadWarning().
  bool LoadDocument(const StartupPlan& plan, std::string& error);
  const std::string& LoadWarning() const { return loadWarning_; }

  // "/A": prints the loaded document with the plan's key, the whole
  // document being the block.
  PrintJobResult PrintAndQuit(const StartupPlan& plan);
  // Why contents or index entries of the jobs were not collected (host
  // text), oldest first; emptied.
  std::vector<std::string> TakeCollectionWarnings();

  // The main menu for a plan without "/A" and "/G": the command line's
  // document (if any) is loaded, and the menu runs until the user quits.
  void RunMenu(const StartupPlan& plan);

  // The normal end: the console backend's last screen, the terminal put back.
  void Finish();

  Console& Con() { return *console_; }
  Formatter& Format() { return world_->Format(); }
  // What the glyphs had to say (a missing outline face), once each.
  std::vector<std::string> TakeGlyphWarnings() { return world_->Cache().TakeOutlineWarnings(); }
  ScreenDevice& Screen() { return *screen_; }
  TextBuffer& Buffer() { return *buffer_; }
  DocumentInfo& Info() { return info_; }
  const std::string& Home() const { return home_; }
  DestinationPrinter& Printer() { return *printer_; }
  ImageDisplay& Image() { return image_; }

 private:
  AppConfig config_;
  ConsoleSetup consoleSetup_;
  std::unique_ptr<PollThrottle> throttle_;
  std::unique_ptr<Console> console_;
  Clock* clock_ = nullptr;
  MemoryBudget budget_;
  std::string home_;
  std::unique_ptr<CharPatternSource> patterns_;
  // The print threads ask for patterns too.
  std::unique_ptr<SynchronizedPatterns> sharedPatterns_;
  std::unique_ptr<ScreenDevice> screen_;
  // Glyphs, painter and the formatter.
  std::unique_ptr<FormatterWorld> world_;
  // The editor's image of a line.
  std::unique_ptr<LineImage> lineImage_;
  std::unique_ptr<FigureSupport> figures_;  // figures and pictures of the formatter's lines
  std::unique_ptr<Collection> collection_;  // contents and index marks
  std::unique_ptr<TableCalculation> calculation_;
  std::unique_ptr<DestinationPrinter> printer_;
  std::unique_ptr<TextBuffer> buffer_;
  std::unique_ptr<BufferDocument> document_;
  DocumentInfo info_;
  PosixDocFileOps fileOps_;
  std::unique_ptr<DocFiles> docFiles_;
  ImageDisplay image_;
  HostDirectories dirs_;
  std::unique_ptr<FileChooser> chooser_;
  std::unique_ptr<HelpViewer> help_;
  std::unique_ptr<BlockMenu> blockMenu_;
  std::unique_ptr<LineImager> imager_;
  std::unique_ptr<EditorImage> editorImage_;
  std::unique_ptr<ShellEditHooks> editHooks_;
  std::unique_ptr<EditingScreen> editor_;
  std::unique_ptr<FigureHookup> figure_;
  bool graphicsShown_ = true;  // something shows the graphics screen
  int kbAtStart_ = 0;
  bool finished_ = false;
  std::string loadWarning_;
};

}  // namespace vm
