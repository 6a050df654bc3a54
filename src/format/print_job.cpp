/*
 * Runs a print job from the option string to the closing prompt. It resets the state left by the
 * job before, loads the settings, opens a printer port if printing is asked for, and formats the
 * document once per copy through the page flow. Errors meet in the FormatterState: the first one
 * recorded there ends the copies and becomes the result's text. The layout and the output borrow
 * the document, the definitions and the port, so these are detached before Run returns.
 */
#include "format/print_job.h"

#include <algorithm>
#include <cmath>

#include "format/document_reader.h"
#include "format/line_kind.h"
#include "format/line_scale.h"
#include "format/settings_prompts.h"
#include "layout/definition_index.h"
#include "layout/layout_text.h"
#include "layout/prepare_line.h"
#include "platform/host_fs.h"
#include "printer/command_set.h"
#include "util/scan.h"
#include "util/sjis.h"
#include "util/visible_text.h"

namespace vm {
namespace {

constexpr int kCtrlC = 0x03, kCtrlD = 0x04, kCtrlH = 0x08, kCtrlL = 0x0C, kCtrlS = 0x13;
constexpr int kCr = 0x0D, kEsc = 0x1B;
constexpr size_t kOptionsMax = 32;
constexpr size_t kNameMax = 32;

const char* FamilyName(PrnFamily f) {
  switch (f) {
    case kPrnPR: return "NEC PR series";
    case kPrnNM: return "NEC MiniAce";
    case kPrnVP: return "EPSON VP";
    default: return "{SHARP P7}";
  }
}

bool Has(std::string_view s, char c) { return s.find(c) != std::string_view::npos; }

// What a failed printer said (a host text: a device path, a print command
// and the first line it wrote) as the text screen shows it.
std::string ShownDetail(const std::string& detail) {
  // Only the first 160 bytes are converted for the screen; result.detail keeps the whole text.
  return VisibleSjis(hostfs::Utf8ToSjis(std::string_view(detail).substr(0, 160)));
}

}  // namespace

// ---- the stop dialogue and the error display ----

void ShowError(Console& console, std::string_view text) {
  // The colour stays on after the text; the caller writes kColourReset when it is done.
  console.Write("\x1b[31;7m");
  // The error text may quote the document's line.
  console.Write(VisibleSjis(text));
}

void StopDialogue(Console& console, GraphicsDevice& device, FormatterState& state) {
  console.Write("\x1b[32;7m");
  console.Write(">");
  // One key decides; anything typed ahead behind it is thrown away, so that it cannot answer a
  // later prompt.
  int key = console.GetKey();
  while (console.KeyWaiting()) console.GetKey();
  auto pause = [](int k) {
    return k == kCtrlD || k == kCtrlH || k == kCtrlL || k == kCtrlS || k == ' ' || k == ',' || k == '.' || k == '<' ||
           k == '>';
  };
  // The first key already acts in the loop: "." shows page 1 at once. A blank as first key just
  // holds the picture until another key. Keys outside this set skip the loop, and formatting goes
  // on unless it was ^C or ESC.
  if (pause(key)) {
    // Looking at the two halves of a wide page until blank, ^C or ESC.
    for (;;) {
      if (key == kCtrlD || key == kCtrlL || key == '.' || key == '>') device.SetVisualPage(1);
      if (key == kCtrlH || key == kCtrlS || key == ',' || key == '<') device.SetVisualPage(0);
      key = console.GetKey();
      if (key == kCtrlC || key == kEsc || key == ' ') break;
    }
    device.SetVisualPage(0);
  }
  // Catches ^C and ESC both as the first key and as the key that ended the loop.
  if (key == kCtrlC || key == kEsc) state.SetError("User abort.");
  // Without this, NextScreen would open the dialogue again at every following screen.
  state.stopRequest = false;
  console.Write(kColourReset);
}

// ---- the formatter ----

Formatter::Formatter(Console& console, ScreenDevice& screen, GlyphMetrics& metrics, GlyphPainter& painter,
                     MemoryBudget& budget, std::string home)
    : console(console),
      screen(screen),
      homeDir(std::move(home)),
      pool(budget),
      layout(settings, state, metrics, pool),
      output(settings, state, job, layout, screen, painter, console),
      composer(settings, state, job, layout, screen, console),
      flow(settings, state, output, composer) {
  // File names are appended directly to homeDir, so it ends in a slash; an empty one stays empty.
  if (!homeDir.empty() && homeDir.back() != '/') homeDir += '/';
  ApplySettingsDefaults(settings);
  SaveSettings(settings);
  // From here on the parts hold each other's addresses, so a Formatter has to stay where it was
  // constructed.
  dictionary.SetCalculationFlag(&layout.calculating);
  layout.dictionary = &dictionary;
  layout.functions = &functions;
  layout.extension = &pageMacros;
}

void Formatter::SetDrawExtension(DrawExtension* extension) {
  drawExtension_ = extension;
  output.SetDrawExtension(extension);
}

void Formatter::UsePrintThreads(GlyphCache& cache, CharPatternSource& patterns, int threads) {
  // The output lets go of the old pipeline before it is destroyed. With threads at 0 or below,
  // none replaces it.
  output.SetPipeline(nullptr);
  pipeline_.reset();
  if (threads <= 0) return;
  pipeline_ = std::make_unique<PrintPipeline>(cache, patterns, threads);
  output.SetPipeline(pipeline_.get());
}

int Formatter::PrintThreads() const { return pipeline_ ? pipeline_->Threads() : 0; }

void Formatter::StartUp() {
  SettingsSource src;
  src.homeDir = homeDir;
  src.documentName = settingsName;
  // Required by the call but not looked at here; Run loads the settings again and does heed its
  // flag.
  bool stop = false;
  LoadSettingsTelling(settings, src, console, stop);
  LoadDictionary(dictionary, homeDir);
  LoadFunctions(functions, homeDir);
}

// ---- options and banner ----

JobOptions ParseJobOptions(std::string_view options) {
  // Letters count wherever they stand within the first kOptionsMax bytes. "P" serves twice, as the
  // flag for printing and as the key for the first page, so naming a first page also turns
  // printing on.
  const std::string o = UpperSJ(options.substr(0, kOptionsMax));
  JobOptions j;
  j.print = Has(o, 'P');
  j.answers = Has(o, 'A');
  j.contents = Has(o, 'C');
  j.index = Has(o, 'I');
  j.screen = Has(o, 'D') && !j.print && !j.contents && !j.index;
  j.copies = KeyInt("S", o, 1);
  j.firstPage = KeyInt("P", o, JobState::kFirstPageDefault);
  j.lastPage = KeyInt("~", o, JobState::kLastPageDefault);
  // Collecting prints nothing.
  if (j.contents || j.index) j.print = false;
  return j;
}

std::string JobBanner() {
  // The text rows below are padded to the same 36 columns, so the right border lines up.
  const std::string stars(36, '*');
  std::string b;
  b += stars + "\r\n";
  b += "*    Velmora        V.8.23c        *\r\n";
  b += "* NEC PC-9801/9821 & PR/NM/VP(ESCP)*\r\n";
  b += "* (C) The Velmora developers       *\r\n";
  b += stars + "\r\n";
  return b;
}

// ---- the job ----

struct PrintJobRun {
  Formatter& f;
  const PrintJobRequest& rq;
  PrintJobResult result;
  std::unique_ptr<PrinterPort> port;

