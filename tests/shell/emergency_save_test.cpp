/*
 * Checks what EmergencySave leaves behind when a signal ends the process: text as CR LF lines in a
 * .SAV file, a figure as a .FIG and .VMX pair. Since the signal really kills its process, the
 * tests that raise one do so in a forked child. The child sends its standard error to err.txt,
 * registers its state and signals itself. The parent waits, then judges the wait status, the
 * message and the files left in the scratch directory.
 */
#include "shell/emergency_save.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "../support/fake_console.h"
#include "../support/scratch_dir.h"
#include "figure/figure_files.h"
#include "platform/clock.h"
#include "platform/memory_budget.h"

namespace vm {
namespace {

using test_support::ScratchDir;

// Only a dot after the last backslash starts an extension, so the one in V1.0 stays. A wildcard or
// an empty name gives NONAME, and a path ending in a backslash keeps its directory.
TEST(EmergencySave, NameBesideTheDocument) {
  EXPECT_EQ(EmergencySave::NameFor("PAPER.SRC"), "PAPER.SAV");
  EXPECT_EQ(EmergencySave::NameFor("C:\\V1.0\\X.SRC"), "C:\\V1.0\\X.SAV");
  EXPECT_EQ(EmergencySave::NameFor("DOCS\\NOTE"), "DOCS\\NOTE.SAV");
  EXPECT_EQ(EmergencySave::NameFor("*.SRC"), "NONAME.SAV");
  EXPECT_EQ(EmergencySave::NameFor(""), "NONAME.SAV");
  EXPECT_EQ(EmergencySave::NameFor("C:\\WORK\\"), "C:\\WORK\\NONAME.SAV");
}

// A child process holds a buffer and gets the signal; the parent looks at
// how it ended, at the emergency file and at its standard error.
struct ChildEnd {
  // Stays 0 when the child exits without being killed, so comparing it with the signal sent also
  // catches a child that survived.
  int signal = 0;
  std::string err;
};

ChildEnd SignalChild(const ScratchDir& dir, bool unsaved, int sig, const std::string& name = "PAPER",
                     const WorkingLineShare* working = nullptr) {
  const std::string errPath = dir.Path("err.txt");
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fd = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, 2);
    // These objects share the block with raise(), so the buffer is still alive when the signal
    // arrives.
    test_support::FakeConsole backend;
    Console con(backend);
    FakeClock clock;
    MemoryBudget budget;
    TextBuffer buffer(budget, con, clock);
    buffer.AllocateSlots();
    buffer.SetLine(1, "a day's typing");
    // Two kanji in Shift-JIS. The tests expect the same four bytes in the file, so the text must
    // be written unconverted.
    buffer.SetLine(2, "\x8a\xbf\x8e\x9a");
    buffer.SetLineCount(2);
    // Set after the lines are in, so the flag holds what the test asked for whatever the calls
    // above did to it.
    buffer.saved = !unsaved;
    DocumentInfo info;
    info.name = dir.path() + "/" + name + ".SRC";
    EmergencySave::Follow(info);
    EmergencySave::Arm(buffer);
    EmergencySave::FollowWorkingLine(working);
    ::raise(sig);
    ::_exit(0);  // not reached: the signal ends the child
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ChildEnd end;
  end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  end.err = dir.Read("err.txt");
  return end;
}

TEST(EmergencySave, SignalWritesUnsavedTextBesideTheDocument) {
  // Each signal gets a fresh directory; a PAPER.SAV left by the first could otherwise pass for the
  // second's.
  for (int sig : {SIGTERM, SIGHUP}) {
    ScratchDir dir("emergency");
    const ChildEnd end = SignalChild(dir, true, sig);
    EXPECT_EQ(end.signal, sig);  // and the program still ends the signal's way
    EXPECT_EQ(dir.Read("PAPER.SAV"), "a day's typing\r\n\x8a\xbf\x8e\x9a\r\n");
    EXPECT_NE(end.err.find("the unsaved text was written to " + dir.path() + "/PAPER.SAV"), std::string::npos)
        << end.err;
  }
}

TEST(EmergencySave, TheLineBeingEditedIsWrittenInPlaceOfItsBufferLine) {
  // The buffer has no unsaved change yet; only the editor's working line
  // holds what was typed.
  ScratchDir dir("emergency");
  WorkingLineShare working;
  // Lines count from 1: this text replaces the second line, while the first still comes from the
  // buffer.
  working.Put(2, "\x8a\xbf\x8e\x9a and what was typed");
  const ChildEnd end = SignalChild(dir, false, SIGHUP, "PAPER", &working);
  EXPECT_EQ(end.signal, SIGHUP);
  EXPECT_EQ(dir.Read("PAPER.SAV"), "a day's typing\r\n\x8a\xbf\x8e\x9a and what was typed\r\n");
}

TEST(EmergencySave, TheMessageShowsTheControlBytesOfTheName) {
  ScratchDir dir("emergency");
  // The file keeps the raw bytes in its name; only the message turns them into caret form, adding
  // 0x40 to the code: 0x1b becomes ^[ and 0x07 becomes ^G.
  const ChildEnd end = SignalChild(dir, true, SIGTERM, "A\x1b]2;OWNED\x07");
  EXPECT_EQ(dir.Read("A\x1b]2;OWNED\x07.SAV"), "a day's typing\r\n\x8a\xbf\x8e\x9a\r\n");
  EXPECT_NE(end.err.find("written to " + dir.path() + "/A^[]2;OWNED^G.SAV\n"), std::string::npos) << end.err;
  EXPECT_EQ(end.err.find('\x1b'), std::string::npos);
  EXPECT_EQ(end.err.find('\x07'), std::string::npos);
}

TEST(EmergencySave, NothingIsWrittenWithoutChanges) {
  ScratchDir dir("emergency");
  const ChildEnd end = SignalChild(dir, false, SIGTERM);
  EXPECT_EQ(end.signal, SIGTERM);
  EXPECT_FALSE(dir.Exists("PAPER.SAV"));
  EXPECT_EQ(end.err, "");
}

// The figure editor's keeper in a child that gets the signal: the figure as
// last kept is written as a figure of its own, which reads back whole.
TEST(EmergencySave, TheUnsavedFigureIsWrittenAsAFigureBesideItsFiles) {
  struct Case {
    const char* name;
    bool forget;
    const char* written;  // the emergency figure's name, empty: none
  };
  for (const Case& c : {Case{"PLAN", false, "PLAN_SAV"}, Case{"", false, "NONAME_SAV"}, Case{"PLAN", true, ""}}) {
    ScratchDir dir("emergency");
    Figure fig;
    fig.capacity = 10;
    FigureElement line;
    line.x1 = 10, line.y1 = 20, line.x2 = 30, line.y2 = 40;
    fig.elements.push_back(line);
    FigureElement label;
    label.code = FigureElement::kTextCode, label.x1 = 50, label.y1 = 60, label.x2 = 1;
    fig.elements.push_back(label);
    fig.texts.push_back("x^2");
    fig.saved = false;
    const std::string errPath = dir.Path("err.txt");
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int fd = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(fd, 2);
      // The figure names carry no directory, so the files land in the current one. If chdir fails,
      // the exit is no signal death and the parent's check fails.
      if (::chdir(dir.path().c_str()) != 0) ::_exit(9);
      // An earlier state with the line but no label. Were it written instead of the later one, one
      // element and no text would be read back.
      Figure first = fig;
      first.elements.resize(1);
      first.texts.clear();
      first.fileName = fig.fileName = c.name;
      EmergencySave::Figures().Keep(first);
      EmergencySave::Figures().Keep(fig);  // the last change counts
      if (c.forget) EmergencySave::Figures().Forget();
      ::raise(SIGHUP);
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP);
    const std::string err = dir.Read("err.txt");
    if (std::string(c.written).empty()) {
      EXPECT_EQ(err, "");
      EXPECT_FALSE(dir.Exists("PLAN_SAV.FIG"));
      continue;
    }
    const std::string base = dir.Path(c.written);
    EXPECT_NE(err.find("the unsaved figure was written to " + base + ".FIG and " + base + ".VMX"), std::string::npos)
        << err;
    Figure back;
    back.capacity = 10;
    // The sizes are asserted before the indexing that relies on them; a failed assertion leaves
    // the whole test, later cases included.
    ASSERT_TRUE(ReadFigureFiles(base, back).read) << c.written;
    ASSERT_EQ(back.elements.size(), 2u);
    EXPECT_EQ(back.elements[0], line);
    ASSERT_EQ(back.texts.size(), 1u);
    EXPECT_EQ(back.texts[0], "x^2");
  }
}

}  // namespace
}  // namespace vm
