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

class LineOutput;

class PageComposer {
 public:
  static constexpr size_t kTitleMax = 200;
  // Both titles, the head and the foot, when the document names none.
  static constexpr std::string_view kDefaultFoot = "center(${- }roundp(PG)${ -})";

  PageComposer(PageSettings& settings, FormatterState& state, JobState& job, LayoutContext& layout,
               ScreenDevice& screen, Console& console, LineOutput& output);

  // A pass over the document begins: the titles are empty, no page of the
  // pass has been sent to the printer.
  void BeginPass();

  // The line count exceeds PL, or the vertical position + h exceeds PH.
  bool PageFull(int h) const;
  // The page break: the foot of the page that ends, and the page counter.
  // The new page itself (form feed, margin, paper prompt, screen, head)
  // begins with the first output on it (EnsurePage), so that a document
  // ending in "!PageNew" gets its last foot without an empty sheet after.
  void NewPage();
  // Begins the page of the last break, when it has not begun yet.
  void EnsurePage();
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
  void PaperPrompt();
  void ShowPageNumber();

  PageSettings& s_;
  FormatterState& st_;
  JobState& job_;
  LayoutContext& ctx_;
  ScreenDevice& screen_;
  Console& console_;
  LineOutput& out_;
  std::string leftTitle_, rightTitle_;
  bool pageSent_ = false;
  bool pending_ = false;
};

}  // namespace vm
