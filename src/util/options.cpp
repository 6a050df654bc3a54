/*
 * Sorts a command line into known options, extra options and plain arguments, and turns mistakes
 * into a message with an exit status. StartProgram prints what ReadProgramOptions decides, which
 * in turn rests on ParseGnuOptions. All of them pass one GnuOptions along. Extras must be claimed
 * between parsing and UnclaimedOptionError, or they are reported as unknown.
 */
#include "util/options.h"

#include <cstdio>

#include "util/visible_text.h"

namespace vm {

bool ParseGnuOptions(const std::vector<std::string>& args, GnuOptions& out, std::string& error) {
  out = GnuOptions();
  error.clear();
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // The first "--" is dropped and ends the options; a later one is kept as an argument. "a --
    // --help" gives the arguments "a" and "--help".
    if (optionsEnded || a.size() < 3 || a.compare(0, 2, "--") != 0) {
      if (!optionsEnded && a == "--") {
        optionsEnded = true;
        continue;
      }
      out.args.push_back(a);
      continue;
    }
    const size_t eq = a.find('=');
    ExtraOption opt;
    // For "--home=DIR" eq is 6, so the name is the 4 characters from index 2 and the value starts
    // at 7.
    opt.name = a.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
    if (eq != std::string::npos) {
      opt.hasValue = true;
      opt.value = a.substr(eq + 1);
    }
    if (opt.name == "help" || opt.name == "version") {
      if (opt.hasValue) {
        error = "option '--" + opt.name + "' takes no value";
        return false;
      }
      (opt.name == "help" ? out.help : out.version) = true;
    } else if (opt.name == "home") {
      if (!opt.hasValue) {
        if (i + 1 >= args.size()) {
          error = "option '--home' needs a directory (--home=DIR)";
          return false;
        }
        // Takes the next argument whatever it looks like, even one starting with "--", and steps
        // past it.
        opt.value = args[++i];
      }
      if (opt.value.empty()) {
        error = "option '--home' needs a directory (--home=DIR)";
        return false;
      }
      out.hasHome = true;
      out.home = opt.value;
    } else {
      out.extra.push_back(opt);
    }
  }
  return true;
}

bool TakeOption(GnuOptions& opts, std::string_view name, std::string* value) {
  bool found = false;
  for (auto it = opts.extra.begin(); it != opts.extra.end();) {
    if (it->name == name) {
      found = true;
      // The loop runs on after a match, so repeats are removed too and the last value stays.
      if (value != nullptr) *value = it->value;
      it = opts.extra.erase(it);
    } else {
      ++it;
    }
  }
  return found;
}

bool ReadProgramOptions(const std::vector<std::string>& args, std::string_view program, std::string_view usage,
                        std::string_view version, GnuOptions& opts, int& exitStatus, std::string& message) {
  const std::string prog(program);
  const std::string hint = "\nTry '" + prog + " --help'.\n";
  std::string error;
  // Parse errors come first: "--help --home" ends with status 2, not with the usage text. Help and
  // version in turn come before unknown options.
  if (!ParseGnuOptions(args, opts, error)) {
    exitStatus = 2;
    message = prog + ": " + error + hint;
    return false;
  }
  if (opts.help) {
    exitStatus = 0;
    message = std::string(usage);
    return false;
  }
  if (opts.version) {
    exitStatus = 0;
    message = prog + " " + std::string(version) + "\n";
    return false;
  }
  const std::string unknown = UnclaimedOptionError(opts, program);
  if (!unknown.empty()) {
    exitStatus = 2;
    message = unknown + hint;
    return false;
  }
  exitStatus = 0;
  message.clear();
  return true;
}

int StartProgram(int argc, char** argv, std::string_view program, std::string_view usage, std::string_view version,
                 GnuOptions& opts) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  int status = 0;
  std::string message;
  // -1 cannot be mistaken for an exit status, as ReadProgramOptions sets only 0 or 2.
  if (ReadProgramOptions(args, program, usage, version, opts, status, message)) return -1;
  std::fputs(message.c_str(), status == 0 ? stdout : stderr);
  return status;
}

std::string UnclaimedOptionError(const GnuOptions& opts, std::string_view program) {
  if (opts.extra.empty()) return std::string();
  std::string msg(program);
  msg += ": unknown option '--";
  msg += VisibleUtf8(opts.extra.front().name);
  msg += "'";
  return msg;
}

}  // namespace vm
