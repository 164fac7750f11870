// Fixed-point writing of reals, the one number layout of every file: the value
// rounded to 18 significant digits, then to `decimals` with halves away from
// zero, never an exponent, right-aligned in `width` (never cut), no "-0".
#pragma once
#include <string>

namespace kv {

// NaN and infinities are written as 0 (never "nan" or "inf" in a file); a
// negative `decimals` counts as 0.

// Appends the text to `out` (the hot path: no allocation when `out` has room).
void AppendFixed(std::string& out, long double value, int width, int decimals);
std::string FormatFixed(long double value, int width, int decimals);

// The reference implementation through "%.17Le"; the fast writer must give
// the same bytes for every value. Exposed for tests and benchmarks.
std::string FormatFixedReference(long double value, int width, int decimals);

}  // namespace kv
