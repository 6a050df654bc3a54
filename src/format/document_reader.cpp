#include "format/document_reader.h"

#include <algorithm>
#include <array>
#include <climits>

#include "format/line_kind.h"
#include "util/brackets.h"
#include "util/scan.h"
#include "util/sjis.h"
#include "util/visible_text.h"

namespace vm {
namespace {

constexpr int kEsc = 0x1B;
// Catch-up looks at the first 80 characters of a line.
constexpr size_t kCatchUpPrefix = 80;

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

// The document's copy of a line as the formatter holds it.
std::string WorkCopy(std::string_view line) { return std::string(line.substr(0, kWorkLineMax)); }

// The command lines the reading loop acts on, or that other parts of the
// formatter read ("!TableEnd" ends a table), and definition lines
// ("!Foot=...", "!f(%1)=..."). Any other command line is skipped unread.
bool IsKnownCommand(std::string_view cmd) {
  static constexpr std::string_view kWords[] = {
      "!PageNew", "!Answer", "!AnsEnd",  "!KeiEnd", "!Kei",   "!English", "!Math", "!FullWidth", "!FullEnd",
      "!Feed",    "!FMT",    "!Adjust",  "!NoAdj",  "!Alt2P", "!NoAlt",   "!Table", "!TableEnd"};
  for (std::string_view w : kWords)
    if (IsCommand(w, cmd)) return true;
  return cmd.find('=') != std::string_view::npos;
}

// What a byte is to BracketsBalanced: 0 nothing, 1 a lead byte, or the
// closing bracket it opens or the bracket it closes (with bit 7 set).
constexpr std::array<unsigned char, 256> MakeBracketBytes() {
  std::array<unsigned char, 256> a{};
  for (int c = 0; c < 256; ++c)
    if (IsLead(static_cast<unsigned char>(c))) a[size_t(c)] = 1;
  a['('] = ')';
  a['['] = ']';
  a['{'] = '}';
  a[')'] = 0x80 | ')';
  a[']'] = 0x80 | ']';
  a['}'] = 0x80 | '}';
  return a;
}
constexpr std::array<unsigned char, 256> kBracketBytes = MakeBracketBytes();

// Whether every bracket of a math line is closed by its own kind, innermost
// first, and none stays open: BracketFault's verdict without its message,
// which only a faulty line needs. (Nested deeper than it keeps count of, it
// leaves the verdict to BracketFault.)
bool BracketsBalanced(std::string_view line) {
  unsigned char open[64];
  size_t depth = 0;
  const size_t n = line.size();
  for (size_t i = 0; i < n; ++i) {
    const unsigned char k = kBracketBytes[static_cast<unsigned char>(line[i])];
    if (k == 0) continue;
    if (k == 1) {
      ++i;  // the trail byte
    } else if (k < 0x80) {
      if (depth == sizeof open) return false;
      open[depth++] = k;
    } else if (depth == 0 || open[--depth] != (k & 0x7f)) {
      return false;
    }
  }
  return depth == 0;
}

}  // namespace

std::string_view PrinterResetBytes(PrnFamily family) {
  switch (family) {
    case kPrnVP: return "\x1b@";
    case kPrnPR:
    case kPrnNM: return "\x1b" "c1";
    default: return {};
  }
}

void DocumentReader::NextLine() {
  st_.current = st_.next;
  if (st_.atEnd) {
    st_.next.clear();
    return;
  }
  st_.lineNo = st_.nextLineNo;
  if (st_.nextLineNo < st_.rangeLast) {
    ++st_.nextLineNo;
    st_.next = WorkCopy(doc_.Line(st_.nextLineNo));
  } else {
    st_.next.clear();
    st_.atEnd = true;
  }
}

void DocumentReader::ResetModes() {
  RestoreSettings(settings_);
  st_.propOffset = 0;
  // A proportional mode left on by the previous job would otherwise leak
  // into a document that never asks for it.
  st_.propMode = false;
  st_.englishMode = settings_.englishDefault;
  st_.fullWidth = false;
  st_.adjust = true;
  st_.twoPass = false;
}

void DocumentReader::ApplyProportional(std::string_view line) {
  if (PosStr("Prop-", line) != 0) {
    st_.propMode = false;
  } else if (PosStr("Prop", line) != 0) {
    st_.propMode = true;
    st_.propOffset = static_cast<int8_t>(KeyInt("Prop+", line, st_.propOffset) & 0xFF);
  }
}

void DocumentReader::FindRuleBlock(int n) {
  for (int i = std::min(n - 1, doc_.LineCount()); i >= 1; --i) {
    const std::string_view cmd = CommandText(doc_.Line(i).substr(0, kCatchUpPrefix));
    if (!StartsWith(cmd, "!Kei")) continue;
    if (StartsWith(cmd, "!KeiEnd")) {
      st_.ruleMode = false;
      st_.rulePattern.Clear();
    } else {
      st_.ruleMode = true;
      st_.rulePattern.Set(doc_.Line(i + 1));
    }
    return;
  }
  st_.ruleMode = false;
  st_.rulePattern.Clear();
}

void DocumentReader::CatchUp(int n) {
  int from = st_.catchUpLine;
  if (n < st_.catchUpLine) {
    ResetModes();
    from = 1;
  }
  const int upTo = std::min(n - 1, doc_.LineCount());
  const std::string_view firstLine = doc_.Line(1);
  for (int i = from; i <= upTo; ++i) {
    const std::string_view raw = doc_.Line(i).substr(0, kCatchUpPrefix);
    if (ClassifyLine(raw) != LineKind::kCommand) continue;
    const std::string_view cmd = CommandText(raw);
    // Here a command word followed directly by more text counts too.
    if (StartsWith(cmd, "!FMT")) {
      ApplyFormatKeys(settings_, cmd, firstLine);
      ApplyProportional(cmd);
    } else if (StartsWith(cmd, "!Math")) {
      st_.englishMode = false;
    } else if (StartsWith(cmd, "!English")) {
      st_.englishMode = true;
    } else if (StartsWith(cmd, "!NoAdj")) {
      st_.adjust = false;
    } else if (StartsWith(cmd, "!Adjust")) {
      st_.adjust = true;
    } else if (StartsWith(cmd, "!FullWidth")) {
      st_.fullWidth = true;
    } else if (StartsWith(cmd, "!FullEnd")) {
      st_.fullWidth = false;
      st_.stretchFactor = 1.0;
    } else if (StartsWith(cmd, "!Alt2P")) {
      st_.twoPass = true;
    } else if (StartsWith(cmd, "!NoAlt")) {
      st_.twoPass = false;
    }
  }
  FindRuleBlock(n);
  st_.catchUpLine = n;
}

void DocumentReader::OutputText(std::string_view text, LineSink& sink) {
  RowInfo row;
  if (st_.ruleMode) {
    row.ruleBlock = true;
    row.topRule = !st_.ruleFlag;
    sink.OutputLine(text, row);
    st_.ruleFlag = true;
    return;
  }
  sink.OutputLine(text, row);
}

void DocumentReader::OutputEmptyRuleRow(LineSink& sink) {
  // The bottom rule before "!KeiEnd" always reaches the paper.
  if (IsCommandLine("!KeiEnd", st_.next)) st_.ruleFlag = false;
  sink.OutputRuleRow(!st_.ruleFlag);
  st_.ruleFlag = !st_.ruleFlag;
}

void DocumentReader::ApplyCommand(std::string_view line, LineSink& sink) {
  // The command may be the current line, which "!Kei" replaces: keep a copy.
  const std::string cmd(CommandText(line));

  // Group 1: page and block commands.
  if (IsCommand("!PageNew", cmd)) {
    if (st_.page.linesOnPage >= 1) {
      if (st_.lineNo >= lastOutputLine_) {
        sink.NewPageAtEnd();
      } else {
        sink.NewPage();
      }
    }
  } else if (IsCommand("!Answer", cmd)) {
    st_.answerMode = true;
  } else if (IsCommand("!AnsEnd", cmd)) {
    st_.answerMode = false;
  } else if (IsCommand("!KeiEnd", cmd)) {
    st_.ruleMode = false;
    st_.rulePattern.Clear();
    const int half = settings_.LI / 2;
    if (half > 0) sink.FeedPaper(half);
    st_.page.vpos += half;
  } else if (IsCommand("!Kei", cmd)) {
    st_.ruleMode = true;
    NextLine();
    st_.rulePattern.Set(st_.current);
    // The top rule is printed with the first text row; when the block ends
    // at once the empty row carries the bottom rule as well.
    st_.ruleFlag = true;
    OutputEmptyRuleRow(sink);
  }

  // Group 2: modes.
  if (IsCommand("!English", cmd)) {
    st_.englishMode = true;
  } else if (IsCommand("!Math", cmd)) {
    st_.englishMode = false;
  } else if (StartsWith(cmd, "!F")) {
    if (IsCommand("!FullWidth", cmd)) {
      st_.fullWidth = true;
    } else if (IsCommand("!FullEnd", cmd)) {
      st_.fullWidth = false;
      st_.stretchFactor = 1.0;
    } else if (IsCommand("!Feed", cmd)) {
      const int to = KeyInt("to", cmd, 0);
      if (st_.page.vpos == PageState::kNoPage) {
        if (to > 0) sink.FeedPaper(to);
      } else if (st_.page.vpos < to) {
        sink.FeedPaper(to - st_.page.vpos);
        st_.page.vpos = to;
      }
    } else if (IsCommand("!FMT", cmd)) {
      const std::string_view firstLine = doc_.Line(1);
      ApplyFormatKeys(settings_, cmd, firstLine);
      // A bare "!FMT" stands for the opening format, its proportional words too.
      const std::string_view keys = (cmd == "!FMT" && StartsWith(firstLine, "!FMT")) ? firstLine : cmd;
      ApplyProportional(keys);
      if (printing_) sink.PrinterProportional();
      if (PosStr("P.", cmd) != 0) {
        const int n = KeyInt("P.", cmd, INT_MIN);
        if (n != INT_MIN) settings_.PB = static_cast<int16_t>(n - st_.page.pageCounter);
      }
    }
  } else if (IsCommand("!Adjust", cmd)) {
    st_.adjust = true;
  } else if (IsCommand("!NoAdj", cmd)) {
    st_.adjust = false;
  } else if (IsCommand("!Alt2P", cmd)) {
    st_.twoPass = true;
  } else if (IsCommand("!NoAlt", cmd)) {
    st_.twoPass = false;
  } else if (IsCommand("!Table", cmd)) {
    if (st_.tableListener) st_.tableListener->TableLineRead();
    sink.TableLine(cmd);
  }
  // Any other command line (definitions, heads, feet, user functions) is
  // read by the modules that look for it and skipped here.
}

void DocumentReader::Warn(std::string_view message) {
  if (st_.diagnostics) st_.diagnostics->Warning(st_.lineNo, message, st_.current);
}

void DocumentReader::HandleCurrentLine(LineSink& sink) {
  const LineKind kind = ClassifyLine(st_.current);
  if (st_.diagnostics) {
    if (kind == LineKind::kCommand && !IsKnownCommand(CommandText(st_.current))) {
      Warn("unknown command line, skipped");
    } else if (kind == LineKind::kText) {
      const std::string fault = st_.englishMode                   ? FormulaBracketFault(st_.current)
                                : BracketsBalanced(st_.current) ? std::string()
                                                                : BracketFault(st_.current);
      if (!fault.empty()) Warn("unbalanced brackets: " + fault);
    }
  }
  switch (kind) {
    case LineKind::kCommand:
      ApplyCommand(st_.current, sink);
      break;
    case LineKind::kBlank:
      OutputText(BlankLineText(st_.englishMode), sink);
      break;
    case LineKind::kEmpty:
      if (st_.ruleMode) OutputEmptyRuleRow(sink);
      break;
    case LineKind::kText:
      OutputText(st_.current, sink);
      break;
  }
}

bool DocumentReader::FormatRange(const FormatRangeRequest& req, LineSink& sink, Console& console) {
  printing_ = req.printing;
  st_.errorText.clear();
  sink.BeginJob();
  st_.page = PageState{};
  if (printing_) sink.PrinterStart();
  st_.page.vpos = PageState::kNoPage;
  st_.page.linesOnPage = 1;
  st_.ruleFlag = false;

  const int first = std::max(1, req.firstLine);
  const int last = std::min(req.lastLine, doc_.LineCount());
  st_.lineNo = first;
  ResetCatchUp();
  CatchUp(first);

  lastOutputLine_ = 0;
  for (int n = last; n >= first; --n) {
    const std::string_view line = doc_.Line(n);
    const LineKind kind = ClassifyLine(line);
    if (kind == LineKind::kText || kind == LineKind::kBlank ||
        (kind == LineKind::kCommand &&
         (IsCommandLine("!Feed", line) || IsCommandLine("!Kei", line) || IsCommandLine("!KeiEnd", line)))) {
      lastOutputLine_ = n;
      break;
    }
  }

  if (first <= last) {
    st_.rangeLast = last;
    st_.nextLineNo = first;
    st_.atEnd = false;
    st_.current.clear();
    st_.next = WorkCopy(doc_.Line(first));
    if (st_.ruleMode) ConvertRuleBars(st_.next, st_.rulePattern, st_.englishMode);
    if (printing_) sink.PrinterProportional();

    for (;;) {
      NextLine();
      if (console.KeyWaitingWhileBusy() && console.HeldKey() != kEsc) st_.stopRequest = true;
      sink.ShowProgress();
      HandleCurrentLine(sink);
      if (printing_ && st_.stopRequest) sink.StopDialogue();
      if (st_.atEnd || st_.HasError() || st_.page.pageCounter > req.lastPage) break;
      if (console.HeldKey() == kEsc) {
        console.ClearHeldKey();
        st_.SetError("User Stop");
        break;
      }
    }
  } else {
    st_.current.clear();
    st_.next.clear();
    st_.atEnd = true;
  }

  if (printing_) sink.PrinterReset();
  if (st_.HasError()) {
    st_.SetError(st_.errorText);
    console.Write("\x1b[31;7m");
    console.Write(VisibleSjis(st_.errorText));
  }
  return !st_.HasError();
}

}  // namespace vm
