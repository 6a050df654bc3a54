/*
 * Builds the objects of one run and connects editor, formatter, printer and screen. A console must
 * come first, through OpenConsole or UseConsole; StartUp builds the rest on it, LoadDocument fills
 * the buffer, and PrintAndQuit or RunMenu does the work. The parts meet through callbacks that
 * capture the context and fetch the formatter, the buffer's marks or the cursor when they run, so
 * they work with the state of that moment. Printing from the editor and printing from the command
 * line both end in PrintDocument.
 */
#include "shell/app_context.h"

#include "config/settings_editor.h"
#include "editor/edit_view.h"
#include "platform/home_dir.h"
#include "platform/host_fs.h"
#include "platform/tty_backend.h"
#include "printer/command_set.h"
#include "shell/emergency_save.h"
#include "shell/main_menu.h"
#include "util/sjis.h"
#include "util/visible_text.h"

namespace vm {
namespace {

// Tab expansion of a line, or false when it would not fit a line (the line
// is then kept as it is, whole).
bool ExpandWhole(std::string_view line, int tabLen, std::string& out) {
  // A tab length of zero or less counts as 2, which also keeps the modulo below from dividing by
  // zero.
  const int t = tabLen > 0 ? tabLen : 2;
  out.clear();
  for (char c : line) {
    if (c == '\t') {
      // A tab adds at least one blank and then fills up to the next multiple of t. With t = 4, a
      // tab after 4 bytes and a tab after 5 bytes both end at 8.
      do out += ' ';
      while (out.size() % static_cast<size_t>(t) != 0);
    } else {
      out += c;
    }
    // The test follows each character, so a line of exactly kLineMax bytes still fits and a longer
    // one is given up early.
    if (out.size() > static_cast<size_t>(kLineMax)) return false;
  }
  return true;
}

}  // namespace

void ShellEditHooks::Figure(EditorCore& ed) {
  // figureCommand stays empty until StartUp sets it; until then the base class answers.
  if (!figureCommand) {
    UnbuiltEditHooks::Figure(ed);
    return;
  }
  figureCommand();
  // The figure editor drew over the graphics: the image is drawn again.
  if (image) image->Forget();
  // Back in the editor its screen is drawn afresh.
  if (ed.running) {
    ed.con.ClearScreen();
    ed.cur().screenComplete = false;
  }
}

void ShellEditHooks::WidthMeasure(EditorCore& ed, std::string_view before) {
  if (!measureCommand) {
    UnbuiltEditHooks::WidthMeasure(ed, before);
    return;
  }
  // measureCommand writes at the cursor, so the cursor is moved to row 1 first. Erasing to the end
  // of the line afterwards removes what is left of a longer text that stood there.
  ed.con.CursorTo(1, 1);
  measureCommand(before, ed.cur().line);
  ed.con.EraseEol();
  PlaceCursor(ed);
  // The measure stays visible for as long as the console is idle. Drawing the status row moves the
  // cursor, so it is put back in the text once more afterwards.
  while (ed.con.IsIdle()) {
  }
  DrawStatusRow(ed);
  PlaceCursor(ed);
}

namespace {

// The image display's drawing: the formatter's image of one line.
class FormatterImager : public LineImager {
 public:
  // Holds references only, so the line image, formatter, document and screen must outlive it. In
  // AppContext they do: imager_ is declared after their owners and is therefore destroyed before
  // them.
  FormatterImager(LineImage& image, Formatter& f, const DocumentLines& doc, ScreenDevice& screen)
      : image_(image), f_(f), doc_(doc), screen_(screen) {}
  void Draw(std::string_view text, int lineNo, int row, int shift) override {
    // Text, line number, row and shift come from the caller; the other fields are the same for
    // every line drawn in the editor.
    LineImageRequest rq;
    rq.viewportRow = row;
    rq.xOffset = shift;
    rq.y = 16;
    rq.text = text;
    rq.lineNo = lineNo;
    rq.editorMode = true;
    rq.interruptible = true;
    rq.cached = true;
    rq.statusColumn = 1;
    image_.Draw(doc_, rq);
  }
  void ForgetLine() override { image_.Forget(); }
  void ClearGraphics() override { screen_.ClearPages(); }
  int Scale() override { return f_.screen.Draw().Scale(); }
  // The scale is kept in the drawing layer and in the job, and both are set together so that they
  // agree. Scale() reads the drawing layer's value.
  void SetScale(int scale) override {
    f_.screen.Draw().SetScale(scale);
    f_.job.scale = scale;
  }

