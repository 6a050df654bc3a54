/*
 * Turns the program's arguments into a StartupPlan without touching the document. PlanStartup
 * splits the first argument at its first slash and leaves find specifications to ParseFindSpec;
 * the searches step over whole Shift-JIS characters.
 */
#include "shell/startup.h"

#include "editor/doc_files.h"
#include "util/scan.h"
#include "util/sjis.h"

namespace vm {
namespace {

// The first "/" of a system text (never a trail byte); npos when none.
size_t FirstSlash(std::string_view s) {
  for (size_t i = 0; i < s.size(); i += IsLead(static_cast<unsigned char>(s[i])) ? 2 : 1)
    if (s[i] == '/') return i;
  return std::string_view::npos;
}

// A Shift-JIS trail byte can equal the backslash, so a plain backward search could cut a character
// in two.
size_t LastBackslash(std::string_view s) {
  size_t at = std::string_view::npos;
  for (size_t i = 0; i < s.size(); i += IsLead(static_cast<unsigned char>(s[i])) ? 2 : 1)
    if (s[i] == '\\') at = i;
  return at;
}

bool EndsWith(std::string_view s, std::string_view end) {
  return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

}  // namespace

FindSpec ParseFindSpec(std::string_view spec) {
  FindSpec f;
  const size_t slash = FirstSlash(spec);
  if (slash == std::string_view::npos) {
    f.text = std::string(spec);
    return f;
  }
  f.text = std::string(spec.substr(0, slash));
  f.options = UpperSJ(spec.substr(slash + 1, FindSpec::kOptionsMax));
  f.tabLen = KeyInt("T", f.options, 0);
  f.line = KeyInt("L", f.options, 1);
  f.column = KeyInt("C", f.options, 1);
  return f;
}

std::string DirectoryPart(std::string_view path, bool isDirectory) {
  if (isDirectory) return std::string(path);
  const size_t bs = LastBackslash(path);
  if (bs != std::string_view::npos) return std::string(path.substr(0, bs + 1));
  const size_t colon = path.find(':');
  if (colon != std::string_view::npos) return std::string(path.substr(0, colon + 1));
  return std::string();
}

StartupPlan PlanStartup(const std::vector<std::string>& args, const std::function<bool(std::string_view)>& isDirectory) {
  StartupPlan p;
  if (args.empty()) return p;
  const std::string& first = args[0];
  p.patternCache = EndsWith(first, "/C");
  p.settingsName = CutSJ(first, StartupPlan::kSettingsNameMax);
  const std::string editorArg = CutSJ(first, StartupPlan::kEditorArgMax);
  p.documentDir = DirectoryPart(editorArg, isDirectory && isDirectory(editorArg));

  // The settings name and directory are already filled in, but the mode stays at the menu.
  if (args.size() >= 3) return p;
  if (args.size() == 1 && first == "/C") return p;

  const size_t slash = FirstSlash(first);
  p.document = WithDefaultExtension(first.substr(0, slash));
  p.mode = StartupPlan::Mode::kEdit;
  if (args.size() == 2) {
    p.hasFind = true;
    p.find = ParseFindSpec(args[1]);
    return p;
  }
  if (slash == std::string::npos) return p;

  const std::string upper = UpperSJ(first);
  const int a = PosStr("/A", upper);
  const int g = PosStr("/G", upper);
  if (a != 0) {
    // PosStr counts from 1 and gives 0 for no match. In "X/AP" a is 2, and index 3 is the "P"
    // after "/A".
    p.printText = CutSJ(std::string_view(upper).substr(size_t(a) + 1), StartupPlan::kPrintKeyMax);
    p.mode = StartupPlan::Mode::kPrint;
  } else if (g != 0) {
    p.mode = StartupPlan::Mode::kFigure;
  }
  if (g == 0) {
    p.hasFind = true;
    // The text starts at the slash itself, so the find text is empty and just the options count.
    p.find = ParseFindSpec(std::string_view(first).substr(slash));
  }
  return p;
}

}  // namespace vm
