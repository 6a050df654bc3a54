/*
 * Checks how console options are taken out of an argument list, how a display is chosen from them
 * and the environment, and how a console is built from the result. TakeConsoleOptions fills a
 * ConsoleOptions, ChooseDisplay weighs it against a ConsoleEnvironment, and CreateConsole returns
 * a ConsoleSetup with a backend or an error text. Messages are compared word for word, so
 * rewording one means changing its test as well. Two tests name a dump file in the temporary
 * directory and remove it at the end.
 */
#include "platform/console_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vm {
namespace {

TEST(ConsoleOptions, TakesItsOwnOptionsAndLeavesTheRest) {
  // A value may follow "=" or be the next argument, as abc<CR> is here. The "--" ends the
  // console's own options, so the --keys=x behind it must stay.
  std::vector<std::string> args = {"PAPER.SRC", "--display=headless", "--keys-text", "abc<CR>",
                                   "/A",        "--dump-screen=out.txt", "--", "--keys=x"};
  ConsoleOptions o;
  std::string error;
  ASSERT_TRUE(TakeConsoleOptions(args, o, error)) << error;
  // The list is edited in place: what is left keeps its order, and the "--" stays too.
  EXPECT_EQ(args, (std::vector<std::string>{"PAPER.SRC", "/A", "--", "--keys=x"}));
  EXPECT_EQ(o.display, "headless");
  EXPECT_TRUE(o.has_keys_text);
  EXPECT_EQ(o.keys_text, "abc<CR>");
  EXPECT_TRUE(o.has_dump_file);
  EXPECT_EQ(o.dump_file, "out.txt");
  EXPECT_FALSE(o.has_keys_file);
}

TEST(ConsoleOptions, EmptyValueIsAValue) {
  // keys_text is empty with or without this option; only has_keys_text tells the two apart.
  std::vector<std::string> args = {"--keys-text="};
  ConsoleOptions o;
  std::string error;
  ASSERT_TRUE(TakeConsoleOptions(args, o, error));
  EXPECT_TRUE(o.has_keys_text);
  EXPECT_EQ(o.keys_text, "");
}

TEST(ConsoleOptions, BadOptions) {
  const struct {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"--keys"}, "option --keys needs a value"},
      {{"--keys=a", "--keys=b"}, "option --keys given twice"},
      {{"--display=tty", "--display", "tty"}, "option --display given twice"},
  };
  // Each case is copied because TakeConsoleOptions changes the list it is given, and the table is
  // const.
  for (auto c : cases) {
    ConsoleOptions o;
    std::string error;
    EXPECT_FALSE(TakeConsoleOptions(c.args, o, error));
    EXPECT_EQ(error, c.error);
  }
}

TEST(ConsoleOptions, ChoosingTheDisplay) {
  auto opts = [](std::string display, bool keys) {
    ConsoleOptions o;
    o.display = std::move(display);
    o.has_keys_text = keys;
    return o;
  };
  auto env = [](std::string display, bool in, bool out, bool screen = false) {
    ConsoleEnvironment e;
    e.display = std::move(display);
    e.has_screen = screen;
    e.stdin_tty = in;
    e.stdout_tty = out;
    return e;
  };
  // With no display named anywhere, two terminals give tty and anything else gives headless, even
  // when a screen is there; only "auto" turns that screen into a window. A key script overrides a
  // display from the environment but conflicts with an explicit tty or window option. The kind in
  // a refused row is only a filler.
  const struct {
    const char* name;
    ConsoleOptions o;
    ConsoleEnvironment e;
    bool ok;
    DisplayKind kind;
    std::string error;
  } cases[] = {
      {"terminals: tty", opts("", false), env("", true, true), true, DisplayKind::kTty, ""},
      {"output piped: headless", opts("", false), env("", true, false), true, DisplayKind::kHeadless, ""},
      {"input piped: headless", opts("", false), env("", false, true), true, DisplayKind::kHeadless, ""},
      {"environment", opts("", false), env("headless", true, true), true, DisplayKind::kHeadless, ""},
      {"option over environment", opts("tty", false), env("headless", true, true), true, DisplayKind::kTty, ""},
      {"a key script means headless", opts("", true), env("tty", true, true), true, DisplayKind::kHeadless, ""},
      {"explicit tty with a script", opts("tty", true), env("", true, true), false, DisplayKind::kTty,
       "--keys, --keys-text and --dump-screen need --display=headless"},
      {"unknown option value", opts("x11", false), env("", true, true), false, DisplayKind::kTty,
       "unknown display \"x11\" in --display (use auto, tty, window or headless)"},
      {"unknown environment value", opts("", false), env("sdl", true, true), false, DisplayKind::kTty,
       "unknown display \"sdl\" in VELMORA_DISPLAY (use auto, tty, window or headless)"},
      {"window asked for", opts("window", false), env("", true, true), true, DisplayKind::kWindow, ""},
      {"window from the environment", opts("", false), env("window", false, false), true, DisplayKind::kWindow,
       ""},
      {"window with a script", opts("window", true), env("", false, false), false, DisplayKind::kTty,
       "--keys, --keys-text and --dump-screen need --display=headless"},
      {"auto on terminals: tty", opts("auto", false), env("", true, true), true, DisplayKind::kTty, ""},
      {"auto with a display: window", opts("auto", false), env("", false, false, true), true,
       DisplayKind::kWindow, ""},
      {"auto without either: headless", opts("auto", false), env("", false, false), true, DisplayKind::kHeadless,
       ""},
      {"default with a display stays headless", opts("", false), env("", false, false, true), true,
       DisplayKind::kHeadless, ""},
  };
  for (const auto& c : cases) {
    DisplayKind kind = DisplayKind::kTty;
    std::string error;
    EXPECT_EQ(ChooseDisplay(c.o, c.e, kind, error), c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(kind, c.kind) << c.name;
    }
    // Compared for accepted rows too, so a successful choice must leave the error empty.
    EXPECT_EQ(error, c.error) << c.name;
  }
  ConsoleOptions both;
  // Without terminals or a named display the choice would be headless, so the refusal can come
  // only from the two key sources.
  both.has_keys_file = both.has_keys_text = true;
  DisplayKind kind;
  std::string error;
  EXPECT_FALSE(ChooseDisplay(both, env("", false, false), kind, error));
  EXPECT_EQ(error, "give either --keys or --keys-text, not both");
}

