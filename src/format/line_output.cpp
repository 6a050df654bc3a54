#include "format/line_output.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "format/layout_text.h"
#include "format/line_kind.h"
#include "format/line_scale.h"
#include "format/page_composer.h"
#include "format/prepare_line.h"
#include "format/print_pipeline.h"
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

void ScaleTreeX(Box* root, double factor) {
  ForEachBox(root, [factor](Box* b) {
    b->x = RoundHalfAway(b->x * factor);
    b->width = RoundHalfAway(b->width * factor);
  });
}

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
  if (composer_) composer_->BeginPass();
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

void LineOutput::NewPage() {
  if (composer_) composer_->NewPage();
}

void LineOutput::ShowProgress() {
  // A page that a break left waiting begins before the first line that
  // puts something on it, so that the line sees the page's position.
  if (!composer_ || !composer_->Pending()) return;
  const std::string& line = st_.current;
  bool outputs = false;
  switch (ClassifyLine(line)) {
    case LineKind::kText:
    case LineKind::kBlank: outputs = true; break;
    case LineKind::kEmpty: outputs = st_.ruleMode; break;
    case LineKind::kCommand:
      outputs = IsCommandLine("!Feed", line) || IsCommandLine("!Kei", line) || IsCommandLine("!KeiEnd", line);
      break;
  }
  if (outputs) composer_->EnsurePage();
}

void LineOutput::StopDialogue() {
  // What has been handed over prints before the question is asked.
  FinishLines();
  vm::StopDialogue(console_, screen_.Device(), st_);
}

