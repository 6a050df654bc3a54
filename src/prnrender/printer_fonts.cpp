/*
 * Picks a font file for each of the printer's two faces: a name set in the environment wins, else
 * the first readable path of a fixed list.
 */
#include "prnrender/printer_fonts.h"

#include <unistd.h>

#include <cstdlib>

namespace vm::prn {

namespace {

std::string FirstReadable(const char* envName, std::initializer_list<const char*> candidates) {
  // The variable's value is returned without a look at the file, so a wrong name is not replaced
  // by an installed font. An empty value counts as unset.
  if (const char* e = std::getenv(envName); e && *e) return e;
  for (const char* c : candidates)
    if (::access(c, R_OK) == 0) return c;
  return std::string();
}

}  // namespace

std::string FixedFontPath() {
  return FirstReadable("VELMORA_PRINTER_FONT", {"/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf",
                                                 "/usr/share/fonts/truetype/ipafont-mincho/ipam.ttf",
                                                 "/usr/share/fonts/truetype/fonts-japanese-mincho.ttf",
                                                 "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf"});
}

std::string ProportionalFontPath() {
  return FirstReadable("VELMORA_PRINTER_PFONT", {"/usr/share/fonts/opentype/ipafont-mincho/ipamp.ttf",
                                                  "/usr/share/fonts/truetype/ipafont-mincho/ipamp.ttf",
                                                  "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf"});
}

}  // namespace vm::prn
