// fontedit: the glyph file editor.
#include <string>
#include <vector>

#include "fontedit/fontedit_run.h"
#include "platform/output_file.h"

int main(int argc, char** argv) {
  vm::IgnoreFileSizeSignal();
  return vm::RunFontEdit(std::vector<std::string>(argv + 1, argv + argc));
}