  // An error already recorded keeps its text, but the port's detail is taken in either case. Does
  // nothing while the port is absent or has not failed.
  void PortError() {
    if (!port || !port->Failed()) return;
    if (!f.state.HasError()) f.state.SetError(port->ErrorText().empty() ? "Printer error" : port->ErrorText());
    result.detail = port->ErrorDetail();
  }

  void Run();
};

void PrintJobRun::Run() {
  bool shotAtEnd = false;  // a screenshot of the last screen is due
  Console& con = f.console;
  FormatterState& st = f.state;
  JobState& job = f.job;
  PageSettings& s = f.settings;

  con.Write("\x1b[>1h");
  // The Formatter outlives a job, so whatever an earlier one left in the state, its error
  // included, is cleared before anything can test it.
  st.answerMode = false;
  st.errorText.clear();
  st.ClearErrorReport();
  st.stopRequest = false;
  st.stopFlag = false;
  st.stretchFactor = 1.0;
  job.answers = false;
  job.collectContents = job.collectIndex = false;
  job.printing = false;
  job.scale = f.screen.Draw().Scale();
  f.composer.BeginPass();

  con.KanjiMode();
  con.ClearScreen();
  f.screen.ClearPages();
  con.Write(JobBanner());

  const DocumentLines* doc = rq.document;
  VectorDocument empty;
  // A request without a document runs as an empty one, so the code below needs no null checks.
  if (!doc) doc = &empty;
  f.layout.document = doc;
  // The document stays as it is for the whole job.
  const DefinitionIndex definitions(*doc);
  f.layout.definitions = &definitions;

  SettingsSource src;
  src.homeDir = f.homeDir;
  src.documentName = f.settingsName;
  src.documentFirstLine = std::string(doc->Line(1));
  LoadSettingsTelling(s, src, con, st.stopFlag);
  // Kept apart because stopFlag also steers the formatting; the result needs the value as loading
  // left it.
  const bool settingsMissing = st.stopFlag;
  if (!rq.documentName.empty()) f.settingsName = CutSJ(rq.documentName, kNameMax);
  f.screen.SetDig8(s.crtDig8);

  const JobOptions o = ParseJobOptions(rq.options);
  const bool anyOptions = !rq.options.empty();
  // With no options nothing is formatted, yet the closing prompt and the clean-up still run.
  bool go = anyOptions;
  if (anyOptions) {
    job.printing = o.print;
    job.answers = o.answers;
    job.collectContents = o.contents;
    job.collectIndex = o.index;
    job.copies = o.copies;
    job.firstPage = o.firstPage;
    job.lastPage = o.lastPage;
    if (o.Preview()) {
      // The whole page on the screen: the screen device's metrics.
      s.prn = kPrnScreen;
      ApplyPrinterDefaults(s);
      SaveSettings(s);
      job.answers = false;
      job.scale = 4;
    }
    // Bit images are taken from the raster at full size.
    if (job.printing) job.scale = 1;
    // A preview measures with the screen device; the others (printing,
    // the screen with the printer's metrics, collecting) with the printer.
    job.family = o.Preview() ? kPrnScreen : s.prn;
    // If the raster refuses the wanted scale, it is set to 2.
    if (!f.screen.Draw().SetScale(job.scale)) f.screen.Draw().SetScale(2);

    if (job.printing) {
      con.Write("Printer=");
      con.Write(FamilyName(s.prn));
      con.Write("\r\n");
      con.Write("Press [RET] : ");
      // Any key but RET drops the job without recording an error. An automatic job does not ask.
      if (!job.automatic) go = con.GetKey() == kCr;
    }
  }

  if (go && job.printing) {
    if (f.printer) {
      port = f.printer->OpenJob(s);
    } else {
      // Having no printer is turned into a port that has failed, so both cases take the same error
      // path below.
      auto failed = std::make_unique<MemoryPrinterPort>();
      failed->SimulateFailure("No printer");
      port = std::move(failed);
    }
    if (port->Failed()) {
      PortError();
      go = false;
    }
  }

  if (go) {
    // A port that also takes shapes (the vector PDF) gets every printed
    // line's drawing before its bytes.
    f.output.SetDrawingSink(job.printing ? dynamic_cast<DrawingSink*>(port.get()) : nullptr);
    // A job that does not print gets a null port, which the page composer reads as nothing to
    // send.
    f.output.SetPort(job.printing ? port.get() : nullptr);
    DocumentReader reader(*doc, s, st);
    FormatRangeRequest req;
    req.firstLine = rq.firstLine;
    req.lastLine = rq.lastLine;
    req.firstPage = job.firstPage;
    req.lastPage = job.lastPage;
    req.printing = job.printing;
    // "S0" asks for no copy: nothing is formatted, nothing printed.
    const int copies = std::max(0, job.copies);
    result.copies = 0;
    for (int c = 1; c <= copies; ++c) {
      reader.FormatRange(req, f.flow, con);
      // Brings out what the print threads still hold, so that the return and form feed written
      // straight to the port come after the last line.
      f.output.FinishLines();
      result.formatted = true;
      // Counted before the error check, so a copy broken off by an error is included.
      ++result.copies;
      if (job.printing) result.pagesPrinted += f.composer.PagesSent();
      if (job.printing) {
        PrnReturn(*port);
        // Separates copies only: three copies get two feeds here, and the last sheet is left to
        // the closing prompt.
        if (!st.HasError() && c < copies) PrnFormFeed(*port);
        // A port failure becomes the state's error here, which then ends the loop.
        PortError();
      }
      if (st.HasError()) break;
    }
    // A break at the very end leaves a page that never began.
    result.pages = st.page.pageCounter - (f.composer.Pending() ? 1 : 0);
    result.printed = job.printing;
    shotAtEnd = f.screen.Dirty();
  } else if (st.HasError()) {
    ShowError(con, st.errorText);
  }
  if (!result.detail.empty()) {
    con.Write("\r\n");
    con.Write(kColourReset);
    con.Write(ShownDetail(result.detail));
  }

  con.Write(kColourReset);
  con.Write(" Press any key to return : ");
  // The last screen as the user sees it, the closing prompt included.
  if (shotAtEnd) f.screen.Screenshot();
  int key = 0;
  if (job.automatic) {
    // The last sheet is fed out without asking; otherwise RET feeds it and any other key leaves it
    // in the printer. Testing go excludes a port that failed to open.
    if (job.printing && port && go) PrnFormFeed(*port);
  } else {
    key = con.GetKey();
    if (job.printing && port && go && key == kCr) PrnFormFeed(*port);
  }
  if (port) {
    // Read before EndJob, which runs in either case, so that a failure in closing is reported only
    // when no earlier error stands.
    const bool hadError = st.HasError();
    if (!port->EndJob() && !hadError) {
      PortError();
      ShowError(con, st.errorText);
      if (!result.detail.empty()) {
        con.Write(kColourReset);
        con.Write("\r\n");
        con.Write(ShownDetail(result.detail));
      }
      // Gives time to read the message before the screen is cleared below.
      if (!job.automatic) con.GetKey();
    }
  }
  // The port is destroyed with the PrintJobRun, while the output lives on in the Formatter.
  f.output.SetPort(nullptr);

  GraphicsDevice& dev = f.screen.Device();
  dev.SetVisualPage(0);
  dev.SetActivePage(0);
  dev.ClearDevice();
  con.KanjiMode();
  job.answers = false;
  job.printing = false;
  // The definitions, and the empty document if one was used, are locals of Run, so the layout must
  // not keep pointing to them.
  f.layout.document = nullptr;
  f.layout.definitions = nullptr;

  result.error = st.errorText;
  // Missing settings also make the job not ok, in which case the error text may be empty.
  result.ok = !st.HasError() && !settingsMissing;
  result.lastLine = st.lineNo;
}

PrintJobResult PrintJob(Formatter& formatter, const PrintJobRequest& request) {
  PrintJobRun run{formatter, request, {}, nullptr};
  run.Run();
  return run.result;
}

}  // namespace vm
