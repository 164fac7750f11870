#include "text/FixedPoint.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

// Both writers first round the value to 18 significant decimal digits (as
// "%.17Le" does: the exact binary value, to nearest, an exact half to the even
// neighbour), then round that digit string to `decimals` places with halves
// away from zero. Choices of this file:
// - a negative `decimals` counts as 0;
// - NaN and infinities are written as 0 at the asked decimals: no run may put
//   "nan" or "inf" into a drawing or a report;
// - a value written as zero carries no minus sign ("0.000", never "-0.000").

namespace kv {

namespace {

static_assert(std::numeric_limits<long double>::digits == 64 &&
                  std::numeric_limits<long double>::max_exponent == 16384,
              "the fast writer reads the x87 80-bit extended format");

// ---------------------------------------------------------------------------
// Reference: the C library's "%.17Le", then string rounding.

std::string ReferenceText(long double value, int decimals) {
  bool negative = false;
  std::string digits;  // the 18 significant digits; digits[0] stands at 10^exp10
  long exp10 = 0;
  if (std::isfinite(value) && value != 0) {
    // snprintf, not _snprintf: with __USE_MINGW_ANSI_STDIO this is the C99
    // printf of mingw-w64, which knows the 80-bit long double.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17Le", value);
    const char* p = buf;
    if (*p == '-') {
      negative = true;
      ++p;
    }
    for (; *p != 'e' && *p != 'E' && *p != '\0'; ++p)
      if (*p >= '0' && *p <= '9') digits.push_back(*p);
    if (*p != '\0') exp10 = std::strtol(p + 1, nullptr, 10);
  }

  // `units`: the written value as a whole number of 10^-decimals.
  std::string units;
  const long kept = exp10 + 1 + decimals;  // digits at or above 10^-decimals
  if (digits.empty() || kept < 0) {
    units = "0";
  } else if (kept >= static_cast<long>(digits.size())) {
    units = digits + std::string(kept - digits.size(), '0');
  } else {
    units = digits.substr(0, kept);
    if (digits[kept] >= '5') {
      long i = static_cast<long>(units.size()) - 1;
      while (i >= 0 && units[i] == '9') units[i--] = '0';
      if (i < 0)
        units.insert(units.begin(), '1');
      else
        ++units[i];
    }
    if (units.empty()) units = "0";
  }

  const bool zero = units.find_first_not_of('0') == std::string::npos;
  if (static_cast<long>(units.size()) <= decimals) units.insert(0, decimals + 1 - units.size(), '0');
  std::string text = negative && !zero ? "-" : "";
  text.append(units, 0, units.size() - decimals);
  if (decimals > 0) {
    text += '.';
    text.append(units, units.size() - decimals, std::string::npos);
  }
  return text;
}

// ---------------------------------------------------------------------------
// Fast path: the 18 significant digits computed exactly in integers.

using u64 = std::uint64_t;
using u128 = unsigned __int128;

constexpr u64 kPow10[20] = {1ull,
                            10ull,
                            100ull,
                            1000ull,
                            10000ull,
                            100000ull,
                            1000000ull,
                            10000000ull,
                            100000000ull,
                            1000000000ull,
                            10000000000ull,
                            100000000000ull,
                            1000000000000ull,
                            10000000000000ull,
                            100000000000000ull,
                            1000000000000000ull,
                            10000000000000000ull,
                            100000000000000000ull,
                            1000000000000000000ull,
                            10000000000000000000ull};

constexpr int kMaxFastDecimals = 19;

// round(m * 10^p / 2^s), to nearest with an exact half to even, computed
// exactly in 192 bits. p in 0..38, s in 1..191. False when the result would
// not fit 64 bits (never in the range the caller uses; a guard only).
bool ScaledRound(u64 m, int p, int s, u64& result) {
  u64 w[6] = {0, 0, 0, 0, 0, 0};
  if (p <= 19) {
    const u128 t = static_cast<u128>(m) * kPow10[p];
    w[0] = static_cast<u64>(t);
    w[1] = static_cast<u64>(t >> 64);
  } else {
    const u128 t = static_cast<u128>(m) * kPow10[19];
    const u64 f = kPow10[p - 19];
    const u128 a = static_cast<u128>(static_cast<u64>(t)) * f;
    const u128 b = static_cast<u128>(static_cast<u64>(t >> 64)) * f;
    const u128 mid = (a >> 64) + static_cast<u64>(b);
    w[0] = static_cast<u64>(a);
    w[1] = static_cast<u64>(mid);
    w[2] = static_cast<u64>(b >> 64) + static_cast<u64>(mid >> 64);
  }
  auto bitsFrom = [&w](int pos) -> u64 {  // the 64 bits starting at bit `pos`
    const int li = pos >> 6, sh = pos & 63;
    u64 v = w[li] >> sh;
    if (sh != 0) v |= w[li + 1] << (64 - sh);
    return v;
  };
  if (bitsFrom(s + 64) != 0) return false;
  u64 q = bitsFrom(s);
  const int hb = s - 1;  // the half bit
  const bool half = (w[hb >> 6] >> (hb & 63)) & 1;
  if (half) {
    bool sticky = (w[hb >> 6] & ((u64{1} << (hb & 63)) - 1)) != 0;
    for (int i = 0; i < (hb >> 6); ++i) sticky = sticky || w[i] != 0;
    if (sticky || (q & 1)) ++q;
  }
  result = q;
  return true;
}

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

}  // namespace

char* WriteDigitsBackward(char* end, uint64_t n) {
  while (n >= 100) {
    const unsigned r = static_cast<unsigned>(n % 100);
    n /= 100;
    end -= 2;
    std::memcpy(end, kDigitPairs + 2 * r, 2);
  }
  if (n >= 10) {
    end -= 2;
    std::memcpy(end, kDigitPairs + 2 * n, 2);
  } else {
    *--end = static_cast<char>('0' + n);
  }
  return end;
}

static_assert(std::numeric_limits<long double>::digits == 64,
              "WholeMagnitude reads the x87 80-bit extended format");

// |t| as an integer, for a whole t below 2^63 in magnitude. |t| + 2^63 is
// exact in a 64-bit significand whose exponent makes one unit its last bit,
// so the significand is that sum: read without a conversion instruction,
// which would change the x87 rounding mode twice.
static uint64_t WholeMagnitude(long double t) {
  const long double biased = std::fabs(t) + 0x1p63L;
  uint64_t significand;
  std::memcpy(&significand, &biased, sizeof significand);
  return significand - (uint64_t{1} << 63);
}

std::string_view WholeUnitsDigits(long double t, int k, char (&buf)[32]) {
  char* const end = buf + sizeof buf;
  uint64_t n = WholeMagnitude(t);
  char* first = end;
  if (k > 0) {
    // The k digits after the point, leading zeros kept, two at a time from
    // the right; then the point and the whole part ("0" when there is none).
    for (int left = k; left >= 2; left -= 2) {
      first -= 2;
      std::memcpy(first, kDigitPairs + 2 * (n % 100), 2);
      n /= 100;
    }
    if (k & 1) {
      *--first = static_cast<char>('0' + n % 10);
      n /= 10;
    }
    *--first = '.';
  }
  first = WriteDigitsBackward(first, n);
  if (t < 0) *--first = '-';
  return {first, static_cast<size_t>(end - first)};
}

namespace {

// The fixed-point text (without padding) into buf; its length, or -1 when the
// value lies outside the fast range and the reference must write it.
int FastText(long double value, int decimals, char* buf) {
  unsigned char raw[sizeof(long double)];
  std::memcpy(raw, &value, sizeof value);
  u64 m;
  std::uint16_t signExp;
  std::memcpy(&m, raw, 8);
  std::memcpy(&signExp, raw + 8, 2);
  const bool negative = (signExp & 0x8000) != 0;
  const int biased = signExp & 0x7FFF;

  bool zero = false;
  int exp10 = 0;
  u64 mant18 = 0;  // the 18 significant digits, 10^17 <= mant18 < 10^18
  if (biased == 0x7FFF || m == 0) {
    zero = true;  // NaN, infinity (see the top of this file) or zero
  } else if (biased == 0) {
    zero = true;  // subnormal: far below 10^-4900
  } else {
    if ((m >> 63) == 0) return -1;  // unnormal encoding, never made by arithmetic
    const int e2 = biased - 16383;  // 2^e2 <= |value| < 2^(e2+1)
    // floor(e2 * log10(2)), exact for |e2| < 1650.
    const int estimate = (e2 * 78913) >> 18;
    if (estimate < -21) {
      // |value| < 10^-20.6: zero at up to 19 decimals.
      zero = true;
    } else if (estimate > 16) {
      return -1;
    } else {
      // value = m * 2^(e2-63); estimate <= log10|value| < estimate + 1.31.
      const int shift = 63 - e2;
      exp10 = estimate;
      if (!ScaledRound(m, 17 - exp10, shift, mant18)) return -1;
      if (mant18 > kPow10[18]) {
        ++exp10;
        if (!ScaledRound(m, 17 - exp10, shift, mant18)) return -1;
      }
      if (mant18 == kPow10[18]) {  // 9.99...95 carried into the next decade
        mant18 = kPow10[17];
        ++exp10;
      }
      if (mant18 < kPow10[17] || mant18 >= kPow10[18]) return -1;
    }
  }

  // units: the written value as a whole number of 10^-decimals, given as the
  // digits of `units` followed by `trailingZeros` zeros.
  u64 units = 0;
  int trailingZeros = 0;
  if (!zero) {
    const int kept = exp10 + 1 + decimals;
    const int dropped = 18 - kept;
    if (kept < 0) {
      units = 0;
    } else if (dropped <= 0) {
      units = mant18;
      trailingZeros = -dropped;
    } else if (dropped == 18) {
      units = mant18 >= 5 * kPow10[17] ? 1 : 0;
    } else {
      const u64 unit = kPow10[dropped];
      units = mant18 / unit;
      if (mant18 - units * unit >= 5 * kPow10[dropped - 1]) ++units;
    }
  }

  char digits[48];
  char* const digitsEnd = digits + sizeof digits;
  char* first = WriteDigitsBackward(digitsEnd - trailingZeros, units);
  std::memset(digitsEnd - trailingZeros, '0', trailingZeros);
  int count = static_cast<int>(digitsEnd - first);
  while (count <= decimals) {
    *--first = '0';
    ++count;
  }

  char* out = buf;
  if (negative && units != 0) *out++ = '-';
  const int whole = count - decimals;
  std::memcpy(out, first, whole);
  out += whole;
  if (decimals > 0) {
    *out++ = '.';
    std::memcpy(out, first + whole, decimals);
    out += decimals;
  }
  return static_cast<int>(out - buf);
}

void AppendPadded(std::string& out, const char* text, std::size_t length, int width) {
  if (width > 0 && length < static_cast<std::size_t>(width)) out.append(width - length, ' ');
  out.append(text, length);
}

}  // namespace

std::string FormatFixedReference(long double value, int width, int decimals) {
  if (decimals < 0) decimals = 0;
  const std::string text = ReferenceText(value, decimals);
  std::string out;
  AppendPadded(out, text.data(), text.size(), width);
  return out;
}

void AppendFixed(std::string& out, long double value, int width, int decimals) {
  if (decimals < 0) decimals = 0;
  if (decimals <= kMaxFastDecimals) {
    char buf[80];
    const int length = FastText(value, decimals, buf);
    if (length >= 0) {
      AppendPadded(out, buf, length, width);
      return;
    }
  }
  const std::string text = ReferenceText(value, decimals);
  AppendPadded(out, text.data(), text.size(), width);
}

std::string FormatFixed(long double value, int width, int decimals) {
  std::string out;
  AppendFixed(out, value, width, decimals);
  return out;
}

}  // namespace kv
