// The console without a terminal: keys come from a key script, the screen is
// only the model, and dumps of it go to a file. Every interactive test and
// check runs the program this way.
#pragma once
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/key_script.h"
#include "platform/pointer.h"
#include "platform/screen_shots.h"
#include "platform/text_screen.h"

namespace vm {

// Where screen dumps go: each dump is the screen's UTF-8 text; from the
// second one on a line of 80 "=" comes before it.
class DumpWriter {
 public:
  virtual ~DumpWriter() = default;
  virtual void WriteDump(const std::string& text) = 0;
};

// Dumps to a stdio stream (not owned), flushed after each.
class FileDumpWriter : public DumpWriter {
 public:
  explicit FileDumpWriter(std::FILE* f) : f_(f) {}
  void WriteDump(const std::string& text) override;

 private:
  std::FILE* f_;
  int count_ = 0;
};

// Dumps collected in memory (tests).
class StringDumpWriter : public DumpWriter {
 public:
  void WriteDump(const std::string& text) override { dumps.push_back(text); }
  std::vector<std::string> dumps;
};

// The line between two dumps.
inline const std::string kDumpSeparator = std::string(80, '=') + "\n";

class HeadlessBackend : public ConsoleBackend {
 public:
  // Empty polls in a row after which the program counts as settled when it
  // polls instead of waiting (a redraw polls far less often; help pops up
  // only after 2000).
  static constexpr int kSettlePolls = 500;

  // Called when the program wants a key and the script has none left; the
  // wait then returns ESC. The program's console (CreateConsole) gives one
  // that ends the script (EndOfScript) and hands the run's end to the
  // program's main (exit status 3). The default only answers ESC.
  using ExhaustedHandler = std::function<void(HeadlessBackend&)>;

  HeadlessBackend(std::vector<ScriptItem> script, DumpWriter* dumps, ExhaustedHandler on_exhausted = {});

  void Write(std::string_view bytes) override { screen_.Feed(bytes); }
  bool PollKey(KeyEvent& ev) override { return Poll(ev, false); }
  // Keys, idles and dumps come as for PollKey; but once the script is over a
  // busy program is left to finish its work.
  bool PollKeyWhileBusy(KeyEvent& ev) override { return Poll(ev, true); }
  KeyEvent WaitKey() override;
  // The dump at the end (once).
  void Finish() override;
  // <SHOT> writes through shots (else pictures of the text screen alone).
  void AttachScreen(const ShownGraphics* graphics, CharPatternSource* patterns, ScreenShots* shots) override;
  // The pointer that <PTR X,Y,B> moves.
  PointerDevice* Pointer() override { return &pointer_; }
  const BasicPointer& ScriptPointer() const { return pointer_; }

  const TextScreen& Screen() const { return screen_; }
  int DumpCount() const { return dump_count_; }
  bool Exhausted() const { return next_ >= script_.size(); }
  // Writes a dump of the screen now.
  void Dump();
  // Takes the screenshot of a <SHOT> now.
  void Shot();

  // The end of a run whose script is exhausted: the final dump and "key
  // script exhausted" on standard error.
  static void EndOfScript(HeadlessBackend& backend);

 private:
  // Carries out what the script says for a program that has settled: dumps
  // and idles up to the next key.
  void Settle();
  bool Poll(KeyEvent& ev, bool busy);
  void Exhaust();

  std::vector<ScriptItem> script_;
  size_t next_ = 0;
  DumpWriter* dumps_;
  ExhaustedHandler on_exhausted_;
  TextScreen screen_;
  BasicPointer pointer_;
  ScreenShots own_shots_;  // until the program's screen is attached
  ScreenShots* shots_ = &own_shots_;
  int empty_polls_ = 0;
  int dump_count_ = 0;
  bool finished_ = false;
};

}  // namespace vm
