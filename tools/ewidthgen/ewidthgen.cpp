// ewidthgen: writes the proportional width table "EWIDTH.DAT" from the
// metrics of the printer's proportional font (IPA P Mincho) at the ESC/P
// pitch, a 24-dot body at 1/180 inch, so that the formatter and the virtual
// printer set proportional text with the same advances.
//
//   ewidthgen [--font=FILE] [--em=DOTS] OUT
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "prnrender/page_image.h"
#include "prnrender/printer_fonts.h"
#include "prnrender/width_table.h"

int main(int argc, char** argv) {
  std::string font = vm::prn::ProportionalFontPath();
  int em = vm::prn::kCharDots;
  std::string out;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--font=", 0) == 0) {
      font = a.substr(7);
    } else if (a.rfind("--em=", 0) == 0) {
      em = std::atoi(a.c_str() + 5);
    } else if (out.empty() && a[0] != '-') {
      out = a;
    } else {
      std::fprintf(stderr, "usage: ewidthgen [--font=FILE] [--em=DOTS] OUT\n");
      return 2;
    }
  }
  if (out.empty() || em <= 0 || em > 255) {
    std::fprintf(stderr, "usage: ewidthgen [--font=FILE] [--em=DOTS] OUT\n");
    return 2;
  }
  if (font.empty()) {
    std::fprintf(stderr, "ewidthgen: no proportional printer font is installed (Debian: fonts-ipafont-mincho)\n");
    return 1;
  }
  vm::prn::WidthTable widths{};
  std::string error;
  if (!vm::prn::WidthsFromFont(font, em, widths, error)) {
    std::fprintf(stderr, "ewidthgen: %s\n", error.c_str());
    return 1;
  }
  const std::string text = vm::prn::FormatWidthTable(widths);
  const std::string tmp = out + ".tmp";
  std::FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) {
    std::fprintf(stderr, "ewidthgen: cannot write %s: %s\n", tmp.c_str(), std::strerror(errno));
    return 1;
  }
  const bool wrote = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  if (std::fclose(f) != 0 || !wrote || std::rename(tmp.c_str(), out.c_str()) != 0) {
    std::fprintf(stderr, "ewidthgen: cannot write %s: %s\n", out.c_str(), std::strerror(errno));
    std::remove(tmp.c_str());
    return 1;
  }
  return 0;
}
