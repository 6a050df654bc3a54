/*
 * Tests the renderer that turns a TextScreen into terminal output, and the backend that drives a
 * real terminal through two descriptors. Renderer tests feed a model and compare the text Update
 * returns; since Update sends only what differs from its last call, many tests call it once first
 * to set the starting point. Backend tests use a pseudo-terminal pair: the test types and reads on
 * the master, and TtyBackend gets the slave. Where the backend's process is to end, it runs in a
 * forked child, and the parent checks the exit status and mostly the terminal's modes afterwards.
 */
#include "platform/tty_backend.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <random>
#include <string>

#include "../support/hostile_text.h"
#include "../support/scratch_dir.h"
#include "../support/write_faults.h"
#include "platform/output_file.h"
#include "util/visible_text.h"
#include "../support/pty_pair.h"

namespace vm {
namespace {

// The natural widths: what the model itself assumes.
int ModelWidth(std::string_view ch) { return static_cast<int>(ch.size()); }
// Plays a terminal that gives a two-byte character one column, where the model counts two.
int NarrowWidth(std::string_view) { return 1; }

TEST(TtyRenderer, ATerminalFedTheUpdatesShowsTheModel) {
  // The terminal is played by a second model: the renderer's output (plain
  // ANSI) must make it show the same characters and attributes.
  const std::string pieces[] = {"\x1b[32m", "\x1b[31;7m", "\x1b[0m", "\x1b[37m", "\x1b[0K", "\x1b[1L",
                                "\x1b[1M",  "\r\n",       "\x08",    "abc",     "\x82\xa0", "\xb1",
                                "\x1b[2J",  "\x88\x9f",   "\x1b[>5h", "\x1b[>5l"};
  // The fixed seed makes a failing step come back in the next run.
  std::mt19937 rng(11);
  TextScreen model, terminal;
  // One renderer serves all steps, because its memory of what the terminal shows is what could
  // drift from the truth.
  TtyRenderer r(&ModelWidth);
  for (int step = 0; step < 400; ++step) {
    // Twenty changes go in before each update, so edits that overlap or undo each other must still
    // merge into one correct result.
    for (int i = 0; i < 20; ++i) {
      if (rng() % 3 == 0) {
        model.Feed("\x1b[" + std::to_string(1 + rng() % 25) + ";" + std::to_string(1 + rng() % 80) + "H");
      } else {
        model.Feed(pieces[rng() % (sizeof pieces / sizeof pieces[0])]);
      }
    }
    terminal.Feed(r.Update(model));
    ASSERT_EQ(terminal.DumpText(), model.DumpText()) << "step " << step;
    ASSERT_EQ(terminal.DumpAttributes(), model.DumpAttributes()) << "step " << step;
    ASSERT_EQ(terminal.CursorColumn(), model.CursorColumn());
    ASSERT_EQ(terminal.CursorRow(), model.CursorRow());
    ASSERT_EQ(terminal.CursorVisible(), model.CursorVisible());
  }
}

// The renderer's output without its own cursor, colour and visibility
// sequences (ESC "[", parameters, a final letter).
std::string WithoutOwnSequences(const std::string& out) {
  std::string rest;
  for (size_t i = 0; i < out.size(); ++i) {
    // An ESC without "[" is kept in the result, where the caller's check for control bytes can
    // find it.
    if (out[i] == '\x1b' && i + 1 < out.size() && out[i + 1] == '[') {
      size_t j = i + 2;
      while (j < out.size() && (std::isdigit(static_cast<unsigned char>(out[j])) || out[j] == ';' || out[j] == '?'))
        ++j;
      // A sequence that is cut off, or has another character among its parameters, is not taken
      // for the renderer's own and stays in the result.
      if (j < out.size() && std::isalpha(static_cast<unsigned char>(out[j]))) {
        // In "\x1b[5;11HE" j stops at the H; with i set there, the loop's own step goes on to the
        // E.
        i = j;
        continue;
      }
    }
    rest += out[i];
  }
  return rest;
}

TEST(TtyRenderer, NoControlByteOfTheTextReachesTheTerminal) {
  // Whatever bytes reach the screen model, raw or shown, the terminal gets
  // characters and the renderer's own sequences only.
  for (const auto& h : test_support::HostileTexts()) {
    for (const std::string& text : {h.bytes, VisibleSjis(h.bytes)}) {
      TextScreen model;
      TtyRenderer r;
      model.Feed("\x1b[3;1H");
      // The added characters give a text that ends in an open sequence or a lone lead byte
      // something to run into.
      model.Feed(text + "\x82\xa0 end");
      const std::string sent = WithoutOwnSequences(r.Update(model));
      EXPECT_TRUE(IsVisibleSjis(sent)) << h.what << ": " << sent;
      // Checked again after conversion for the locale, since those are the bytes a terminal would
      // get.
      EXPECT_EQ(test_support::RawControls(LocaleOut::Convert(sent, LocaleEncoding())), "") << h.what;
    }
  }
}

TEST(TtyRenderer, SendsOnlyWhatChanged) {
  TextScreen model;
  TtyRenderer r(&ModelWidth);
  model.Feed("\x1b[5;10Hhello");
  r.Update(model);
  EXPECT_EQ(r.Update(model), "");  // nothing changed, the cursor is where it was
  model.Feed("\x1b[5;11HE");
  // Only the cell at row 5, column 11 is sent, with the cursor hidden meanwhile. Writing the E
  // leaves the cursor at column 12, where the model has it, so no second move follows.
  EXPECT_EQ(r.Update(model), "\x1b[?25l\x1b[5;11HE\x1b[?25h");
}

TEST(TtyRenderer, ColoursStartFromTheTerminalDefaults) {
  TextScreen model;
  TtyRenderer r(&ModelWidth);
  r.Update(model);
  model.Feed("\x1b[32;7mA\x1b[37mB\x1b[30mC");
  // Each change of attributes starts with a reset, so nothing carries over from the character
  // before. Colour 37 without reverse is the reset alone, which leaves B in the terminal's own
  // default colour.
  EXPECT_EQ(r.Update(model), "\x1b[?25l\x1b[0;32;7mA\x1b[0mB\x1b[0;30mC\x1b[?25h");
}

TEST(TtyRenderer, NarrowShownDoubleByteGetsABlankAndTheNextCellAgain) {
  TextScreen model;
  TtyRenderer r(&NarrowWidth);
  r.Update(model);
  model.Feed("\x83\xbf" "x");  // a Greek alpha, one column on many terminals
  // The model puts x in column 3, but this terminal stands at column 2 after the alpha. The blank
  // covers the second half, and the absolute move to column 3 makes the position certain again
  // before the x.
  EXPECT_EQ(r.Update(model), "\x1b[?25l\x83\xbf \x1b[1;3Hx\x1b[?25h");
}

TEST(TtyRenderer, BytesThatAreNoCharacterShowAsQuestionMarks) {
  TextScreen model;
  TtyRenderer r(&ModelWidth);
  r.Update(model);
  model.Feed("\x80\xfd\x82\r");
  // The 82h is a lead byte whose trail byte never comes, so it counts as a third bad byte. The \r
  // puts the model's cursor in column 1, hence the closing move.
  EXPECT_EQ(r.Update(model), "\x1b[?25l???\x1b[1;1H\x1b[?25h");
}

TEST(TtyRenderer, LibraryWidths) {
  EXPECT_EQ(TtyRenderer::TerminalWidth("\x82\xa0"), 2);  // あ
  EXPECT_EQ(TtyRenderer::TerminalWidth("\xb1"), 1);      // ｱ
  EXPECT_EQ(TtyRenderer::TerminalWidth("\x80"), 0);
}

// --- a real terminal: a pseudo-terminal pair -------------------------------

using Pty = ::test_support::PtyPair;

// Only the four flag words are compared, not the control characters or the speeds.
bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag && a.c_cflag == b.c_cflag;
}

TEST(TtyBackend, RawModeWhileRunningAndTheTerminalBackAfter) {
  Pty pty(80, 25);
  ASSERT_GE(pty.slave, 0);
  const termios before = pty.Modes();
  std::string error;
  auto tty = TtyBackend::Create(pty.slave, pty.slave, LocaleEncoding{}, error);
  ASSERT_TRUE(tty) << error;
  const termios raw = pty.Modes();
  // Without ICANON and ECHO keys come one by one and unechoed; without ISIG, Ctrl-C arrives as 03h
  // instead of raising a signal.
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  // ICRNL off keeps Enter as 0Dh, and IXON off lets Ctrl-S and Ctrl-Q through as keys.
  EXPECT_EQ(raw.c_iflag & (IXON | ICRNL), 0u);
  // Keys typed on the terminal come as key events; Ctrl-C is a key.
  ASSERT_EQ(write(pty.master, "\x03\x1b[A\xe3\x81\x82", 8), 8);
  KeyEvent ev = tty->WaitKey();
  EXPECT_EQ(ev.ch, 0x03);
  ev = tty->WaitKey();
  EXPECT_EQ(ev.scan, 0x48);
  ev = tty->WaitKey();
  EXPECT_EQ(ev.ch, 0x82);
  ev = tty->WaitKey();
  EXPECT_EQ(ev.ch, 0xA0);
  // The eighth byte written was the string's closing zero, which gives no key, so nothing may be
  // left.
  EXPECT_FALSE(tty->PollKey(ev));
  // A lone ESC arrives once the timeout has passed.
  ASSERT_EQ(write(pty.master, "\x1b", 1), 1);
  ev = tty->WaitKey();
  EXPECT_EQ(ev.ch, 0x1B);
  // Japanese goes out in UTF-8 inside the alternate screen.
  tty->Write("\x1b[2;3H\x93\xfa\x96\x7b");
  // Emptying the master here means the later Drain holds only what Finish sends.
  const std::string shown = pty.Drain();
  EXPECT_NE(shown.find("\x1b[?1049h"), std::string::npos);
  EXPECT_NE(shown.find("\x1b[2;3H日本"), std::string::npos) << shown;
  tty->Finish();
  EXPECT_TRUE(SameModes(pty.Modes(), before));
  EXPECT_NE(pty.Drain().find("\x1b[?1049l"), std::string::npos);
}

TEST(TtyBackend, SmallTerminalIsRefusedWithAClearMessage) {
  Pty pty(60, 20);
  ASSERT_GE(pty.slave, 0);
  std::string error;
  EXPECT_FALSE(TtyBackend::Create(pty.slave, pty.slave, LocaleEncoding{}, error));
  EXPECT_EQ(error, "the terminal has 60 columns and 20 rows; it needs at least 80 columns and 25 rows");
}

TEST(TtyBackend, NotATerminalIsRefused) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::string error;
  EXPECT_FALSE(TtyBackend::Create(fds[0], fds[1], LocaleEncoding{}, error));
  // Only the presence of a message is checked, not its wording.
  EXPECT_FALSE(error.empty());
  close(fds[0]);
  close(fds[1]);
}

