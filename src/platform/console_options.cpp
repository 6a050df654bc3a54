/*
 * Turns program arguments and environment values into a console that is ready to use. Options are
 * first taken out of the argument list as raw strings; their values are checked only when the
 * setup is built. Building then settles the display kind, zoom and graphics, and creates the
 * matching clock and backend. It stops at the first error, leaving the text in the setup and its
 * backend null.
 */
#include "platform/console_options.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "platform/key_script.h"
#include "platform/locale_out.h"
#include "platform/tty_backend.h"
#include "platform/window_backend.h"

namespace vm {

// endRun stays empty here; a caller that wants it must set it before CreateConsole, which copies
// it into the backend's callbacks.
ConsoleEnvironment ConsoleEnvironment::FromProcess() {
  ConsoleEnvironment env;
  if (const char* d = std::getenv("VELMORA_DISPLAY")) env.display = d;
  if (const char* g = std::getenv("VELMORA_GRAPHICS")) env.graphics = g;
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* v = std::getenv(name);
    if (v != nullptr && *v != 0) env.has_screen = true;
  }
  env.stdin_tty = isatty(0) != 0;
  env.stdout_tty = isatty(1) != 0;
  return env;
}

bool TakeConsoleOptions(std::vector<std::string>& args, ConsoleOptions& opts, std::string& error) {
  std::vector<std::string> rest;
  // ConsoleOptions has no flag for a display that was given, so this local one catches a repeated
  // --display, even an empty one.
  bool seen_display = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--") {
      rest.insert(rest.end(), args.begin() + static_cast<long>(i), args.end());
      break;
    }
    std::string name, value;
    bool inline_value = false;
    if (a.rfind("--", 0) == 0) {
      const size_t eq = a.find('=');
      // For "--zoom=3" eq is 6, so the name is the 4 characters from index 2 and the value is "3".
      // A word without leading dashes keeps an empty name and ends up in rest.
      name = a.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
      if (eq != std::string::npos) {
        value = a.substr(eq + 1);
        inline_value = true;
      }
    }
    std::string* target = nullptr;
    bool* has = nullptr;
    if (name == "display") {
      target = &opts.display;
      has = &seen_display;
    } else if (name == "keys") {
      target = &opts.keys_file;
      has = &opts.has_keys_file;
    } else if (name == "keys-text") {
      target = &opts.keys_text;
      has = &opts.has_keys_text;
    } else if (name == "dump-screen") {
      target = &opts.dump_file;
      has = &opts.has_dump_file;
    } else if (name == "zoom") {
      target = &opts.zoom;
      has = &opts.has_zoom;
    } else if (name == "graphics") {
      target = &opts.graphics;
      has = &opts.has_graphics;
    } else {
      rest.push_back(a);
      continue;
    }
    if (!inline_value) {
      if (i + 1 >= args.size()) {
        error = "option --" + name + " needs a value";
        return false;
      }
      // The next word is taken whatever it looks like: "--keys --zoom=2" makes "--zoom=2" the file
      // name.
      value = args[++i];
    }
    if (*has) {
      error = "option --" + name + " given twice";
      return false;
    }
    *has = true;
    *target = value;
  }
  // Reached only on success, so a failed call leaves args untouched, though opts may already hold
  // earlier options.
  args = std::move(rest);
  return true;
}

bool ChooseDisplay(const ConsoleOptions& opts, const ConsoleEnvironment& env, DisplayKind& kind,
                   std::string& error) {
  const bool scripted = opts.has_keys_file || opts.has_keys_text || opts.has_dump_file;
  std::string asked = opts.display;
  std::string where = "--display";
  // A key or dump option shuts out the environment variable, so VELMORA_DISPLAY=tty cannot make a
  // scripted run fail; only an explicit --display can.
  if (asked.empty() && !scripted) {
    asked = env.display;
    where = "VELMORA_DISPLAY";
  }
  if (opts.has_keys_file && opts.has_keys_text) {
    error = "give either --keys or --keys-text, not both";
    return false;
  }
  if (asked.empty()) {
    kind = !scripted && env.stdin_tty && env.stdout_tty ? DisplayKind::kTty : DisplayKind::kHeadless;
    return true;
  }
  const bool terminal = env.stdin_tty && env.stdout_tty;
  if (asked == "auto") {
    // The order matters: a terminal beats a window, and a scripted run fails both tests and gets
    // headless.
    kind = !scripted && terminal ? DisplayKind::kTty
           : !scripted && env.has_screen ? DisplayKind::kWindow
                                         : DisplayKind::kHeadless;
    return true;
  }
  if (asked == "tty" || asked == "window") {
    if (scripted) {
      error = "--keys, --keys-text and --dump-screen need --display=headless";
      return false;
    }
    kind = asked == "tty" ? DisplayKind::kTty : DisplayKind::kWindow;
    return true;
  }
  if (asked == "headless") {
    kind = DisplayKind::kHeadless;
    return true;
  }
  error = "unknown display \"" + asked + "\" in " + where + " (use auto, tty, window or headless)";
  return false;
}

