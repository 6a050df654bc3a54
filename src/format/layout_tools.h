// The layout tools of the command line:
//   velmora --layout=TEXT [--english]
//       prints the box tree of one line (prepared as a text line is, laid
//       out as LayoutText builds it, without the strut and the line-end
//       scaling) in the dump format of layout_dump.h;
//   velmora --render=TEXT --out=FILE.png [--scale=1|2|4] [--english]
//       lays one line out, draws it on the page raster in the printer's
//       dots and writes a PNG of the part of the page the line covers,
//       each dot enlarged to scale x scale pixels.
// TEXT is UTF-8 (converted to Shift-JIS); the settings file, width table,
// dictionary, function file and glyphs of the home directory apply. Errors
// (the error text) go to the error stream; the result is the exit status,
// 0 or 1.
#pragma once
#include <functional>
#include <ostream>
#include <string>

namespace vm {

class LayoutContext;

struct LayoutToolOptions {
  std::string text;     // the line, UTF-8
  bool english = false; // lay it out in English mode
  std::string out;      // --render: the PNG file (host path)
  int scale = 1;        // --render: enlargement 1, 2 or 4
  std::string home;     // home directory (host path); empty: the program's
  // Installs the modules above the formatter (the table calculation) into
  // the tool's layout context before the line is laid out; empty: none.
  std::function<void(LayoutContext&)> install;
};

int RunLayoutTool(const LayoutToolOptions& options, std::ostream& out, std::ostream& err);
int RunRenderTool(const LayoutToolOptions& options, std::ostream& out, std::ostream& err);

}  // namespace vm
