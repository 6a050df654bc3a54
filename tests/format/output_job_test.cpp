// The print job: options, copies, the questions around the job, the stop
// dialogue, errors in lines, printers that fail, screenshots, and a long
// document of random text.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "output_test_support.h"
#include "printer/printer_destination.h"

namespace vm {
namespace {

using output_test::Rig;
using output_test::SettingsText;
using output_test::Shape;

// Matches whole tokens only, so it suits the bare ones such as "start", "ff" and "reset". Text
// tokens carry their bytes after "t:" and have to be matched by prefix instead.
int Count(const std::vector<std::string>& shape, const std::string& token) {
  return static_cast<int>(std::count(shape.begin(), shape.end(), token));
}

TEST(JobOptions, ReadsTheOptionString) {
  struct Case {
    std::string text;
    bool print, answers, contents, index, screen, preview;
    int copies, first, last;
  };
  // Without a page range the limits are -2000 and 2000; "S2P3~4" gives copies 2, first 3 and last
  // 4. In these rows Preview() holds just where print, contents, index and screen are all false,
  // so "AN" and the empty string are previews, while "C" and "PI" are not, though they do not
  // print either.
  const Case cases[] = {
      {"NP", true, false, false, false, false, false, 1, -2000, 2000},
      {"AP", true, true, false, false, false, false, 1, -2000, 2000},
      {"ad", false, true, false, false, true, false, 1, -2000, 2000},
      {"AN", false, true, false, false, false, true, 1, -2000, 2000},
      {"S2P3~4", true, false, false, false, false, false, 2, 3, 4},
      {"C", false, false, true, false, false, false, 1, -2000, 2000},
      {"PI", false, false, false, true, false, false, 1, -2000, 2000},  // collecting prints nothing
      {"DP", true, false, false, false, false, false, 1, -2000, 2000},
      {"", false, false, false, false, false, true, 1, -2000, 2000},
  };
  for (const Case& c : cases) {
    const JobOptions o = ParseJobOptions(c.text);
    EXPECT_EQ(o.print, c.print) << c.text;
    EXPECT_EQ(o.answers, c.answers) << c.text;
    EXPECT_EQ(o.contents, c.contents) << c.text;
    EXPECT_EQ(o.index, c.index) << c.text;
    EXPECT_EQ(o.screen, c.screen) << c.text;
    EXPECT_EQ(o.Preview(), c.preview) << c.text;
    EXPECT_EQ(o.copies, c.copies) << c.text;
    EXPECT_EQ(o.firstPage, c.first) << c.text;
    EXPECT_EQ(o.lastPage, c.last) << c.text;
  }
}

TEST(PrintJob, BannerNamesTheJobAndThePrinter) {
  Rig rig(SettingsText("PR", "B5"));
  rig.Run({"a"}, "NP");
  const std::string& out = rig.keys.out;
  EXPECT_NE(out.find(std::string(36, '*')), std::string::npos);
  EXPECT_NE(out.find("V.8.23c"), std::string::npos);
  EXPECT_NE(out.find("* NEC PC-9801/9821 & PR/NM/VP(ESCP)*"), std::string::npos);
  EXPECT_NE(out.find("Printer=NEC PR series\r\nPress [RET] : "), std::string::npos);
  EXPECT_NE(out.find(" Press any key to return : "), std::string::npos);
}

// With automatic off the job waits for a key even when there is nothing to format. The emptied
// queue shows that the one typed key was read, and the zero count that no further key was waited
// for.
TEST(PrintJob, EmptyOptionsFormatNothingAndWaitForTheKey) {
  Rig rig(SettingsText("VP", "B5"));
  rig.f->job.automatic = false;
  rig.keys.Type("x");
  const PrintJobResult r = rig.Run({"a"}, "");
  EXPECT_FALSE(r.formatted);
  EXPECT_EQ(rig.printer.opened, 0);
  EXPECT_TRUE(rig.keys.keys.empty());
  EXPECT_EQ(rig.keys.waitsUnanswered, 0);
}

TEST(PrintJob, AnyKeyButReturnSkipsTheFormatting) {
  Rig rig(SettingsText("VP", "B5"));
  rig.f->job.automatic = false;
  rig.keys.Type("xx");  // "Press [RET] : " and the final key
  PrintJobResult r = rig.Run({"a"}, "NP");
  EXPECT_FALSE(r.formatted);
  EXPECT_TRUE(rig.printer.bytes.empty());

  // RET at "Press [RET] : ", nothing while the line prints, RET at the end.
  rig.keys.keys = {'\r', -1, -1, -1, -1, '\r'};
  // The same rig serves both runs. The first left the printer's bytes empty, so whatever is found
  // now comes from this run.
  r = rig.Run({"a"}, "NP");
  EXPECT_TRUE(r.formatted);
  EXPECT_FALSE(rig.printer.bytes.empty());
  // RET at the end ejects the page.
  EXPECT_EQ(rig.printer.bytes.back(), '\x0c');
}

TEST(PrintJob, CopiesOfAPageRange) {
  // PH=60 leaves room for one line on a page, so the five lines make five pages and P3~4 picks the
  // third and fourth lines.
  Rig rig(SettingsText("VP", "B5", "PH=60"));
  const PrintJobResult r = rig.Run({"一", "二", "三", "四", "五"}, "S2P3~4");
  EXPECT_TRUE(r.ok);
  const std::vector<std::string> s = Shape(rig.printer.bytes);
  // Two passes, each from its start to its reset.
  EXPECT_EQ(Count(s, "start"), 2);
  // A reset for every start means that each copy is a complete pass of its own, not a repeat
  // inside one pass.
  EXPECT_EQ(Count(s, "reset"), 2);
  // Within a pass one FF (before page 4); between the passes one; one at
  // the end of the job.
  EXPECT_EQ(Count(s, "ff"), 4);
  // 三 四, twice (the kanji of the lines, not the page numbers of the feet).
  std::string texts;
  // Three kanji pass this filter but only two are expected below. The third, "t:8^", would break
  // the comparison if its page were printed as well.
  for (const std::string& t : s)
    if (t == "t:;0" || t == "t:;M" || t == "t:8^") texts += t.substr(2) + " ";
  EXPECT_EQ(texts, ";0 ;M ;0 ;M ");
}

// The count is of pages that reached the printer, every copy counted.
TEST(PrintJob, CountsThePagesThatReachedThePrinter) {
  const std::vector<std::string> fivePages = {"一", "二", "三", "四", "五"};
  struct Case {
    std::vector<std::string> doc;
    const char* options;
    int copies, printed, starts;  // starts: passes that reached the printer
  } cases[] = {
      {fivePages, "NP", 1, 5, 1},
      {fivePages, "S2P3~4", 2, 4, 2},
      {{"a"}, "PS3", 3, 3, 3},
      {fivePages, "P7~9", 1, 0, 1},  // after the last page: formatted, nothing on paper
      {fivePages, "PS0", 0, 0, 0},   // no copy: nothing formatted
  };
  // The count is pages in range times copies: "S2P3~4" gives 2 x 2 = 4, and "PS3" on a single page
  // gives 1 x 3 = 3. "P7~9" still sends one start although no page falls in its range, whereas
  // "PS0" sends none.
  for (const Case& c : cases) {
    Rig rig(SettingsText("VP", "B5", "PH=60"));
    const PrintJobResult r = rig.Run(c.doc, c.options);
    EXPECT_TRUE(r.ok) << c.options;
    EXPECT_EQ(r.copies, c.copies) << c.options;
    EXPECT_EQ(r.pagesPrinted, c.printed) << c.options;
    const std::vector<std::string> s = Shape(rig.printer.bytes);
    EXPECT_EQ(Count(s, "start"), c.starts) << c.options;
    // A page on paper is a page with text on it.
    int texts = 0;
    // rfind with position 0 can only match at the very start, which makes it a prefix test. The
    // sum is checked only against zero, because the page numbers in the feet are text too and so a
    // page can hold more than one such token.
    for (const std::string& t : s) texts += t.rfind("t:", 0) == 0;
    if (c.printed == 0) {
      EXPECT_EQ(texts, 0) << c.options;
    }
  }
}

TEST(PrintJob, AnErrorInALineEndsTheJobAfterIt) {
  Rig rig(SettingsText("VP", "B5"));
  const PrintJobResult r = rig.Run({"a", "((((((((((((x))))))))))))", "b"}, "NP");
  EXPECT_FALSE(r.ok);
  // The first 26 characters are the fixed wording and one bracket of the line. The limit of 32
  // leaves room for six more, so a long line is not echoed whole.
  EXPECT_EQ(r.error.substr(0, 26), "Too Many Nest '(,{,[' in (");
  EXPECT_LE(r.error.size(), 32u);
  // The failing line itself is counted as the last one; "b" after it is never reached.
  EXPECT_EQ(r.lastLine, 2);
  EXPECT_NE(rig.keys.out.find("\x1b[31;7m" + r.error), std::string::npos);
}

TEST(PrintJob, EscBetweenLinesIsUserStop) {
  Rig rig(SettingsText("VP", "B5"));
  // Each -1 is a look at the keyboard that finds no key, so ESC arrives on the third look. The
  // bound on lastLine is loose, so the test does not depend on how many looks a line takes.
  rig.keys.keys = {-1, -1, 0x1b};
  const PrintJobResult r = rig.Run({"a", "b", "c", "d", "e", "f"}, "NP");
  EXPECT_EQ(r.error, "User Stop");
  EXPECT_LT(r.lastLine, 6);
}

TEST(PrintJob, StopDialogueResumesOrAborts) {
  {
    // A key while printing: the dialogue reads it; any other key resumes.
    Rig rig(SettingsText("VP", "B5"));
    rig.keys.keys = {-1, 'x'};
    const PrintJobResult r = rig.Run({"a", "b", "c"}, "NP");
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_NE(rig.keys.out.find("\x1b[32;7m>"), std::string::npos);
    EXPECT_EQ(r.lastLine, 3);
  }
  {
    // Blank pauses; "." shows page 1; ESC ends the pause and the job.
    Rig rig(SettingsText("VP", "B5"));
    rig.keys.keys = {-1, ' ', -1, '.', 0x1b};
    const PrintJobResult r = rig.Run({"a", "b", "c", "d"}, "NP");
    // ESC inside the pause ends with a different message from ESC between lines, which gives "User
    // Stop".
    EXPECT_EQ(r.error, "User abort.");
    EXPECT_LT(r.lastLine, 4);
  }
}

TEST(PrintJob, APrinterThatStopsTakingBytesEndsTheJob) {
  Rig rig(SettingsText("VP", "B5"));
  // The limit is reached within the first lines. The bound of 10 out of 40 shows that the job
  // stops near the failure and does not format the rest for nothing.
  rig.printer.failAfter = 400;
  std::vector<std::string> doc(40, "x+y");
  const PrintJobResult r = rig.Run(doc, "NP");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "Printer stopped");
  EXPECT_LT(r.lastLine, 10);
  EXPECT_NE(rig.keys.out.find("the printer took no more bytes"), std::string::npos);
}

// A destination of the program's own kinds, for the failures of real sinks.
class DestinationOutput : public PrinterOutput {
 public:
  explicit DestinationOutput(PrinterDestination d, int stallMs = 200) : dest_(std::move(d)), stallMs_(stallMs) {}
  // Takes family and paper from the job's settings and opens the real destination, so a failure
  // takes the same path as outside the tests.
  std::unique_ptr<PrinterPort> OpenJob(const PageSettings& s) override {
    PrinterJobInfo info;
    info.family = s.prn;
    info.paper = s.paper;
    info.stallMs = stallMs_;
    return OpenPrinterJob(dest_, info);
  }

