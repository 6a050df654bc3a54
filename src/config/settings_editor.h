// The settings editor: a full-screen form of 23 rows, one per setting with
// its label and value, that edits a format file and writes it back in the
// order the settings reader expects: 21 lines "KEY=value" (CR LF), for the
// rows "Font=" to "Fig=". Row 1 is the file's own path, row 23 the row on
// which RET saves.
//
// Keys on a row (the value is edited with the line input): RET next row (on
// the last row: save), LF and ^X next row, ^E and ^K the row above, ^U the
// same row again, ^C and ESC end without saving.
//
// Saving never loses the old settings: the lines go to a new file beside
// the old one, which takes its name in one rename only when everything was
// written.
#pragma once
#include <array>
#include <string>
#include <string_view>

#include "platform/console.h"

namespace vm {

struct SettingsPlaces {
  std::string currentDir;    // the current directory in the system's form ("C:\WORK")
  std::string homeDir;       // host path of the home directory (its "VQOPT.VM8")
  std::string settingsName;  // the name the format file is chosen by (may be empty)
};

inline constexpr int kSettingsRows = 23;
inline constexpr size_t kSettingsValueMax = 64;

// The values of the 23 rows (index 0 is row 1).
using SettingsForm = std::array<std::string, kSettingsRows>;

enum class SettingsEditResult { kSaved, kWriteError, kCancelled };

// The file the form edits: the settings name's format file (".FM8") in the
// current directory when it exists there, else the home directory's
// "VQOPT.VM8".
std::string SettingsFormPath(const SettingsPlaces& places);

// The defaults, then the values of the file's first 21 lines, each taken
// when it holds its row's key.
SettingsForm LoadSettingsForm(std::string_view path);

// The 21 lines of rows 2 to 22.
std::string SettingsFormText(const SettingsForm& form);

// The path row 1 resolves to when saving: an empty one or one with "*"
// becomes the settings name in the current directory; a file other than
// "VQOPT.VM8" gets the extension "FM8".
std::string SettingsSavePath(const SettingsForm& form, const SettingsPlaces& places);

// Writes text as the file path (a system text) beside, then renamed over
// the old one. False when anything failed (the old file is then as it was).
bool WriteSettingsFile(std::string_view path, const std::string& text);

// Runs the form on the console.
SettingsEditResult SettingsEditor(Console& console, const SettingsPlaces& places);

}  // namespace vm
