// The rules of code page 932 (Shift-JIS) byte text that every part of the
// program shares: which byte begins a double-byte character, and names
// compared without regard to the letter case of their ASCII letters.
#pragma once
#include <string>
#include <string_view>

namespace kv {

// The first byte of a double-byte character; the byte after it (its trail
// byte) may look like an ASCII character ('\', ']', a letter).
constexpr bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
constexpr bool IsLeadByte(char c) { return IsLeadByte(static_cast<unsigned char>(c)); }

// Whether two names are the same name when ASCII letters are compared without
// regard to case; both bytes of a double-byte character must match exactly.
// As the settings file's sections and keys, and dictionary keys in a CAD, compare.
bool SameNameIgnoringCase(std::string_view a, std::string_view b);

// `name` with its ASCII letters in upper case and every double-byte character
// as it is, into `key`: two names are SameNameIgnoringCase when their keys are equal.
void NameKey(std::string_view name, std::string& key);

}  // namespace kv
