// Speed of the fixed-point writers, and a large comparison of the fast writer
// against the printf-based reference.
//   bench_fixed [timed values, default 1000000] [compared values, default 20000000]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "text/FixedPoint.h"

namespace {

struct Sample {
  long double value;
  int width;
  int decimals;
};

// What a drawing writes most: coordinates with 3 decimals, heights and radii
// with 1, extents with 2; plus values of any magnitude and near-halves.
// `drawingOnly` keeps to the first kinds, which never leave the fast path.
Sample MakeSample(std::mt19937_64& rng, bool drawingOnly = false) {
  const long double sign = (rng() & 1) ? -1.0L : 1.0L;
  // The top 53 bits of a draw, times 2^-53, give a value in [0, 1), so each scaled case below
  // spreads evenly over its range.
  const auto uniform = [&rng] { return static_cast<long double>(rng() >> 11) * 0x1p-53L; };
  // With `drawingOnly` only cases 0 to 4 are drawn, three in five of them coordinates; otherwise
  // cases 5 to 7 join, each one in eight.
  switch (rng() % (drawingOnly ? 5 : 8)) {
    case 0:
    case 1:
    case 2:
      return {sign * uniform() * 200000.0L, 6, 3};
    case 3:
      return {uniform() * 10.0L, 4, 1};
    case 4:
      return {sign * uniform() * 5000.0L, 6, 2};
    case 5: {
      const int d = static_cast<int>(rng() % 9);
      // A half at the last of `d` decimals: a draw of 1234 with d = 2 gives 1234.5 / 100 = 12.345,
      // before the division rounds it to a long double.
      return {sign * (static_cast<long double>(rng() % 100000000) + 0.5L) / std::pow(10.0L, d), 0, d};
    }
    case 6: {
      char text[64];
      // Decimal text of one leading digit, up to 18 fraction digits and an exponent from -14 to
      // 15; strtold makes the value the long double nearest that decimal.
      std::snprintf(text, sizeof text, "%llu.%llue%d", static_cast<unsigned long long>(1 + rng() % 9),
                    static_cast<unsigned long long>(rng() % 1000000000000000000ull), static_cast<int>(rng() % 30) - 14);
      return {sign * std::strtold(text, nullptr), 0, static_cast<int>(rng() % 13)};
    }
    default: {
      const int e = static_cast<int>(rng() % 170) - 95;
      // Setting bit 63 puts the mantissa in [0.5, 1); with `e` from -95 to 74 the magnitudes run
      // from 2^-96 to just under 2^74.
      const long double mant = static_cast<long double>(rng() | (1ull << 63)) * 0x1p-64L;
      return {sign * std::ldexp(mant, e), static_cast<int>(rng() % 12), static_cast<int>(rng() % 13)};
    }
  }
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
  // Text that is not a number reads as 0.
  const std::size_t timed = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;
  const std::size_t compared = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 20000000;

  // A fixed seed draws the same samples every run; the comparison below continues the same
  // generator, so its values depend on the timed count.
  std::mt19937_64 rng(12345);
  for (const bool drawingOnly : {true, false}) {
    std::vector<Sample> samples(timed);
    for (Sample& s : samples) s = MakeSample(rng, drawingOnly);

    // Each writer runs over the values five times; the best round counts, so
    // that other work on the machine disturbs the figures less.
    std::size_t checksum = 0;
    std::string out;
    // One string cleared before each call: AppendFixed is timed appending into room it already
    // has.
    out.reserve(256);
    auto best = [](auto&& round) {
      // Above any real round, so the first round always sets it.
      double fastest = 1e300;
      for (int r = 0; r < 5; ++r) {
        const auto start = std::chrono::steady_clock::now();
        round();
        fastest = std::min(fastest, Seconds(start));
      }
      return fastest;
    };
    const double reference = best([&] {
      for (const Sample& s : samples) checksum += kv::FormatFixedReference(s.value, s.width, s.decimals).size();
    });
    const double append = best([&] {
      for (const Sample& s : samples) {
        out.clear();
        kv::AppendFixed(out, s.value, s.width, s.decimals);
        checksum += out.size();
      }
    });
    const double format = best([&] {
      for (const Sample& s : samples) checksum += kv::FormatFixed(s.value, s.width, s.decimals).size();
    });

    // Seconds over values: 0.05 s for 1000000 values prints 50.0 ns/value.
    const double n = static_cast<double>(timed);
    std::printf("%s: %zu values (checksum %zu)\n",
                drawingOnly ? "drawing values (coordinates, heights, extents)" : "all kinds (any magnitude, near-halves)",
                timed, checksum);
    std::printf("  FormatFixedReference:  %7.1f ns/value\n", reference * 1e9 / n);
    std::printf("  AppendFixed:           %7.1f ns/value\n", append * 1e9 / n);
    std::printf("  FormatFixed:           %7.1f ns/value\n", format * 1e9 / n);
  }

  // Fresh samples of all kinds, each written by both writers and compared byte for byte.
  const auto start = std::chrono::steady_clock::now();
  std::size_t mismatches = 0;
  for (std::size_t i = 0; i < compared; ++i) {
    const Sample s = MakeSample(rng);
    const std::string fast = kv::FormatFixed(s.value, s.width, s.decimals);
    const std::string slow = kv::FormatFixedReference(s.value, s.width, s.decimals);
    // The count is raised only on a difference; every mismatch is counted, the first ten printed.
    if (fast != slow && ++mismatches <= 10)
      std::printf("MISMATCH %.21Le at %d decimals: fast '%s', reference '%s'\n", s.value, s.decimals, fast.c_str(),
                  slow.c_str());
  }
  std::printf("values compared:       %zu in %.1f s, mismatches: %zu\n", compared, Seconds(start), mismatches);
  // Exit status 1 on any mismatch, for scripts.
  return mismatches == 0 ? 0 : 1;
}
