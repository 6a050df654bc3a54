// Choosing and creating the console backend from the program's options and
// environment:
//
//   --display=auto|tty|window|headless
//                            (or $VELMORA_DISPLAY; default: tty when standard
//                            input and output are terminals, else headless;
//                            auto: the same, but a window instead of headless
//                            when there is a display, $DISPLAY or
//                            $WAYLAND_DISPLAY)
//   --zoom=N                 the window's pixels per screen dot (1 to 8;
//                            default: the largest that fits the display)
//   --graphics=auto|sixel|kitty|none
//                            (or $VELMORA_GRAPHICS; default auto) how a tty
//                            shows the graphics page: auto asks the terminal
//   --keys=FILE              headless key script from a file ("-": standard input)
//   --keys-text=TEXT         headless key script given directly
//   --dump-screen=FILE       headless screen dumps (default: standard output
//                            when it is a terminal, else none)
//
// Each option may also be written "--name value". A key or dump option
// without --display chooses headless; with an explicit tty it is an error.
#pragma once
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/headless_backend.h"
#include "platform/terminal_picture.h"

namespace vm {

enum class DisplayKind { kTty, kHeadless, kWindow };

struct ConsoleOptions {
  std::string display;  // as given, "" when absent
  bool has_keys_file = false;
  std::string keys_file;
  bool has_keys_text = false;
  std::string keys_text;
  bool has_dump_file = false;
  std::string dump_file;
  bool has_zoom = false;
  std::string zoom;
  bool has_graphics = false;
  std::string graphics;
};

struct ConsoleEnvironment {
  std::string display;  // $VELMORA_DISPLAY, "" when unset
  std::string graphics;  // $VELMORA_GRAPHICS, "" when unset
  bool has_screen = false;  // $DISPLAY or $WAYLAND_DISPLAY is set
  bool stdin_tty = false;
  bool stdout_tty = false;
  // How a run ends that cannot go on: the key script ran out (status 3) or
  // the terminal went away (status 1). The program's main ends the process;
  // empty: the console answers ESC from then on.
  std::function<void(int status)> endRun;

  static ConsoleEnvironment FromProcess();
};

// Takes the console options out of args (the program's arguments without
// its name), leaving every other argument in order; a "--" ends the options
// and is left in place. False and a one-line error for an option without
// its value or given twice.
bool TakeConsoleOptions(std::vector<std::string>& args, ConsoleOptions& opts, std::string& error);

// Which backend the options and environment ask for. False and an error for
// an unknown display or options that do not fit together.
bool ChooseDisplay(const ConsoleOptions& opts, const ConsoleEnvironment& env, DisplayKind& kind,
                   std::string& error);

// The zoom (0: what fits) and the terminal graphics the options and
// environment ask for. False and an error for a value that is no choice.
bool ChooseZoom(const ConsoleOptions& opts, int& zoom, std::string& error);
bool ChooseTermGraphics(const ConsoleOptions& opts, const ConsoleEnvironment& env, TermGraphics& g,
                        std::string& error);

// Everything a run's console needs, kept alive together. Destroy after the
// Console that uses the backend; call backend->Finish() at the normal end.
struct ConsoleSetup {
  DisplayKind kind = DisplayKind::kHeadless;
  std::string error;  // empty on success; otherwise backend is null
  std::unique_ptr<Clock> clock;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> dump_file{nullptr, &std::fclose};
  std::unique_ptr<DumpWriter> dumps;
  std::unique_ptr<ConsoleBackend> backend;  // declared last: goes first

  ConsoleSetup() = default;
  ConsoleSetup(ConsoleSetup&&) = default;
  ConsoleSetup& operator=(ConsoleSetup&&) = default;
  ~ConsoleSetup() {
    backend.reset();  // its final dump goes out before the file closes
  }
};

// Creates the backend: a tty on file descriptors 0 and 1, a window, or headless with
// its key script read and its dump file opened (truncated). A headless run
// gets an InstantClock, a tty run the SystemClock.
ConsoleSetup CreateConsole(const ConsoleOptions& opts, const ConsoleEnvironment& env);

}  // namespace vm
