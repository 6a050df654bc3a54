// fontedit: the glyph file editor. For now the entry point answers --help
// and --version and says that the editor is not there.
#include <cstdio>

#include "platform/output_file.h"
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
  vm::IgnoreFileSizeSignal();
  vm::GnuOptions opts;
  const int status = vm::StartProgram(argc, argv, "fontedit", kUsage, VELMORA_VERSION, opts);
  if (status >= 0) return status;
  std::printf("fontedit: the font editor is not available yet\n");
  return 0;
}