void LineOutput::SetPort(PrinterPort* port) {
  if (pipeline_) FinishLines();
  handingOver_ = false;
  if (pipeline_ && pipeline_->Active()) {
    // Screenshots and the console's presenters show what was drawn on the
    // screen, so a job that someone looks at draws every line there.
    handingOver_ = port != nullptr && !screen_.Watched();
    PrinterPort& ordered = pipeline_->Begin(handingOver_ ? port : nullptr);
    port_ = handingOver_ ? &ordered : port;
    return;
  }
  port_ = port;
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

bool LineOutput::HandOver(const Box* tree, std::string_view text, bool ruleRow) {
  if (!handingOver_ || ruleRow || !tree || st_.stopFlag || st_.stopRequest || st_.HasError()) return false;
  if (job_.family == kPrnScreen || job_.Collecting() || !PrintingPage()) return false;
  std::unique_ptr<PrintLineJob> job = pipeline_->NewJob();
  TreeTransform move;
  if (tree == pendingRoot_) {
    move.scaleX = pendingScale_;
    move.dy = pendingDy_;
  }
  if (!CopyTreeForPrint(tree, job->boxes, ctx_.pool.Live(), move)) return false;
  job->settings = s_;
  job->line = StripOf(tree);
  job->stretch = lineStretch_;
  job->reach = LineRight(tree);
  job->gap = s_.LI;
  job->twoPass = st_.twoPass;
  job->answers = job_.answers;
  job->text.assign(text.substr(0, FormatterState::kErrorMax));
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

void LineOutput::FeedPaper(int dots) {
  if (st_.stopFlag) return;
  if (composer_ && st_.page.vpos != PageState::kNoPage) composer_->EnsurePage();
  PaperFeed(dots);
}

void LineOutput::CheckPort() {
  if (port_ && port_->Failed() && !st_.HasError()) {
    st_.SetError(port_->ErrorText().empty() ? std::string("Printer error") : port_->ErrorText());
  }
}

// ---- laying a line out ----

Box* LineOutput::FormatLine(std::string_view text, int y, bool draw, bool stretch, bool ruleRow) {
  Box* root = LayOutLine(text, y, stretch, ruleRow);
  SettleLine(root);
  if (root && draw) DrawLine(root, ruleRow);
  return root;
}

Box* LineOutput::LayOutLine(std::string_view text, int y, bool stretch, bool ruleRow) {
  if (st_.stopFlag) return nullptr;
  std::string line(text.substr(0, kWorkLineMax));
  PrepareContext prep = st_.Prepare(ctx_.dictionary);
  prep.ruleBlock = ruleRow;
  std::string err;
  if (!PrepareLine(line, prep, err)) {
    if (!st_.HasError()) st_.SetError(err);
    st_.stopFlag = true;
    return nullptr;
  }
  ctx_.BeginLine();
  lineMode_ = st_.englishMode ? kModeEnglish : kModeMath;
  lineSize_ = (job_.family == kPrnScreen && job_.scale != 4) ? 2 : 4;
  Box* root = nullptr;
  LayoutText(ctx_, line, lineMode_, lineSize_, 1, 0, root);
  if (st_.HasError() || !root) {
    FreeTree(ctx_.pool, root);
    if (st_.HasError()) st_.stopFlag = true;
    return nullptr;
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
      return nullptr;
    }
    strut->kind = kBoxSequence;
    strut->size = static_cast<uint8_t>(lineSize_);
    strut->B = root;
    strut->x = root->x;
    strut->width = root->width;
    strut->height = s_.LH;
    strut->y = RoundHalfAway(kAxis - s_.LH / 2.0);
    if (ruleRow) {
      Box* rowBox = newBox();
      if (!rowBox) {
        FreeTree(ctx_.pool, strut);
        return nullptr;
      }
      rowBox->kind = kBoxDiag;
      rowBox->size = static_cast<uint8_t>(lineSize_);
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
      return nullptr;
    }
    const int top = Top(root);
    ans->kind = kBoxAnswer;
    ans->size = static_cast<uint8_t>(lineSize_);
    ans->SetText("ans");
    ans->A = root;
    ans->x = root->x;
    ans->width = root->width;
    ans->y = top;
    ans->height = Bottom(root) - top + 1;
    root = ans;
  }

  lineStretch_ = 1.0;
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
    if (f != 1.0) lineStretch_ = f;
  }

  // The line's stretch and its move to row y are only noted here: a line
  // that goes to the print threads is copied with them applied, and one
  // that is drawn here gets them first (SettleLine). The scaling changes
  // no y, so the extent is known now.
  int top = 0, bottom = 0;
  TopAndBottom(root, top, bottom);
  // The extent of the line, kept while it is moved and drawn: every walk of
  // a tree counts on a long document.
  extentRoot_ = root;
  extentTop_ = y;
  extentBottom_ = bottom + (y - top);
  pendingScale_ = lineStretch_;
  pendingDy_ = y - top;
  pendingRoot_ = root;
  return root;
}

void LineOutput::SettleLine(Box* root) {
  if (!root || root != pendingRoot_) return;
  pendingRoot_ = nullptr;
  if (pendingScale_ != 1.0) ScaleTreeX(root, pendingScale_);
  if (pendingDy_ != 0) ShiftTree(root, 0, pendingDy_);
}

int LineOutput::LineRight(const Box* root) const {
  if (!root) return 0;
  if (root == pendingRoot_ && pendingScale_ != 1.0)
    return RoundHalfAway(root->x * pendingScale_) + RoundHalfAway(root->width * pendingScale_);
  return root->x + root->width;
}

void LineOutput::FreeLine(Box*& root) {
  if (root == extentRoot_) extentRoot_ = nullptr;
  if (root == pendingRoot_) pendingRoot_ = nullptr;
  FreeTree(ctx_.pool, root);
}

int LineOutput::TopOf(const Box* root) const { return root == extentRoot_ ? extentTop_ : Top(root); }
int LineOutput::BottomOf(const Box* root) const { return root == extentRoot_ ? extentBottom_ : Bottom(root); }

void LineOutput::MoveLine(Box* root, int dx, int dy) {
  if (dx == 0 && dy == 0) return;
  if (root == pendingRoot_ && dx == 0) {
    pendingDy_ += dy;
  } else {
    SettleLine(root);
    ShiftTree(root, dx, dy);
  }
  if (root == extentRoot_) {
    extentTop_ += dy;
    extentBottom_ += dy;
  }
}

