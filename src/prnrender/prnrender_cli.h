// The prnrender program:
//   prnrender [--family=PR|NM|VP] [--paper=A4|A3Y|B5|B4Y|B4T] [--widths=FILE] IN.prn OUT
// OUT ending in ".pdf" gives one PDF, ending in ".png" one PNG per page
// numbered before the extension (page.png: page-001.png, page-002.png ...).
// Defaults: family VP, paper A4, widths from "EWIDTH.DAT" of the home
// directory. Exit status 0 when all went well, 1 when the pages were written
// but the stream had faults (each is reported), 2 when the input could not
// be read or the output not written, or the command line was wrong.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

namespace vm::prn {

// args without the program name; messages go to err.
int RunPrnrender(const std::vector<std::string>& args, std::FILE* err);

}  // namespace vm::prn