 private:
  PrinterDestination dest_;
  int stallMs_;
};

// A printer that is connected but never takes anything. The read end stays open without being
// read, because closing it would make writes fail at once instead of stalling.
class PipePrinter : public PrinterOutput {
 public:
  PipePrinter() {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    read_ = fds[0];
    write_ = fds[1];
  }
  ~PipePrinter() override { close(read_); }
  std::unique_ptr<PrinterPort> OpenJob(const PageSettings&) override {
    // Nobody reads: once the pipe is full the printer takes no byte.
    fcntl(write_, F_SETFL, O_NONBLOCK);
    // In non-blocking mode a write to the full pipe returns at once, so the port can give up after
    // its stall time; a blocking write would hang the test.
    return std::make_unique<DevicePrinterPort>(write_, "stuck printer", 200);
  }

 private:
  int read_ = -1, write_ = -1;
};

TEST(PrintJob, FailingDestinationsEndTheJobWithAMessage) {
  // 400 lines make a stream larger than the pipe can hold, which the stuck printer case needs.
  std::vector<std::string> doc(400, "x^2+y^2=z^2 and more text to make the bands wide enough");
  {
    Rig rig(SettingsText("VP", "B5"));
    DestinationOutput out({PrinterDestKind::kPath, "/nonexistent-dir/out.prn"});
    // The formatter is given only a pointer, so the output has to live until Run returns.
    rig.f->printer = &out;
    const PrintJobResult r = rig.Run(doc, "NP");
    EXPECT_FALSE(r.ok);
    // The port cannot be opened, so the job ends before any line is formatted.
    EXPECT_FALSE(r.formatted);
    EXPECT_FALSE(r.error.empty());
  }
  {
    Rig rig(SettingsText("VP", "B5"));
    // The command may be gone before or after the first bytes are written, so only the failure and
    // its message are checked, not how far the job came.
    DestinationOutput out({PrinterDestKind::kCommand, "exit 3"});
    rig.f->printer = &out;
    const PrintJobResult r = rig.Run(doc, "NP");
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.empty());
  }
  {
    Rig rig(SettingsText("VP", "B5"));
    PipePrinter out;
    rig.f->printer = &out;
    const PrintJobResult r = rig.Run(doc, "NP");
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.empty());
    EXPECT_LT(r.lastLine, 400);
  }
}

