#include "shell/emergency_save.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "../support/fake_console.h"
#include "../support/scratch_dir.h"
#include "platform/clock.h"
#include "platform/memory_budget.h"

namespace vm {
namespace {

using test_support::ScratchDir;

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
    test_support::FakeConsole backend;
    Console con(backend);
    FakeClock clock;
    MemoryBudget budget;
    TextBuffer buffer(budget, con, clock);
    buffer.AllocateSlots();
    buffer.SetLine(1, "a day's typing");
    buffer.SetLine(2, "\x8a\xbf\x8e\x9a");
    buffer.SetLineCount(2);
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
  working.Put(2, "\x8a\xbf\x8e\x9a and what was typed");
  const ChildEnd end = SignalChild(dir, false, SIGHUP, "PAPER", &working);
  EXPECT_EQ(end.signal, SIGHUP);
  EXPECT_EQ(dir.Read("PAPER.SAV"), "a day's typing\r\n\x8a\xbf\x8e\x9a and what was typed\r\n");
}

TEST(EmergencySave, TheMessageShowsTheControlBytesOfTheName) {
  ScratchDir dir("emergency");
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

}  // namespace
}  // namespace vm
