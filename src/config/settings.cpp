/*
 * Fills a PageSettings record with start values, overlays it with keys found in a text line, and
 * answers formula lookups by two-letter name. ApplySettingsDefaults picks printer and paper first,
 * because ApplyPrinterDefaults derives the page size and advances from those two. ApplyFormatKeys
 * then changes just the fields whose keys a line carries, so successive lines add up on the same
 * record. SaveSettings and RestoreSettings copy nine of the numeric fields to and from a single
 * slot inside that record.
 */
#include "config/settings.h"

#include "util/scan.h"
#include "util/sjis.h"

namespace vm {
namespace {

// A number read for KW or EW keeps its low 8 bits.
uint8_t LowByte(int v) { return static_cast<uint8_t>(v & 0xFF); }

// The current value doubles as the default, so a line without the key leaves the field as it was.
int16_t ReadInt16(std::string_view key, std::string_view line, int16_t current) {
  return static_cast<int16_t>(KeyInt(key, line, current));
}

// A later "Syntax=" only switches rules off (levels 3 to 5) or the level-8
// rule on; the start values come back only with the next load.
void ApplySyntaxLevel(PageSettings& s, int level) {
  s.syntaxLevel = level;
  switch (level) {
    case 8:
      s.level8Rule = true;
      break;
    case 3:
      // Level 3 falls through all three cases and clears three switches. A later "Syntax=5" stores
      // level 5 but leaves the slash and bang switches off.
      s.slashBindsStrongly = false;
      [[fallthrough]];
    case 4:
      s.functionsWithoutBang = false;
      [[fallthrough]];
    case 5:
      s.underscorePrinted = false;
      break;
    default:
      break;  // 6, 7 and any other value: every rule stays as it is
  }
}

}  // namespace

void ApplyPrinterDefaults(PageSettings& s) {
  const bool b4t = s.paper == kPaperB4T;
  const bool wide = s.paper == kPaperA4 || s.paper == kPaperA3Y;
  switch (s.prn) {
    case kPrnPR:
      if (wide) {
        s.PW = 1046, s.PH = 1550;
      } else if (b4t) {
        s.PW = 680, s.PH = 1900;
      } else {
        s.PW = 924, s.PH = 1350;
      }
      s.LI = 16, s.KW = 28, s.EW = 16;
      break;
    case kPrnScreen:
      // The paper changes before LM2 is chosen below, so a screen device that came in with B4T
      // gets 68, not 47.
      s.paper = kPaperB5;
      s.PW = 632, s.PH = 1150, s.LI = 14, s.KW = 18;
      break;
    case kPrnNM:
    case kPrnVP:
    default:
      if (wide) {
        s.PW = 1170, s.PH = 1750;
      } else if (b4t) {
        s.PW = 720, s.PH = 2120;
      } else {
        s.PW = 1020, s.PH = 1550;
      }
      s.LI = 18, s.KW = 30, s.EW = 18;
      break;
  }
  s.PL = 255;
  s.LM2 = s.paper == kPaperB4T ? 47 : 68;
}

void ApplySettingsDefaults(PageSettings& s) {
  s.prn = kPrnVP;
  s.paper = kPaperNone;
  // With VP and no paper given, the last size branch applies: PW 1020, PH 1550, LI 18, KW 30, EW
  // 18.
  ApplyPrinterDefaults(s);
  s.LM0 = 0, s.LM1 = 0, s.LM2 = 68;
  s.US = 0, s.LM = 0, s.PB = 0, s.LH = 0;
  s.VL = 16;
  s.imageDisplayOff = false;
  s.syntaxLevel = 7;
  s.englishDefault = true;
  s.level8Rule = false;
  s.underscorePrinted = true;
  s.functionsWithoutBang = true;
  s.slashBindsStrongly = true;
  s.crtDig8 = false;
  s.pageNumberInHead = false;
  s.mirrorMargins = false;
  s.eFile = "EWIDTH.DAT";
  s.fontPath.clear();
  s.figPath.clear();
}

void ApplyFormatKeys(PageSettings& s, std::string_view line, std::string_view documentFirstLine) {
  // A bare "!FMT" goes back to the document's opening format.
  if (line == "!FMT" && documentFirstLine.substr(0, 4) == "!FMT") line = documentFirstLine;
  // Just the low byte is kept: 300 is stored as 44.
  if (PosStr("KW", line) != 0) s.KW = LowByte(KeyInt("KW", line, s.KW));
  if (PosStr("EW", line) != 0) s.EW = LowByte(KeyInt("EW", line, s.EW));
  s.LM = ReadInt16("LM", line, s.LM);
  s.US = ReadInt16("US", line, s.US);
  s.LI = ReadInt16("LI", line, s.LI);
  s.LH = ReadInt16("LH", line, s.LH);
  s.PW = ReadInt16("PW", line, s.PW);
  s.PH = ReadInt16("PH", line, s.PH);
  s.PL = ReadInt16("PL", line, s.PL);
  if (PosStr("Syntax=", line) != 0) {
    ApplySyntaxLevel(s, KeyInt("Syntax=", line, 7));
    s.englishDefault = PosChar('E', line) != 0;
  }
}

void SaveSettings(PageSettings& s) {
  SavedSettings& v = s.saved;
  v.KW = s.KW, v.EW = s.EW, v.PW = s.PW, v.PH = s.PH, v.LI = s.LI;
  v.LH = s.LH, v.LM = s.LM, v.US = s.US, v.PL = s.PL;
}

// Paper, printer, margins LM0 to LM2 and the syntax switches are not part of the copy and keep
// their present values. A second save overwrites the first.
void RestoreSettings(PageSettings& s) {
  const SavedSettings& v = s.saved;
  s.KW = v.KW, s.EW = v.EW, s.PW = v.PW, s.PH = v.PH, s.LI = v.LI;
  s.LH = v.LH, s.LM = v.LM, s.US = v.US, s.PL = v.PL;
}

int SettingsValue(std::string_view name, const PageSettings& s, const PageState& page) {
  if (name.size() != 2) return 1;
  const char a = name[0], b = name[1];
  switch (a) {
    case 'L':
      if (b == 'I') return s.LI;
      if (b == 'H') return s.LH;
      if (b == 'M') return s.LM;
      break;
    case 'K':
      if (b == 'W') return s.KW;
      break;
    case 'E':
      if (b == 'W') return s.EW;
      break;
    case 'U':
      if (b == 'S') return s.US;
      break;
    case 'P':
      if (b == 'W') return s.PW;
      if (b == 'H') return s.PH;
      if (b == 'G') return page.PageNumber(s);
      // Before the first page this yields the kNoPage marker, 12345.
      if (b == 'P') return page.vpos;
      break;
    default:
      break;
  }
  return 1;
}

}  // namespace vm