// "AD" shows the job on the screen without opening the printer, yet keeps the VP family and its
// page width. The preview of "AN", tested further down, switches to kPrnScreen and a width of its
// own.
TEST(PrintJob, ScreenJobKeepsThePrintersMetrics) {
  Rig rig(SettingsText("VP", "A4"));
  rig.keys.keys = {-1, -1, -1, -1, -1, '\r'};
  const PrintJobResult r = rig.Run({"a"}, "AD", 2);
  EXPECT_TRUE(r.ok) << r.error;
  EXPECT_EQ(rig.printer.opened, 0);
  EXPECT_EQ(rig.f->settings.prn, kPrnVP);
  EXPECT_EQ(rig.f->settings.PW, 1170);
  EXPECT_EQ(rig.f->job.family, kPrnVP);
  EXPECT_EQ(rig.f->job.scale, 2);
}

TEST(PrintJob, MissingSettingsFileIsNoSuccess) {
  Rig rig(SettingsText("VP", "B5"));
  // The file goes only after the rig has been built, so it is Run that finds it missing.
  std::filesystem::remove(rig.home.Path() + "VQOPT.VM8");
  const PrintJobResult r = rig.Run({"a"}, "NP");
  EXPECT_FALSE(r.ok);
  EXPECT_NE(rig.keys.out.find("\"VQOPT.VM8\" not exists."), std::string::npos);
}

