/*
 * Command lines are parsed in two stages. ParseGnuOptions sorts the words into known options,
 * plain arguments and unknown options; the unknown ones are no error yet, so that a program can
 * claim its own with TakeOption before UnclaimedOptionError reports what is left.
 * ReadProgramOptions wraps this for programs without options of their own and turns the outcome
 * into a go-on flag, an exit status and a message.
 */
#include "util/options.h"

#include <gtest/gtest.h>

namespace vm {
namespace {

TEST(GnuOptions, KnownOptionsAnywhere) {
  GnuOptions o;
  std::string err;
  ASSERT_TRUE(ParseGnuOptions({"PAPER.SRC/AP", "--home=/data", "--version", "abc/L20"}, o, err));
  EXPECT_TRUE(o.version);
  EXPECT_FALSE(o.help);
  EXPECT_TRUE(o.hasHome);
  EXPECT_EQ(o.home, "/data");
  EXPECT_EQ(o.args, (std::vector<std::string>{"PAPER.SRC/AP", "abc/L20"}));
}

TEST(GnuOptions, HomeAsSeparateWordAndDoubleDash) {
  GnuOptions o;
  std::string err;
  // The word after a bare "--home" becomes its value and so does not show up in args. The "--" is
  // dropped too, and the words behind it keep their order.
  ASSERT_TRUE(ParseGnuOptions({"--home", "/d", "--", "--help", "-x", "/C"}, o, err));
  EXPECT_EQ(o.home, "/d");
  EXPECT_FALSE(o.help);  // after "--" it is an argument
  EXPECT_EQ(o.args, (std::vector<std::string>{"--help", "-x", "/C"}));
}

// An empty value after "=" counts as a missing one. The error text carries no program name;
// ReadProgramOptions puts that in front.
TEST(GnuOptions, Errors) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"--help=yes"}, "option '--help' takes no value"},
      {{"--home"}, "option '--home' needs a directory (--home=DIR)"},
      {{"--home="}, "option '--home' needs a directory (--home=DIR)"},
  };
  for (const auto& c : cases) {
    GnuOptions o;
    std::string err;
    EXPECT_FALSE(ParseGnuOptions(c.args, o, err));
    EXPECT_EQ(err, c.error);
  }
}

TEST(GnuOptions, ExtraOptionsAreClaimedOrReported) {
  GnuOptions o;
  std::string err;
  ASSERT_TRUE(ParseGnuOptions({"--backend=tty", "--headless", "--backend=sdl", "doc"}, o, err));
  // Only the first unclaimed option in command-line order is named, without its value.
  EXPECT_EQ(UnclaimedOptionError(o, "velmora"), "velmora: unknown option '--backend'");
  std::string v;
  EXPECT_TRUE(TakeOption(o, "backend", &v));
  EXPECT_EQ(v, "sdl");  // the last one wins
  // The first TakeOption removed both "--backend" words, so nothing is left to claim and the next
  // report moves on to "--headless".
  EXPECT_FALSE(TakeOption(o, "backend", &v));
  EXPECT_EQ(UnclaimedOptionError(o, "velmora"), "velmora: unknown option '--headless'");
  EXPECT_TRUE(TakeOption(o, "headless"));
  EXPECT_EQ(UnclaimedOptionError(o, "velmora"), "");
  EXPECT_EQ(o.args, (std::vector<std::string>{"doc"}));
}

TEST(GnuOptions, UnknownOptionsAreShownWithoutTheirControlBytes) {
  GnuOptions o;
  std::string err;
  // Each control byte is shown as "^" and the character 40h above it: 1Bh gives "^[", 07h "^G" and
  // 0Dh "^M".
  ASSERT_TRUE(ParseGnuOptions({"--a\x1b]2;X\x07\r=v"}, o, err));
  EXPECT_EQ(UnclaimedOptionError(o, "idxsort"), "idxsort: unknown option '--a^[]2;X^G^M'");
}

TEST(ReadProgramOptions, HelpVersionAndErrorsEndTheProgram) {
  struct Case {
    std::vector<std::string> args;
    bool goesOn;
    int status;
    std::string message;
  } cases[] = {
      {{"IN.SRC", "OUT.SRC"}, true, 0, ""},
      {{"--home=/d", "IN.SRC"}, true, 0, ""},
      {{"--help"}, false, 0, "Usage: prog\n"},
      {{"x", "--version"}, false, 0, "prog 1.2\n"},
      {{"--version", "--help"}, false, 0, "Usage: prog\n"},  // help first
      {{"--help=yes"}, false, 2, "prog: option '--help' takes no value\nTry 'prog --help'.\n"},
      {{"--home"}, false, 2, "prog: option '--home' needs a directory (--home=DIR)\nTry 'prog --help'.\n"},
      {{"--frob=1", "--help"}, false, 0, "Usage: prog\n"},  // help before unknown options
      {{"--frob=1", "x"}, false, 2, "prog: unknown option '--frob'\nTry 'prog --help'.\n"},
      {{"--", "--frob"}, true, 0, ""},
  };
  for (const auto& c : cases) {
    GnuOptions o;
    int status = -1;
    // Status and message start with values no case expects, so the cases that go on also prove
    // that both are reset.
    std::string message = "left over";
    EXPECT_EQ(ReadProgramOptions(c.args, "prog", "Usage: prog\n", "1.2", o, status, message), c.goesOn)
        << c.args.front();
    EXPECT_EQ(status, c.status) << c.args.front();
    EXPECT_EQ(message, c.message) << c.args.front();
  }
  GnuOptions o;
  int status = -1;
  std::string message;
  ASSERT_TRUE(ReadProgramOptions({"--home", "/d", "A", "--", "--x"}, "prog", "", "", o, status, message));
  EXPECT_EQ(o.home, "/d");
  EXPECT_EQ(o.args, (std::vector<std::string>{"A", "--x"}));
}

}  // namespace
}  // namespace vm
