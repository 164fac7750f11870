#include "text/File.h"
#include "text/ShiftJis.h"

namespace kv {

// The position after the last separator ('\', '/' or ':') of a code page 932
// path, stepping over double-byte characters (a trail byte can be 0x5C).
static size_t AfterLastSeparator(const std::string& path) {
  size_t after = 0;
  for (size_t i = 0; i < path.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(path[i]);
    if (IsLeadByte(c)) {
      ++i;
      continue;
    }
    if (c == '\\' || c == '/' || c == ':') after = i + 1;
  }
  return after;
}

std::string FileNameOf(const std::string& cp932Path) { return cp932Path.substr(AfterLastSeparator(cp932Path)); }

std::string ChangeExtension(const std::string& path, std::string_view newTail) {
  // The extension starts at the last '.' after the last separator. Only ASCII
  // bytes are compared; a second byte of a Shift-JIS character can be 0x5C
  // ('\'), so the scan steps over double-byte characters.
  size_t lastSep = std::string::npos, lastDot = std::string::npos;
  for (size_t i = 0; i < path.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(path[i]);
    if (IsLeadByte(c)) {
      ++i;  // lead byte: skip the trail byte
      continue;
    }
    if (c == '\\' || c == '/' || c == ':') {
      lastSep = i;
      lastDot = std::string::npos;
    } else if (c == '.') {
      lastDot = i;
    }
  }
  (void)lastSep;
  std::string base = lastDot == std::string::npos ? path : path.substr(0, lastDot);
  return base + std::string(newTail);
}

}  // namespace kv