TEST(TtyBackend, SignalsPutTheTerminalBack) {
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGSEGV}) {
    Pty pty(80, 25);
    ASSERT_GE(pty.slave, 0);
    const termios before = pty.Modes();
    int ready[2];
    // The child writes to this pipe once its backend exists, so the parent neither reads the modes
    // nor sends the signal too early.
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::string error;
      auto tty = TtyBackend::Create(pty.slave, pty.slave, LocaleEncoding{}, error);
      // _exit skips the exit handlers the child inherited from the test program; 9 stands for a
      // backend that could not be created.
      if (!tty) _exit(9);
      (void)!write(ready[1], "r", 1);
      for (;;) tty->WaitKey();
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    EXPECT_FALSE(SameModes(pty.Modes(), before)) << "raw mode while running";
    kill(child, sig);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Putting the terminal back must not swallow the signal: the process still has to die of it,
    // so that its parent sees the real cause.
    EXPECT_TRUE(WIFSIGNALED(status)) << "signal " << sig;
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_TRUE(SameModes(pty.Modes(), before)) << "signal " << sig;
    EXPECT_NE(pty.Drain().find("\x1b[?1049l"), std::string::npos) << "signal " << sig;
    close(ready[0]);
    close(ready[1]);
  }
}

TEST(TtyBackend, AnIgnoredFileSizeSignalStaysIgnored) {
  Pty pty(80, 25);
  ASSERT_GE(pty.slave, 0);
  const test_support::ScratchDir dir("ttyfsize");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Must come before Create, so that the test shows the backend's own signal setup leaves this
    // one ignored. Otherwise the write past the limit would kill the child.
    IgnoreFileSizeSignal();
    std::string error;
    auto tty = TtyBackend::Create(pty.slave, pty.slave, LocaleEncoding{}, error);
    if (!tty) _exit(9);
    rlimit lim{1000, 1000};
    setrlimit(RLIMIT_FSIZE, &lim);
    OutputFile out;
    // 5000 bytes against a limit of 1000 must fail, and the chain stops at whichever step reports
    // it.
    const bool written = out.Open(dir.Path("big.pdf")) && out.Write(std::string(5000, 'x')) && out.Commit();
    // Read before Discard, so that the clean-up cannot change the number.
    const int err = out.ErrorNumber();
    out.Discard();
    tty->Finish();
    _exit(!written && err == EFBIG ? 0 : 8);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The discarded file must leave nothing behind in the directory.
  EXPECT_EQ(test_support::DirListing(dir.path()), "");
}

