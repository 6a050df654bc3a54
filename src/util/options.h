// GNU-style options shared by the three programs. They are read before
// anything else, from anywhere on the command line up to "--", so they never
// reach the programs' own argument rules ("PAPER.SRC/AP", "/C", ...).
//
// --help, --version and --home=DIR (or --home DIR) are known here. Every
// other "--name[=value]" is collected so that the part of the program that
// owns it can claim it (TakeOption); whatever is left unclaimed is an error
// (UnclaimedOptionError), so a mistyped option is never silently ignored.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace vm {

struct ExtraOption {
  std::string name;   // without the leading "--"
  std::string value;  // text after "=", empty without one
  bool hasValue = false;
};

struct GnuOptions {
  bool help = false;
  bool version = false;
  bool hasHome = false;
  std::string home;
  std::vector<ExtraOption> extra;  // not yet claimed
  std::vector<std::string> args;   // everything that is not an option, in order
};

// Splits args (without the program name). False with a message in error for
// a malformed known option (a value for --help, --home without a directory).
bool ParseGnuOptions(const std::vector<std::string>& args, GnuOptions& out, std::string& error);

// Claims the extra option "name": true (value filled, option removed from
// the list) when it was given. Given twice, the last one wins.
bool TakeOption(GnuOptions& opts, std::string_view name, std::string* value = nullptr);

// Empty when every extra option was claimed; otherwise a one-line message
// naming the first unknown option, for example
// "velmora: unknown option '--colour'".
std::string UnclaimedOptionError(const GnuOptions& opts, std::string_view program);

// The options of a program that claims none of its own (fontedit, idxsort).
// True when the program goes on with opts filled in. Otherwise the program
// ends with exitStatus after printing message: the usage text or the line
// "<program> <version>" for standard output (status 0), or the error and
// "Try '<program> --help'." for standard error (status 2).
bool ReadProgramOptions(const std::vector<std::string>& args, std::string_view program, std::string_view usage,
                        std::string_view version, GnuOptions& opts, int& exitStatus, std::string& message);

// ReadProgramOptions for main's arguments, printing the message itself:
// the exit status, or -1 when the program goes on.
int StartProgram(int argc, char** argv, std::string_view program, std::string_view usage, std::string_view version,
                 GnuOptions& opts);

}  // namespace vm
