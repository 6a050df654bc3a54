// Shows what the console does: Japanese text, the code of each key as the
// program receives it, and a line input (Ctrl-L). "q" ends it.
//
//   consoledemo [--display=tty|headless] [--keys=FILE|--keys-text=TEXT] [--dump-screen=FILE]
#include <cstdio>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/console_options.h"
#include "platform/host_fs.h"
#include "platform/interaction.h"
#include "platform/line_input.h"

namespace {

// The literals here are UTF-8, so Japanese text goes through this conversion to Shift-JIS before
// it is written or edited.
std::string Sj(const char* utf8) { return vm::hostfs::Utf8ToSjis(utf8); }

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  vm::ConsoleOptions opts;
  std::string error;
  if (!vm::TakeConsoleOptions(args, opts, error)) {
    std::fprintf(stderr, "consoledemo: %s\n", error.c_str());
    return 2;
  }
  // setup has to outlive con, which is built on the backend that setup holds; a null backend must
  // be caught before the dereference below.
  vm::ConsoleSetup setup = vm::CreateConsole(opts, vm::ConsoleEnvironment::FromProcess());
  if (!setup.backend) {
    std::fprintf(stderr, "consoledemo: %s\n", setup.error.c_str());
    return 2;
  }
  vm::Console con(*setup.backend);
  con.ClearScreen();
  vm::StatusMessage(con, 1, "consoledemo: every key shows its code; ^L line input; q quits");
  con.CursorTo(36, 10);
  con.Write(Sj("起動中"));
  con.CursorTo(1, 5);
  con.SetColour(vm::Colour::kGreen, true);
  con.Write(Sj("日本語の表示：漢字かなカナ ｶﾀｶﾅ"));
  con.White();
  std::string last;
  for (;;) {
    con.CursorTo(1, 12);
    con.Write("key: ");
    const int k = con.GetKey();
    // Newest key first: the new code goes in front and at most 60 characters of the older ones
    // stay, so the row cannot grow without end.
    last = vm::HexByte(static_cast<uint8_t>(k)) + " " + last.substr(0, 60);
    con.Write(last);
    con.EraseEol();
    // Tested after the write, so the code of the final "q" is still shown.
    if (k == 'q') break;
    // 0Ch is Ctrl-L, L being the 12th letter.
    if (k == 0x0C) {
      con.CursorTo(1, 14);
      con.Write("Input : ");
      // Set afresh on each Ctrl-L, so an earlier input does not carry over.
      std::string text = Sj("入力");
      int end = 0;
      vm::LineInput(con, text, end);
      con.CursorTo(1, 15);
      con.Write("Text  : [" + text + "] end " + vm::HexByte(static_cast<uint8_t>(end)));
      // Clears what a longer earlier result left on this row.
      con.EraseEol();
    }
  }
  con.CursorTo(1, 20);
  setup.backend->Finish();
  return 0;
}