DrawContext LineOutput::MakeDrawContext(const Box* root, double stretch) {
  DrawContext dc = LineDrawContext(screen_.Draw(), printPainter_, painter_, s_, st_.errorText, StripOf(root),
                                   job_.answers, stretch);
  dc.extension = drawExtension_;
  return dc;
}

int LineOutput::Reach(const Box* root, bool ruleRow) const {
  int reach = LineRight(root);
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

StripLine LineOutput::StripOf(const Box* root) const {
  StripLine line;
  line.mode = lineMode_;
  line.size = lineSize_;
  line.top = TopOf(root);
  line.bottom = BottomOf(root);
  line.scale = job_.scale;
  line.printing = job_.printing;
  return line;
}

void LineOutput::ClearBelow(int row) {
  // Down to the bottom: a figure or a picture may reach far below its box
  // (the device clears only the rows it drew on).
  screen_.ClearRowsFrom(row + 1);
}

void LineOutput::DrawLine(Box* root, bool ruleRow) {
  if (!root) return;
  SettleLine(root);
  DrawContext dc = MakeDrawContext(root, lineStretch_);
  DrawStrips(screen_, dc, root, StripOf(root), ruleRow, s_, Reach(root, ruleRow));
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
  if (ThreeStrips(reach)) {
    // On wide paper the rules go straight into the planes the strips print:
    // page 0's own plane, page 0's second plane for the middle, page 1.
    dev.SetActivePage(0);
    d.SetColour(4);
    draw(0);
    d.SetColour(2);
    draw(StripGeometry::kPage1Shift);
    dev.SetActivePage(1);
    d.SetColour(normal);
    draw(StripGeometry::kThirdShift);
  } else {
    d.SetColour(normal);
    dev.SetActivePage(0);
    draw(0);
    dev.SetActivePage(1);
    draw(StripGeometry::kPage1Shift);
  }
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

void LineOutput::DrawRowRules(const Box* root, bool topRule, int reach) {
  const RulePattern& p = st_.rulePattern;
  const int kw = s_.KW;
  const int top = TopOf(root), bottom = BottomOf(root);
  const int step = job_.scale;
  ForEachRuleStrip(reach, [&](int shift) { DrawVerticalRules(screen_.Draw(), p, kw, shift, top, bottom, step); });
  if (topRule) DrawHorizontalRules(top, reach);
}

// ---- printing ----

void LineOutput::PrintLine(const Box* root, int gap, bool ruleRow) {
  if (st_.stopRequest) StopDialogue();
  if (st_.stopFlag || job_.family == kPrnScreen || !port_ || !root) return;
  const int reach = ruleRow ? Reach(root, true) : LineRight(root);
  PrintDrawnLine(*port_, screen_, texts_, s_, st_.twoPass, StripOf(root), reach, gap, ruleRow);
}

// ---- one document line ----

void LineOutput::OutputLine(std::string_view text, const RowInfo& row) {
  OutputLineImpl(text, row.ruleBlock && !st_.page.breakInProgress, row.topRule, true);
}

void LineOutput::OutputPageLine(std::string_view text) { OutputLineImpl(text, false, false, false); }

void LineOutput::OutputLineImpl(std::string_view text, bool ruleRow, bool topRule, bool stretch) {
  // Nothing more is laid out once the job is ending.
  if (st_.stopFlag || st_.HasError()) return;
  // Measure first: the page may have to break before the line. Laid out
  // where it goes unless the page breaks, so that it need not be moved.
  Box* tree = LayOutLine(text, st_.page.screenRow, stretch, ruleRow);
  if (st_.HasError()) {
    st_.SetErrorInLine(text);
    FreeLine(tree);
    return;
  }
  if (!tree) return;
  int h = BottomOf(tree) - TopOf(tree);
  bool broke = false;
  if (!st_.page.breakInProgress && composer_) {
    if (composer_->Pending()) {
      composer_->EnsurePage();
      broke = true;
    }
    if (composer_->PageFull(h)) {
      composer_->NewPage();
      composer_->EnsurePage();
      broke = true;
    }
  }
  if (!broke && composer_ && st_.page.screenRow + h + s_.LI > ScreenDots()) composer_->NextScreen();
  // The break may have ended the job ("User Stop" at a pause or at the
  // paper prompt, a head that failed).
  if (st_.stopFlag || st_.HasError()) {
    FreeLine(tree);
    return;
  }
  if (h > 0) ++st_.page.linesOnPage;
  job_.collectPage = st_.page.PageNumber(s_);
  // The index records the line's place on its page, as a reader counts it.
  job_.collectLine = st_.page.linesOnPage;
  job_.collectThisLine = job_.Collecting();

  if (broke || job_.Collecting()) {
    // The line is laid out again where it goes: its page number has changed,
    // or this time it is collected.
    FreeLine(tree);
    tree = LayOutLine(text, st_.page.screenRow, stretch, ruleRow);
    if (st_.HasError()) {
      st_.SetErrorInLine(text);
      FreeLine(tree);
      job_.collectThisLine = false;
      return;
    }
    if (!tree) return;
    h = BottomOf(tree) - TopOf(tree);
  } else {
    MoveLine(tree, 0, st_.page.screenRow - TopOf(tree));
  }
  job_.collectThisLine = false;
  lastHeight_ = h;

  if (!(h > 0 && HandOver(tree, text, ruleRow))) {
    SettleLine(tree);
    // A line prints what it draws itself. Its rows can still hold the rule
    // of an empty rule row that did not print (that rule belongs to the
    // next text row of the block, which draws it again): a page's foot
    // right after such a row would print it.
    if (job_.printing && !ruleRow) ClearBelow(RasterRow(TopOf(tree)) - 1);
    DrawLine(tree, ruleRow);
    const int reach = Reach(tree, ruleRow);
    if (ruleRow) DrawRowRules(tree, topRule, reach);
    if (st_.HasError()) st_.SetErrorInLine(text);

    if (h > 0 && PrintingPage() && !st_.HasError()) {
      CollectLineText(tree, s_, StripOf(tree), job_.answers, st_.twoPass, texts_);
      PrintLine(tree, ruleRow ? 0 : s_.LI, ruleRow);
    }
    if (job_.printing) ClearBelow(RasterRow(BottomOf(tree)));
    texts_.Clear();
  }

  const int advance = ruleRow ? h : h + s_.LI;
  st_.page.vpos += advance;
  st_.page.screenRow += advance + 1;
  FreeLine(tree);
  CheckPort();
}

void LineOutput::OutputRuleRow(bool printBand) {
  if (st_.stopFlag || st_.HasError()) return;
  // A rule block at the very start begins the first page before its rule.
  if (composer_) {
    if (st_.page.vpos == PageState::kNoPage) composer_->NewPage();
    composer_->EnsurePage();
  }
  if (composer_ && st_.page.screenRow + 2 + s_.LI > ScreenDots()) composer_->NextScreen();
  if (st_.stopFlag || st_.HasError()) return;
  const int y = st_.page.screenRow;
  const int reach = Reach(nullptr, true);
  DrawHorizontalRules(y, reach);
  if (!printBand) return;
  if (PrintingPage() && !st_.stopFlag && job_.family != kPrnScreen) {
    const int r0 = RasterRow(y), r1 = RasterRow(y + 1);
    if (ThreeStrips(reach)) {
      const BandStrip a{0, kPlaneCodeRed, 0, 611};
      const BandStrip b{0, kPlaneCodeGreen, 28, 611};
      const BandStrip c{1, kPlaneCodeRed, 28, 639};
      PrnStrips(*port_, screen_.Raster(), r0, r1, a, b, c, s_.prn, &screen_);
    } else {
      PrnStrips2(*port_, screen_.Raster(), r0, r1, 0, 0, 611, 1, 28, 639, s_.prn, &screen_);
    }
  }
  st_.page.screenRow += 2;
  st_.page.vpos += 2;
  CheckPort();
}

}  // namespace vm
