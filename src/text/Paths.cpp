#include "text/File.h"

namespace kv {

std::string ChangeExtension(const std::string& path, std::string_view newTail) {
  // The extension starts at the last '.' after the last separator. Only ASCII
  // bytes are compared; a second byte of a Shift-JIS character can be 0x5C
  // ('\'), so the scan steps over double-byte characters.
  size_t lastSep = std::string::npos, lastDot = std::string::npos;
  for (size_t i = 0; i < path.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(path[i]);
    if ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) {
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
