// Fixed-point writing: 18 significant digits, then halves away from zero at
// the asked decimals; the fast writer against the printf-based reference.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "text/FixedPoint.h"

namespace {

struct FixedCase {
  long double value;
  int width;
  int decimals;
  const char* expected;
  const char* why;
};

// Every case is checked on both writers.
const FixedCase kFixedCases[] = {
    // Field layouts of the drawing.
    {0.5L, 5, 1, "  0.5", "radius, padded"},
    {250.0L, 5, 1, "250.0", "exactly the width"},
    {0.04L, 5, 1, "  0.0", "rounds to zero"},
    {123.456L, 6, 3, "123.456", "wider than the field, never cut"},
    {12.346L, 6, 2, " 12.35", "rounded up"},
    {-7.891L, 6, 2, " -7.89", "negative"},
    {1e22L, 6, 2, "10000000000000000000000.00", "no exponent"},
    {-1e22L, 6, 2, "-10000000000000000000000.00", "no exponent, negative"},
    {1.5L, 10, 1, "       1.5", "wide field"},
    {1.5L, 0, 1, "1.5", "no field"},
    {1.5L, -3, 1, "1.5", "negative width"},
    {7.0L, 0, 0, "7", "no decimal point at 0 decimals"},
    {123456.0L, 3, 0, "123456", "whole number wider than field"},
    // Zero has no sign.
    {-0.0001L, 0, 3, "0.000", "negative rounding to zero"},
    {-2.5e-20L, 6, 3, " 0.000", "rotation residue"},
    {-0.0L, 0, 2, "0.00", "negative zero"},
    {0.0L, 4, 0, "   0", "zero at 0 decimals"},
    {-0.4L, 0, 0, "0", "negative below the half"},
    {-0.0049L, 0, 2, "0.00", "negative below the half, 2 decimals"},
    {1e-30L, 0, 2, "0.00", "tiny"},
    {-1e-300L, 0, 5, "0.00000", "tiny negative"},
    // Halves go away from zero.
    {0.125L, 0, 2, "0.13", "exact half"},
    {-0.125L, 0, 2, "-0.13", "exact half, negative"},
    {0.5L, 0, 0, "1", "half at 0 decimals"},
    {-0.5L, 0, 0, "-1", "negative half at 0 decimals"},
    {2.5L, 0, 0, "3", "not to even"},
    {5e-9L, 0, 8, "0.00000001", "half at 8 decimals"},
    {4.9e-9L, 0, 8, "0.00000000", "below the half at 8 decimals"},
    {0.0005L, 0, 3, "0.001", "half in the first kept place"},
    // The 18-digit form decides, not the binary value.
    {static_cast<long double>(2.675), 0, 2, "2.67", "double 2.675 is 2.67499999999999982"},
    {2.675L, 0, 2, "2.68", "extended 2.675 is 2.67500000000000000"},
    {static_cast<long double>(9.995), 0, 2, "9.99", "double 9.995 is 9.99499999999999922"},
    {9.995L, 0, 2, "10.00", "carry into a new digit"},
    {0.125L - 1e-18L, 0, 2, "0.12", "18 digits 0.124999999999999999"},
    {0.125L - 1e-19L, 0, 2, "0.13", "the 19th digit lifts it to the half"},
    {0.999999999999999999999L, 0, 3, "1.000", "18 digits carry to the next decade"},
    {99999999999999999.99L, 0, 2, "100000000000000000.00", "carry to 10^17"},
    {99.5L, 0, 0, "100", "carry at 0 decimals"},
    {-999.9996L, 9, 3, "-1000.000", "negative carry"},
    // Exact ties in the 19th digit go to even (the C library's rounding).
    {12345678901234567.25L, 0, 1, "12345678901234567.2", "tie to even, down"},
    {12345678901234567.75L, 0, 1, "12345678901234567.8", "tie to even, up"},
    {1234567890123456.125L, 0, 2, "1234567890123456.12", "tie to even, then no half"},
    {123456789012345678.5L, 0, 0, "123456789012345678", "tie to even at 10^17"},
    {123456789012345679.5L, 0, 0, "123456789012345680", "tie to even at 10^17, up"},
    // Digits beyond the 18th are zeros.
    {123456789.123456789123L, 0, 12, "123456789.123456789000", "padded with zeros"},
    {1.0L / 3.0L, 0, 20, "0.33333333333333333300", "20 decimals"},
    {12345678901234567890.0L, 0, 0, "12345678901234567900", "beyond 18 digits, whole"},
    // Never "nan" or "inf" in a file.
    {std::numeric_limits<long double>::quiet_NaN(), 0, 2, "0.00", "NaN"},
    {std::numeric_limits<long double>::infinity(), 5, 1, "  0.0", "infinity"},
    {-std::numeric_limits<long double>::infinity(), 0, 0, "0", "negative infinity"},
    // Negative decimals count as 0.
    {2.5L, 0, -1, "3", "negative decimals"},
};

TEST(FixedPoint, CaseTable) {
  for (const FixedCase& c : kFixedCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(kv::FormatFixedReference(c.value, c.width, c.decimals), c.expected);
    EXPECT_EQ(kv::FormatFixed(c.value, c.width, c.decimals), c.expected);
  }
}

TEST(FixedPoint, AppendKeepsWhatIsThere) {
  std::string out = "x=";
  kv::AppendFixed(out, -1.25L, 6, 1);
  out += ',';
  kv::AppendFixed(out, 3.0L, 0, 0);
  EXPECT_EQ(out, "x=  -1.3,3");
}

// Random values across magnitudes and decimals, and values built to sit on or
// next to the halves of both roundings: the fast writer must give the same
// bytes as the reference for each of them.
std::vector<long double> ComparisonValues(std::size_t count, unsigned seed) {
  std::mt19937_64 rng(seed);
  std::vector<long double> values;
  values.reserve(count);
  char text[64];
  while (values.size() < count) {
    const long double sign = (rng() & 1) ? -1.0L : 1.0L;
    switch (rng() % 6) {
      case 0: {  // any bit pattern over a wide range of binary exponents
        const int e = static_cast<int>(rng() % 170) - 95;
        const long double mant = static_cast<long double>(rng() | (1ull << 63)) * 0x1p-64L;
        values.push_back(sign * std::ldexp(mant, e));
        break;
      }
      case 1: {  // a decimal text of 16 to 22 significant digits
        const int digits = 16 + static_cast<int>(rng() % 7);
        std::string s;
        for (int i = 0; i < digits; ++i) s += static_cast<char>('0' + (i == 0 ? 1 + rng() % 9 : rng() % 10));
        std::snprintf(text, sizeof text, "%s.%se%d", s.substr(0, 1).c_str(), s.substr(1).c_str(),
                      static_cast<int>(rng() % 36) - 20);
        values.push_back(sign * std::strtold(text, nullptr));
        break;
      }
      case 2: {  // 17 digits then a run of 4s or 9s and more: near the 18-digit half
        std::string s = std::to_string(1 + rng() % 9);
        for (int i = 0; i < 16; ++i) s += static_cast<char>('0' + rng() % 10);
        s += (rng() & 1) ? "4999999" : "5000000";
        s += static_cast<char>('0' + rng() % 10);
        std::snprintf(text, sizeof text, "%s.%se%d", s.substr(0, 1).c_str(), s.substr(1).c_str(),
                      static_cast<int>(rng() % 30) - 14);
        values.push_back(sign * std::strtold(text, nullptr));
        break;
      }
      case 3: {  // k + 1/2 at some decimals, and its neighbours
        const int d = static_cast<int>(rng() % 9);
        const long double scale = std::pow(10.0L, d);
        const long double k = static_cast<long double>(rng() % 100000000);
        long double v = (k + 0.5L) / scale;
        const int step = static_cast<int>(rng() % 3) - 1;
        if (step != 0) v = std::nextafter(v, step * std::numeric_limits<long double>::infinity());
        values.push_back(sign * v);
        break;
      }
      case 4: {  // a coordinate held as a double with a few decimals
        const int d = static_cast<int>(rng() % 6);
        const double scale = std::pow(10.0, d);
        const double v = std::round(std::ldexp(static_cast<double>(rng() >> 11), -53) * 2e6 * scale) / scale;
        values.push_back(sign * static_cast<long double>(v));
        break;
      }
      default: {  // small integers and simple fractions
        values.push_back(sign * static_cast<long double>(rng() % 100000) / static_cast<long double>(1 + rng() % 64));
        break;
      }
    }
  }
  return values;
}

TEST(FixedPoint, FastMatchesReference) {
  const std::vector<long double> values = ComparisonValues(200000, 20240611u);
  std::mt19937 rng(7);
  int mismatches = 0;
  for (long double v : values) {
    const int decimals = static_cast<int>(rng() % 13);
    const int width = static_cast<int>(rng() % 16);
    const std::string fast = kv::FormatFixed(v, width, decimals);
    const std::string reference = kv::FormatFixedReference(v, width, decimals);
    if (fast != reference && ++mismatches <= 10) {
      char text[64];
      std::snprintf(text, sizeof text, "%.21Le", v);
      ADD_FAILURE() << text << " at " << decimals << " decimals: fast '" << fast << "', reference '" << reference << "'";
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(FixedPoint, FastMatchesReferenceAtEveryDecimalCount) {
  const std::vector<long double> values = ComparisonValues(2000, 99u);
  for (int decimals = 0; decimals <= 24; ++decimals)
    for (long double v : values) ASSERT_EQ(kv::FormatFixed(v, 0, decimals), kv::FormatFixedReference(v, 0, decimals));
}

// Powers of ten and their neighbours (where the count of digits before the
// point changes), binary powers, and the ends of the 80-bit range.
TEST(FixedPoint, FastMatchesReferenceAtDecadesAndLimits) {
  using limits = std::numeric_limits<long double>;
  std::vector<long double> values = {limits::max(), limits::min(), limits::denorm_min(), limits::epsilon()};
  for (int k = -40; k <= 40; ++k) {
    const long double p = std::pow(10.0L, k);
    for (long double v : {p, 0.5L * p, 5.0L * p, 9.5L * p}) {
      values.push_back(v);
      values.push_back(std::nextafter(v, 0.0L));
      values.push_back(std::nextafter(v, limits::infinity()));
    }
    values.push_back(std::ldexp(1.0L, 3 * k));
    values.push_back(std::nextafter(std::ldexp(1.0L, 3 * k), 0.0L));
  }
  for (long double v : values)
    for (int decimals = 0; decimals <= 21; ++decimals)
      for (long double s : {v, -v}) {
        const std::string reference = kv::FormatFixedReference(s, 3, decimals);
        ASSERT_EQ(kv::FormatFixed(s, 3, decimals), reference) << static_cast<double>(s) << " at " << decimals;
      }
}

}  // namespace
