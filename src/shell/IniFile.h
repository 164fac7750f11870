// Profile (.Ini) text in code page 932, read and updated the way the Windows
// profile functions treat it, and written out whole so a failed save leaves the old file.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

// The file's lines without their line ends, in file order. Lines the program
// does not write (comments, other sections and keys) are kept as they are.
struct IniText {
  std::vector<std::string> lines;
};

// Splits file bytes into lines (CR LF, LF or CR ends).
IniText ParseIniText(std::string_view bytes);
// Every line followed by CR LF.
std::string IniBytes(const IniText& ini);

// Reading. Blanks around section names, keys and values are ignored; one pair
// of matching quotes (' or ") around a value is removed; names are compared
// with ASCII letters case-insensitive (never inside a double-byte character);
// only the first section of a name and the first key of a name in it count.
// A value is at most 2047 bytes. A missing key, or a key line without '=',
// gives the default.
std::string IniReadString(const IniText& ini, std::string_view section, std::string_view key,
                          std::string_view fallback);
// Decimal, or hexadecimal after "$", "0x" or "0X", with an optional sign;
// anything else gives the default.
int32_t IniReadInt(const IniText& ini, std::string_view section, std::string_view key, int32_t fallback);
// An integer (the default as 1 or 0); non-zero is true.
bool IniReadBool(const IniText& ini, std::string_view section, std::string_view key, bool fallback);

// Writing. The key's line in its section becomes "key=value" (the key as the
// file spells it); a missing key is added after the last non-blank line of
// its section, a missing section at the end of the text.
void IniWriteString(IniText& ini, std::string_view section, std::string_view key, std::string_view value);
void IniWriteInt(IniText& ini, std::string_view section, std::string_view key, int32_t value);
void IniWriteBool(IniText& ini, std::string_view section, std::string_view key, bool value);

// The profile integer rule on its own: true and the value when `text` is one.
bool ParseProfileInt(std::string_view text, int32_t& value);

// A settings file is a file of at most this many bytes (a real one holds a few
// KB); a larger one, a FIFO or a device is never read.
inline constexpr uint64_t kMaxSettingsBytes = uint64_t{1} << 20;

// Reads a profile file; a file that is missing or cannot be read gives an
// empty text.
IniText ReadIniFile(const std::string& path);
// Reads a profile file that must be there: false (errno says why: ENODEV for
// what is not a file, EFBIG for a file too large) when it is missing or cannot
// be read.
bool ReadExistingIniFile(const std::string& path, IniText& ini);
// Reads a profile file that is about to be rewritten: false when the file
// exists but cannot be read or written. A missing file gives an empty text.
bool ReadIniFileForUpdate(const std::string& path, IniText& ini);
// Writes the whole text under a working name of its own beside `path`, puts
// it on stable storage and renames it into place. False (and the old file
// untouched) on any failure.
bool WriteIniFile(const std::string& path, const IniText& ini);

}  // namespace kv
