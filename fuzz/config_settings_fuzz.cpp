// Arbitrary bytes as a settings file and as a width table, through the same
// line reader that LoadSettings uses for the file on disk. Checks the
// capacities and ranges the rest of the program relies on.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "config/settings.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // The first line doubles as the document's first line for a bare "!FMT".
  const std::string_view first = bytes.substr(0, bytes.find('\n'));

  vm::PageSettings s;
  vm::ApplySettingsDefaults(s);
  vm::ReadSettingsText(s, bytes, first);
  Check(s.VL >= 4 && s.VL <= 23);
  Check(s.fontPath.size() <= 32);
  Check(s.fontPath.empty() || s.fontPath.back() == '\\');
  Check(s.eFile.size() <= 12);
  Check(s.figPath.size() <= 40);
  Check(s.prn <= vm::kPrnVP);
  Check(s.paper <= vm::kPaperNone);
  vm::SaveSettings(s);
  vm::RestoreSettings(s);

  vm::ApplyFormatKeys(s, first, bytes);
  vm::PageState page;
  (void)vm::SettingsValue(first.substr(0, 2), s, page);

  vm::ReadWidthTable(s, bytes);
  Check(s.widthTablePresent);
  return 0;
}
