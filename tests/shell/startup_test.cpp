// The program's own command line: the start-up plan, find specifications,
// and the print keys.
#include "shell/startup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/print_command.h"

namespace vm {
namespace {

using Mode = StartupPlan::Mode;

TEST(StartupPlan, CommandLineTable) {
  struct Case {
    std::vector<std::string> args;
    Mode mode;
    std::string document, printText;
    bool cache, hasFind;
  };
  // A name without an extension gains ".SRC", and one with an extension is kept. Text after /A
  // becomes the print text in upper case, cut to eight characters: "123456789" gives "12345678".
  // "/C" alone turns on the cache in the menu, while "paper/C" also counts as a find
  // specification. Three arguments fall back to the menu with no document.
  const Case cases[] = {
      {{}, Mode::kMenu, "", "", false, false},
      {{"/C"}, Mode::kMenu, "", "", true, false},
      {{"paper"}, Mode::kEdit, "paper.SRC", "", false, false},
      {{"paper.txt"}, Mode::kEdit, "paper.txt", "", false, false},
      {{"docs\\paper.src/AP"}, Mode::kPrint, "docs\\paper.src", "P", false, true},
      {{"paper/ap"}, Mode::kPrint, "paper.SRC", "P", false, true},
      {{"paper/AO"}, Mode::kPrint, "paper.SRC", "O", false, true},
      {{"paper/A123456789"}, Mode::kPrint, "paper.SRC", "12345678", false, true},
      {{"paper/G"}, Mode::kFigure, "paper.SRC", "", false, false},
      {{"paper/C"}, Mode::kEdit, "paper.SRC", "", true, true},
      {{"paper", "abc/L20C5"}, Mode::kEdit, "paper.SRC", "", false, true},
      {{"a", "b", "c"}, Mode::kMenu, "", "", false, false},
  };
  for (const Case& c : cases) {
    const StartupPlan p = PlanStartup(c.args);
    // Only the first argument labels a failure, so both rows that start with plain "paper" report
    // the same name.
    const std::string what = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(p.mode, c.mode) << what;
    EXPECT_EQ(p.document, c.document) << what;
    EXPECT_EQ(p.printText, c.printText) << what;
    EXPECT_EQ(p.patternCache, c.cache) << what;
    EXPECT_EQ(p.hasFind, c.hasFind) << what;
  }
}

TEST(StartupPlan, SettingsNameAndDocumentDirectory) {
  const StartupPlan p = PlanStartup({"C:\\work\\very\\long\\directory\\name\\paper.src/AP"});
  // The whole path: the format-file choice needs its directory (it cuts only
  // the name to its capacity).
  EXPECT_EQ(p.settingsName, "C:\\work\\very\\long\\directory\\name\\paper.src/AP");
  // The directory keeps its closing backslash, so a file name can be appended to it directly.
  EXPECT_EQ(p.documentDir, "C:\\work\\very\\long\\directory\\name\\");
  // A deep host directory stays whole: the figures beside the document are
  // found there.
  const std::string deep = "Z:\\tmp\\deep\\a-long-directory-name\\with-several-levels\\of-folders\\";
  EXPECT_EQ(PlanStartup({deep + "figures.src/AP"}).documentDir, deep);
  // With false the argument is a file name and the part up to its colon is returned, or nothing if
  // it has no directory. With true the whole argument is taken as the directory.
  EXPECT_EQ(DirectoryPart("A:paper.src", false), "A:");
  EXPECT_EQ(DirectoryPart("paper.src", false), "");
  EXPECT_EQ(DirectoryPart("docs", true), "docs");
}

TEST(FindSpec, TabLineAndColumn) {
  struct Case {
    std::string spec, text;
    int tab, line, column;
  };
  const Case cases[] = {
      {"abc/L20C5", "abc", 0, 20, 5},
      {"/T4", "", 4, 1, 1},
      {"abc", "abc", 0, 1, 1},
      {"x/t8l3", "x", 8, 3, 1},
      {"/TX", "", 0, 1, 1},
      {"/AP", "", 0, 1, 1},
  };
  for (const Case& c : cases) {
    const FindSpec f = ParseFindSpec(c.spec);
    EXPECT_EQ(f.text, c.text) << c.spec;
    EXPECT_EQ(f.tabLen, c.tab) << c.spec;
    EXPECT_EQ(f.line, c.line) << c.spec;
    EXPECT_EQ(f.column, c.column) << c.spec;
  }
}

TEST(PrintKey, OptionTextOfEveryKey) {
  struct Case {
    int key;
    std::string options;
    bool fullSize, imageOn, ask;
  };
  // Letters P, N, A, D, V and O share their row values with their control codes, the letter minus
  // 0x40: 'P' is 0x50, so 0x10 acts the same. Return, 0x0D, acts as V. Only O and its code 0x0F
  // ask for options.
  const Case cases[] = {
      {'P', "NP", true, false, false},  {0x10, "NP", true, false, false}, {'N', "ND", false, false, false},
      {0x0E, "ND", false, false, false}, {'A', "AP", true, false, false},  {0x01, "AP", true, false, false},
      {'D', "AD", false, false, false}, {0x04, "AD", false, false, false}, {0x0D, "AN", false, true, false},
      {'V', "AN", false, true, false},  {0x16, "AN", false, true, false},  {'O', "", false, false, true},
      {0x0F, "", false, false, true},   {'Z', "", false, false, false},
  };
  for (const Case& c : cases) {
    const PrintKeyChoice k = PrintKeyOptions(c.key);
    // Even 'Z', which has no options of its own, must still run. The key is an int, so a failure
    // prints it as a number: 80 for 'P'.
    EXPECT_TRUE(k.run) << c.key;
    EXPECT_EQ(k.options, c.options) << c.key;
    EXPECT_EQ(k.fullSize, c.fullSize) << c.key;
    EXPECT_EQ(k.imageOn, c.imageOn) << c.key;
    EXPECT_EQ(k.askOptions, c.ask) << c.key;
  }
  // A Shift-JIS lead byte starts nothing.
  EXPECT_FALSE(PrintKeyOptions(0x88).run);
}

}  // namespace
}  // namespace vm
