// Telling the user what loading the settings found missing: the settings
// layer only reports it, the formatter's start-up and every job tell it on
// the console (and wait where the user has to see it).
#pragma once
#include <string>

#include "config/settings.h"
#include "platform/console.h"

namespace vm {

// LoadSettings, then: without a format file "\r\n" and "\"VQOPT.VM8\" not
// exists." and stopFlag raised; without the width table its prompt
// (TellMissingWidthTable). Returns what LoadSettings found.
SettingsLoad LoadSettingsTelling(PageSettings& s, const SettingsSource& src, Console& console, bool& stopFlag);

// LoadWidthTable, and its prompt when the table cannot be opened.
bool LoadWidthTableTelling(PageSettings& s, const std::string& homeDir, Console& console);

// "No file : " and the path on the console, a wait for a key, then a line
// end so that what follows starts on a line of its own.
void TellMissingWidthTable(Console& console, const std::string& hostPath);

}  // namespace vm
