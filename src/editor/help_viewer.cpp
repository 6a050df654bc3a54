/*
 * Looks a topic up in the help file, lays it over the screen and restores the screen when a key
 * comes. HelpAfterIdle counts idle polls and calls ShowHelp when delay_ is reached; ShowHelp may
 * change delay_ from the file it reads. Both just test for pending input and leave the key unread.
 */
#include "editor/help_viewer.h"

#include <cstdio>

#include "platform/host_fs.h"
#include "util/scan.h"
#include "util/sjis.h"

namespace vm {
namespace {

constexpr size_t kShownMax = 80;

// One line of the file without its line end (CR LF, LF or CR); false at
// the end of the file.
bool ReadHelpLine(std::FILE* f, std::string& line) {
  line.clear();
  int c = std::fgetc(f);
  if (c == EOF) return false;
  while (c != EOF && c != '\n' && c != '\r') {
    line += static_cast<char>(c);
    c = std::fgetc(f);
  }
  if (c == '\r') {
    const int next = std::fgetc(f);
    // The byte after a lone CR belongs to the next line.
    if (next != '\n' && next != EOF) std::ungetc(next, f);
  }
  return true;
}

}  // namespace

void HelpViewer::ShowHelp(std::string_view topic, std::string_view caption, int row) {
  const std::string wanted = "!" + CutSJ(topic, kTopicMax);
  // The "!" counts towards the 12 bytes, so at most 11 bytes of the topic name are compared.
  const std::string topicLine = CutSJ(wanted, kTopicMax);
  const TextScreen saved = con_.SaveScreen();
  bool shown = false;

  std::FILE* f = nullptr;
  if (!InputPending()) f = std::fopen(hostfs::ResolveIn(home_, "VMHelp.src").c_str(), "rb");
  if (f != nullptr) {
    std::string line;
    bool found = false;
    while (ReadHelpLine(f, line)) {
      // The search stops at the topic, so a delay set after it is not read.
      if (line.compare(0, 5, "!Wait") == 0) delay_ = KeyInt("Wait", line, delay_);
      if (line == topicLine) {
        found = true;
        break;
      }
    }
    if (found) {
      shown = true;
      con_.CursorTo(1, row);
      con_.EraseEol();
      con_.Write("\x1b[32;7m");
      con_.LineEnd();
      while (!InputPending() && ReadHelpLine(f, line)) {
        if (line == "!End") break;
        con_.EraseEol();
        con_.Write(CutSJ(line, kShownMax));
        // A full row has moved the cursor on by itself.
        if (line.size() < kShownMax) con_.LineEnd();
      }
      con_.CursorTo(1, row);
      con_.Write("\x1b[32m");
      con_.Write(CutSJ(caption, kTopicMax));
    }
    std::fclose(f);
  }
  // Runs even when nothing was shown, so that the caller finds input pending on return.
  while (!InputPending()) {
  }
  if (shown) con_.RestoreScreen(saved);
}

bool HelpViewer::HelpAfterIdle(std::string_view topic, std::string_view caption, int row) {
  bool shown = false;
  int idle = 0;
  while (!InputPending()) {
    if (++idle >= delay_) {
      ShowHelp(topic, caption, row);
      shown = true;
      idle = 0;
    }
  }
  return shown;
}

}  // namespace vm