TEST(PrintJob, PreviewUsesTheScreenDeviceAndSavesScreenshots) {
  Rig rig(SettingsText("VP", "B5"));
  // mkdtemp writes the final name into this buffer, so it must be a writable array and not a
  // string literal.
  char tmpl[] = "/tmp/vm_shots_XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  rig.screen.SetScreenshotPrefix(dir + "/s");
  rig.keys.keys = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, '\r'};
  const PrintJobResult r = rig.Run({"a", "!PageNew", "b"}, "AN");
  EXPECT_TRUE(r.ok) << r.error;
  EXPECT_EQ(rig.f->settings.prn, kPrnScreen);
  EXPECT_EQ(rig.f->settings.PW, 632);
  // One at the pause after page 1, one at the end.
  EXPECT_EQ(rig.screen.ScreenshotCount(), 2);
  EXPECT_TRUE(std::filesystem::exists(dir + "/s-001.png"));
  EXPECT_TRUE(std::filesystem::exists(dir + "/s-002.png"));
  // The checks above are EXPECTs, which do not leave the test, so the directory is removed even
  // when one of them fails.
  std::filesystem::remove_all(dir);
}

TEST(PrintJob, LongDocumentOfRandomTextFormatsOrStopsWithAMessage) {
  // The fixed seed gives the same document on every run, so a failure can be repeated.
  std::mt19937 rng(8);
  // The pieces are Shift-JIS bytes, hence RunRaw below. The lone lead byte "\x81" puts broken
  // two-byte characters into the lines, and the cut at 127 bytes can split one as well.
  const std::string pieces[] = {"x", "^", "/", "(", ")", "[", "]", "{", "}", "$", "@", " ", "|", "sqrt(",
                                "sum(", "int(", "mat(", "!", "'", "\x8a\xbf", "\x8e\x9a", "\x82\xa0",
                                "a", "1", "\\", "#", "_", "*", ",", "\x81", "center(", "box(", "bai("};
  std::vector<std::string> doc;
  for (int i = 0; i < 5000; ++i) {
    std::string line;
    const int n = static_cast<int>(rng() % 30);
    for (int k = 0; k < n; ++k) line += pieces[rng() % (sizeof pieces / sizeof pieces[0])];
    doc.push_back(line.substr(0, 127));
  }
  for (const char* options : {"NP", "AN"}) {
    Rig rig(SettingsText("VP", "A4"));
    rig.keys.keys.assign(200, '\r');
    const PrintJobResult r = rig.RunRaw(doc, options);
    // The job may stop at a bad line, but it must have begun formatting, and a stop must carry a
    // message.
    EXPECT_TRUE(r.formatted);
    if (!r.ok) {
      EXPECT_FALSE(r.error.empty());
    }
    // This holds for a job stopped by an error too: the tree of the failing line must also go back
    // to the pool.
    EXPECT_EQ(rig.f->pool.Live(), 0u) << "box trees are freed after every line";
  }
}

}  // namespace
}  // namespace vm
