// The page settings: the page and typesetting values a document is formatted
// with, loaded from the settings file (or a document's format file) and the
// proportional width table.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "config/prn_family.h"

namespace vm {

struct SavedSettings {
  uint8_t KW = 30, EW = 18;
  int16_t PW = 1020, PH = 1550, LI = 18, LH = 0, LM = 0, US = 0, PL = 255;
};

struct PageSettings {
  std::string fontPath;       // "Font", ends in "\" when not empty (32)
  PrnFamily prn = kPrnVP;     // "Prn"
  PaperCode paper = kPaperNone;
  int16_t LM0 = 0, LM1 = 0, LM2 = 68;
  int16_t US = 0;             // top margin, dots
  int16_t LM = 0;             // left margin, columns
  int16_t PB = 0;             // page base
  int16_t LI = 18;            // line interval, dots
  int16_t LH = 0;             // strut height, dots
  uint8_t KW = 30;            // full-width advance, dots
  uint8_t EW = 18;            // half-width advance, dots
  std::string eFile = "EWIDTH.DAT";  // width-table file (12)
  int16_t PW = 1020, PH = 1550, PL = 255;
  int16_t VL = 16;            // editor image boundary row, 4..23
  bool imageDisplayOff = false;  // set by a VL above 24
  bool crtDig8 = false;       // "CRT=Dig8"
  bool pageNumberInHead = false;  // "Page head" / "Page rev"
  bool mirrorMargins = false;     // "Page rev"
  std::string figPath;        // "Fig" (40)

  // Syntax level and its switches.
  int syntaxLevel = 7;
  bool englishDefault = true;     // letter "E" in the Syntax value (on when absent)
  bool level8Rule = false;        // "@" no formula escape in English mode; "!KeiEnd" in tables
  bool underscorePrinted = true;  // off at levels <= 5
  bool functionsWithoutBang = true;  // off at levels <= 4
  bool slashBindsStrongly = true;    // off at level 3

  // Proportional width table, one entry per code 33..126 (index code-33);
  // 0 = no width given.
  std::array<uint8_t, 94> propWidth{};
  bool widthTablePresent = false;

  SavedSettings saved;
};

// Page state values that formulas read by name ("PG", "PP"); owned by the
// formatter, read by SettingsValue.
struct PageState {
  int pageCounter = 0;
  int vpos = 12345;   // vertical position in dots; 12345 = no page begun
  int linesOnPage = 0;
};

}  // namespace vm
