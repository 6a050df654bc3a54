// idxsort [input [output]]: sorts "Index.src" into "Index1.src".
#include <cstdio>
#include <string>
#include <vector>

#include "index/idxsort.h"
#include "platform/locale_out.h"
#include "platform/output_file.h"
#include "util/options.h"
#include "util/visible_text.h"

namespace {

const char kUsage[] =
    "Usage: idxsort [OPTION]... [INPUT [OUTPUT]]\n"
    "Sorts the index entries that Velmora collected while printing by their reading\n"
    "and writes a document that prints as the index.\n"
    "\n"
    "  INPUT      the collected index (default Index.src)\n"
    "  OUTPUT     the document to write (default Index1.src, replaced when complete)\n"
    "\n"
    "      --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "\n"
    "Exit status: 0, also when the input is missing or empty (a message says so);\n"
    "1 when the output could not be written or names the input; 2 for a wrong\n"
    "command line.\n";

}  // namespace

int main(int argc, char** argv) {
  vm::IgnoreFileSizeSignal();
  vm::GnuOptions opts;
  // A result of zero or more is already the exit status and ends the run here; only a negative one
  // goes on to the arguments in opts.args.
  const int status = vm::StartProgram(argc, argv, "idxsort", kUsage, VELMORA_VERSION, opts);
  if (status >= 0) return status;
  const vm::LocaleEncoding enc = vm::LocaleEncoding::FromEnvironment();
  std::vector<std::string> names;
  for (const std::string& a : opts.args) {
    bool ok = true;
    // The name is converted with the encoding read from the environment. ok starts out true again
    // for each argument, so a failure belongs to the argument named in the message.
    names.push_back(vm::LocaleToSjis(a, enc, &ok));
    // One name that cannot be converted ends the run with the status for a wrong command line.
    // This loop finishes before RunIdxsort is called, so no sorting has begun by then.
    if (!ok) {
      std::fprintf(stderr, "idxsort: '%s' has no Shift-JIS form\n", vm::VisibleUtf8(a).c_str());
      return 2;
    }
  }
  vm::FileSink sink(stdout);
  vm::LocaleOut console(sink, enc);
  vm::idx::HostIndexFiles files;
  // The arguments are host paths: they are taken whole.
  return vm::idx::RunIdxsort(names, files, console, vm::idx::kHostNameMax);
}