TEST(TtyBackend, ExitPutsTheTerminalBack) {
  Pty pty(80, 25);
  ASSERT_GE(pty.slave, 0);
  const termios before = pty.Modes();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::string error;
    auto tty = TtyBackend::Create(pty.slave, pty.slave, LocaleEncoding{}, error);
    // std::exit does not destroy local objects, so the destructor of tty cannot be what restores
    // the modes; it has to happen among the exit handlers.
    std::exit(tty ? 4 : 9);  // exit() without Finish
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 4);
  EXPECT_TRUE(SameModes(pty.Modes(), before));
}

TEST(TtyBackend, AHungUpTerminalEndsTheRunOnce) {
  Pty pty(80, 25);
  ASSERT_GE(pty.slave, 0);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The terminal hangs up only when the last copy of the master is closed, so the child must
    // give up its own.
    close(pty.master);
    std::string error;
    auto tty = TtyBackend::Create(pty.slave, pty.slave, LocaleEncoding{}, error);
    if (!tty) _exit(9);
    // The program's end comes once; a handler that returns leaves the waits
    // answering ESC.
    int ends = 0;
    tty->onGone = [&ends] { ++ends; };
    (void)!write(ready[1], "r", 1);
    for (;;) {
      const KeyEvent ev = tty->WaitKey();
      if (ends > 0) {
        const bool escAgain = ev.ch == 0x1B && tty->WaitKey().ch == 0x1B;
        // 1 means onGone ran exactly once and two further waits both gave ESC; 7 means one of
        // these failed.
        _exit(ends == 1 && escAgain ? 1 : 7);
      }
    }
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  pty.Drain();
  close(pty.master);  // the terminal goes away (its modes go with it)
  pty.master = -1;
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  close(ready[0]);
  close(ready[1]);
}

TEST(TtyBackend, ClosedOutputEndsTheProgramWithTheModesPutBack) {
  Pty pty(80, 25);
  ASSERT_GE(pty.slave, 0);
  const termios before = pty.Modes();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A separate descriptor for output can be closed while the slave stays open for input, leaving
    // a way to put the modes back.
    const int out = dup(pty.slave);
    std::string error;
    auto tty = TtyBackend::Create(pty.slave, out, LocaleEncoding{}, error);
    if (!tty) _exit(9);
    // _exit runs no exit handlers, so the modes must already be restored when onGone is called.
    tty->onGone = [] { _exit(1); };  // as the program's main ends the run
    close(out);  // standard output closed under the program
    tty->Write("text");
    _exit(8);  // not reached: the failed write ends the program
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_TRUE(SameModes(pty.Modes(), before));
}

}  // namespace
}  // namespace vm
