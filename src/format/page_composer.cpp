/*
 * A page break runs in two steps: NewPage puts the foot on the ending page and moves the counter
 * on, and EnsurePage later sends the form feed and margin, clears the screen and puts the head.
 * Between them pending_ marks a page that is counted but not begun. Foot and head go back through
 * the PageLines they were asked from, and breakInProgress stands meanwhile, so that the line
 * output path does not start another break for them.
 */
#include "format/page_composer.h"

#include "layout/user_functions.h"
#include "printer/command_set.h"
#include "util/sjis.h"

namespace vm {
namespace {

constexpr int kCtrlC = 0x03;
constexpr int kEsc = 0x1B;

bool Odd(int n) { return (n % 2) != 0; }

bool MirrorPaper(PaperCode p) { return p == kPaperA3Y || p == kPaperB4Y; }

// A named text that the document does not give (or gives as "?").
bool Unset(std::string_view text) { return text.empty() || text[0] == '?'; }

}  // namespace

PageComposer::PageComposer(PageSettings& settings, FormatterState& state, JobState& job, LayoutContext& layout,
                           ScreenDevice& screen, Console& console)
    : s_(settings), st_(state), job_(job), ctx_(layout), screen_(screen), console_(console) {}

void PageComposer::BeginPass() {
  leftTitle_.clear();
  rightTitle_.clear();
  pageSent_ = false;
  pending_ = false;
}

// Both comparisons are strict, so a line may end exactly on the limit: with PH 1000 and vpos 960,
// a height of 40 fits and 41 breaks.
bool PageComposer::PageFull(int h) const {
  return st_.page.linesOnPage > s_.PL || st_.page.vpos + h > s_.PH;
}

std::string PageComposer::Named(std::string_view name) { return CutSJ(NamedText(ctx_, name), kTitleMax); }

std::string PageComposer::Wrap(std::string text) const {
  if (!st_.englishMode) return text;
  return "{@" + text + "}";
}

std::string PageComposer::FootText() {
  std::string foot = Named("!Foot");
  if (Unset(foot)) foot = std::string(kDefaultFoot);
  return Wrap(foot);
}

// Also refreshes a stored title, the left one on odd pages and the right one on even pages, unless
// the document's own "!Head" returns first. Calling it therefore changes state.
std::string PageComposer::HeadText() {
  std::string head = Named("!Head");
  if (!Unset(head)) return Wrap(head);
  const int number = st_.page.PageNumber(s_);
  const bool odd = Odd(number);
  if (odd) {
    leftTitle_ = Named("!TL");
    if (Unset(leftTitle_)) leftTitle_ = "  ";
  } else {
    rightTitle_ = Named("!TR");
    if (Unset(rightTitle_)) rightTitle_ = "  ";
  }
  // An even page on other paper shows leftTitle_ as the last odd page left it.
  const bool rightSide = !odd && MirrorPaper(s_.paper);
  if (s_.pageNumberInHead && number > 0) {
    if (rightSide) {
      head = "^round(PG) center(^(" + rightTitle_ + ")  )";
    } else {
      head = "center(^(" + leftTitle_ + ")) right(^round(PG) )";
    }
  } else {
    head = "center(^(" + (rightSide ? rightTitle_ : leftTitle_) + ")  )";
  }
  return Wrap(head);
}

// Takes the physical page counter, not the printed number. With LM 5, LM1 2, LM2 8 and
// mirrorMargins set, A3Y gives 13 for page 3 and 7 for page 4; B4T gives 7 and 13.
int PageComposer::MarginFor(int pageCounter) const {
  int extra = s_.LM0;
  if (MirrorPaper(s_.paper)) {
    extra = Odd(pageCounter) == s_.mirrorMargins ? s_.LM2 : s_.LM1;
  } else if (s_.paper == kPaperB4T) {
    extra = Odd(pageCounter) ? s_.LM1 : s_.LM2;
  }
  return s_.LM + extra;
}

void PageComposer::ShowPageNumber() {
  // The cursor goes back afterwards, so later console text continues where it was.
  const int column = console_.Screen().CursorColumn(), row = console_.Screen().CursorRow();
  console_.CursorTo(1, 1);
  console_.Write("P.");
  console_.Write(std::to_string(st_.page.PageNumber(s_)));
  console_.EraseEol();
  console_.CursorTo(column, row);
}

void PageComposer::PaperPrompt(PageLines& lines) {
  // The page before has to be out of the printer when the paper changes.
  lines.FinishLines();
  console_.Write("  Set Paper : ");
  const int key = console_.GetKey();
  if (key == kCtrlC || key == kEsc) st_.SetError("User Stop");
}

void PageComposer::NewPage(PageLines& lines) {
  PageState& page = st_.page;
  page.breakInProgress = true;

  // The foot of the page that ends.
  if (!s_.pageNumberInHead && page.PageNumber(s_) > 0) {
    // Moves the paper to one LI below PH wherever the text stopped: PH 1000, LI 30 and vpos 940
    // feed 90 dots.
    lines.PageFeed(s_.PH + s_.LI - page.vpos, false);
    page.linesOnPage = 0;
    page.vpos = 0;
    lines.PageLine(FootText());
  }

  page.linesOnPage = 0;
  page.vpos = s_.US;
  // Raised after the foot is built, so that the foot belongs to the page that ends and the head to
  // the next.
  ++page.pageCounter;
  page.breakInProgress = false;
  pending_ = true;
}

void PageComposer::EnsurePage(PageLines& lines) {
  if (!pending_) return;
  pending_ = false;
  PageState& page = st_.page;
  page.breakInProgress = true;
  ShowPageNumber();

  PrinterPort* port = lines.Port();
  if (job_.printing && port != nullptr) {
    if (job_.PageInRange(page.pageCounter)) {
      // The first page sent in a pass gets no form feed: for pages 3 to 5, one goes out before 4
      // and one before 5.
      if (pageSent_) PrnFormFeed(*port);
      pageSent_ = true;
      if ((s_.paper == kPaperA3Y || s_.paper == kPaperB4Y || s_.paper == kPaperB4T) && s_.LM1 != s_.LM2 &&
          job_.paperPrompt) {
        PaperPrompt(lines);
      }
    }
    PrnMargin(*port, MarginFor(page.pageCounter), s_.prn);
    // NewPage has already counted US in vpos, so it is not added again here.
    if (s_.US > 0) lines.PageFeed(s_.US, false);
  }

  NextScreen();

  if (s_.paper != kPaperB4T) {
    // Built even when the page has no number and the text is dropped, because the call keeps the
    // titles current.
    const std::string head = HeadText();
    if (page.PageNumber(s_) > 0) {
      lines.PageLine(head);
      lines.PageFeed(8, true);
      page.vpos += 8;
    } else {
      // An unnumbered page gets blank space instead of a head; LI 40 gives 44 dots.
      const int skip = s_.LI / 2 + 24;
      lines.PageFeed(skip, true);
      page.vpos += skip;
    }
  }
  page.breakInProgress = false;
}

void PageComposer::NextScreen() {
  // A screen with nothing on it (the first page of a job) has nothing to
  // look at: no pause.
  // The screenshot holds what the user sees at the pause, prompt included.
  const bool shown = !job_.Collecting() && screen_.Dirty();
  if (st_.stopRequest) {
    if (shown) screen_.Screenshot();
    StopDialogue(console_, screen_.Device(), st_);
  } else if (shown) {
    console_.Write(">");
    screen_.Screenshot();
    if (!job_.printing) {
      const int key = console_.GetKey();
      if (key == kEsc || key == kCtrlC) st_.SetError("User Stop");
    }
  }
  screen_.ClearPages();
  // The head that EnsurePage puts next starts from this row, so the clearing has to come before
  // it.
  st_.page.screenRow = s_.LI;
}

}  // namespace vm
