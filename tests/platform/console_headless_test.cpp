/*
 * Runs a Console over a HeadlessBackend fed with parsed key scripts and checks when the script
 * items take effect. Keys come out of GetKey, pointer items change the pointer device during a
 * poll, and dumps and shots are held back until the program has settled. Dumps land in memory or
 * in a file, which the test then reads. Further tests go past the end of the script, where the
 * backend calls a handler and then delivers ESC.
 */
#include "platform/console_options.h"
#include "platform/headless_backend.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "../support/files.h"
#include "platform/console.h"
#include "platform/key_script.h"

namespace vm {
namespace {

// EXPECT is used because ASSERT cannot stand in a function that returns a value; after a mistake
// the test goes on with whatever items were parsed.
std::vector<ScriptItem> Script(const std::string& s) {
  std::vector<ScriptItem> items;
  std::string error;
  EXPECT_TRUE(ParseKeyScript(s, items, error)) << error;
  return items;
}

std::string FirstRow(const std::string& dump) {
  std::string line = dump.substr(0, dump.find('\n'));
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

// Echoes keys the way a screen does: draws only while no key is waiting,
// and waits with GetKey; ends on ESC.
void EchoUntilEsc(Console& con) {
  std::string typed;
  for (;;) {
    if (con.IsIdle()) {
      con.CursorTo(1, 1);
      con.Write(typed);
    }
    const int k = con.GetKey();
    if (k == 0x1B) return;
    typed += static_cast<char>(k);
  }
}

// The screen is drawn only when no key waits, so a dump taken the moment <DUMP> is met could miss
// the text. Expected instead: "ab" drawn and dumped, "abc" drawn and dumped, and a last "abc" from
// Finish.
TEST(Headless, DumpWaitsUntilTheProgramHasSettled) {
  StringDumpWriter dumps;
  HeadlessBackend b(Script("ab<DUMP>c<DUMP><ESC>"), &dumps);
  Console con(b);
  EchoUntilEsc(con);
  b.Finish();
  b.Finish();  // the final dump comes once
  ASSERT_EQ(dumps.dumps.size(), 3u);
  EXPECT_EQ(FirstRow(dumps.dumps[0]), "ab");
  EXPECT_EQ(FirstRow(dumps.dumps[1]), "abc");
  EXPECT_EQ(FirstRow(dumps.dumps[2]), "abc");
}

TEST(Headless, DumpAlsoComesToAProgramThatOnlyPolls) {
  StringDumpWriter dumps;
  HeadlessBackend b(Script("x<DUMP>y"), &dumps);
  Console con(b);
  ASSERT_EQ(con.GetKey(), 'x');
  con.Write("x");
  int polls = 0;
  while (!con.KeyWaiting()) ++polls;  // as HelpAfterIdle does
  // No key comes while <DUMP> is pending: the loop counts kSettlePolls empty polls, and y arrives
  // with the poll after them.
  EXPECT_EQ(polls, HeadlessBackend::kSettlePolls);
  EXPECT_EQ(con.GetKey(), 'y');
  ASSERT_EQ(dumps.dumps.size(), 1u);
  EXPECT_EQ(FirstRow(dumps.dumps[0]), "x");
}

TEST(Headless, IdleIsOneEmptyPoll) {
  StringDumpWriter dumps;
  HeadlessBackend b(Script("a<IDLE><IDLE>b"), &dumps);
  Console con(b);
  // KeyWaiting already takes a from the script and holds it, so the GetKey below spends no poll
  // and both <IDLE>s are still ahead.
  EXPECT_TRUE(con.KeyWaiting());
  EXPECT_EQ(con.GetKey(), 'a');
  EXPECT_FALSE(con.KeyWaiting());
  EXPECT_FALSE(con.KeyWaiting());
  EXPECT_TRUE(con.KeyWaiting());
  EXPECT_EQ(con.GetKey(), 'b');
}

TEST(Headless, NamedKeysArriveAsTheKeyboardLayerDeliversThem) {
  HeadlessBackend b(Script("<UP><F1><HOME>^C<1C>"), nullptr);
  Console con(b);
  EXPECT_EQ(con.GetKey(), 0x05);
  EXPECT_EQ(con.GetKey(), 0x0E);
  EXPECT_EQ(con.GetKey(), 0x1D);
  EXPECT_EQ(con.GetKey(), 0x03);
  EXPECT_EQ(con.GetKey(), 0x1C);
}

TEST(Headless, PointerNotationReachesThePointerAtTheNextPoll) {
  HeadlessBackend b(Script("a<PTR 100,50,1>b<PTR 700,500,3><PTR 5,6,0>"), nullptr);
  Console con(b);
  PointerDevice* ptr = b.Pointer();
  ASSERT_NE(ptr, nullptr);
  int buttons = 0;
  ASSERT_TRUE(ptr->Reset(buttons));
  EXPECT_EQ(buttons, 2);
  EXPECT_EQ(con.GetKey(), 'a');
  // Taking a does not reach the <PTR> behind it, so the position is still that of the reset.
  EXPECT_EQ(ptr->Read(), (PointerState{0, 0, 0}));
  EXPECT_FALSE(con.KeyWaiting());  // the poll that meets it sees no key
  EXPECT_EQ(ptr->Read(), (PointerState{100, 50, PointerDevice::kLeft}));
  EXPECT_EQ(con.GetKey(), 'b');
  EXPECT_FALSE(con.KeyWaiting());
  // Held to the ranges: the whole screen after a reset.
  EXPECT_EQ(ptr->Read(), (PointerState{639, 399, 3}));
  // Narrowing the range moves the pointer at once, from 639 to 20, with no poll between. The next
  // item's x of 5 is then raised to 10, while y keeps 6 because only the X range changed.
  ptr->SetRangeX(10, 20);
  EXPECT_EQ(ptr->Read().x, 20);
  EXPECT_FALSE(con.KeyWaiting());
  EXPECT_EQ(ptr->Read(), (PointerState{10, 6, 0}));
}

TEST(Headless, ShotWaitsUntilTheProgramHasSettled) {
  StringDumpWriter dumps;
  HeadlessBackend b(Script("ab<SHOT>c<ESC>"), &dumps);
  Console con(b);
  // mkdtemp writes the name it picked over the X's, so the template must be a writable array.
  char tmpl[] = "/tmp/vm_headless_shot_XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  ScreenShots shots(dir + "/s", "");
  TextScreen text;
  shots.Attach(nullptr, &text, nullptr);
  b.AttachScreen(nullptr, nullptr, &shots);
  EXPECT_EQ(con.GetKey(), 'a');
  EXPECT_EQ(con.GetKey(), 'b');
  EXPECT_EQ(shots.Count(), 0);
  EXPECT_EQ(con.GetKey(), 'c');  // waiting: the program has settled
  EXPECT_EQ(shots.Count(), 1);
  EXPECT_TRUE(test_support::PathExists(dir + "/s-001.png"));
  std::remove((dir + "/s-001.png").c_str());
  rmdir(dir.c_str());
}

TEST(Headless, ExhaustedHandlerThatReturnsUnwindsWithEsc) {
  int calls = 0;
  HeadlessBackend b(Script("a"), nullptr, [&](HeadlessBackend&) { ++calls; });
  Console con(b);
  EXPECT_EQ(con.GetKey(), 'a');
  EXPECT_EQ(con.GetKey(), 0x1B);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(b.Exhausted());
}

TEST(Headless, FileDumpsAreSeparatedByALineOfEquals) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  FileDumpWriter w(f);
  w.WriteDump("one\n");
  w.WriteDump("two\n");
  // Switching a stream from writing to reading needs a reposition between; this one also takes the
  // read back to the start.
  std::rewind(f);
  char buf[256] = {};
  const size_t n = std::fread(buf, 1, sizeof buf, f);
  std::fclose(f);
  EXPECT_EQ(std::string(buf, n), "one\n" + std::string(80, '=') + "\ntwo\n");
}

using test_support::ReadFile;

TEST(HeadlessConsole, ExhaustedScriptHandsTheRunsEndOnWithStatus3AfterAFinalDump) {
  const std::string path = ::testing::TempDir() + "velmora_exhausted_dump.txt";
  std::remove(path.c_str());
  ConsoleOptions opts;
  opts.display = "headless";
  opts.has_keys_text = true;
  opts.keys_text = "hi<DUMP>";
  opts.has_dump_file = true;
  opts.dump_file = path;
  ConsoleEnvironment env;
  std::vector<int> ends;
  // This handler only records the status and returns, so the run goes on and GetKey can deliver
  // the ESC that ends the loop below.
  env.endRun = [&](int status) { ends.push_back(status); };
  {
    ConsoleSetup setup = CreateConsole(opts, env);
    ASSERT_TRUE(setup.backend) << setup.error;
    Console con(*setup.backend);
    ::testing::internal::CaptureStderr();
    std::string typed;
    for (int key; (key = con.GetKey()) != 0x1B;) typed += static_cast<char>(key);
    con.Write(typed);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(typed, "hi");
    EXPECT_EQ(err, "key script exhausted\n");
    EXPECT_EQ(ends, std::vector<int>{3});
  }
  // The dump of <DUMP> and the final one.
  const std::string dumps = ReadFile(path);
  const std::string sep = std::string(80, '=') + "\n";
  ASSERT_NE(dumps.find(sep), std::string::npos) << dumps;
  // Two dumps have a single separator between them. The second search starts one character on,
  // where only 79 equals signs of the first are left to match.
  EXPECT_EQ(dumps.find(sep, dumps.find(sep) + 1), std::string::npos) << "two dumps: " << dumps;
  std::remove(path.c_str());
}

TEST(Headless, AProgramThatOnlyPollsStillMeetsTheEndOfTheScript) {
  int ends = 0;
  HeadlessBackend b({}, nullptr, [&](HeadlessBackend&) { ++ends; });
  KeyEvent ev;
  bool got = false;
  // The bound makes a missing end of script fail the test instead of looping forever.
  for (int i = 0; i < 4 * HeadlessBackend::kSettlePolls && !got; ++i) got = b.PollKey(ev);
  EXPECT_TRUE(got);
  EXPECT_EQ(ev.ch, 0x1B);
  EXPECT_EQ(ends, 1);
}

}  // namespace
}  // namespace vm
