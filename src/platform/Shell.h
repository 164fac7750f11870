// The shell services the program asks of the platform: the per-user settings
// folder, creating folders, where the running program lies, opening a document.
// Paths are held as text/File.h says (the bytes of names on Linux, code page
// 932 on Windows).
#pragma once
#include <string>

namespace kv {

// The per-user folder of the program's settings and generated output names,
// ending in a separator. Windows: the application-data folder followed by
// "Kavrel\"; elsewhere $XDG_CONFIG_HOME (or ~/.config) followed by "Kavrel/".
// Empty (the current folder) when there is none (no home folder on Linux, a
// folder that code page 932 cannot name on Windows).
std::string SettingsFolder();

// Creates the folder with any missing parents. True when it exists afterwards.
bool CreateFolders(const std::string& path);

// The folder of the running executable, ending in a separator.
std::string ExecutableFolder();
// The running executable's file name, without its folder.
std::string ExecutableName();

// The current working folder, ending in a separator; empty when it cannot be
// named (on Windows, in code page 932).
std::string CurrentFolder();

// Opens a document with the program the system associates with it (the
// shell's "open" verb on Windows, xdg-open elsewhere). False when it could
// not be started; `reason` then says why, for the user (code page 932).
bool OpenDocument(const std::string& path, std::string* reason = nullptr);

}  // namespace kv
