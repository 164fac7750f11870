/*
 * Reads and writes the settings file by walking the KeptSettings table, whose entries give a
 * section, key, default and member pointer into ControlValues, used according to their kind.
 * Loading fills the controls and the handle seed, with each entry's default as fallback; saving
 * reads the file for update, writes the entries in the same order, then writes the file, throwing
 * RunStopped if either step fails.
 */
#include "shell/Settings.h"

#include "shell/IniFile.h"
#include "shell/SettingsTable.h"
#include "text/Errors.h"
#include "text/Literals.h"

namespace kv {

// No separator is added, so "dir/" gives "dir/Kavrel.Ini".
std::string SettingsFilePath(const std::string& settingsFolder) {
  return settingsFolder + std::string(kSettingsFileName);
}

void LoadSettings(const std::string& path, ControlValues& c, std::string& handleSeed) {
  LoadSettings(ReadIniFile(path), c, handleSeed);
}

void LoadSettings(const IniText& ini, ControlValues& c, std::string& handleSeed) {
  for (const SettingDef& s : KeptSettings()) {
    switch (s.kind) {
      case SettingDef::Kind::Edit:
        c.*s.edit = IniReadString(ini, s.section, s.key, s.firstText);
        break;
      case SettingDef::Kind::ComboText:
        (c.*s.combo).text = IniReadString(ini, s.section, s.key, s.firstText);
        break;
      case SettingDef::Kind::ComboIndex:
        SelectComboIndex(c.*s.combo, IniReadInt(ini, s.section, s.key, s.firstValue));
        break;
      case SettingDef::Kind::RadioPair:
        // SetRadio is given both buttons of the pair along with the stored bool.
        SetRadio(c.*s.button, c.*s.partner, IniReadBool(ini, s.section, s.key, s.firstValue != 0));
        break;
      case SettingDef::Kind::CheckBox:
        c.*s.button = IniReadBool(ini, s.section, s.key, s.firstValue != 0);
        break;
      case SettingDef::Kind::HandleSeed:
        handleSeed = IniReadString(ini, s.section, s.key, s.firstText);
        break;
    }
  }
}

void SaveSettings(const std::string& path, const ControlValues& c) {
  IniText ini;
  // Reading first keeps the file's other lines; if the file cannot be read for update, the save
  // stops before anything is written.
  if (!ReadIniFileForUpdate(path, ini)) throw RunStopped(path + std::string(lit::kCannotWriteTail));
  for (const SettingDef& s : KeptSettings()) {
    switch (s.kind) {
      case SettingDef::Kind::Edit:
        IniWriteString(ini, s.section, s.key, c.*s.edit);
        break;
      case SettingDef::Kind::ComboText:
        IniWriteString(ini, s.section, s.key, (c.*s.combo).text);
        break;
      case SettingDef::Kind::ComboIndex:
        // A ComboIndex entry is stored as the selected position rather than the text, matching the
        // integer read back on load.
        IniWriteInt(ini, s.section, s.key, (c.*s.combo).itemIndex);
        break;
      case SettingDef::Kind::RadioPair:
      case SettingDef::Kind::CheckBox:
        IniWriteBool(ini, s.section, s.key, c.*s.button);
        break;
      case SettingDef::Kind::HandleSeed:
        break;  // read, never written
    }
  }
  if (!WriteIniFile(path, ini)) throw RunStopped(path + std::string(lit::kCannotWriteTail));
}

}  // namespace kv