bool ChooseZoom(const ConsoleOptions& opts, int& zoom, std::string& error) {
  zoom = 0;
  if (!opts.has_zoom) return true;
  const std::string& z = opts.zoom;
  // The size test comes first, so z[0] is read only from a one-character string; "08", "+2" and an
  // empty value are refused.
  if (z.size() == 1 && z[0] >= '1' && z[0] <= '8') {
    zoom = z[0] - '0';
    return true;
  }
  error = "--zoom must be a whole number from 1 to 8, not \"" + z + "\"";
  return false;
}

bool ChooseTermGraphics(const ConsoleOptions& opts, const ConsoleEnvironment& env, TermGraphics& g,
                        std::string& error) {
  // The flag decides, not the text: an empty --graphics= still overrides VELMORA_GRAPHICS and
  // means auto.
  const std::string& asked = opts.has_graphics ? opts.graphics : env.graphics;
  if (asked.empty() || asked == "auto") g = TermGraphics::kAuto;
  else if (asked == "sixel") g = TermGraphics::kSixel;
  else if (asked == "kitty") g = TermGraphics::kKitty;
  else if (asked == "none") g = TermGraphics::kNone;
  else {
    error = "unknown graphics \"" + asked + "\" in " + (opts.has_graphics ? "--graphics" : "VELMORA_GRAPHICS") +
            " (use auto, sixel, kitty or none)";
    return false;
  }
  return true;
}

namespace {

bool ReadAll(const std::string& path, std::string& text) {
  if (path == "-") {
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    return true;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  // An empty file sets only the failbit of ss, which is not tested, so it counts as read and gives
  // an empty script.
  ss << in.rdbuf();
  text = ss.str();
  return !in.bad();
}

}  // namespace

ConsoleSetup CreateConsole(const ConsoleOptions& opts, const ConsoleEnvironment& env) {
  ConsoleSetup s;
  if (!ChooseDisplay(opts, env, s.kind, s.error)) return s;
  int zoom = 0;
  TermGraphics graphics = TermGraphics::kAuto;
  // Both are checked for every display kind, so a bad --zoom stops a headless run too.
  if (!ChooseZoom(opts, zoom, s.error) || !ChooseTermGraphics(opts, env, graphics, s.error)) return s;

  if (s.kind == DisplayKind::kWindow) {
    std::unique_ptr<WindowBackend> window = WindowBackend::Create(zoom, s.error);
    if (!window) return s;
    s.clock = std::make_unique<SystemClock>();
    s.backend = std::move(window);
    return s;
  }
  if (s.kind == DisplayKind::kTty) {
    std::unique_ptr<TtyBackend> tty = TtyBackend::Create(0, 1, LocaleEncoding::FromEnvironment(), s.error);
    if (!tty) return s;
    // The lambda holds its own copy of endRun because the backend outlives this call and env may
    // not.
    if (env.endRun) tty->onGone = [end = env.endRun] { end(1); };
    tty->StartGraphics(graphics);
    s.clock = std::make_unique<SystemClock>();
    s.backend = std::move(tty);
    return s;
  }

  std::string script = opts.keys_text;
  if (opts.has_keys_file && !ReadAll(opts.keys_file, script)) {
    s.error = "cannot read the key script \"" + opts.keys_file + "\"";
    return s;
  }
  std::vector<ScriptItem> items;
  std::string why;
  // Parsed before the dump file is opened: "wb" truncates, so a faulty script leaves an earlier
  // dump intact.
  if (!ParseKeyScript(script, items, why)) {
    s.error = "key script: " + why;
    return s;
  }
  // Without a dump file the dumps go to standard output only when that is a
  // terminal: a batch run's output stays free of screens.
  std::FILE* f = env.stdout_tty ? stdout : nullptr;
  if (opts.has_dump_file) {
    s.dump_file.reset(std::fopen(opts.dump_file.c_str(), "wb"));
    if (!s.dump_file) {
      s.error = "cannot write the screen dump \"" + opts.dump_file + "\"";
      return s;
    }
    f = s.dump_file.get();
  }
  // f is only borrowed: dump_file closes a file opened above, and stdout is not handed to it.
  // Without either, dumps stays null.
  if (f != nullptr) s.dumps = std::make_unique<FileDumpWriter>(f);
  s.clock = std::make_unique<InstantClock>();
  s.backend = std::make_unique<HeadlessBackend>(std::move(items), s.dumps.get(),
                                                [end = env.endRun](HeadlessBackend& b) {
                                                  // EndOfScript has to run first, since end may finish
                                                  // the process and not return.
                                                  HeadlessBackend::EndOfScript(b);
                                                  if (end) end(3);
                                                });
  return s;
}

}  // namespace vm
