// The reading loop: line kinds, both command groups, rule blocks, the end
// conditions and the error text, driven through a recording line sink.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/fake_console.h"
#include "config/settings.h"
#include "format/document_reader.h"
#include "format/line_kind.h"
#include "reader_fakes.h"

namespace vm {
namespace {

using reader_test::RecordingSink;
using test_support::FakeConsole;
using Events = std::vector<std::string>;

// One job over a whole document.
struct Job {
  // The tests change fields such as settings, first, last or the sink's flags between this
  // constructor and Run, so nothing is read from the document here.
  explicit Job(std::vector<std::string> lines) : doc(std::move(lines)), sink(st), console(backend) {
    ApplySettingsDefaults(settings);
    settings.englishDefault = false;  // documents start in math mode here
    // A run goes back to these saved values for the keys that "!FMT" changes: after a run that set
    // KW to 20, the next one starts with 30 again.
    SaveSettings(settings);
    // The sink's StopDialogue clears the held key through this pointer; with a null pointer it
    // would leave the key held.
    sink.console = &console;
  }
  // Each call makes a new reader, but the document, the settings, the state and the sink's events
  // stay from the call before. A test that runs a job twice has to clear the events itself.
  bool Run(bool printing = false, int lastPage = 2000) {
    FormatRangeRequest req;
    req.firstLine = first;
    // A last line of 0 stands for the whole document, so a test that wants an empty range must put
    // the first line after the last instead, as 2 and 1.
    req.lastLine = last == 0 ? doc.LineCount() : last;
    req.lastPage = lastPage;
    req.printing = printing;
    DocumentReader reader(doc, settings, st);
    return reader.FormatRange(req, sink, console);
  }
  // The events without the bookkeeping ones.
  Events Lines() const {
    // What stays are the events of the document's own lines, page starts and the stop dialogue.
    // Tests that care about the printer's start, reset or proportional switch look at sink.events
    // directly.
    Events out;
    for (const auto& e : sink.events) {
      if (e != "begin" && e != "prn-start" && e != "prn-reset" && e.rfind("prop:", 0) != 0) out.push_back(e);
    }
    return out;
  }

