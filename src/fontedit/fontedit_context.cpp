/*
 * Turns what the command line and the table's prompt give into the settings the commands share: a
 * base to which a directory name can be appended, and a printer name that TableFamilyOf can match.
 */
#include "fontedit/fontedit_context.h"

#include <cctype>

namespace vm {

const std::array<const char*, 7>& FontEditContext::Directories() {
  static const std::array<const char*, 7> kDirs = {"Font8", "Font12", "Font16", "Font20",
                                                   "Font24", "Font24", "Font32"};
  return kDirs;
}

void FontEditContext::SetBase(std::string dir) {
  if (!dir.empty() && dir.back() != '\\' && dir.back() != ':') dir += '\\';
  base = std::move(dir);
}

void FontEditContext::SetPrinterName(std::string name) {
  if (name.size() > size_t(kPrinterNameMax)) name.resize(size_t(kPrinterNameMax));
  for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
  printerName = std::move(name);
}

// Matches capitals only: "esc/p" is found because SetPrinterName has made it "ESC/P".
TableFamily TableFamilyOf(const std::string& name) {
  if (name == "PR") return TableFamily::kPR;
  if (name == "NM") return TableFamily::kNM;
  if (name == "VP" || name.rfind("ESC", 0) == 0) return TableFamily::kESCP;
  if (name == "P7") return TableFamily::kP7;
  return TableFamily::kNone;
}

}  // namespace vm
