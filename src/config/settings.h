// The page settings: the page and typesetting values a document is formatted
// with, loaded from the settings file (or a document's format file) and the
// proportional width table.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "config/prn_family.h"

namespace vm {

struct SavedSettings {
  uint8_t KW = 30, EW = 18;
  int16_t PW = 1020, PH = 1550, LI = 18, LH = 0, LM = 0, US = 0, PL = 255;
};

struct PageSettings {
  // "Font", ends in "\" when not empty (32). Kept as written: a relative
  // path is resolved against the home directory when a glyph file is opened.
  std::string fontPath;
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
  static constexpr int kNoPage = 12345;  // vpos before the first page of a job

  int pageCounter = 0;
  int vpos = kNoPage;   // vertical position in dots; 12345 = no page begun
  int linesOnPage = 0;
  int screenRow = 0;    // screen row of the next output line
  bool breakInProgress = false;

  // The page number that is shown and printed.
  int PageNumber(const PageSettings& s) const { return pageCounter + s.PB; }
};

// Where the settings come from.
struct SettingsSource {
  std::string homeDir;            // host path of the program's home directory
  std::string documentName;       // "PAPER.SRC" selects "PAPER.FM8"; may be empty
  std::string documentFirstLine;  // what a bare "!FMT" line stands for
};

// The defaults of every field before a settings file is read: printer VP,
// paper not given, the printer/paper defaults, then the fixed values.
// Also sets the syntax switches to their start values.
void ApplySettingsDefaults(PageSettings& s);

// The printer/paper default table: PW, PH, LI, KW, EW (EW unchanged for the
// screen device, whose paper is forced to B5), PL 255, LM2 47 for B4T and 68
// otherwise.
void ApplyPrinterDefaults(PageSettings& s);

// The key scanner shared with "!FMT" lines: KW, EW, LM, US, LI, LH, PW, PH,
// PL and "Syntax=" from one line. A line that is exactly "!FMT" stands for
// documentFirstLine when that begins with "!FMT".
void ApplyFormatKeys(PageSettings& s, std::string_view line, std::string_view documentFirstLine = {});

// The contents of a settings file read line by line onto s (no defaults are
// applied first). Lines end in CR LF, LF or CR; each is cut to 32 bytes.
void ReadSettingsText(PageSettings& s, std::string_view bytes, std::string_view documentFirstLine = {});

// The proportional width table from the bytes of a width-table file (all
// widths cleared first; marks the table present).
void ReadWidthTable(PageSettings& s, std::string_view bytes);

// Opens s.eFile in the home directory and reads it. When it cannot be
// opened: the table cleared and marked absent, the path it looked for in
// *missingPath (if given); returns false. Telling the user is the caller's
// (format/settings_prompts.h).
bool LoadWidthTable(PageSettings& s, const std::string& homeDir, std::string* missingPath = nullptr);

// What LoadSettings found.
struct SettingsLoad {
  bool formatFileRead = true;     // false: no format file could be opened
  bool widthTableRead = true;     // false: the width table could not be opened
  std::string widthTablePath;     // the width table it looked for
  std::string fontPath;           // the font path, as written
};

// Defaults, the format file (the document's "<name>.FM8" in the current
// directory, else "VQOPT.VM8" there, else "VQOPT.VM8" in the home
// directory), the width table, then the saved copy. When no format file can
// be opened the defaults are kept. The font path is kept as written; a
// relative one is resolved against the home directory by the glyph-file
// layer when it opens a glyph file. What was missing is only reported: the
// caller tells the user (format/settings_prompts.h).
SettingsLoad LoadSettings(PageSettings& s, const SettingsSource& src);

// The format file name a document selects: the name (cut to 32) cut at its
// first "/" and ".", with "FM8"; "VQOPT.VM8" when nothing is left.
std::string FormatFileName(std::string_view documentName);

// Saved copy of KW, EW, PW, PH, LI, LH, LM, US, PL, and back.
void SaveSettings(PageSettings& s);
void RestoreSettings(PageSettings& s);

// The value a formula reads by name: "LI", "LH", "KW", "EW", "US", "LM",
// "PW", "PH" the field, "PG" the page number, "PP" the vertical position;
// any other name 1.
int SettingsValue(std::string_view name, const PageSettings& s, const PageState& page);

}  // namespace vm
