#include "format/line_output.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "format/line_scale.h"
#include "format/print_pipeline.h"
#include "layout/layout_text.h"
#include "layout/prepare_line.h"
#include "printer/bands.h"
#include "printer/command_set.h"

namespace vm {
namespace {

// The strut: at least LH dots around the line's axis.
constexpr double kAxis = 10.56;

bool Contains(std::string_view s, std::string_view what) { return s.find(what) != std::string_view::npos; }

// Every box of a tree, parameter children of arcs and figures excepted.
template <typename F>
void ForEachBox(Box* root, F f) {
  std::vector<Box*> stack;
  if (root) stack.push_back(root);
  while (!stack.empty()) {
    Box* b = stack.back();
    stack.pop_back();
    f(b);
    if (b->kind == kBoxArc || b->kind == kBoxFigure) continue;
    for (Box* k : {b->A, b->B, b->C})
      if (k) stack.push_back(k);
  }
}

}  // namespace

LineOutput::LineOutput(PageSettings& settings, FormatterState& state, JobState& job, LayoutContext& layout,
                       ScreenDevice& screen, GlyphPainter& painter, Console& console)
    : s_(settings),
      st_(state),
      job_(job),
      ctx_(layout),
      screen_(screen),
      painter_(painter),
      console_(console),
      printPainter_(painter, screen.Draw()) {}

// ---- the reading loop's requests ----

void LineOutput::BeginJob() {
  screen_.ClearPages();
  screen_.SetJobViewport();
  screen_.Device().SetVisualPage(0);
  screen_.Device().SetActivePage(0);
  texts_.Clear();
}

void LineOutput::PrinterStart() {
  if (port_) PrnPassStart(*port_, s_.prn);
}

void LineOutput::PrinterReset() {
  if (port_) PrnReset(*port_, s_.prn);
  CheckPort();
}

void LineOutput::PrinterProportional() {
  if (!port_) return;
  if (st_.propMode) {
    PrnPropOn(*port_, s_.prn);
  } else {
    PrnPropOff(*port_, s_.prn);
  }
}

void LineOutput::StopDialogue() {
  // What has been handed over prints before the question is asked.
  FinishLines();
  vm::StopDialogue(console_, screen_.Device(), st_);
}

void LineOutput::SetPort(PrinterPort* port) {
  if (pipeline_) FinishLines();
  handingOver_ = false;
  // A port that takes drawings gets the shapes of every printed line (a
  // watched screen draws them again, ShowOnScreen).
  DrawingSink* sink = port != nullptr ? drawingSink_ : nullptr;
  screen_.SetRecording(sink != nullptr);
  if (!port) drawingSink_ = nullptr;
  if (pipeline_ && pipeline_->Active()) {
    // Screenshots and the console's presenters show what was drawn on the
    // screen, so a job that someone looks at draws every line there.
    handingOver_ = port != nullptr && !screen_.Watched();
    PrinterPort& ordered = pipeline_->Begin(handingOver_ ? port : nullptr, handingOver_ ? sink : nullptr);
    port_ = handingOver_ ? &ordered : port;
    return;
  }
  port_ = port;
}

template <typename F>
void LineOutput::ShowOnScreen(F draw) {
  if (!screen_.Recording() || !screen_.Watched()) return;
  screen_.PauseRecording(true);
  draw();
  screen_.PauseRecording(false);
  screen_.Recorder().Clear();
}

void LineOutput::SendDrawing(LineDrawing&& drawing) {
  if (!screen_.Recording() || !drawingSink_ || drawing.Empty()) return;
  if (handingOver_ && pipeline_) {
    pipeline_->Note(std::move(drawing));
  } else {
    drawingSink_->TakeDrawing(std::move(drawing));
  }
}

void LineOutput::FinishLines() {
  if (!pipeline_) return;
  pipeline_->Drain();
  TakePipelineFailure();
  CheckPort();
}

void LineOutput::TakePipelineFailure() {
  if (!pipeline_ || pipeline_->FailedError().empty()) return;
  // It comes before anything laid out since, so it is the job's error.
  st_.SetError(pipeline_->FailedError());
  st_.SetErrorInLine(pipeline_->FailedLine());
  pipeline_->ClearFailure();
}

bool LineOutput::PrintsAsItStands(const LaidLine& line, bool ruleRow) const {
  if (ruleRow || !line || st_.stopFlag || st_.stopRequest || st_.HasError()) return false;
  return job_.family != kPrnScreen && !job_.Collecting() && PrintingPage();
}

bool LineOutput::HandOver(LaidLine& line, std::string_view text, bool ruleRow) {
  if (!handingOver_ || !PrintsAsItStands(line, ruleRow)) return false;
  std::unique_ptr<PrintLineJob> job = pipeline_->NewJob();
  // The print thread gets a copy without the boxes that draw nothing; the
  // tree itself is freed here, where it would be freed had the line been
  // printed on this thread, so the pool's boxes never leave it.
  if (!job->tree.CopyForThreads(line.root)) {
    pipeline_->Return(std::move(job));
    return false;
  }
  job->settings = s_;
  job->line = StripOf(line);
  job->stretch = line.stretch;
  job->reach = line.Right();
  job->gap = s_.LI;
  job->twoPass = st_.twoPass;
  job->answers = job_.answers;
  job->text.assign(text.substr(0, FormatterState::kErrorMax));
  FreeTree(ctx_.pool, line.root);
  pipeline_->Submit(std::move(job));
  // The screen counts as drawn on, as it would be had the line been drawn
  // there.
  screen_.MarkDirty();
  TakePipelineFailure();
  return true;
}

bool LineOutput::PrintingPage() const {
  return job_.printing && port_ != nullptr && job_.PageInRange(st_.page.pageCounter);
}

void LineOutput::PaperFeed(int dots, bool advanceScreen) {
  if (PrintingPage() && dots > 0) PrnFeed(*port_, dots, s_.prn);
  if (advanceScreen && dots > 0) st_.page.screenRow += dots;
  CheckPort();
}

void LineOutput::CheckPort() {
  if (port_ && port_->Failed() && !st_.HasError()) {
    st_.SetError(port_->ErrorText().empty() ? std::string("Printer error") : port_->ErrorText());
  }
}

// ---- laying a line out ----

LaidLine LineOutput::FormatLine(std::string_view text, int y, bool draw, bool stretch, bool ruleRow) {
  LaidLine line = LayOutLine(text, y, stretch, ruleRow);
  if (line && draw) DrawLine(line, ruleRow);
  return line;
}

LaidLine LineOutput::LayOutLine(std::string_view text, int y, bool stretch, bool ruleRow) {
  if (st_.stopFlag) return {};
  std::string line(text.substr(0, kWorkLineMax));
  PrepareContext prep = st_.Prepare(ctx_.dictionary);
  prep.ruleBlock = ruleRow;
  std::string err;
  if (!PrepareLine(line, prep, err)) {
    if (!st_.HasError()) st_.SetError(err);
    st_.stopFlag = true;
    return {};
  }
  ctx_.BeginLine();
  LaidLine laid;
  laid.mode = st_.englishMode ? kModeEnglish : kModeMath;
  laid.size = (job_.family == kPrnScreen && job_.scale != 4) ? 2 : 4;
  const int lineSize = laid.size;
  Box* root = nullptr;
  LayoutText(ctx_, line, laid.mode, laid.size, laid.left, 0, root);
  if (st_.HasError() || !root) {
    FreeTree(ctx_.pool, root);
    if (st_.HasError()) st_.stopFlag = true;
    return {};
  }

  auto newBox = [&]() -> Box* {
    Box* b = ctx_.pool.New();
    if (!b) {
      if (!st_.HasError()) st_.SetError("Mem.Over.");
      st_.stopFlag = true;
    }
    return b;
  };

  // The strut: every line at least LH high around its axis.
  if (!line.empty()) {
    Box* strut = newBox();
    if (!strut) {
      FreeTree(ctx_.pool, root);
      return {};
    }
    strut->kind = kBoxSequence;
    strut->size = static_cast<uint8_t>(lineSize);
    strut->B = root;
    strut->x = root->x;
    strut->width = root->width;
    strut->height = s_.LH;
    strut->y = RoundHalfAway(kAxis - s_.LH / 2.0);
    if (ruleRow) {
      Box* rowBox = newBox();
      if (!rowBox) {
        FreeTree(ctx_.pool, strut);
        return {};
      }
      rowBox->kind = kBoxDiag;
      rowBox->size = static_cast<uint8_t>(lineSize);
      rowBox->x = root->x;
      strut->C = rowBox;
    }
    root = strut;
  }

  // An answer line prints only in an answer print.
  if (st_.answerMode && !st_.page.breakInProgress) {
    Box* ans = newBox();
    if (!ans) {
      FreeTree(ctx_.pool, root);
      return {};
    }
    const int top = Top(root);
    ans->kind = kBoxAnswer;
    ans->size = static_cast<uint8_t>(lineSize);
    ans->SetText("ans");
    ans->A = root;
    ans->x = root->x;
    ans->width = root->width;
    ans->y = top;
    ans->height = Bottom(root) - top + 1;
    root = ans;
  }

  if (ruleRow) {
    // The cells of a rule block reach over the whole row and its gap.
    const int top = Top(root);
    const int height = Bottom(root) - top + 1;
    ForEachBox(root, [&](Box* b) {
      if (b->kind != kBoxDiag) return;
      b->y = top - s_.LI / 2;
      b->height = height + s_.LI - 1;
    });
  } else if (stretch) {
    const double f = LineEndFactor(st_, s_, root->width, Contains(line, "center("), st_.next.empty());
    if (f != 1.0) laid.stretch = f;
  }

  // The stretch and the move to row y: the tree is moved down by y and
  // measured in one walk, then moved again only when its top was not at 0
  // (a line of plain text is not).
  int top = 0, bottom = 0;
  MoveTreeMeasured(root, laid.stretch, y, top, bottom);
  if (laid.stretch != 1.0) laid.left = RoundHalfAway(laid.left * laid.stretch);
  if (top != y) {
    ShiftTree(root, 0, y - top);
    bottom += y - top;
  }
  laid.root = root;
  laid.top = y;
  laid.bottom = bottom;
  return laid;
}

void LineOutput::FreeLine(LaidLine& line) {
  FreeTree(ctx_.pool, line.root);
  line = LaidLine{};
}

void LineOutput::MoveLine(LaidLine& line, int dy) {
  if (dy == 0 || !line) return;
  ShiftTree(line.root, 0, dy);
  line.top += dy;
  line.bottom += dy;
}

DrawContext LineOutput::MakeDrawContext(const LaidLine& line) {
  DrawContext dc = LineDrawContext(screen_.Draw(), printPainter_, painter_, s_, st_.errorText, StripOf(line),
                                   job_.answers, line.stretch);
  dc.extension = drawExtension_;
  return dc;
}

int LineOutput::Reach(int right, bool ruleRow) const {
  int reach = right;
  if (!ruleRow) return reach;
  const RulePattern& p = st_.rulePattern;
  RuleStyle style;
  for (int k = RulePattern::kColumns; k >= 1; --k) {
    if (p.Segment(k, style)) {
      reach = std::max(reach, static_cast<int>(RuleColumnCentre(k + 1, s_.KW)));
      break;
    }
    if (p.VerticalRule(k, style)) {
      reach = std::max(reach, static_cast<int>(RuleColumnCentre(k, s_.KW)));
      break;
    }
  }
  return reach;
}

StripLine LineOutput::StripOf(const LaidLine& laid) const {
  StripLine line;
  line.mode = laid.mode;
  line.size = laid.size;
  line.top = laid.top;
  line.bottom = laid.bottom;
  line.scale = job_.scale;
  line.printing = job_.printing;
  return line;
}

void LineOutput::ClearBelow(int row) {
  // Down to the bottom: a figure or a picture may reach far below its box
  // (the device clears only the rows it drew on).
  screen_.ClearRowsFrom(row + 1);
}

void LineOutput::DrawLine(const LaidLine& line, bool ruleRow) {
  if (!line) return;
  DrawContext dc = MakeDrawContext(line);
  DrawStrips(screen_, dc, line.root, StripOf(line), ruleRow, s_, Reach(line.Right(), ruleRow));
  screen_.MarkDirty();
}

// ---- rules of a rule block ----

template <typename F>
void LineOutput::ForEachRuleStrip(int reach, F draw) {
  GraphicsDevice& dev = screen_.Device();
  Drawing& d = screen_.Draw();
  const int saved = d.CurrentColour();
  const int normal = s_.crtDig8 ? 7 : 15;
  const int savedMode = dev.GetWriteMode();
  const LineSettings savedLine = dev.GetLineSettings();
  dev.SetWriteMode(GraphicsDevice::kOrPut);
  LineRecorder* rec = screen_.Recording() ? &screen_.Recorder() : nullptr;
  auto pass = [rec](int page, int shift, int plane) {
    if (rec) rec->BeginPass(page, shift, plane);
  };
  if (ThreeStrips(reach)) {
    // On wide paper the rules go straight into the planes the strips print:
    // page 0's own plane, page 0's second plane for the middle, page 1.
    dev.SetActivePage(0);
    d.SetColour(4);
    pass(0, 0, LineRecorder::kPrintedPlane);
    draw(0);
    d.SetColour(2);
    pass(0, StripGeometry::kPage1Shift, LineRecorder::kMiddlePlane);
    draw(StripGeometry::kPage1Shift);
    dev.SetActivePage(1);
    d.SetColour(normal);
    pass(1, StripGeometry::kThirdShift, LineRecorder::kPrintedPlane);
    draw(StripGeometry::kThirdShift);
  } else {
    d.SetColour(normal);
    dev.SetActivePage(0);
    pass(0, 0, LineRecorder::kPrintedPlane);
    draw(0);
    dev.SetActivePage(1);
    pass(1, StripGeometry::kPage1Shift, LineRecorder::kPrintedPlane);
    draw(StripGeometry::kPage1Shift);
  }
  if (rec) rec->EndPass();
  dev.SetWriteMode(savedMode);
  dev.SetLineStyle(savedLine.style, savedLine.pattern, savedLine.thickness);
  dev.SetActivePage(0);
  d.SetColour(saved);
  screen_.MarkDirty();
}

void LineOutput::DrawHorizontalRules(int y, int reach) {
  const RulePattern& p = st_.rulePattern;
  const int kw = s_.KW;
  const int step = job_.scale;  // the next screen row
  GraphicsDevice& dev = screen_.Device();
  ForEachRuleStrip(reach, [&](int shift) {
    RuleStyle style;
    for (int k = 1; k < RulePattern::kColumns; ++k) {
      if (!p.Segment(k, style)) continue;
      const int x1 = RoundHalfAway(RuleColumnCentre(k, kw)) - shift;
      const int x2 = RoundHalfAway(RuleColumnCentre(k + 1, kw)) - shift;
      RuleLineStyle(dev, style);
      screen_.Draw().Line(x1, y, x2, y);
      if (style == RuleStyle::kDouble) screen_.Draw().Line(x1, y + step, x2, y + step);
    }
    RuleLineStyle(dev, RuleStyle::kSingle);
  });
}

void LineOutput::DrawRowRules(const LaidLine& line, bool topRule, int reach) {
  const RulePattern& p = st_.rulePattern;
  const int kw = s_.KW;
  const int top = line.top, bottom = line.bottom;
  const int step = job_.scale;
  ForEachRuleStrip(reach, [&](int shift) { DrawVerticalRules(screen_.Draw(), p, kw, shift, top, bottom, step); });
  if (topRule) DrawHorizontalRules(top, reach);
}

// ---- printing ----

void LineOutput::PrintLine(const LaidLine& line, int gap, bool ruleRow) {
  if (st_.stopRequest) StopDialogue();
  if (st_.stopFlag || job_.family == kPrnScreen || !port_ || !line) {
    screen_.Recorder().Clear();
    return;
  }
  const int reach = Reach(line.Right(), ruleRow);
  if (screen_.Recording()) SendDrawing(TakeLineDrawing(screen_, s_, StripOf(line), reach, ruleRow));
  PrintDrawnLine(*port_, screen_, texts_, s_, st_.twoPass, StripOf(line), reach, gap, ruleRow);
}

// ---- one document line ----

LaidLine LineOutput::MeasureLine(std::string_view text, bool stretch, bool ruleRow) {
  // Nothing more is laid out once the job is ending.
  if (st_.stopFlag || st_.HasError()) return {};
  LaidLine line = LayOutLine(text, st_.page.screenRow, stretch, ruleRow);
  if (st_.HasError()) {
    st_.SetErrorInLine(text);
    FreeLine(line);
  }
  return line;
}

void LineOutput::PutLine(LaidLine& line, std::string_view text, bool ruleRow, bool topRule, bool stretch,
                         bool broke) {
  // The break may have ended the job ("User Stop" at a pause or at the
  // paper prompt, a head that failed).
  if (st_.stopFlag || st_.HasError()) {
    FreeLine(line);
    return;
  }
  int h = line.Height();
  if (h > 0) ++st_.page.linesOnPage;
  job_.collectPage = st_.page.PageNumber(s_);
  // The index records the line's place on its page, as a reader counts it.
  job_.collectLine = st_.page.linesOnPage;
  job_.collectThisLine = job_.Collecting();

  if (broke || job_.Collecting()) {
    // The line is laid out again where it goes: its page number has changed,
    // or this time it is collected.
    FreeLine(line);
    line = LayOutLine(text, st_.page.screenRow, stretch, ruleRow);
    if (st_.HasError()) {
      st_.SetErrorInLine(text);
      FreeLine(line);
      job_.collectThisLine = false;
      return;
    }
    if (!line) return;
    h = line.Height();
  } else {
    MoveLine(line, st_.page.screenRow - line.top);
  }
  job_.collectThisLine = false;

  if (!(h > 0 && HandOver(line, text, ruleRow))) {
    // Drawn here, the line goes without the boxes that draw and print
    // nothing, as it would to a print thread: fewer boxes to walk. A line
    // a print thread could draw, drawn for the printer alone, is drawn
    // only on the planes the printer reads, as there.
    const bool plain = h > 0 && PrintsAsItStands(line, ruleRow) && PrepareTreeForThreads(ctx_.pool, line.root);
    // A line prints what it draws itself. Its rows can still hold the rule
    // of an empty rule row that did not print (that rule belongs to the
    // next text row of the block, which draws it again): a page's foot
    // right after such a row would print it.
    if (job_.printing && !ruleRow) ClearBelow(RasterRow(line.top) - 1);
    {
      PrinterPlanesOnly planes(screen_.Device(), plain && job_.printing && !screen_.Watched());
      DrawLine(line, ruleRow);
    }
    const int reach = Reach(line.Right(), ruleRow);
    if (ruleRow) DrawRowRules(line, topRule, reach);
    if (st_.HasError()) st_.SetErrorInLine(text);

    if (h > 0 && PrintingPage() && !st_.HasError()) {
      CollectLineText(line.root, s_, StripOf(line), job_.answers, st_.twoPass, texts_);
      PrintLine(line, ruleRow ? 0 : s_.LI, ruleRow);
    }
    // What was drawn and not printed is not kept for the next line.
    screen_.Recorder().Clear();
    ShowOnScreen([&] {
      DrawLine(line, ruleRow);
      if (ruleRow) DrawRowRules(line, topRule, reach);
    });
    if (job_.printing) ClearBelow(RasterRow(line.bottom));
    texts_.Clear();
  }

  const int advance = ruleRow ? h : h + s_.LI;
  st_.page.vpos += advance;
  st_.page.screenRow += advance + 1;
  FreeLine(line);
  CheckPort();
}

void LineOutput::PutRuleRow(bool printBand) {
  if (st_.stopFlag || st_.HasError()) return;
  const int y = st_.page.screenRow;
  const int reach = Reach(0, true);
  DrawHorizontalRules(y, reach);
  if (!printBand) {
    screen_.Recorder().Clear();
    ShowOnScreen([&] { DrawHorizontalRules(y, reach); });
    return;
  }
  if (PrintingPage() && !st_.stopFlag && job_.family != kPrnScreen) {
    if (screen_.Recording()) {
      LineDrawing d;
      d.firstRow = RasterRow(y);
      d.lastRow = RasterRow(y + 1);
      d.columns = PrintedColumns(false, ThreeStrips(reach));
      d.shapes = screen_.Recorder().Take();
      SendDrawing(std::move(d));
    }
    PrintStripBands(*port_, screen_, RasterRow(y), RasterRow(y + 1), ThreeStrips(reach), s_.prn);
  }
  screen_.Recorder().Clear();
  ShowOnScreen([&] { DrawHorizontalRules(y, reach); });
  st_.page.screenRow += 2;
  st_.page.vpos += 2;
  CheckPort();
}

}  // namespace vm
