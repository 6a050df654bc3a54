// What the program's own command line asks for (after the host options are
// taken out): the document, the print-and-quit and figure-and-quit options,
// the glyph-cache switch and the find specification.
//
//   none                the menu
//   "/C"                the menu, glyph patterns cached
//   NAME                NAME (".SRC" added without ".") opens in the editor
//   NAME/OPTIONS        NAME; "/A" k prints with key k and ends; "/G" opens
//                       the figure editor and ends; otherwise OPTIONS are a
//                       find specification
//   NAME FIND           NAME, and FIND as a find specification
//   three or more       the menu
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vm {

// find-text "/" options: "T" n tab length (0), "L" n start line (1), "C" n
// start column (1).
struct FindSpec {
  static constexpr size_t kOptionsMax = 32;
  std::string text;
  std::string options;  // upper-cased, at most 32
  int tabLen = 0;
  int line = 1;
  int column = 1;
};

FindSpec ParseFindSpec(std::string_view spec);

struct StartupPlan {
  static constexpr size_t kPrintKeyMax = 8;
  // A host path may stand in front of the name; the format-file choice
  // applies the capacity of the name itself.
  static constexpr size_t kSettingsNameMax = 4096;
  // The same for the document's directory, where figures are looked for.
  static constexpr size_t kEditorArgMax = 4096;

  enum class Mode { kMenu, kEdit, kPrint, kFigure };
  Mode mode = Mode::kMenu;
  std::string document;      // with the default extension; empty for the menu
  std::string printText;     // the text after "/A" (8)
  bool patternCache = false; // the first argument ends in "/C"
  std::string settingsName;  // the first argument, cut to 32
  std::string documentDir;   // directory part of the first argument (40)
  bool hasFind = false;
  FindSpec find;

  // The print key: the last character of the "/A" text (0 when empty).
  int PrintKey() const { return printText.empty() ? 0 : static_cast<unsigned char>(printText.back()); }
};

// isDirectory tells whether a system name is a directory (the document
// directory is the whole argument then); may be empty.
StartupPlan PlanStartup(const std::vector<std::string>& args,
                        const std::function<bool(std::string_view)>& isDirectory = {});

// The directory part of a system path: the whole text for a directory,
// else up to and including the last "\", else up to and including the first
// ":", else empty.
std::string DirectoryPart(std::string_view path, bool isDirectory);

}  // namespace vm
