#include "text/File.h"
#include "text/ShiftJis.h"

namespace kv {

// A path's separators and characters: on Windows, paths are code page 932,
// whose second byte of a double-byte character can be 0x5C ('\'), and '\',
// '/' and ':' separate; elsewhere only '/' does, and no byte of a character of
// several (UTF-8) is an ASCII one.
#ifdef _WIN32
static bool IsSeparator(char c) { return c == '\\' || c == '/' || c == ':'; }
static size_t CharacterBytes(const std::string& path, size_t i) { return IsLeadByte(path[i]) ? 2 : 1; }
#else
static bool IsSeparator(char c) { return c == '/'; }
static size_t CharacterBytes(const std::string&, size_t) { return 1; }
#endif

// The position after the last separator.
static size_t AfterLastSeparator(const std::string& path) {
  size_t after = 0;
  for (size_t i = 0; i < path.size(); i += CharacterBytes(path, i))
    if (IsSeparator(path[i])) after = i + 1;
  return after;
}

std::string FileNameOf(const std::string& path) { return path.substr(AfterLastSeparator(path)); }
std::string FolderOf(const std::string& path) { return path.substr(0, AfterLastSeparator(path)); }

std::string ChangeExtension(const std::string& path, std::string_view newTail) {
  // The extension starts at the last '.' after the last separator.
  size_t lastDot = std::string::npos;
  for (size_t i = AfterLastSeparator(path); i < path.size(); i += CharacterBytes(path, i))
    if (path[i] == '.') lastDot = i;
  std::string base = lastDot == std::string::npos ? path : path.substr(0, lastDot);
  return base + std::string(newTail);
}

}  // namespace kv
