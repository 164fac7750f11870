// Field helpers of SIMA and settings texts: splitting, trimming, and the strict
// and lenient number conversions. All texts are code page 932 byte strings.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace kv {

// Removes the text up to and including the first ',' from `line` and returns
// it without the ','. Without a ',' returns the whole line and empties it.
std::string SplitField(std::string& line);
// The same for a view: `rest` moves past the field and its ','.
std::string_view NextField(std::string_view& rest);
// Removes leading and trailing bytes <= 32 (blanks and control characters).
std::string Trim(std::string_view text);
std::string_view TrimmedView(std::string_view text);
// Removes leading and trailing spaces and NULs only.
std::string TrimBlanks(std::string_view text);
std::string_view TrimBlanksView(std::string_view text);
// TrimBlanks, then every leading '0' ("0.500" -> ".500", "0" -> "").
std::string TrimAndStripZeros(std::string_view text);

// TrimBlanks, then the value of the longest well-formed number at the start
// (sign, digits, '.', digits, exponent); 0 when there is none. Never fails.
long double ParseRealLenient(std::string_view text);
// As ParseRealLenient; `decimals` gets the count of bytes after the first '.'
// of the trimmed text (0 without '.').
long double ParseRealWithDecimals(std::string_view text, int& decimals);
// round(value * 10^d) with ties to even, divided back and written with d
// decimals in a 12-wide field, then trimmed. d outside 0..18 is clamped.
std::string FormatWithDecimals(int decimals, long double value);

// Optional leading blanks, optional sign, decimal digits, nothing after, in the
// 32-bit range. Anything else stops the run ("'...' は整数ではありません").
int32_t ParseStrictInt(std::string_view text);
// Same rules, but a text that is no integer gives `fallback`.
int32_t ParseIntOr(std::string_view text, int32_t fallback);
// Strict decimal real: blanks, sign, digits with optional '.', optional
// exponent, blanks. Anything else stops the run ("'...' は浮動小数点数ではありません"),
// and so does a value beyond the range of double (1e999).
double ParseStrictReal(std::string_view text);
// Strict-real test without stopping: true and the value when well formed and
// within the range of long double.
bool TryParseStrictReal(std::string_view text, long double& value);

}  // namespace kv
