// Speed of the area table's number formats (coordinates, calculated values,
// cut-down areas), and a large comparison of them against their references.
//   bench_rounding [timed values, default 1000000] [compared values, default 20000000]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "area/Rounding.h"
#include "text/Fields.h"
#include "text/FixedPoint.h"

namespace {

// Which pair of writers, fast and reference, a sample is handed to.
enum Format { kCoordinate, kCalculated, kArea };

struct Sample {
  Format format;
  int choice;    // the coordinate box item, or the decimals of the other two
  int decimals;  // a coordinate's own decimals
  long double value;
};

// 10^k as a long double, the scale of one unit at k decimals.
long double Pow10(int k) { return std::pow(10.0L, k); }

// Values of every kind the table meets and the edges of each rounding: halves
// at each decimal and their neighbours a few units of the last place away,
// values at the area's allowances (0.00001 and 0.999999 of the last digit),
// large magnitudes past the direct writer's range, any magnitude, and zeros,
// infinities and NaN.
long double MakeValue(std::mt19937_64& rng, int k) {
  const long double sign = (rng() & 1) ? -1.0L : 1.0L;
  const auto uniform = [&rng] { return static_cast<long double>(rng() >> 11) * 0x1p-53L; };
  // A whole number below 2^m, with m drawn from 1 to 50, so small and large integers both come up.
  const auto whole = [&rng] { return static_cast<long double>(rng() % (1ull << (1 + rng() % 50))); };
  // Moves `v` from 4 steps down to 4 steps up through neighbouring long doubles: -2 steps are two
  // nextafter calls toward minus infinity. Values just either side of a rounding edge are met this
  // way.
  const auto nudge = [&rng](long double v) {
    const int steps = static_cast<int>(rng() % 9) - 4;
    for (int i = 0; i < std::abs(steps); ++i)
      v = std::nextafter(v, steps < 0 ? -std::numeric_limits<long double>::infinity()
                                      : std::numeric_limits<long double>::infinity());
    return v;
  };
  switch (rng() % 10) {
    case 0:
    case 1:
      return sign * uniform() * 200000.0L;
    case 2:
      // An exact half at k decimals: 7 with k = 2 gives 7.5 / 100 = 0.075.
      return sign * (whole() + 0.5L) / Pow10(k);
    case 3:
      return nudge(sign * (whole() + 0.5L) / Pow10(k));
    case 4: {
      // Whole 3 at k = 1 gives (3 - 0.00001) / 10 = 0.299999 or (3 + 0.999999) / 10 = 0.3999999,
      // for signs where `sign` is positive.
      const long double allowance = (rng() & 1) ? 0.00001L : -0.999999L;
      return nudge((sign * whole() - allowance) / Pow10(k));
    }
    case 5:
      return nudge(sign * whole() / Pow10(k));
    case 6:
      // Magnitudes from 10^12 to just under 10^22.
      return sign * uniform() * Pow10(12 + static_cast<int>(rng() % 10));
    case 7:
      return nudge(sign * 1e17L / Pow10(k));
    case 8: {
      // With the mantissa in [0.5, 1), `e` from -80 to 69 gives magnitudes from 2^-81 to just
      // under 2^69.
      const int e = static_cast<int>(rng() % 150) - 80;
      const long double mant = static_cast<long double>(rng() | (1ull << 63)) * 0x1p-64L;
      return sign * std::ldexp(mant, e);
    }
    default: {
      const long double specials[] = {0.0L,
                                      -0.0L,
                                      std::numeric_limits<long double>::infinity(),
                                      -std::numeric_limits<long double>::infinity(),
                                      std::numeric_limits<long double>::quiet_NaN(),
                                      std::numeric_limits<long double>::denorm_min(),
                                      std::numeric_limits<long double>::max(),
                                      0.5L,
                                      -0.5L};
      // Each special equally likely: both zeros, both infinities, NaN, the smallest subnormal, the
      // largest finite value and both halves.
      return specials[rng() % std::size(specials)];
    }
  }
}

Sample MakeSample(std::mt19937_64& rng) {
  Sample s;
  s.format = static_cast<Format>(rng() % 3);
  // Decimals from -2 to 21, past any sensible setting on both sides.
  s.decimals = static_cast<int>(rng() % 24) - 2;
  // A coordinate's box item is 0 to 9; the others' decimals run from -1 to 10, one step outside
  // each end of the clamp below.
  s.choice = s.format == kCoordinate ? static_cast<int>(rng() % 10) : static_cast<int>(rng() % 12) - 1;
  // The decimals the value will be written at, so halves and allowances land on its last digit;
  // for the others the choice is kept within 0 to 8 when values are made.
  const int k = s.format == kCoordinate ? kv::CoordinateDecimals(s.choice, s.decimals) : std::clamp(s.choice, 0, 8);
  s.value = MakeValue(rng, k);
  return s;
}

std::string Fast(const Sample& s) {
  switch (s.format) {
    case kCoordinate:
      return kv::FormatCoordinate(s.choice, s.decimals, s.value);
    case kCalculated:
      return kv::FormatCalculated(s.choice, s.value);
    default:
      return kv::FormatArea(s.choice, s.value);
  }
}

std::string Reference(const Sample& s) {
  switch (s.format) {
    case kCoordinate:
      return kv::FormatCoordinateReference(s.choice, s.decimals, s.value);
    case kCalculated:
      return kv::FormatCalculatedReference(s.choice, s.value);
    default:
      return kv::FormatAreaReference(s.choice, s.value);
  }
}

// Equal and of the same sign, so 0 and -0 count as different; a NaN on either side is never equal.
bool SameReal(long double a, long double b) { return a == b && std::signbit(a) == std::signbit(b); }

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t timed = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;
  const std::size_t compared = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 20000000;

