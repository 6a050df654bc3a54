// fontedit: the glyph file editor.
#include <string>
#include <vector>

#include "fontedit/fontedit_run.h"

int main(int argc, char** argv) { return vm::RunFontEdit(std::vector<std::string>(argv + 1, argv + argc)); }
