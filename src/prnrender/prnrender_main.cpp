// prnrender: the virtual printer as a program (see prnrender_cli.h).
#include <cstdio>
#include <string>
#include <vector>

#include "platform/output_file.h"
#include "prnrender/prnrender_cli.h"

int main(int argc, char** argv) {
  vm::IgnoreFileSizeSignal();
  std::vector<std::string> args(argv + 1, argv + argc);
  return vm::prn::RunPrnrender(args, stderr);
}
