// Arbitrary command lines of velmora: the host options, the document
// argument with its option tail, the program's own arguments and the find
// specification. Checks that every argument is either read or refused with
// a message, the capacities of the plan, and that the find specification is
// split at its first "/".
//
// Input: byte 0 the locale (0 UTF-8, 1 Shift-JIS, 2 EUC-JP), then the
// arguments separated by 00h bytes (at most eight).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console_options.h"
#include "platform/locale_out.h"
#include "printer/printer_destination.h"
#include "shell/command_line.h"
#include "shell/startup.h"
#include "util/sjis.h"
#include "util/visible_text.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// A message as the program writes it carries no control byte.
void CheckShown(const std::string& message) {
  for (const char c : vm::VisibleUtf8(message)) {
    const auto b = static_cast<unsigned char>(c);
    Check(b >= 0x20 && b != 0x7F);
  }
}

// The first "/" that is a character of its own (a lead byte takes the byte
// after it, whatever it is).
size_t FirstSlash(std::string_view s) {
  for (size_t i = 0; i < s.size(); i += vm::IsLead(static_cast<unsigned char>(s[i])) ? 2 : 1)
    if (s[i] == '/') return i;
  return std::string_view::npos;
}

void CheckFind(std::string_view spec, const vm::FindSpec& f) {
  const size_t slash = FirstSlash(spec);
  Check(f.text == spec.substr(0, slash));
  Check(f.options.size() <= vm::FindSpec::kOptionsMax);
  Check(f.options == vm::UpperSJ(f.options));
  if (slash == std::string_view::npos) Check(f.options.empty() && f.tabLen == 0 && f.line == 1 && f.column == 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 4096) return 0;
  static const char* const kLocales[3] = {"C.UTF-8", "ja_JP.SJIS", "ja_JP.eucJP"};
  const vm::LocaleEncoding enc = vm::LocaleEncoding::FromLocaleName(kLocales[data[0] % 3]);
  std::vector<std::string> args;
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  while (!rest.empty() && args.size() < 8) {
    const size_t zero = rest.find('\0');
    args.emplace_back(rest.substr(0, zero));
    rest = zero == std::string_view::npos ? std::string_view() : rest.substr(zero + 1);
  }

  std::string error;
  vm::ConsoleOptions consoleOptions;
  if (!vm::TakeConsoleOptions(args, consoleOptions, error)) {
    Check(!error.empty());
    CheckShown(error);
    return 0;
  }
  const std::string printerText = vm::TakePrinterOption(args, nullptr);
  vm::PrinterDestination dest;
  if (!vm::ParsePrinterDestination(printerText, dest, error)) CheckShown(error);
  error.clear();

  vm::VelmoraCommandLine cl;
  if (!vm::ReadVelmoraCommandLine(args, "/nonexistent-home", enc, cl, error)) {
    Check(!error.empty());
    CheckShown(error);
    return 0;
  }
  CheckShown(vm::UnclaimedOptionError(cl.options, "velmora"));
  if (cl.options.help || cl.options.version) return 0;
  if (!cl.systemArgs.empty()) {
    Check(cl.systemArgs[0] == cl.document.systemArg);
    Check(cl.document.systemArg.compare(0, cl.document.systemName.size(), cl.document.systemName) == 0);
    if (cl.document.hasTail) Check(cl.document.systemArg == cl.document.systemName + "/" + cl.document.tail);
  }

  // The plan, with every name ending in "\" taken for a directory.
  const vm::StartupPlan plan = vm::PlanStartup(
      cl.systemArgs, [](std::string_view n) { return !n.empty() && n.back() == '\\'; });
  const size_t n = cl.systemArgs.size();
  if (n == 0 || n >= 3 || (n == 1 && cl.systemArgs[0] == "/C")) {
    Check(plan.mode == vm::StartupPlan::Mode::kMenu && plan.document.empty() && !plan.hasFind);
  } else {
    Check(plan.mode != vm::StartupPlan::Mode::kMenu);
  }
  Check(plan.printText.size() <= vm::StartupPlan::kPrintKeyMax);
  Check(plan.settingsName.size() <= vm::StartupPlan::kSettingsNameMax);
  Check(plan.documentDir.size() <= vm::StartupPlan::kEditorArgMax);
  if (plan.mode == vm::StartupPlan::Mode::kPrint) Check(plan.printText == vm::UpperSJ(plan.printText));
  if (n >= 1) {
    const std::string& first = cl.systemArgs[0];
    Check(first.compare(0, plan.documentDir.size(), plan.documentDir) == 0);
    if (plan.hasFind && n == 2) CheckFind(cl.systemArgs[1], plan.find);
    if (plan.hasFind && n == 1) CheckFind(std::string_view(first).substr(FirstSlash(first)), plan.find);
  }
  for (const std::string& a : cl.systemArgs) {
    CheckFind(a, vm::ParseFindSpec(a));
    // Shown once or twice, a text reads the same.
    const std::string shown = vm::VisibleSjis(a);
    Check(vm::IsVisibleSjis(shown));
    Check(vm::VisibleSjis(shown) == shown);
    Check(vm::IsVisibleSjis(a) == (shown == a));
  }
  return 0;
}
