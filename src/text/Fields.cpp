#include "text/Fields.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "text/Errors.h"
#include "text/FixedPoint.h"

// Number texts are converted with strtold/strtod on a copy of a prefix that
// this file has already checked to be a plain decimal number (digits, one '.',
// an exponent). The program never calls setlocale, so the C library works in
// the "C" locale and the decimal separator is always '.'. Both C libraries in
// use (glibc, and mingw-w64's C99 one) convert correctly rounded.

namespace kv {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Length of the longest well-formed real at the start of `t`: an optional
// sign, digits with an optional '.' and digits (one digit at least), then an
// exponent ('e' or 'E', optional sign, digits) when it is complete. 0 when
// there is none.
std::size_t RealPrefixLength(std::string_view t) {
  std::size_t i = 0;
  const std::size_t n = t.size();
  if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < n && IsDigit(t[i])) ++i, ++digits;
  if (i < n && t[i] == '.') {
    ++i;
    while (i < n && IsDigit(t[i])) ++i, ++digits;
  }
  if (digits == 0) return 0;
  std::size_t end = i;
  if (i < n && (t[i] == 'e' || t[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < n && (t[j] == '+' || t[j] == '-')) ++j;
    std::size_t k = j;
    while (k < n && IsDigit(t[k])) ++k;
    if (k > j) end = k;
  }
  return end;
}

// The common case without strtold: at most 19 significant digits, no
// exponent. The digits are an exact 64-bit integer m and 10^k is exact in
// 80 bits for k <= 27, so m / 10^k is one correctly rounded division: the
// value strtold gives (a test compares the two on random texts).
bool FastDecimal(std::string_view t, long double& value) {
  static constexpr long double kPow10[28] = {
      1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,
      1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L,
      1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};
  size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  uint64_t m = 0;
  int digits = 0, scale = 0;
  bool point = false;
  for (; i < t.size(); ++i) {
    char c = t[i];
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (!IsDigit(c)) return false;  // an exponent: leave it to strtold
    if (m == 0 && c == '0') {
      if (point) ++scale;
      continue;
    }
    if (++digits > 19) return false;
    m = m * 10 + static_cast<uint64_t>(c - '0');
    if (point) ++scale;
  }
  if (scale > 27) return false;
  long double v = static_cast<long double>(m) / kPow10[scale];
  value = negative ? -v : v;
  return true;
}

// Calls `convert` (strtold or strtod, wrapped) on a NUL-terminated copy of
// `number`, which RealPrefixLength has accepted whole.
template <typename Convert>
auto ConvertNumber(std::string_view number, Convert convert) {
  if constexpr (std::is_same_v<decltype(convert("")), long double>) {
    long double fast;
    if (FastDecimal(number, fast)) return fast;
  }
  char small[64];
  if (number.size() < sizeof small) {
    std::memcpy(small, number.data(), number.size());
    small[number.size()] = '\0';
    return convert(small);
  }
  const std::string copy(number);
  return convert(copy.c_str());
}

long double ToLongDouble(const char* number) { return std::strtold(number, nullptr); }


double ToDouble(const char* number) { return std::strtod(number, nullptr); }

// The strict real form: blanks (spaces only) around a whole well-formed real.
bool StrictRealCore(std::string_view text, std::string_view& core) {
  std::size_t b = 0, e = text.size();
  while (b < e && text[b] == ' ') ++b;
  while (e > b && text[e - 1] == ' ') --e;
  core = text.substr(b, e - b);
  const std::size_t length = RealPrefixLength(core);
  return length != 0 && length == core.size();
}

bool TryParseInt(std::string_view text, int32_t& value) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n && text[i] == ' ') ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == n) return false;
  int64_t magnitude = 0;
  for (; i < n; ++i) {
    if (!IsDigit(text[i])) return false;
    magnitude = magnitude * 10 + (text[i] - '0');
    if (magnitude > int64_t{2147483648}) {
      // Out of range; still no integer whatever follows.
      return false;
    }
  }
  const int64_t signedValue = negative ? -magnitude : magnitude;
  if (signedValue > INT32_MAX || signedValue < INT32_MIN) return false;
  value = static_cast<int32_t>(signedValue);
  return true;
}

}  // namespace