TEST(ConsoleOptions, CreatesAHeadlessConsole) {
  ConsoleOptions o;
  o.has_keys_text = true;
  o.keys_text = "a<CR>";
  o.has_dump_file = true;
  o.dump_file = ::testing::TempDir() + "velmora_options_dump.txt";
  ConsoleSetup s = CreateConsole(o, ConsoleEnvironment{});
  ASSERT_TRUE(s.backend) << s.error;
  EXPECT_EQ(s.kind, DisplayKind::kHeadless);
  ASSERT_TRUE(s.clock);
  // The clock must count the slept minute itself, as no real time goes by to move it.
  const int64_t t0 = s.clock->MonotonicMs();
  s.clock->Sleep(60000);  // headless delays pass at once
  EXPECT_GE(s.clock->MonotonicMs() - t0, 60000);
  Console con(*s.backend);
  // The script "a<CR>" is two keys: <CR> arrives as the single code 0Dh, not as four characters.
  EXPECT_EQ(con.GetKey(), 'a');
  EXPECT_EQ(con.GetKey(), 0x0D);
  std::remove(o.dump_file.c_str());
}

TEST(ConsoleOptions, ScreenDumpsGoToStandardOutputOnlyWhenItIsATerminal) {
  ConsoleOptions o;
  o.has_keys_text = true;
  o.keys_text = "<DUMP>";
  ConsoleEnvironment batch;  // standard output is a file or a pipe
  EXPECT_FALSE(CreateConsole(o, batch).dumps) << "no screen for a batch run's output";
  ConsoleEnvironment terminal;
  terminal.stdout_tty = true;
  EXPECT_TRUE(CreateConsole(o, terminal).dumps);
  // The same batch environment as above now has dumps, because the named file takes the place of
  // standard output.
  o.has_dump_file = true;
  o.dump_file = ::testing::TempDir() + "velmora_options_dump2.txt";
  EXPECT_TRUE(CreateConsole(o, batch).dumps) << "asked for, the dumps go to their file";
  std::remove(o.dump_file.c_str());
}

TEST(ConsoleOptions, HeadlessFailures) {
  ConsoleOptions bad_script;
  bad_script.has_keys_text = true;
  bad_script.keys_text = "<NOPE>";
  // A faulty script is reported while the console is built, before any key is asked for.
  EXPECT_EQ(CreateConsole(bad_script, {}).error, "key script: unknown key name <NOPE> at byte 1");

  ConsoleOptions missing;
  missing.has_keys_file = true;
  missing.keys_file = "/nonexistent/keys.txt";
  EXPECT_EQ(CreateConsole(missing, {}).error, "cannot read the key script \"/nonexistent/keys.txt\"");

  ConsoleOptions unwritable;
  unwritable.has_dump_file = true;
  unwritable.dump_file = "/nonexistent/dump.txt";
  // The dump file is tried at creation, so a bad path shows up here and not at the first dump.
  const ConsoleSetup s = CreateConsole(unwritable, {});
  EXPECT_FALSE(s.backend);
  EXPECT_EQ(s.error, "cannot write the screen dump \"/nonexistent/dump.txt\"");
}

}  // namespace
}  // namespace vm
