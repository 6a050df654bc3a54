// velmora: the word processor. For now the entry point reads the command
// line, answers --help and --version, and says that the editor is not there.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/home_dir.h"
#include "platform/locale_out.h"
#include "shell/command_line.h"

namespace {

const char kUsage[] =
    "Usage: velmora [OPTION]... [DOCUMENT[/OPTIONS] [FIND[/TnLnCn]]]\n"
    "Velmora, a word processor for scientific documents, formulas and Japanese text.\n"
    "\n"
    "  DOCUMENT        the document to edit (\".SRC\" is added when the name has no \".\");\n"
    "                  a host path such as docs/paper.src or ~/paper.src\n"
    "  DOCUMENT/AP     print the document (the last letter is the print key) and quit\n"
    "  DOCUMENT/G      open the figure editor on the document and quit\n"
    "  /C              keep glyphs in the glyph cache\n"
    "  FIND/TnLnCn     text to find, with tab length n, start line n, start column n\n"
    "\n"
    "      --home=DIR  read the data files from DIR (default: $VELMORA_HOME, else the\n"
    "                  installed data directory, else the build tree's data directory)\n"
    "      --help      show this help and exit\n"
    "      --version   show the version and exit\n";

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const vm::LocaleEncoding enc = vm::LocaleEncoding::FromEnvironment();
  const char* home = std::getenv("HOME");
  vm::VelmoraCommandLine cl;
  std::string error;
  if (!vm::ReadVelmoraCommandLine(args, home != nullptr ? home : "", enc, cl, error)) {
    std::fprintf(stderr, "velmora: %s\nTry 'velmora --help'.\n", error.c_str());
    return 2;
  }
  if (cl.options.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (cl.options.version) {
    std::printf("velmora %s\n", VELMORA_VERSION);
    return 0;
  }
  const std::string unknown = vm::UnclaimedOptionError(cl.options, "velmora");
  if (!unknown.empty()) {
    std::fprintf(stderr, "%s\nTry 'velmora --help'.\n", unknown.c_str());
    return 2;
  }
  const std::string dataDir = vm::ProgramHomeDir(cl.options.home);
  std::printf("velmora: the editor is not available yet (data directory %s)\n", dataDir.c_str());
  return 0;
}
