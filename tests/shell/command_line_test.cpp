/*
 * Checks how command line arguments become host file names and the strings handed on to the
 * system. Each test starts in its own temporary directory, because relative arguments are looked
 * up from the current directory. Single arguments go through ReadDocumentArg, whole argument lists
 * through ReadVelmoraCommandLine, and both get the home directory and the locale encoding as
 * parameters.
 */
#include "shell/command_line.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace vm {
namespace {

namespace fs = std::filesystem;

// Runs in a temporary directory holding docs/paper.src, docs/行列.src and
// home/paper.src; $HOME is passed explicitly.
class CommandLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Drive variables set in the caller's environment must not reach the cases, which expect C: in
    // front of the host path.
    for (char c = 'A'; c <= 'Z'; ++c) unsetenv((std::string("VELMORA_DRIVE_") + c).c_str());
    // mkdtemp writes the final name over the X's, so this has to be a writable array.
    char tmpl[] = "/tmp/vm_cmdline_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    old_ = fs::current_path();
    fs::current_path(dir_);
    fs::create_directories("docs");
    fs::create_directories("home");
    std::ofstream("docs/paper.src") << "x";
    std::ofstream("docs/行列.src") << "x";
    std::ofstream("home/paper.src") << "x";
    home_ = dir_ + "/home";
    std::string dos = "C:" + dir_;
    // For example, /tmp/vm_cmdline_ab gives C:\tmp\vm_cmdline_ab.
    for (char& c : dos) if (c == '/') c = '\\';
    dosDir_ = dos;
  }
  void TearDown() override {
    // Leave the directory before deleting it, or the process would be left without a valid current
    // directory.
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  std::string dir_, home_, dosDir_;
  fs::path old_;
  LocaleEncoding utf8_ = LocaleEncoding::FromLocaleName("C.UTF-8");
};

TEST_F(CommandLineTest, DocumentArguments) {
  struct Case {
    std::string arg;
    std::string hostFile;
    bool exists, hasTail;
    std::string systemArg;
  };
  // The path part gets backslashes and Shift-JIS bytes (行列 is 8D 73 97 F1), while the tail keeps
  // its slash. In docs/sub/x.src only docs exists, so the name ends after sub and /x.src becomes
  // the tail.
  const Case cases[] = {
      {"docs/paper.src", "docs/paper.src", true, false, "docs\\paper.src"},
      {"docs/paper.src/AP", "docs/paper.src", true, true, "docs\\paper.src/AP"},
      {"docs/paper.src/C", "docs/paper.src", true, true, "docs\\paper.src/C"},
      {"docs/行列.src/G", "docs/行列.src", true, true, "docs\\\x8D\x73\x97\xF1.src/G"},
      {"~/paper.src", home_ + "/paper.src", true, false, dosDir_ + "\\home\\paper.src"},
      {"~/paper.src/AS", home_ + "/paper.src", true, true, dosDir_ + "\\home\\paper.src/AS"},
      {dir_ + "/docs/paper.src/AP", dir_ + "/docs/paper.src", true, true, dosDir_ + "\\docs\\paper.src/AP"},
      // New files: the longest existing directory is kept, the name ends at the next "/".
      {"docs/new.src/AP", "docs/new.src", false, true, "docs\\new.src/AP"},
      {"new", "new", false, false, "new"},
      {"*.src", "*.src", false, false, "*.src"},
      {"paper/T4", "paper", false, true, "paper/T4"},
      {"docs/sub/x.src", "docs/sub", false, true, "docs\\sub/x.src"},
      // The program's own options are not host paths.
      {"/C", "", false, false, "/C"},
      {"/AP", "", false, false, "/AP"},
  };
  for (const auto& c : cases) {
    DocumentArg d;
    std::string err;
    ASSERT_TRUE(ReadDocumentArg(c.arg, home_, utf8_, d, err)) << c.arg << ": " << err;
    EXPECT_EQ(d.hostFile, c.hostFile) << c.arg;
    EXPECT_EQ(d.exists, c.exists) << c.arg;
    EXPECT_EQ(d.hasTail, c.hasTail) << c.arg;
    EXPECT_EQ(d.systemArg, c.systemArg) << c.arg;
  }
}

TEST_F(CommandLineTest, NamesWithoutShiftJisAreRefused) {
  DocumentArg d;
  std::string err;
  EXPECT_FALSE(ReadDocumentArg("caf\xC3\xA9.src", home_, utf8_, d, err));
  EXPECT_NE(err.find("Shift-JIS"), std::string::npos);
  // The byte FF never occurs in UTF-8, so this name already fails to decode.
  EXPECT_FALSE(ReadDocumentArg("bad\xFF", home_, utf8_, d, err));
}

TEST_F(CommandLineTest, OptionsComeFirstAndArgumentsFollow) {
  VelmoraCommandLine cl;
  std::string err;
  // --backend=tty is still read as an option after two arguments; being unknown does not fail the
  // read, and UnclaimedOptionError reports it afterwards.
  ASSERT_TRUE(ReadVelmoraCommandLine({"--home=/h", "docs/paper.src/G", "abc/L20C5", "--backend=tty"}, home_,
                                     utf8_, cl, err))
      << err;
  EXPECT_EQ(cl.options.home, "/h");
  EXPECT_EQ(cl.systemArgs, (std::vector<std::string>{"docs\\paper.src/G", "abc/L20C5"}));
  EXPECT_EQ(cl.document.hostFile, "docs/paper.src");
  EXPECT_EQ(UnclaimedOptionError(cl.options, "velmora"), "velmora: unknown option '--backend'");

  // cl still holds two arguments from the call above, so the empty list below also shows that a
  // read replaces earlier results.
  ASSERT_TRUE(ReadVelmoraCommandLine({"--help", "caf\xC3\xA9"}, home_, utf8_, cl, err));
  EXPECT_TRUE(cl.options.help);  // arguments are not read after --help
  EXPECT_TRUE(cl.systemArgs.empty());

  ASSERT_TRUE(ReadVelmoraCommandLine({}, home_, utf8_, cl, err));
  EXPECT_TRUE(cl.systemArgs.empty());
  // --version given a value makes the read fail.
  EXPECT_FALSE(ReadVelmoraCommandLine({"--version=2"}, home_, utf8_, cl, err));
}

}  // namespace
}  // namespace vm
