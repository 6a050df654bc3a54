// patgen: renders every character pattern of the Shinonome 16-dot fonts
// (the 94 x 94 kanji cells and the 256 one-byte codes) into the pattern
// table "CHARPAT.DAT" of the home directory, through ShinonomePatterns
// itself, so the table holds the very bits the fonts give at run time.
//
//   patgen [--kanji=FONT] [--ank=FONT] OUT
#include <cstdio>
#include <string>

#include "platform/char_patterns.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: patgen [--kanji=FONT] [--ank=FONT] OUT\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  vm::ShinonomePatterns::Paths fonts{vm::ShinonomePatterns::kDefaultKanjiFont,
                                     vm::ShinonomePatterns::kDefaultOneByteFont};
  std::string out;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--kanji=", 0) == 0) {
      fonts.kanji = a.substr(8);
    } else if (a.rfind("--ank=", 0) == 0) {
      fonts.oneByte = a.substr(6);
    } else if (out.empty() && !a.empty() && a[0] != '-') {
      out = a;
    } else {
      return Usage();
    }
  }
  if (out.empty()) return Usage();
  // A font that cannot be read would give a table of blanks: no table then.
  bool unreadable = false;
  vm::ShinonomePatterns patterns(fonts, [&](const std::string& warning) {
    std::fprintf(stderr, "patgen: %s\n", warning.c_str());
    unreadable = true;
  });
  vm::CharPattern probe;
  patterns.GetPattern(0x3021, probe);
  patterns.GetPattern(0x0041, probe);
  if (unreadable) return 1;
  std::string error;
  if (!vm::WritePatternTable(patterns, fonts, out, error)) {
    std::fprintf(stderr, "patgen: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
