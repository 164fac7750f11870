// Fixed-point writing of reals, the one number layout of every file: the value
// rounded to 18 significant digits, then to `decimals` with halves away from
// zero, never an exponent, right-aligned in `width` (never cut), no "-0".
#pragma once
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

namespace kv {

// NaN and infinities are written as 0 (never "nan" or "inf" in a file); a
// negative `decimals` counts as 0.

// Appends the text to `out` (the hot path: no allocation when `out` has room).
void AppendFixed(std::string& out, long double value, int width, int decimals);
std::string FormatFixed(long double value, int width, int decimals);

// The reference implementation through "%.17Le"; the fast writer must give
// the same bytes for every value. Exposed for tests and benchmarks.
std::string FormatFixedReference(long double value, int width, int decimals);

// The decimal digits of n, written backwards so that they end just before
// `end`; returns their first byte ("0" for 0). At most 20 bytes.
char* WriteDigitsBackward(char* end, uint64_t n);

// A whole number t of 10^-k (0 <= k <= 18) as the writer writes t / 10^k
// with k decimals, without its padding, for |t| < kWholeUnitsLimit: t's own
// digits with the point k places from the right. (t / 10^k lies within 2^-64
// of its size from the exact quotient, whose at most 17 digits are kept whole
// by the rounding to 18 significant digits and then to k decimals.) A view
// of `buf`.
inline constexpr long double kWholeUnitsLimit = 1e17L;
std::string_view WholeUnitsDigits(long double t, int k, char (&buf)[32]);

// std::trunc(x) for every x, the sign of a zero included: the nearest whole
// number, moved one step toward zero where it lies beyond x. Without the two
// changes of the x87 rounding mode that trunc makes on every call. (rint
// rounds to nearest, the mode this program never leaves.)
inline long double TowardZero(long double x) {
  const long double r = std::rint(x);
  if (x >= 0) return r > x ? r - 1 : r;
  return r < x ? -(-r - 1) : r;  // -0.4 goes to -0, as trunc has it
}

}  // namespace kv
