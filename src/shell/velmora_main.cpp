// velmora: the word processor. The entry point hands its arguments to the
// program's run (shell/velmora_run.h): the host options (--help, --version,
// --home, the console, the printer, the tools), then the document.
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/output_file.h"
#include "shell/velmora_run.h"

int main(int argc, char** argv) {
  vm::IgnoreFileSizeSignal();
  const std::vector<std::string> args(argv + 1, argv + argc);
  // A run whose console cannot go on ends here, with the status it gives.
  return vm::RunVelmora(args, [](int status) { std::exit(status); });
}
