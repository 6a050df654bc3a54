// Page composition: when a page is full, and what a page break does: the
// foot with the page number, the feed to the next sheet, the left margin
// of the new page (alternating on two-sided paper), the pause for changing
// paper, and the head with its titles. Heads and feet are ordinary lines in
// the document language, taken from the document's named texts ("!Head",
// "!Foot", "!TL", "!TR") or built from defaults.
#pragma once
#include <string>
#include <string_view>

#include "config/settings.h"
#include "format/print_job_state.h"
#include "format/screen_device.h"
#include "layout/format_state.h"
#include "layout/layout_context.h"
#include "platform/console.h"

namespace vm {

class PrinterPort;

// Where a page break's output goes (the page flow, page_flow.h): heads and
// feet as lines of the page (laid out, drawn and printed as any line, never
// stretched, never part of a rule block, never an answer), paper feeds,
// and what the print threads still hold, finished before a pause.
class PageLines {
 public:
  virtual ~PageLines() = default;
  virtual void PageLine(std::string_view text) = 0;
  // A feed of the page (sent for pages in the job's range while printing);
  // the screen position advances by the same when advanceScreen.
  virtual void PageFeed(int dots, bool advanceScreen) = 0;
  virtual void FinishLines() = 0;
  // The printer bytes' sink while the job prints (null: nothing printed).
  virtual PrinterPort* Port() const = 0;
};

class PageComposer {
 public:
  static constexpr size_t kTitleMax = 200;
  // Both titles, the head and the foot, when the document names none.
  static constexpr std::string_view kDefaultFoot = "center(${- }roundp(PG)${ -})";

  PageComposer(PageSettings& settings, FormatterState& state, JobState& job, LayoutContext& layout,
               ScreenDevice& screen, Console& console);

  // A pass over the document begins: the titles are empty, no page of the
  // pass has been sent to the printer.
  void BeginPass();

  // The line count exceeds PL, or the vertical position + h exceeds PH.
  bool PageFull(int h) const;
  // The page break: the foot of the page that ends, and the page counter.
  // The new page itself (form feed, margin, paper prompt, screen, head)
  // begins with the first output on it (EnsurePage), so that a document
  // ending in "!PageNew" gets its last foot without an empty sheet after.
  // The foot, head and feeds go to `lines`.
  void NewPage(PageLines& lines);
  // Begins the page of the last break, when it has not begun yet.
  void EnsurePage(PageLines& lines);
  bool Pending() const { return pending_; }
  // The screen pause: the stop dialogue when a stop request is pending,
  // else ">" (unless collecting) and, when not printing, a key; then both
  // pages are cleared and the screen position is LI.
  void NextScreen();

  // The head and foot texts of the page that begins now (for tests).
  std::string FootText();
  std::string HeadText();
  const std::string& LeftTitle() const { return leftTitle_; }
  const std::string& RightTitle() const { return rightTitle_; }
  // The left margin (columns) the printer gets for the page counter.
  int MarginFor(int pageCounter) const;

 private:
  std::string Named(std::string_view name);
  std::string Wrap(std::string text) const;
  void PaperPrompt(PageLines& lines);
  void ShowPageNumber();

  PageSettings& s_;
  FormatterState& st_;
  JobState& job_;
  LayoutContext& ctx_;
  ScreenDevice& screen_;
  Console& console_;
  std::string leftTitle_, rightTitle_;
  bool pageSent_ = false;
  bool pending_ = false;
};

}  // namespace vm
