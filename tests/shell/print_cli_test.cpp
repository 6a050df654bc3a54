// velmora as a user starts it: printing a document from the command line
// ("DOCUMENT/AP"), what it says without "/A", and how a failed job ends.
// Runs the program of the build tree, headless, in a directory of its own.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "../support/hostile_text.h"
#include "platform/host_fs.h"
#include "platform/screen_shots.h"
#include "util/visible_text.h"

namespace vm {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

class PrintCli : public ::testing::Test {
 protected:
  void SetUp() override {
    bin_ = std::string(VELMORA_BINARY_DIR) + "/velmora";
    if (!fs::exists(bin_)) GTEST_SKIP() << "velmora is not built";
    char tmpl[] = "/tmp/vm_cli_XXXXXX";
    dir_ = mkdtemp(tmpl);
    WriteDoc("paper.src", {"!Math", "漢字と x^2+y^2 の行", "(a+b)/(c+d)", "!English", "English text."});
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // A document in Shift-JIS with CR LF line ends.
  void WriteDoc(const std::string& name, const std::vector<std::string>& utf8Lines) {
    std::string bytes;
    for (const std::string& l : utf8Lines) bytes += hostfs::Utf8ToSjis(l) + "\r\n";
    std::ofstream(dir_ + "/" + name, std::ios::binary) << bytes;
  }

  // Runs velmora in the test's directory with the build tree's data; the
  // exit status, and standard output and error in out_ and err_.
  int Run(const std::string& args) {
    const std::string cmd = "cd '" + dir_ + "' && '" + bin_ + "' --home='" + std::string(VELMORA_BINARY_DIR) +
                            "/data' --display=headless --dump-screen=screen.txt " + args + " >out.txt 2>err.txt";
    const int status = std::system(cmd.c_str());
    out_ = ReadFile(dir_ + "/out.txt");
    err_ = ReadFile(dir_ + "/err.txt");
    screen_ = ReadFile(dir_ + "/screen.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string bin_, dir_, out_, err_, screen_;
};

TEST_F(PrintCli, WithoutPrintOptionTheMenuRuns) {
  // No argument and "/C": the menu page; a document: loaded, and the
  // editing screen on its first line, ESC leading to the menu; "/G":
  // the figure editor on the first line, which holds no figure call: its
  // title page for an empty figure, and "Q" ends the program.
  const struct {
    std::string args;
    std::string keys;
    std::string seen;
  } cases[] = {
      {"", "<DUMP>Q", "E)dit  S)ave  W)rite as  Q)uit"},
      {"/C", "<DUMP>Q", "Edit  :\n"},
      {"paper.src/G", "<DUMP>Q", "Figure:\"\"  Data:   0("},  // and the program ends
      {"paper.src", "<DUMP><ESC><DUMP>Q", "Line    1  Col  1  Insert   W--"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Run("--keys-text='" + c.keys + "' " + c.args), 0) << c.args << err_;
    EXPECT_EQ(out_, "") << c.args;
    std::string flat = screen_;
    for (size_t p; (p = flat.find(" \n")) != std::string::npos;) flat.erase(p, 1);
    EXPECT_NE(flat.find(c.seen), std::string::npos) << c.args << "\n" << screen_;
  }
  EXPECT_NE(screen_.find("Edit  : paper.src"), std::string::npos) << screen_;
  EXPECT_NE(screen_.find("Text  :    6 lines ( 66 bytes )"), std::string::npos) << screen_;
}

TEST_F(PrintCli, AKeyScriptThatRunsOutEndsTheRunWithStatus3) {
  // The preview waits for a key when its first screen is full; the script
  // has none.
  WriteDoc("long.src", std::vector<std::string>(80, "x^2+1"));
  EXPECT_EQ(Run("--keys-text='' long.src/AV"), 3);
  EXPECT_EQ(err_, "key script exhausted\n");
  EXPECT_FALSE(screen_.empty());
}

TEST_F(PrintCli, PrintsTheDocumentToAFile) {
  EXPECT_EQ(Run("--printer=out.prn paper.src/AP"), 0) << err_;
  const std::string prn = ReadFile(dir_ + "/out.prn");
  // The data directory's settings print for ESC/P: its start, its reset
  // and the final form feed.
  EXPECT_EQ(prn.substr(0, 4), std::string("\x1cS\x00\x00", 4));
  EXPECT_NE(prn.find("\x1b@"), std::string::npos);
  EXPECT_EQ(prn.back(), '\x0c');
  EXPECT_NE(err_.find("1 page printed to file out.prn"), std::string::npos) << err_;
  EXPECT_NE(screen_.find("Printer=EPSON VP"), std::string::npos);
}

TEST_F(PrintCli, FormatFileBesideTheDocumentChoosesThePrinter) {
  // A format file replaces the settings file: it names the glyphs too.
  std::ofstream(dir_ + "/paper.FM8", std::ios::binary) << "Font=FONTS\\\r\nPrn=PR\r\nPaper=B5\r\n";
  EXPECT_EQ(Run("--printer=out.prn paper.src/AP"), 0) << err_;
  const std::string prn = ReadFile(dir_ + "/out.prn");
  EXPECT_EQ(prn.substr(0, 6), "\r\x1bL000");
  EXPECT_NE(screen_.find("Printer=NEC PR series"), std::string::npos);
}

TEST_F(PrintCli, PrintsToPdfBesideTheDocumentByDefault) {
  EXPECT_EQ(Run("paper.src/AP"), 0) << err_;
  const std::string pdf = ReadFile(dir_ + "/paper.pdf");
  EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
}

TEST_F(PrintCli, FailedJobsEndWithAMessageAndStatusOne) {
  WriteDoc("bad.src", {"a", "((((((((((((x))))))))))))", "b"});
  EXPECT_EQ(Run("--printer=out.prn bad.src/AP"), 1);
  EXPECT_NE(err_.find("Too Many Nest"), std::string::npos) << err_;

  EXPECT_EQ(Run("--printer=/nonexistent-dir/out.prn paper.src/AP"), 1);
  EXPECT_NE(err_.find("failed"), std::string::npos) << err_;

  EXPECT_EQ(Run("'--printer=|exit 3' paper.src/AP"), 1);
  EXPECT_NE(err_.find("failed"), std::string::npos) << err_;

  EXPECT_EQ(Run("--printer=out.prn missing.src/AP"), 1);
  EXPECT_NE(err_.find("no such file"), std::string::npos) << err_;
}

TEST_F(PrintCli, PrintKeyIsNeeded) {
  EXPECT_EQ(Run("paper.src/A"), 2);
  EXPECT_NE(err_.find("print key"), std::string::npos) << err_;
}

TEST_F(PrintCli, DocumentNamesAsUsersTypeThem) {
  // Any case, and without the default extension, as the loader finds them.
  EXPECT_EQ(Run("--printer=a.prn PAPER.SRC/AP"), 0) << err_;
  EXPECT_EQ(Run("--printer=b.prn paper/AP"), 0) << err_;
  EXPECT_EQ(ReadFile(dir_ + "/a.prn"), ReadFile(dir_ + "/b.prn"));
  EXPECT_FALSE(ReadFile(dir_ + "/a.prn").empty());
}

TEST_F(PrintCli, WrongDocumentsAndKeysAreRefused) {
  fs::create_directory(dir_ + "/docs");
  struct Case {
    const char* args;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {"paper.src/AX", 2, "unknown print key 'X'"},
      {"docs/AP", 1, "docs is a directory"},
      {"nosuch.src/AP", 1, "no such file"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(std::string("--printer=out.prn ") + c.args), c.status) << c.args;
    EXPECT_NE(err_.find(c.message), std::string::npos) << c.args << ": " << err_;
  }
}

TEST_F(PrintCli, OptionKeyAsksForTheOptions) {
  EXPECT_EQ(Run("--printer=out.prn --keys-text='<DUMP>S2P<CR>' paper.src/AO"), 0) << err_;
  EXPECT_NE(screen_.find("Option({A}{Pn~n}{Sn}{I}{C}): "), std::string::npos) << screen_;
  const std::string prn = ReadFile(dir_ + "/out.prn");
  size_t starts = 0;
  for (size_t p = prn.find("\x1cS"); p != std::string::npos; p = prn.find("\x1cS", p + 1)) ++starts;
  EXPECT_EQ(starts, 2u) << "two copies";
}

TEST_F(PrintCli, TheEditorsPrintDialogueGivesTheStreamsOfTheCommandLine) {
  // The home key in the editor, then the print key (the job asks for RET
  // before it prints and for a key at its end); "/A" with the same key.
  const struct {
    const char* key;
    const char* dialogue;  // the keys after the home key
  } cases[] = {
      {"P", "p<DUMP><CR><DUMP><CR>"},
      {"A", "A<DUMP><CR><DUMP><CR>"},
      {"O", "o<DUMP>S2P<CR><DUMP><CR><DUMP><CR>"},
  };
  for (const auto& c : cases) {
    const std::string asked = c.key == std::string("O") ? " --keys-text='S2P<CR>'" : "";
    ASSERT_EQ(Run("--printer=direct.prn" + asked + " paper.src/A" + c.key), 0) << c.key << err_;
    ASSERT_EQ(Run("--printer=dialogue.prn --keys-text='<HOME><DUMP>" + std::string(c.dialogue) + "<DUMP><ESC><DUMP>Q' paper.src"), 0)
        << c.key << err_;
    const std::string direct = ReadFile(dir_ + "/direct.prn");
    EXPECT_FALSE(direct.empty()) << c.key;
    EXPECT_EQ(ReadFile(dir_ + "/dialogue.prn"), direct) << c.key;
    EXPECT_NE(screen_.find(">   (A/P:printer  D/N:CRT  V/[RET]:preview  OC/OI)"), std::string::npos) << screen_;
    // Back in the editor two lines above the line the formatter reached
    // (the last of the five); the status row starts with the image's width.
    EXPECT_NE(screen_.find(" 3  Col  1  Insert"), std::string::npos) << c.key << screen_;
    fs::remove(dir_ + "/direct.prn");
    fs::remove(dir_ + "/dialogue.prn");
  }
}

TEST_F(PrintCli, ThePrintDialogueNeedsABlockAndStopsOnEscape) {
  // ESC at the prompt prints nothing; after the block is deleted the
  // dialogue only warns.
  ASSERT_EQ(Run("--printer=none.prn --keys-text='<HOME><ESC><DUMP>^QC^KYy<DUMP><HOME><DUMP><ESC><DUMP>Q<DUMP>Y' paper.src"), 0) << err_;
  EXPECT_FALSE(fs::exists(dir_ + "/none.prn"));
}

TEST_F(PrintCli, IndexEntriesCarryTheirPageAndLineOnThePage) {
  // The line number counts the output lines of its page, the head line
  // included: head, a, b, then the mark's line (4) on page 1; head and the
  // mark's line (2) on page 2. "!Math" and the empty line are no output lines.
  WriteDoc("idx.src", {"!Math", "a", "b", "", "c index(matrix)", "!PageNew", "d index(vector,vec)"});
  EXPECT_EQ(Run("--printer=out.prn --keys-text='I<CR>' idx.src/AO"), 0) << err_;
  EXPECT_EQ(ReadFile(dir_ + "/Index.src"), "matrix,matrix,1,4\r\nvector,vec,2,2\r\n");
}

TEST_F(PrintCli, PreviewSavesScreenshots) {
  WriteDoc("two.src", {"a", "!PageNew", "b"});
  EXPECT_EQ(Run("--screenshots=shot --keys-text='<IDLE><IDLE><IDLE><IDLE><CR>' two.src/AV"), 0) << err_;
  EXPECT_TRUE(fs::exists(dir_ + "/shot-001.png"));
  EXPECT_TRUE(fs::exists(dir_ + "/shot-002.png"));
  EXPECT_EQ(ReadFile(dir_ + "/shot-001.png").substr(1, 3), "PNG");
}

TEST_F(PrintCli, ComposedScreenshotsHoldTheTextOverThePage) {
  WriteDoc("two.src", {"!Math", "x^2+y^2=z^2", "a/b", "sqrt(x)", "(a+b)/(c+d)", "x^2", "y^2", "z", "w", "!PageNew",
                       "b"});
  // <SHOT> at the first pause: the banner over page 1.
  EXPECT_EQ(Run("--screenshots=c --screenshots-graphics=g --keys-text='<SHOT><CR><CR>' two.src/AV"), 0) << err_;
  RgbImage composed, graphics;
  ASSERT_TRUE(ReadRgbPng(dir_ + "/c-001.png", composed));
  ASSERT_TRUE(ReadRgbPng(dir_ + "/g-001.png", graphics));
  ASSERT_EQ(composed.width, 640);
  ASSERT_EQ(graphics.height, 400);
  EXPECT_TRUE(fs::exists(dir_ + "/c-002.png")) << "the pause and the shot are two pictures";
  // The banner's rows: the text's dots, white, over the page; everything
  // else as the graphics page has it.
  int text_dots = 0, other = 0;
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 640; ++x) {
      const Rgb c = composed.At(x, y), g = graphics.At(x, y);
      if (c == g) continue;
      if (y >= 16 && y < 80 && c == Rgb{255, 255, 255}) ++text_dots;
      else if (y >= 80) ++other;
    }
  }
  EXPECT_GT(text_dots, 500);
  int page_dots = 0;
  for (int y = 80; y < 400; ++y)
    for (int x = 0; x < 640; ++x) page_dots += !(graphics.At(x, y) == Rgb{0, 0, 0});
  EXPECT_GT(page_dots, 50) << "the page is drawn below the banner";
  EXPECT_LT(other, 200) << "below the banner only the cursor and prompt rows may differ";
}

TEST_F(PrintCli, ShotWithoutTheOptionUsesThePrefixShot) {
  WriteDoc("two.src", {"a", "!PageNew", "b"});
  EXPECT_EQ(Run("--keys-text='<SHOT><CR><CR>' two.src/AV"), 0) << err_;
  EXPECT_TRUE(fs::exists(dir_ + "/shot-001.png"));
  EXPECT_FALSE(fs::exists(dir_ + "/shot-002.png")) << "pauses write nothing without --screenshots";
}

TEST_F(PrintCli, HelpNamesThePrintingOptions) {
  EXPECT_EQ(Run("--help"), 0);
  EXPECT_NE(out_.find("--printer=DEST"), std::string::npos);
  EXPECT_NE(out_.find("--screenshots=PREFIX"), std::string::npos);
  for (const char* option : {"--screenshots-graphics=PREFIX", "--display=auto|tty|window|headless", "--zoom=N",
                             "--graphics=auto|sixel|kitty|none"})
    EXPECT_NE(out_.find(option), std::string::npos) << option;
  EXPECT_NE(out_.find("DOCUMENT/AP"), std::string::npos);
  EXPECT_EQ(Run("--no-such-option"), 2);
}

// The text after " in " on the line of err that holds what, or "" without one.
std::string QuotedAfterIn(const std::string& err, const std::string& what) {
  const size_t at = err.find(what);
  if (at == std::string::npos) return std::string();
  const size_t end = err.find('\n', at);
  const std::string line = err.substr(at, end - at);
  const size_t in = line.find(" in ");
  return in == std::string::npos ? std::string() : line.substr(in + 4);
}

TEST_F(PrintCli, FailedLinesAreQuotedWithTheirControlBytesShown) {
  for (const auto& h : test_support::HostileTexts()) {
    // A CR ends a document line: what comes after it is another line.
    if (h.bytes.find('\r') != std::string::npos) continue;
    // Too deep a nesting fails the line if its bytes do not.
    const std::string line = h.bytes + "((((((((((((x))))))))))))";
    std::ofstream(dir_ + "/bad.src", std::ios::binary) << line << "\r\n";
    EXPECT_EQ(Run("--printer=out.prn bad.src/AP"), 1) << h.what;
    EXPECT_EQ(test_support::RawControls(err_), "") << h.what << ": " << err_;
    EXPECT_EQ(test_support::RawControls(screen_), "") << h.what;
    // Standard error quotes the whole line, shown as a whole.
    const std::string shown = hostfs::SjisToUtf8(VisibleSjis(line));
    EXPECT_EQ(QuotedAfterIn(err_, "bad.src:1: error: "), "\"" + shown + "\"") << h.what << ": " << err_;
    // The screen's error text quotes the start of the line, shown the same way.
    bool found = false;
    for (size_t n = line.size(); n >= 1 && !found; --n)
      found = screen_.find(" in " + hostfs::SjisToUtf8(VisibleSjis(line.substr(0, n)))) != std::string::npos;
    EXPECT_TRUE(found) << h.what << ": the screen shows it the same way\n" << screen_;
  }
}

TEST_F(PrintCli, HostileFileNamesAreShownNotSent) {
  for (const auto& h : test_support::HostileTexts()) {
    // A missing document, by a name the locale may not even read.
    EXPECT_NE(Run("--printer=out.prn '" + h.bytes + ".src/AP'"), 0) << h.what;
    EXPECT_EQ(test_support::RawControls(err_), "") << h.what << ": " << err_;
    EXPECT_NE(err_.find(h.shown), std::string::npos) << h.what << ": " << err_;
  }
  // Documents that exist print beside themselves, and the message names
  // the PDF.
  for (const auto& h : test_support::HostileTexts()) {
    if (VisibleUtf8(h.bytes).find("\\x") != std::string::npos) continue;  // not UTF-8: refused above
    fs::copy_file(dir_ + "/paper.src", dir_ + "/" + h.bytes + ".src", fs::copy_options::overwrite_existing);
    EXPECT_EQ(Run("'" + h.bytes + ".src/AP'"), 0) << h.what << ": " << err_;
    EXPECT_EQ(test_support::RawControls(err_), "") << h.what << ": " << err_;
    EXPECT_NE(err_.find(h.shown + ".pdf"), std::string::npos) << h.what << ": " << err_;
    EXPECT_TRUE(fs::exists(dir_ + "/" + h.bytes + ".pdf")) << h.what;
    // The menu names the document the same way.
    EXPECT_EQ(Run("--keys-text='<DUMP><ESC><DUMP>Q' '" + h.bytes + ".src'"), 0) << h.what << ": " << err_;
    EXPECT_EQ(test_support::RawControls(screen_), "") << h.what;
    EXPECT_NE(screen_.find("Edit  : " + h.shown + ".src"), std::string::npos) << h.what << ": " << screen_;
  }
}

TEST_F(PrintCli, WhatAFailedPrintCommandSaidIsShownNotSent) {
  EXPECT_EQ(Run("'--printer=|printf \"\\033]2;OWNED\\007\\n\" >&2; exit 3' paper.src/AP"), 1);
  EXPECT_EQ(test_support::RawControls(err_), "") << err_;
  EXPECT_NE(err_.find(": ^[]2;OWNED^G)"), std::string::npos) << err_;
  EXPECT_EQ(test_support::RawControls(screen_), "");
  EXPECT_NE(screen_.find(": ^[]2;OWNED^G"), std::string::npos) << screen_;
}

}  // namespace
}  // namespace vm
