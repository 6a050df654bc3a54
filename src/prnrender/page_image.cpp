/*
 * Maps family and paper codes to metrics, sizes and names with plain switches, and names back to
 * codes by exact comparison.
 */
#include "prnrender/page_image.h"

namespace vm::prn {

const FamilyMetrics& MetricsOf(Family f) {
  // Units per dot are 1440 / dpi: 1440 / 160 = 9 and 1440 / 180 = 8. The half cell is a tenth of
  // an inch: 160 / 10 = 16 dots.
  static const FamilyMetrics kPR{160, 9, true, 16, 28};
  static const FamilyMetrics kNM{180, 8, true, 18, 30};
  static const FamilyMetrics kVP{180, 8, false, 18, 30};
  switch (f) {
    case Family::kPR:
      return kPR;
    case Family::kNM:
      return kNM;
    default:
      return kVP;
  }
}

PaperSize SizeOf(Paper p) {
  switch (p) {
    case Paper::kA3Y:
      return {420, 297};
    case Paper::kB5:
      return {182, 257};
    case Paper::kB4Y:
      return {364, 257};
    case Paper::kB4T:
      return {257, 364};
    // A4, and also any value outside the enum.
    default:
      return {210, 297};
  }
}

// An unknown name leaves f as it was, so the caller must check the result before using it.
bool ParseFamily(std::string_view name, Family& f) {
  if (name == "PR") f = Family::kPR;
  else if (name == "NM") f = Family::kNM;
  else if (name == "VP") f = Family::kVP;
  else return false;
  return true;
}

bool ParsePaper(std::string_view name, Paper& p) {
  if (name == "A4") p = Paper::kA4;
  else if (name == "A3Y") p = Paper::kA3Y;
  else if (name == "B5") p = Paper::kB5;
  else if (name == "B4Y") p = Paper::kB4Y;
  else if (name == "B4T") p = Paper::kB4T;
  else return false;
  return true;
}

const char* FamilyName(Family f) {
  switch (f) {
    case Family::kPR:
      return "PR";
    case Family::kNM:
      return "NM";
    default:
      return "VP";
  }
}

const char* PaperName(Paper p) {
  switch (p) {
    case Paper::kA3Y:
      return "A3Y";
    case Paper::kB5:
      return "B5";
    case Paper::kB4Y:
      return "B4Y";
    case Paper::kB4T:
      return "B4T";
    default:
      return "A4";
  }
}

}  // namespace vm::prn
