/*
 * Compares and keys names by folding ASCII letters only. The byte after a lead byte is skipped, so
 * a trail byte such as 0x61 ('a') is never upper-cased.
 */
#include "text/ShiftJis.h"

namespace kv {

namespace {

constexpr unsigned char AsciiUpper(unsigned char c) {
  return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

}  // namespace

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (IsLeadByte(x)) {
      // A lead byte in the last position has no trail, so only the lead byte is compared.
      if (x != y || (i + 1 < a.size() && a[i + 1] != b[i + 1])) return false;
      ++i;
    } else if (AsciiUpper(x) != AsciiUpper(y)) {
      return false;
    }
  }
  return true;
}

void NameKey(std::string_view name, std::string& key) {
  key.assign(name);
  for (size_t i = 0; i < key.size(); ++i) {
    const auto c = static_cast<unsigned char>(key[i]);
    if (IsLeadByte(c)) ++i;
    else key[i] = static_cast<char>(AsciiUpper(c));
  }
}

}  // namespace kv