 private:
  LineImage& image_;
  Formatter& f_;
  const DocumentLines& doc_;
  ScreenDevice& screen_;
};

}  // namespace

// While busy, a poll that comes less than kIntervalMs after the last forwarded one returns false
// and leaves ev untouched. After a forwarded poll at 1000 ms, one at 1039 is held back and one at
// 1040 goes through. polled_ lets the first busy poll pass, because lastMs_ means nothing before
// it. Polls made while not busy go straight through and do not move lastMs_.
bool PollThrottle::PollKey(KeyEvent& ev) {
  if (busy_) {
    const int64_t now = clock_.MonotonicMs();
    if (polled_ && now - lastMs_ < kIntervalMs) return false;
    polled_ = true;
    lastMs_ = now;
  }
  return inner_.PollKey(ev);
}

PrinterJobInfo DestinationPrinter::JobInfo(const PageSettings& s) const {
  PrinterJobInfo job;
  // A family value beyond kPrnVP is replaced by kPrnVP. The block printing in StartUp takes its
  // family from here too, so its commands match the job that OpenJob opened.
  job.family = s.prn <= kPrnVP ? s.prn : kPrnVP;
  job.paper = s.paper;
  job.documentHostPath = documentHostPath_;
  job.haveWidths = s.widthTablePresent;
  // The widths are filled in even when no table was present, so haveWidths has to be looked at
  // before they are used.
  job.widths = s.propWidth;
  return job;
}

std::unique_ptr<PrinterPort> DestinationPrinter::OpenJob(const PageSettings& s) {
  return OpenPrinterJob(dest_, JobInfo(s));
}

bool DestinationPrinter::HasPaper() const {
  return dest_.kind == PrinterDestKind::kPath && IsPrinterDevice(dest_.target);
}

AppContext::AppContext(AppConfig config) : config_(std::move(config)), budget_(MemoryBudget::FromEnvironment()) {
  // The parameter was moved from in the initializer list, so the home directory has to be read
  // from config_.
  home_ = ProgramHomeDir(config_.home);
}

// Members are destroyed in reverse order of declaration, so screen_ and sharedPatterns_ go while
// the backend still exists. Detaching first keeps the backend from holding pointers to them.
AppContext::~AppContext() {
  // The screen goes before the console's backend.
  if (console_) console_->Backend().AttachScreen(nullptr, nullptr, nullptr);
}

bool AppContext::OpenConsole(const ConsoleOptions& options, const ConsoleEnvironment& env, std::string& error) {
  consoleSetup_ = CreateConsole(options, env);
  if (!consoleSetup_.backend) {
    error = consoleSetup_.error;
    return false;
  }
  // The clock remains owned by consoleSetup_; clock_ only points to it.
  clock_ = consoleSetup_.clock.get();
  ConsoleBackend* backend = consoleSetup_.backend.get();
  // Only a terminal or a window gets the throttle. For other kinds throttle_ stays null, and the
  // print commands are then given a null pointer.
  if (consoleSetup_.kind == DisplayKind::kTty || consoleSetup_.kind == DisplayKind::kWindow) {
    throttle_ = std::make_unique<PollThrottle>(*backend, *clock_);
    backend = throttle_.get();
  }
  console_ = std::make_unique<Console>(*backend);
  // A terminal without sixel or kitty pictures shows the text screen
  // alone; the window shows the graphics, and so do a headless run's
  // screenshots.
  if (consoleSetup_.kind == DisplayKind::kTty) {
    // The cast needs the backend held in consoleSetup_, since the local pointer now leads to the
    // throttle, which is not a TtyBackend.
    const auto* tty = dynamic_cast<const TtyBackend*>(consoleSetup_.backend.get());
    graphicsShown_ = tty && tty->Graphics() != TermGraphics::kNone;
  }
  return true;
}

// The caller keeps both objects and must let them outlive this one, because the destructor still
// calls the backend. No throttle is made here.
void AppContext::UseConsole(ConsoleBackend& backend, Clock& clock) {
  clock_ = &clock;
  console_ = std::make_unique<Console>(backend);
}

// Needs a console. The order of the steps matters, since most parts take references to parts built
// before them.
int AppContext::StartUp(const StartupPlan& plan) {
  Console& con = *console_;
  // The keyboard layer is up; nothing held from before.
  con.ClearHeldKey();

  // The graphics screen and the drawing layer.
  patterns_ = OpenCharPatterns(home_, [this](const std::string& warning) {
    // The warning arrives as UTF-8 and is converted to Shift-JIS, the encoding of the text written
    // to this console.
    console_->Write(VisibleSjis(hostfs::Utf8ToSjis(warning)));
    console_->Write("\r\n");
  });
  sharedPatterns_ = std::make_unique<SynchronizedPatterns>(*patterns_);
  screen_ = std::make_unique<ScreenDevice>(*sharedPatterns_);
  const int r = screen_->Start(&con);
  // On this return the formatter, the buffer and the editor do not exist yet, so the caller must
  // not go on to load, print or run the menu.
  if (r != 0) return r;
  screen_->SetComposedScreenshots(config_.screenshots, &con.Screen());
  screen_->SetScreenshotPrefix(config_.screenshotsGraphics);
  con.Backend().AttachScreen(screen_.get(), sharedPatterns_.get(), &screen_->Shots());
  screen_->SetShown(con.Backend().ShowsGraphics());

  // Glyph files, the glyph cache and the pattern cache; the drawing scale.
  if (plan.patternCache) screen_->Patterns().SwitchOn(budget_);
  screen_->Draw().SetScale(2);
  world_ = std::make_unique<FormatterWorld>(con, budget_, home_);
  world_->BuildFormatter(*screen_, *sharedPatterns_, DefaultPrintThreads());
  Formatter& formatter = world_->Format();
  figures_ = std::make_unique<FigureSupport>(formatter, *clock_);
  figures_->SetDocumentDir(plan.documentDir);
  collection_ = std::make_unique<Collection>(formatter.job);
  formatter.layout.marks = collection_.get();
  // Pictures and the table calculation.
  calculation_ = std::make_unique<TableCalculation>(*clock_);
  calculation_->Attach(formatter);

  // The name the settings are chosen by.
  info_.settingsName = plan.settingsName;

  // The formatter's start-up, the step the user sees.
  con.CursorTo(36, 10);
  con.Write("\x8b\x4e\x93\xae\x92\x86");  // "起動中"
  world_->StartFormatter(plan.settingsName);

  printer_ = std::make_unique<DestinationPrinter>(config_.printer, config_.documentHostPath);
  formatter.printer = printer_.get();
  formatter.job.paperPrompt = printer_->HasPaper();

  // The help viewer, its pop-up delay at the start value.
  help_ = std::make_unique<HelpViewer>(con, home_);

  // The editor's buffer.
  kbAtStart_ = static_cast<int>(budget_.LargestFree() / 1024);
  buffer_ = std::make_unique<TextBuffer>(budget_, con, *clock_);
  buffer_->AllocateSlots();
  document_ = std::make_unique<BufferDocument>(*buffer_);
  docFiles_ = std::make_unique<DocFiles>(*buffer_, info_, fileOps_);
  chooser_ = std::make_unique<FileChooser>(con, dirs_);
  docFiles_->SetChooser([this](int promptRow, std::string& path) {
    // Starts as ESC, so a chooser that returns without setting a key reads as if ESC had been
    // pressed.
    int key = 0x1B;
    chooser_->ChooseFile(1, promptRow, path, "*.SRC", key);
    return key;
  });
  blockMenu_ = std::make_unique<BlockMenu>(*docFiles_, fileOps_);
  // A block written to "LST" or "PRN" goes to the printer destination as
  // printer text, one job of its own.
  blockMenu_->SetPrinter([this](const std::vector<std::string>& lines, std::string* error) {
    const PageSettings& settings = world_->Format().settings;
    std::unique_ptr<PrinterPort> port = printer_->OpenJob(settings);
    if (!port) {
      if (error) *error = "the printer cannot be opened";
      return false;
    }
    const PrnFamily family = printer_->JobInfo(settings).family;
    PrnPassStart(*port, family);
    for (const std::string& line : lines) {
      PrnText(*port, line, family);
      port->Write("\r\n");
    }
    // The last page is ejected and the printer reset while the job is still open; EndJob then
    // tells whether the whole job went through.
    PrnFormFeed(*port);
    PrnReset(*port, family);
    const bool ok = port->EndJob();
    // The detailed text is preferred, and the general one stands in when there is none. The caller
    // may pass no error string at all.
    if (!ok && error) *error = port->ErrorDetail().empty() ? port->ErrorText() : port->ErrorDetail();
    return ok;
  });
  editHooks_ = std::make_unique<ShellEditHooks>(*calculation_, *blockMenu_);
  editor_ = std::make_unique<EditingScreen>(EditorParts{con, *clock_, *buffer_, info_, *help_, *editHooks_});
  lineImage_ = std::make_unique<LineImage>(formatter);
  FigureHookupParts figureParts{formatter, *clock_, budget_, *chooser_, *document_, {}, con.Backend().Pointer(),
                                plan.mode == StartupPlan::Mode::kFigure, graphicsShown_,
                                hostfs::ResolveIn(home_, formatter.settings.fontPath)};
  // Passed by address, so the figure commands see the position as it is later changed, for example
  // when the menu clears the graphics.
  figureParts.imagePosition = &image_.position;
  figureParts.lineImage = lineImage_.get();
  figureParts.block = [this] { return std::pair<int, int>(buffer_->marks.blockFirstLine, buffer_->marks.blockLastLine); };
  figure_ = std::make_unique<FigureHookup>(std::move(figureParts));
  editHooks_->printCommand = [this](int key) {
    PrintCommand cmd{world_->Format(), image_, throttle_.get(), collection_.get()};
    const TextMarks& m = buffer_->marks;
    const PrintJobResult r = PrintDocument(cmd, *document_, m.blockFirstLine, m.blockLastLine, info_.name, key);
    // The job ran through the same formatter that draws the editor's line image, so the image held
    // from before is dropped.
    lineImage_->Forget();
    return r.lastLine;
  };
  imager_ = std::make_unique<FormatterImager>(*lineImage_, formatter, *document_, *screen_);
  editorImage_ = std::make_unique<EditorImage>(*imager_, ImageValues{image_.on, image_.position, formatter.settings.VL});
  // From here on the image commands of the hooks reach the display instead of falling back to
  // UnbuiltEditHooks.
  editHooks_->image = editorImage_.get();
  editHooks_->measureCommand = [this](std::string_view text, int line) {
    lineImage_->Measure(*document_, text, line);
  };
  editHooks_->figureCommand = [this] {
    const int line = buffer_->cursor.line;
    // A cursor line outside 1 to LineCount() gives the figure command an empty text instead of a
    // read beyond the buffer.
    figure_->Command(line >= 1 && line <= buffer_->LineCount() ? std::string_view(buffer_->Line(line)) : std::string_view(),
                     buffer_->cursor.column);
  };
  return 0;
}

bool AppContext::LoadDocument(const StartupPlan& plan, std::string& error) {
  const std::string& where = config_.documentHostPath;
  if (buffer_->Capacity() <= 0) {
    error = "velmora: not enough memory for the document";
    return false;
  }
  if (!config_.documentExists) {
    error = "velmora: " + hostfs::SjisToUtf8(plan.document) + ": no such file";
    return false;
  }
  info_.name = plan.document;
  // A job from the command line reports and ends; nobody is there to press a key.
  docFiles_->SetWaitForKeys(plan.mode != StartupPlan::Mode::kPrint);
  const LoadResult r = docFiles_->LoadFile(plan.document, 18);
  if (r.status == LoadResult::Status::kBadText) {
    error = where + ":" + std::to_string(r.errorLine) + ": error: " + r.error;
    return false;
  }
  if (r.status != LoadResult::Status::kLoaded) {
    error = "velmora: " + hostfs::SjisToUtf8(plan.document) + ": cannot be read";
    return false;
  }
  if (r.cutShort) {
    // Printing the part that fits would look like success with pages missing.
    const int stoppedAt = r.lines + 1;
    // Tells the two causes apart for the message: either every line of the buffer is in use, or
    // memory ran out before that. The advice doubles the present budget, so 640 KB suggests 1280.
    const bool full = buffer_->LineCount() >= buffer_->Capacity();
    const size_t kb = budget_.Total() / 1024;
    error = where + ":" + std::to_string(stoppedAt) + ": error: the document does not fit: loading stopped here, " +
            (full ? "the buffer holds " + std::to_string(buffer_->Capacity()) + " lines"
                  : std::string("the memory is full")) +
            " with VELMORA_MEMORY_KB=" + std::to_string(kb) + "; set VELMORA_MEMORY_KB=" + std::to_string(kb * 2) +
            " or more to print it whole";
    return false;
  }
  if (r.wrapped) {
    loadWarning_ = where + ":" + std::to_string(r.longLine) +
                   ": warning: a line longer than 127 bytes: the document was read in wrap mode, its lines cut at " +
                   std::to_string(r.wrapWidth) + " bytes";
  }
  docFiles_->MakeDisplayName();
  // What the job collects is written as the document was.
  collection_->form = info_.form;
  if (plan.hasFind) {
    const FindSpec& f = plan.find;
    info_.tabLen = f.tabLen;
    buffer_->cursor.line = f.line;
    buffer_->cursor.column = f.column;
    // With a tab length of zero the tabs stay in the text, though info_ has already taken the
    // value.
    if (f.tabLen > 0) {
      std::string expanded;
      for (int i = 1; i <= buffer_->LineCount(); ++i) {
        const std::string& line = buffer_->Line(i);
        // Only lines that hold a tab are rewritten, and only when the expanded text still fits.
        if (line.find('\t') == std::string::npos) continue;
        if (ExpandWhole(line, f.tabLen, expanded)) buffer_->SetLine(i, expanded);
      }
    }
  }
  return true;
}

PrintJobResult AppContext::PrintAndQuit(const StartupPlan& plan) {
  world_->Format().job.automatic = true;
  // A key left over from loading (the ESC that dismissed an out-of-space
  // warning) must not reach the job, where it would read as "User Stop".
  console_->ClearHeldKey();
  PrintCommand cmd{world_->Format(), image_, throttle_.get(), collection_.get()};
  const TextMarks& m = buffer_->marks;
  // The same call as the editor's print command makes, except that the key comes from the plan.
  // LoadDocument must have filled the buffer, its marks and info_.name before.
  return PrintDocument(cmd, *document_, m.blockFirstLine, m.blockLastLine, info_.name, plan.PrintKey());
}

void AppContext::RunMenu(const StartupPlan& plan) {
  Console& con = *console_;
  MenuParts parts{con, *buffer_, info_, *docFiles_, *chooser_, dirs_, *help_, *editor_, {}, {}, {}, {}, {}, 0};
  parts.kbAtStart = kbAtStart_;
  parts.settingsEditor = [this, &con] {
    // Filled anew each time the settings editor opens, so a changed directory or settings name is
    // picked up.
    SettingsPlaces places;
    places.currentDir = hostfs::CurrentDirDos();
    places.homeDir = home_;
    places.settingsName = info_.settingsName;
    SettingsEditor(con, places);
  };
  parts.reloadSettings = [this] { world_->ReloadSettings(info_.settingsName, buffer_->Line(1)); };
  parts.clearGraphics = [this] {
    screen_->ClearPages();
    // Sixteen for each of the VL rows, plus 10: a VL of 5 gives 90.
    image_.position = world_->Format().settings.VL * 16 + 10;
  };
  parts.imageRows = [this] {
    const PageSettings& s = world_->Format().settings;
    // Rows are reserved only when the display is switched on and the settings do not turn it off;
    // otherwise the answer is 0.
    return image_.on && !s.imageDisplayOff ? int(s.VL) : 0;
  };
  parts.stateChanged = [this] { EmergencySave::Follow(info_); };

  // The emergency save gets the document's state, the buffer and the editor's working line before
  // the menu starts, so it covers the first edit too.
  EmergencySave::Follow(info_);
  EmergencySave::Arm(*buffer_);
  EmergencySave::FollowWorkingLine(&editor_->Working());
  MainMenu menu(parts);
  // When Start returns false the menu does not run, but the release steps below still do.
  if (menu.Start(plan)) menu.Run();
  // Both steps are needed before the buffer and the editor are destroyed, because the emergency
  // save was given references into them.
  EmergencySave::Disarm();
  EmergencySave::FollowWorkingLine(nullptr);
}

std::vector<std::string> AppContext::TakeCollectionWarnings() {
  // A start that failed early leaves collection_ null, and the list is then empty.
  return collection_ ? collection_->TakeWarnings() : std::vector<std::string>();
}

void AppContext::Finish() {
  // Without a console there is nothing to end, and the flag keeps a second call from finishing the
  // backend again.
  if (finished_ || !console_) return;
  finished_ = true;
  console_->Backend().Finish();
}

}  // namespace vm
