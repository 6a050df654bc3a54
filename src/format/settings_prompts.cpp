/*
 * Runs the settings loaders and turns what they report missing into console messages, waiting for
 * a key only over the width table.
 */
#include "format/settings_prompts.h"

#include "platform/host_fs.h"
#include "util/visible_text.h"

namespace vm {

void TellMissingWidthTable(Console& console, const std::string& hostPath) {
  console.Write("No file : ");
  console.Write(VisibleSjis(hostfs::Utf8ToSjis(hostPath)));
  console.GetKey();
  console.Write("\r\n");
}

SettingsLoad LoadSettingsTelling(PageSettings& s, const SettingsSource& src, Console& console, bool& stopFlag) {
  const SettingsLoad r = LoadSettings(s, src);
  if (!r.formatFileRead) {
    console.Write("\r\n");
    console.Write("\"VQOPT.VM8\" not exists.");
    // Loading is not cut short here: the width table is still checked, so one call can give both
    // messages. The flag is never lowered.
    stopFlag = true;
  }
  if (!r.widthTableRead) TellMissingWidthTable(console, r.widthTablePath);
  return r;
}

bool LoadWidthTableTelling(PageSettings& s, const std::string& homeDir, Console& console) {
  std::string missing;
  if (LoadWidthTable(s, homeDir, &missing)) return true;
  TellMissingWidthTable(console, missing);
  return false;
}

}  // namespace vm
