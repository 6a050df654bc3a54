// fontedit: the glyph file editor.
#include <cstdlib>
#include <string>
#include <vector>

#include "fontedit/fontedit_run.h"
#include "platform/output_file.h"

int main(int argc, char** argv) {
  vm::IgnoreFileSizeSignal();
  // A run whose console cannot go on ends here, with the status it gives.
  return vm::RunFontEdit(std::vector<std::string>(argv + 1, argv + argc), [](int status) { std::exit(status); });
}