  // What the table writes most: coordinates at 3 decimals (and their values
  // read back), products at 6, areas at 2.
  std::mt19937_64 rng(2024);
  std::vector<long double> values(timed);
  // An integer below 2 * 10^11 over 10^6: six decimals, magnitudes below 200000; 123456789 gives
  // 123.456789.
  for (long double& v : values) v = ((rng() & 1) ? -1.0L : 1.0L) * (rng() % 200000000000ull) / 1e6L;
  // Sums lengths (and a positive-value count) over all rounds, so each writer's result is used.
  std::size_t checksum = 0;
  // Five rounds of each; the fastest counts, so other work on the machine disturbs the figures
  // less.
  auto best = [](auto&& round) {
    double fastest = 1e300;
    for (int r = 0; r < 5; ++r) {
      const auto start = std::chrono::steady_clock::now();
      round();
      fastest = std::min(fastest, Seconds(start));
    }
    return fastest;
  };
  const double n = static_cast<double>(timed);
  // Takes the trimmed text RoundCoordinate writes, reused from value to value.
  std::string text;
  const double referenceCoordinate = best([&] {
    for (long double v : values) {
      // The reference's way to what RoundCoordinate gives in one call: format, trim, then read the
      // text back as a number.
      const std::string t = kv::Trim(kv::FormatCoordinateReference(4, 0, v));
      checksum += t.size() + static_cast<std::size_t>(kv::TextValue(t) > 0);
    }
  });
  const double coordinate = best([&] {
    // One call gives both the trimmed text, into `text`, and the value read back from it.
    for (long double v : values) checksum += static_cast<std::size_t>(kv::RoundCoordinate(4, 0, v, &text) > 0) + text.size();
  });
  const double referenceCalculated = best([&] {
    // Squares, up to about 4 * 10^10, written at 6 decimals as a product column would be.
    for (long double v : values) checksum += kv::FormatCalculatedReference(6, v * v).size();
  });
  const double calculated = best([&] {
    for (long double v : values) checksum += kv::FormatCalculated(6, v * v).size();
  });
  const double referenceArea = best([&] {
    for (long double v : values) checksum += kv::FormatAreaReference(2, v * 37).size();
  });
  const double area = best([&] {
    for (long double v : values) checksum += kv::FormatArea(2, v * 37).size();
  });
  // Nanoseconds per value: seconds times 10^9 over the timed count.
  std::printf("%zu values (checksum %zu), ns/value      reference     fast\n", timed, checksum);
  std::printf("  coordinate at 3 decimals, read back  %9.1f %8.1f\n", referenceCoordinate * 1e9 / n, coordinate * 1e9 / n);
  std::printf("  calculated at 6 decimals             %9.1f %8.1f\n", referenceCalculated * 1e9 / n, calculated * 1e9 / n);
  std::printf("  area cut down at 2 decimals          %9.1f %8.1f\n", referenceArea * 1e9 / n, area * 1e9 / n);

  const auto start = std::chrono::steady_clock::now();
  std::size_t mismatches = 0;
  // Fresh samples of all three formats, each written by both sides and compared.
  for (std::size_t i = 0; i < compared; ++i) {
    const Sample s = MakeSample(rng);
    const std::string fast = Fast(s);
    const std::string slow = Reference(s);
    bool same = fast == slow;
    // Coordinates also have their trimmed text matched against the trimmed reference, and the
    // returned value against the value read from that text, sign of zero included.
    if (same && s.format == kCoordinate) {
      std::string trimmed;
      const long double read = kv::RoundCoordinate(s.choice, s.decimals, s.value, &trimmed);
      same = trimmed == kv::Trim(slow) && SameReal(read, kv::TextValue(trimmed));
    }
    // Every difference is counted, the first ten printed; any mismatch makes the exit status 1.
    if (!same && ++mismatches <= 10)
      std::printf("MISMATCH format %d choice %d decimals %d value %.21Le: fast '%s', reference '%s'\n", s.format,
                  s.choice, s.decimals, s.value, fast.c_str(), slow.c_str());
  }
  std::printf("values compared:       %zu in %.1f s, mismatches: %zu\n", compared, Seconds(start), mismatches);
  return mismatches == 0 ? 0 : 1;
}