std::string SplitField(std::string& line) {
  const std::size_t comma = line.find(',');
  if (comma == std::string::npos) {
    std::string field;
    field.swap(line);
    return field;
  }
  std::string field = line.substr(0, comma);
  line.erase(0, comma + 1);
  return field;
}

std::string_view NextField(std::string_view& rest) {
  const std::size_t comma = rest.find(',');
  const std::string_view field = rest.substr(0, comma);
  rest.remove_prefix(comma == std::string_view::npos ? rest.size() : comma + 1);
  return field;
}

std::string_view TrimmedView(std::string_view text) {
  auto isSpaceOrControl = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  std::size_t b = 0, e = text.size();
  while (b < e && isSpaceOrControl(text[b])) ++b;
  while (e > b && isSpaceOrControl(text[e - 1])) --e;
  return text.substr(b, e - b);
}

std::string Trim(std::string_view text) { return std::string(TrimmedView(text)); }

std::string_view TrimBlanksView(std::string_view text) {
  auto isBlank = [](char c) { return c == ' ' || c == '\0'; };
  std::size_t b = 0, e = text.size();
  while (b < e && isBlank(text[b])) ++b;
  while (e > b && isBlank(text[e - 1])) --e;
  return text.substr(b, e - b);
}

std::string TrimBlanks(std::string_view text) { return std::string(TrimBlanksView(text)); }

std::string TrimAndStripZeros(std::string_view text) {
  std::string trimmed = TrimBlanks(text);
  const std::size_t firstOther = trimmed.find_first_not_of('0');
  trimmed.erase(0, firstOther == std::string::npos ? trimmed.size() : firstOther);
  return trimmed;
}

long double ParseRealLenient(std::string_view text) {
  const std::string_view trimmed = TrimBlanksView(text);
  const std::size_t length = RealPrefixLength(trimmed);
  if (length == 0) return 0.0L;
  return ConvertNumber(trimmed.substr(0, length), ToLongDouble);
}

long double ParseRealWithDecimals(std::string_view text, int& decimals) {
  const std::string_view trimmed = TrimBlanksView(text);
  const std::size_t point = trimmed.find('.');
  decimals = point == std::string_view::npos ? 0 : static_cast<int>(trimmed.size() - point - 1);
  return ParseRealLenient(trimmed);
}

// The pass takes its decimal counts from coordinate texts, which may carry
// more than 8 decimals: the same rule serves up to 18, so such a point's
// vertex texts keep its decimals and it passes its own re-formatting check.
// Beyond 18 an 80-bit value holds no further digits.
std::string FormatWithDecimals(int decimals, long double value) {
  static constexpr long double kScale[19] = {1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,
                                             1e7L,  1e8L,  1e9L,  1e10L, 1e11L, 1e12L, 1e13L,
                                             1e14L, 1e15L, 1e16L, 1e17L, 1e18L};
  const int d = std::clamp(decimals, 0, 18);
  // rint rounds as nearbyint does (ties to even in the default mode) without
  // saving and restoring the floating-point state on every call.
  const long double whole = std::rint(value * kScale[d]);
  if (std::fabs(whole) < kWholeUnitsLimit) {
    char buf[32];
    return std::string(WholeUnitsDigits(whole, d, buf));
  }
  std::string text;
  AppendFixed(text, whole / kScale[d], 12, d);
  return TrimBlanks(text);
}

int32_t ParseStrictInt(std::string_view text) {
  int32_t value = 0;
  if (!TryParseInt(text, value)) ThrowNotInteger(text);
  return value;
}

int32_t ParseIntOr(std::string_view text, int32_t fallback) {
  int32_t value = 0;
  return TryParseInt(text, value) ? value : fallback;
}

// A well-formed text whose value overflows the target type (1e999 for a
// double) is not a real either: an infinite option or radius would only spoil
// the drawing. Values that underflow read as 0.
double ParseStrictReal(std::string_view text) {
  std::string_view core;
  if (StrictRealCore(text, core)) {
    const double value = ConvertNumber(core, ToDouble);
    if (std::isfinite(value)) return value;
  }
  ThrowNotReal(text);
}

bool TryParseStrictReal(std::string_view text, long double& value) {
  std::string_view core;
  if (!StrictRealCore(text, core)) return false;
  const long double parsed = ConvertNumber(core, ToLongDouble);
  if (!std::isfinite(parsed)) return false;
  value = parsed;
  return true;
}

}  // namespace kv
