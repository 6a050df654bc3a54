// fontedit: the glyph file editor. For now the entry point answers --help
// and --version and says that the editor is not there.
#include <cstdio>
#include <string>
#include <vector>

#include "util/options.h"

namespace {

const char kUsage[] =
    "Usage: fontedit [OPTION]... [BASE-DIRECTORY [PRINTER]]\n"
    "Edits the glyph files from which Velmora draws formula symbols.\n"
    "\n"
    "  BASE-DIRECTORY  the directory that holds the glyph directories\n"
    "  PRINTER         printer name for font tables, at most 8 characters (default VP)\n"
    "\n"
    "      --home=DIR  read the data files from DIR\n"
    "      --help      show this help and exit\n"
    "      --version   show the version and exit\n";

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  vm::GnuOptions opts;
  std::string error;
  if (!vm::ParseGnuOptions(args, opts, error)) {
    std::fprintf(stderr, "fontedit: %s\nTry 'fontedit --help'.\n", error.c_str());
    return 2;
  }
  if (opts.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (opts.version) {
    std::printf("fontedit %s\n", VELMORA_VERSION);
    return 0;
  }
  const std::string unknown = vm::UnclaimedOptionError(opts, "fontedit");
  if (!unknown.empty()) {
    std::fprintf(stderr, "%s\nTry 'fontedit --help'.\n", unknown.c_str());
    return 2;
  }
  std::printf("fontedit: the font editor is not available yet\n");
  return 0;
}
