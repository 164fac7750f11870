// The per-user settings file: where it lies, loading it into the window's
// controls (and the handle seed) at start, and saving the controls at each run.
#pragma once
#include <string>
#include <string_view>

#include "shell/ControlValues.h"
#include "shell/IniFile.h"

namespace kv {

// One file name for the window and the command line, so that both share the
// same settings.
inline constexpr std::string_view kSettingsFileName = "Kavrel.Ini";
// The handle counter's start value when the file gives none.
inline constexpr std::string_view kDefaultHandleSeed = "111D";

// `settingsFolder` (ending in a separator) followed by the file name.
std::string SettingsFilePath(const std::string& settingsFolder);

// Reads every kept key (KeptSettings, SettingsTable.h) in its order into the
// controls, and the handle seed into `handleSeed`; a missing file, section or
// key, or a value that is not a number where one is expected, gives that
// key's default. Never fails.
void LoadSettings(const std::string& path, ControlValues& c, std::string& handleSeed);
// The same from the text of a settings file already read.
void LoadSettings(const IniText& ini, ControlValues& c, std::string& handleSeed);

// Writes every kept key in the same order (the handle seed is read but never
// written) into the file, keeping its other lines. The file is replaced whole,
// so a failed save leaves the previous file; the failure stops the run with
// "<path> に書き込めません".
void SaveSettings(const std::string& path, const ControlValues& c);

}  // namespace kv