  // The order of these members matters: the sink keeps a reference to st and the console works on
  // backend, so each must be declared after what it refers to.
  VectorDocument doc;
  PageSettings settings;
  FormatterState st;
  RecordingSink sink;
  FakeConsole backend;
  Console console;
  // Lines count from 1 and both ends belong to the range.
  int first = 1, last = 0;
};

// An apostrophe makes a blank line only when it stands alone or a space follows, and a command's
// "!" must be the first character or come right after a leading "{".
TEST(LineKind, Classify) {
  struct Case {
    const char* line;
    LineKind kind;
  } cases[] = {
      {"!English", LineKind::kCommand}, {"{!English}", LineKind::kCommand}, {"{!", LineKind::kCommand},
      {"!", LineKind::kCommand},        {"'", LineKind::kBlank},            {"' comment", LineKind::kBlank},
      {"'x", LineKind::kText},          {"", LineKind::kEmpty},             {"{x}", LineKind::kText},
      {" !x", LineKind::kText},         {"x+1", LineKind::kText},
  };
  for (const auto& c : cases) EXPECT_EQ(ClassifyLine(c.line), c.kind) << c.line;
  // The braces around a command are taken off, so later tests of the name see one form. An opening
  // "{!" with nothing after it gives an empty text, not a lone "!".
  EXPECT_EQ(CommandText("{!English}"), "!English");
  EXPECT_EQ(CommandText("{!"), "");
  EXPECT_EQ(CommandText("!Math"), "!Math");
  // Braced and bare forms match alike, but a common beginning is not enough: "!Kei" must not be
  // taken for "!KeiEnd", or a rule block would start again where it should end.
  EXPECT_TRUE(IsCommandLine("!KeiEnd", "{!KeiEnd}"));
  EXPECT_FALSE(IsCommandLine("!Kei", "!KeiEnd"));
}

// The two apostrophe lines each put out the same filler line, while the empty line and the "!Foot"
// command give the sink nothing. That leaves four lines for six document lines.
TEST(ReadingLoop, TextBlankEmptyAndCommandLines) {
  Job job({"x+1", "' a comment", "", "!Foot=center(x)", "'", "y"});
  EXPECT_TRUE(job.Run());
  EXPECT_EQ(job.Lines(), (Events{"page", "line:x+1", "line:\x81\x40 diag(0)", "line:\x81\x40 diag(0)", "line:y"}));
  EXPECT_EQ(job.sink.events.front(), "begin");
  // Lines without output count too, so this is the document's line number and not the number of
  // lines put out.
  EXPECT_EQ(job.st.lineNo, 6);
  EXPECT_TRUE(job.st.atEnd);
}

// In English mode the filler's formula has to stand inside "{@ }", since plain text there is not
// read as math.
TEST(ReadingLoop, BlankLineInEnglishMode) {
  Job job({"!English", "'"});
  job.Run();
  EXPECT_EQ(job.Lines(), (Events{"page", "line:\x81\x40 {@diag(0)}"}));
}

// A command name must be a whole word in the right case: a space and a comment may follow it, but
// a further letter makes it another, unknown command that is skipped without output.
TEST(ReadingLoop, EnglishModeSwitches) {
  struct Case {
    std::vector<std::string> lines;
    const char* mode;  // mode of the last (text) line
  } cases[] = {
      {{"x"}, "M"},
      {{"!English", "x"}, "E"},
      {{"{!English}", "x"}, "E"},
      {{"!English comment", "x"}, "E"},
      {{"!Englishish", "x"}, "M"},  // no command: skipped
      {{"!english", "x"}, "M"},     // case-sensitive
      {{"!English", "!Math", "x"}, "M"},
  };
  for (const auto& c : cases) {
    Job job(c.lines);
    job.sink.recordEnglish = true;
    job.Run();
    ASSERT_FALSE(job.sink.events.empty());
    EXPECT_EQ(job.Lines().back(), std::string("line:x|") + c.mode) << c.lines[0];
  }
}

TEST(ReadingLoop, EnglishDefaultFromTheSettings) {
  Job job({"x"});
  // This is set after the constructor saved false, and the job still starts in English mode: the
  // default comes from the live settings and not from the saved copy.
  job.settings.englishDefault = true;
  job.sink.recordEnglish = true;
  job.Run();
  EXPECT_EQ(job.Lines().back(), "line:x|E");
}

// The flags are looked at after the whole document has run, so the last command of each case
// decides. The pointer to member lets one table cover different flags.
TEST(ReadingLoop, ModeCommands) {
  struct Case {
    std::vector<std::string> lines;
    bool FormatterState::*flag;
    bool value;
  } cases[] = {
      {{"!FullWidth"}, &FormatterState::fullWidth, true},
      {{"!FullWidth", "!FullEnd"}, &FormatterState::fullWidth, false},
      {{"!FullWidthx"}, &FormatterState::fullWidth, false},
      {{"!NoAdj"}, &FormatterState::adjust, false},
      {{"!NoAdj", "!Adjust"}, &FormatterState::adjust, true},
      {{"!Alt2P"}, &FormatterState::twoPass, true},
      {{"!Alt2P", "!NoAlt"}, &FormatterState::twoPass, false},
      {{"!Answer"}, &FormatterState::answerMode, true},
      {{"!Answer", "!AnsEnd"}, &FormatterState::answerMode, false},
      {{"!FMT Prop+3"}, &FormatterState::propMode, true},
      {{"!FMT Prop+3", "!FMT Prop-"}, &FormatterState::propMode, false},
  };
  for (const auto& c : cases) {
    Job job(c.lines);
    job.Run();
    // Member access binds tighter than ".*", so c.flag is taken first and then applied to job.st;
    // no brackets are needed.
    EXPECT_EQ(job.st.*c.flag, c.value) << c.lines.back();
  }
}

TEST(ReadingLoop, FullEndResetsTheStretch) {
  Job job({"!FullWidth", "!FullEnd"});
  job.st.stretchFactor = 1.5;
  job.Run();
  EXPECT_EQ(job.st.stretchFactor, 1.0);
}

TEST(ReadingLoop, FmtKeysProportionalAndPrinterSwitch) {
  Job job({"!FMT KW=24 Prop+3", "!FMT Prop"});
  job.Run(true);
  EXPECT_EQ(job.settings.KW, 24);
  EXPECT_TRUE(job.st.propMode);
  EXPECT_EQ(job.st.propOffset, 3);  // "Prop" alone keeps the offset
  // The proportional switch is sent once at the start of the job and once for each "!FMT" line,
  // even though the second one changes nothing. The printer reset comes last.
  EXPECT_EQ(job.sink.events,
            (Events{"begin", "prn-start", "prop:off:0", "prop:on:3", "prop:on:3", "prn-reset"}));
}

// The format gone back to is the one the document's first "!FMT" set, KW 24 and offset 2, and
// neither the second line's 20 nor the saved default of 30.
TEST(ReadingLoop, BareFmtGoesBackToTheOpeningFormat) {
  Job job({"!FMT KW=24 Prop+2", "!FMT KW=20 Prop-", "!FMT"});
  job.Run();
  EXPECT_EQ(job.settings.KW, 24);
  EXPECT_TRUE(job.st.propMode);
  EXPECT_EQ(job.st.propOffset, 2);
}

TEST(ReadingLoop, FmtPageNumberSetsThePageBase) {
  // Page 3 with page base 0: "P.5" makes the base 2.
  Job job({"a", "!PageNew", "b", "!PageNew", "c", "!FMT P.5"});
  job.Run();
  EXPECT_EQ(job.st.page.pageCounter, 3);
  EXPECT_EQ(job.settings.PB, 2);
  // The number shown is the page counter plus the base, here 3 + 2.
  EXPECT_EQ(job.st.page.PageNumber(job.settings), 5);
}

// Both the command and the sink can begin a page. After a leading "!PageNew" the vertical position
// is 0, so the sink does not begin a second page when "x" arrives.
TEST(ReadingLoop, PageNew) {
  struct Case {
    std::vector<std::string> lines;
    Events events;
  } cases[] = {
      // As the first line of a job it begins page 1 at once.
      {{"!PageNew", "x"}, {"page", "line:x"}},
      // Two in a row: the second finds no line on the new page.
      {{"x", "!PageNew", "!PageNew", "y"}, {"page", "line:x", "page", "line:y"}},
      {{"x", "!PageNew comment"}, {"page", "line:x", "page"}},
  };
  for (const auto& c : cases) {
    Job job(c.lines);
    job.Run();
    EXPECT_EQ(job.Lines(), c.events) << c.lines[0];
  }
}

// Paper only moves forward: with 20 dots used, "to 300" feeds 280, while "to 10" and a missing
// number feed nothing. The sink's FeedPaper leaves the position alone, so the 300 expected
// afterwards is set by the reader.
TEST(ReadingLoop, Feed) {
  struct Case {
    std::vector<std::string> lines;
    Events events;
    int vpos;
  } cases[] = {
      // No page begun yet: feed by the number itself.
      {{"!Feed to 300"}, {"feed:300"}, PageState::kNoPage},
      // One line of 20 dots on the page: feed the difference.
      {{"x", "!Feed to 300"}, {"page", "line:x", "feed:280"}, 300},
      {{"x", "!Feed to 10"}, {"page", "line:x"}, 20},
      {{"x", "!Feed"}, {"page", "line:x"}, 20},
  };
  for (const auto& c : cases) {
    Job job(c.lines);
    job.Run();
    EXPECT_EQ(job.Lines(), c.events) << c.lines.back();
    EXPECT_EQ(job.st.page.vpos, c.vpos) << c.lines.back();
  }
}

// The sink gets the whole command line, name included. A longer word such as "!TableEnd" or
// "!Tablex" does not count as a table line.
TEST(ReadingLoop, TableLine) {
  Job job({"!Table Sales", "!TableEnd", "!Tablex"});
  job.Run();
  EXPECT_EQ(job.Lines(), (Events{"table:!Table Sales"}));
}

TEST(ReadingLoop, RuleBlockBands) {
  // A text row, two empty lines, a text row, one empty line: the top rule
  // at the first row's upper edge, the band of the second empty line, and
  // the bottom band of the last empty line.
  Job job({"!Kei", "+----+----+", "|a|b|", "", "", "|c|d|", "", "!KeiEnd", "e"});
  job.Run();
  // The pattern line itself gives the first "rule:screen", before any page has begun. The feed of
  // 9 comes from "!KeiEnd", and "e" no longer carries a row mark because the block is over.
  EXPECT_EQ(job.Lines(), (Events{"rule:screen", "page", "line:|a|b||top", "rule:screen",
                                 "rule:band", "line:|c|d||row", "rule:band", "feed:9", "line:e"}));
  EXPECT_FALSE(job.st.ruleMode);
}

// With no row to carry the top rule, the pattern line's own rule is printed as a band; in the test
// above, where a row follows, the same line gives only the screen's rule.
TEST(ReadingLoop, RuleBlockEndingAtOnce) {
  Job job({"!Kei", "+--+", "!KeiEnd"});
  job.Run();
  EXPECT_EQ(job.Lines(), (Events{"rule:band", "feed:9"}));
}

TEST(ReadingLoop, RuleBlockPatternAndVerticalPosition) {
  Job job({"x", "!Kei", "+-#-:", "!KeiEnd"});
  job.Run();
  // The line takes 20 dots and the end of the block feeds 9. The fake's FeedPaper does not add
  // them, so the reader must.
  EXPECT_EQ(job.st.page.vpos, 20 + 9);
  EXPECT_EQ(job.st.rulePattern.Code(1), kRuleNone);  // cleared by "!KeiEnd"

  // Without "!KeiEnd" the pattern is still there after the run. Positions count from 1: in "+-#-:"
  // the "#" is at 3 and the ":" at 5.
  Job open({"!Kei", "+-#-:", "row"});
  open.Run();
  EXPECT_TRUE(open.st.ruleMode);
  EXPECT_EQ(open.st.rulePattern.Code(3), kRuleDoubleBar);
  EXPECT_EQ(open.st.rulePattern.Code(5), kRuleDottedBar);
}

// "!Kei" takes its pattern from the line after it. When there is none, the mode is still switched
// on and the line number does not run past the document.
TEST(ReadingLoop, KeiAsTheLastLine) {
  Job job({"x", "!Kei"});
  job.Run();
  EXPECT_TRUE(job.st.ruleMode);
  EXPECT_EQ(job.st.lineNo, 2);
}

// The sink records "bad" before it sets the error text, so the line shows up in the events; "c" is
// never reached and lineNo stays at the line that failed.
TEST(ReadingLoop, ErrorEndsTheLoopAfterTheLine) {
  Job job({"a", "bad", "c"});
  job.sink.failOn = "bad";
  EXPECT_FALSE(job.Run());
  EXPECT_EQ(job.Lines(), (Events{"page", "line:a", "line:bad"}));
  EXPECT_EQ(job.st.errorText, "Bad line");
  EXPECT_EQ(job.backend.out, "\x1b[31;7mBad line");
  EXPECT_EQ(job.st.lineNo, 2);
}

TEST(ReadingLoop, ErrorTextHoldsAtMost32) {
  FormatterState st;
  st.SetError("Too Many Nest '(,{,['");
  st.SetErrorInLine("((((((((((((x))))))))))))");
  // The message has 21 characters and " in " adds 4, which leaves room for 7 of the line's
  // brackets: 21 + 4 + 7 = 32.
  EXPECT_EQ(st.errorText, "Too Many Nest '(,{,[' in (((((((");
  EXPECT_EQ(st.errorText.size(), 32u);
}

// The second page is begun before the loop sees that it lies past the last one wanted. Hence a
// "page" event with no line after it, a counter of 2, and no error text.
TEST(ReadingLoop, StopsAfterTheLastPage) {
  Job job({"a", "!PageNew", "b", "!PageNew", "c"});
  job.Run(false, 1);
  EXPECT_EQ(job.Lines(), (Events{"page", "line:a", "page"}));
  EXPECT_EQ(job.st.page.pageCounter, 2);
  EXPECT_TRUE(job.st.errorText.empty());
}

TEST(ReadingLoop, EscIsUserStop) {
  Job job({"a", "b", "c"});
  // The first look at the keyboard finds nothing and the second finds ESC. The line in hand is
  // still finished, so "b" comes out and "c" does not.
  job.backend.NoKey();
  job.backend.Key(0x1B);
  EXPECT_FALSE(job.Run(true));
  EXPECT_EQ(job.Lines(), (Events{"page", "line:a", "line:b"}));
  EXPECT_EQ(job.st.errorText, "User Stop");
  // The request and the held key are cleared here without the stop dialogue, which would otherwise
  // show up in the events; a leftover key would stop the next job.
  EXPECT_FALSE(job.st.stopRequest);
  EXPECT_EQ(job.console.HeldKey(), 0);
  EXPECT_EQ(job.backend.out, "\x1b[31;7mUser Stop");
  EXPECT_EQ(job.sink.events.back(), "prn-reset");
}

// While printing, the key brings up the dialogue between two lines, and the job then goes on and
// succeeds. The dialogue clears the request, so it comes only once.
TEST(ReadingLoop, OtherKeyIsAStopRequest) {
  Job printing({"a", "b"});
  printing.backend.Type("x");
  EXPECT_TRUE(printing.Run(true));
  EXPECT_EQ(printing.Lines(), (Events{"page", "line:a", "stop-dialogue", "line:b"}));

  // On the screen the request waits for the next screen pause.
  Job screen({"a", "b"});
  screen.backend.Type("x");
  screen.Run(false);
  EXPECT_EQ(screen.Lines(), (Events{"page", "line:a", "line:b"}));
  EXPECT_TRUE(screen.st.stopRequest);
}

TEST(ReadingLoop, RangeInTheMiddleCatchesUp) {
  Job job({"!English", "!FMT KW=20", "!Kei", "+--+--+", "|a|b", "c"});
  job.first = 5;
  job.sink.recordEnglish = true;
  job.Run();
  EXPECT_EQ(job.settings.KW, 20);
  // The first line of the range is converted at once (English mode).
  EXPECT_EQ(job.Lines(), (Events{"page", "line:{@gx(1)}a{@gx(4)}b|top|E", "line:c|row|E"}));
}

// An empty range is a success with no output, not even a page. Limits outside the document are cut
// to it, so -5 to 99 over one line gives just that line.
TEST(ReadingLoop, RangeLimits) {
  Job empty({"a", "b"});
  empty.first = 2;
  empty.last = 1;
  EXPECT_TRUE(empty.Run());
  EXPECT_EQ(empty.Lines(), Events{});

  Job part({"a", "b", "c", "d"});
  part.first = 2;
  part.last = 3;
  part.Run();
  EXPECT_EQ(part.Lines(), (Events{"page", "line:b", "line:c"}));

  Job beyond({"a"});
  beyond.first = -5;
  beyond.last = 99;
  beyond.Run();
  EXPECT_EQ(beyond.Lines(), (Events{"page", "line:a"}));
}

TEST(ReadingLoop, EachJobStartsFromTheSavedSettings) {
  Job job({"!FMT KW=20 Prop+1", "!English", "x"});
  job.Run();
  EXPECT_EQ(job.settings.KW, 20);
  // A second run (the next copy) starts over from the saved values.
  job.doc.lines() = {"x"};
  job.sink.events.clear();
  job.sink.recordEnglish = true;
  job.Run();
  EXPECT_EQ(job.settings.KW, 30);
  EXPECT_FALSE(job.st.propMode);
  EXPECT_EQ(job.Lines().back(), "line:x|M");
}

// The string with a NUL byte is given its length, since a plain literal would end at that byte.
TEST(ReadingLoop, HostileLines) {
  // NUL bytes, lone lead bytes at line ends, 10 000-deep brackets, long lines.
  std::vector<std::string> lines = {
      std::string("a\0b", 3), "x\x81", "!\x81", "{!\x81", "'\x81", std::string(10000, '('),
      std::string(10000, '|'), "!Kei", std::string(300, '+'), std::string(10000, '|'), "", "\x81", "!KeiEnd\x81",
      "!Feed to -5", "!FMT P.-40000 Prop+999", "{", "{!}"};
  Job job(lines);
  job.Run();
  // Every text line reached the sink, cut to the working capacity.
  for (const auto& e : job.sink.events) EXPECT_LE(e.size(), 5 + kWorkLineMax + 4);
  EXPECT_TRUE(job.st.atEnd);
}

TEST(NextLine, CurrentAndNext) {
  VectorDocument doc({"a", "b", "c"});
  PageSettings s;
  FormatterState st;
  // The state is set up by hand as it stands before the first line: "a" waits as the next line and
  // nothing is current yet. Each call moves the next line to the current one and looks one line
  // ahead.
  st.rangeLast = 2;
  st.nextLineNo = 1;
  st.next = "a";
  DocumentReader r(doc, s, st);
  r.NextLine();
  EXPECT_EQ(st.current, "a");
  EXPECT_EQ(st.next, "b");
  EXPECT_EQ(st.lineNo, 1);
  EXPECT_FALSE(st.atEnd);
  r.NextLine();
  EXPECT_EQ(st.current, "b");
  EXPECT_EQ(st.next, "");  // line 3 lies outside the range
  // The end is reported while the last line is current, not one call later, so a loop must still
  // handle that line before it stops.
  EXPECT_TRUE(st.atEnd);
  // One call too many is harmless: it gives an empty line and leaves the number at the last line
  // of the range.
  r.NextLine();
  EXPECT_EQ(st.current, "");
  EXPECT_EQ(st.lineNo, 2);
}

TEST(PrinterResetBytes, PerFamily) {
  EXPECT_EQ(PrinterResetBytes(kPrnVP), "\x1b@");
  // The literal is in two pieces because a hex escape takes every hex digit that follows: written
  // as one, "c1" would become part of the escape.
  EXPECT_EQ(PrinterResetBytes(kPrnPR), "\x1b" "c1");
  EXPECT_EQ(PrinterResetBytes(kPrnNM), "\x1b" "c1");
  EXPECT_EQ(PrinterResetBytes(kPrnScreen), "");
}

}  // namespace
}  // namespace vm
