/*
 * Checks how help topics are found in the home directory's file, shown and taken away again. The
 * viewer draws through a console whose backend records the output and hands out scripted keys, so
 * a test sets up empty looks and a key, calls the viewer, and inspects the bytes written, the
 * screen and the key left over. The last test reads the help file of the source tree instead and
 * checks its form.
 */
#include "editor/help_viewer.h"

#include <gtest/gtest.h>

#include "../support/fake_console.h"
#include "../support/scratch_dir.h"

namespace vm {
namespace {

using test_support::FakeConsole;
using test_support::ScratchDir;

class HelpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The wait stands before the topics, so a search for any of them passes it and sets the delay.
    // "Quick" has no "!End" and may end with the file.
    home_.Write("VMHelp.src",
                "!Wait=40\r\n"
                "!Initial\r\n"
                "first line of the menu help\r\n"
                "second line\r\n"
                "!End\r\n"
                "!Quick\r\n"
                "quick text\r\n");  // runs to the end of the file
  }
  ScratchDir home_{"help"};
  FakeConsole backend_;
  Console con_{backend_};
};

TEST_F(HelpTest, ShowsATopicAndPutsTheScreenBack) {
  con_.Write("menu text");
  const TextScreen before = con_.SaveScreen();
  HelpViewer help(con_, home_.path());
  // Without these empty looks the key would already be waiting and the viewer would show nothing.
  backend_.NoKey(3);
  backend_.Type("x");
  help.ShowHelp("Initial", "Caption", 12);
  EXPECT_NE(backend_.out.find("\x1b[32;7m"), std::string::npos);
  EXPECT_NE(backend_.out.find("first line of the menu help"), std::string::npos);
  EXPECT_NE(backend_.out.find("Caption"), std::string::npos);
  EXPECT_EQ(backend_.out.find("quick text"), std::string::npos);
  EXPECT_TRUE(con_.Screen().SameAs(before));
  EXPECT_EQ(con_.HeldKey(), 'x');  // the key is the caller's
  EXPECT_EQ(help.Delay(), 40);     // read on the way to the topic
}

TEST_F(HelpTest, AKeyAlreadyWaitingShowsNothing) {
  HelpViewer help(con_, home_.path());
  backend_.Type("x");
  help.ShowHelp("Initial", "", 12);
  EXPECT_EQ(backend_.out, "");
}

TEST_F(HelpTest, MissingTopicOrFileShowsNothing) {
  for (const std::string& home : {home_.path(), home_.Path("nowhere")}) {
    backend_.out.clear();
    HelpViewer help(con_, home);
    backend_.NoKey(3);
    backend_.Type("x");
    help.ShowHelp("Block", "", 12);
    EXPECT_EQ(backend_.out, "") << home;
    // Takes the x that the viewer left. Otherwise the next round would start with a key waiting
    // and stay silent for that reason alone.
    con_.GetKey();
  }
}

// The delay counts looks that find no key: 49 stay below 50 and nothing is written, 60 pass it and
// the topic appears.
TEST_F(HelpTest, PopsUpOnlyAfterTheDelay) {
  HelpViewer help(con_, home_.path());
  help.SetDelay(50);
  backend_.NoKey(49);
  backend_.Type("k");
  EXPECT_FALSE(help.HelpAfterIdle("Initial", "", 12));
  EXPECT_EQ(backend_.out, "");
  // Clears the held key so that the second part starts idle.
  con_.GetKey();

  backend_.NoKey(60);
  backend_.Type("k");
  EXPECT_TRUE(help.HelpAfterIdle("Initial", "", 12));
  EXPECT_NE(backend_.out.find("first line"), std::string::npos);
  // The file's "!Wait" now holds for the next pop-up.
  EXPECT_EQ(help.Delay(), 40);
}

// The name asked for has 16 letters and is found under its first eleven, so topics that agree that
// far cannot be told apart.
TEST_F(HelpTest, TopicNamesAreCutToEleven) {
  home_.Write("VMHelp.src", "!ABCDEFGHIJK\r\nlong-named topic\r\n!End\r\n");
  HelpViewer help(con_, home_.path());
  backend_.NoKey(3);
  backend_.Type("x");
  help.ShowHelp("ABCDEFGHIJKLMNOP", "", 12);
  EXPECT_NE(backend_.out.find("long-named topic"), std::string::npos);
}

TEST(HelpData, EveryTopicOfTheProgramIsInTheHomeFile) {
  const std::string text = test_support::ReadFile(std::string(VELMORA_SOURCE_DIR) + "/data/VMHelp.src");
  // The line end is part of the search, so a longer name with the same beginning does not count.
  for (const char* topic : {"!Initial\r\n", "!Editor\r\n", "!Quick\r\n", "!Block\r\n", "!Print\r\n", "!NotEnoughM\r\n"})
    EXPECT_NE(text.find(topic), std::string::npos) << topic;
  EXPECT_EQ(text.compare(0, 11, "!Wait=2000\r"), 0);
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find("\r\n", start);
    // Must stop the test: going on from a line end that was not found would wrap the position
    // round to 1 and repeat the loop without end.
    ASSERT_NE(end, std::string::npos) << "every line ends in CR LF";
    EXPECT_LE(end - start, 80u) << text.substr(start, end - start);
    start = end + 2;
  }
}

}  // namespace
}  // namespace vm
