// The rounding choices of the area table: coordinates (halves away from zero,
// ties to even at 8 decimals), calculated values (symmetric ties to even),
// cut-down areas, degrees-minutes-seconds with their carries, and the helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>
#include <string>

#include "area/AreaTable.h"
#include "TestFiles.h"
#include "text/Errors.h"
#include "text/Fields.h"

namespace {

using kvtest::Sjis;
constexpr long double kPi = std::numbers::pi_v<long double>;

// Values with an exact binary tie at the decimals asked: 1/512 * 10^8 is
// 195312.5, 1/8 * 100 is 12.5, 1/16 * 1000 is 62.5.
struct CoordCase {
  int coordRounding;
  int decimals;  // the point's own
  long double value;
  const char* expected;
};

TEST(AreaRounding, FormatCoordinate) {
  const CoordCase cases[] = {
      {1, 3, 2.5L, "          3"},
      {1, 3, -2.5L, "         -3"},
      {1, 0, 0.5L, "          1"},
      {1, 0, -0.4L, "          0"},  // no "-0"
      {0, 3, 12345.6786L, "     12345.679"},
      {4, 0, 12345.6786L, "     12345.679"},  // same whatever the own decimals
      {4, 7, 12345.6786L, "     12345.679"},
      {3, 3, 0.125L, "         0.13"},     // half away from zero
      {3, 3, -0.125L, "        -0.13"},
      {4, 0, 0.0625L, "         0.063"},
      {8, 0, 0.00390625L, "         0.0039063"},   // k 7: 39062.5 goes up
      {9, 0, 0.001953125L, "         0.00195312"},  // k 8: 195312.5 to even
      {9, 0, -0.001953125L, "        -0.00195312"},
      {9, 0, 0.005859375L, "         0.00585938"},  // 585937.5 to even, up
      {0, 8, 0.001953125L, "         0.00195312"},
      {0, 2, -35123.456L, "    -35123.46"},
      {0, 0, 17.0L, "         17"},
      {0, 12, 0.001953125L, "         0.00195312"},  // more than 8 decimals: 8
  };
  for (const CoordCase& c : cases)
    EXPECT_EQ(kv::FormatCoordinate(c.coordRounding, c.decimals, c.value), c.expected)
        << c.coordRounding << " " << c.decimals << " " << static_cast<double>(c.value);
}

struct KCase {
  int k;
  long double value;
  const char* expected;
};

TEST(AreaRounding, FormatCalculatedIsSymmetricWithTiesToEven) {
  const KCase cases[] = {
      {0, 2.5L, "          2"},
      {0, 3.5L, "          4"},
      {0, -2.5L, "         -2"},
      {0, -3.5L, "         -4"},
      {0, -0.4L, "          0"},
      {2, 0.125L, "         0.12"},
      {2, -0.375L, "        -0.38"},
      {3, 0.0625L, "         0.062"},
      {3, 200.0L, "       200.000"},
      {8, 0.001953125L, "         0.00195312"},
      {1, 12345678901.25L, "12345678901.2"},  // wider than 12: written whole
  };
  for (const KCase& c : cases)
    EXPECT_EQ(kv::FormatCalculated(c.k, c.value), c.expected) << c.k << " " << static_cast<double>(c.value);
}

TEST(AreaRounding, FormatAreaCutsDown) {
  const KCase cases[] = {
      {2, 123.459L, "       123.45"},
      {0, 99.99L, "         99"},
      {0, -0.5L, "         -1"},
      {0, -2.0L, "         -2"},           // already on a step
      {0, -2.0000000001L, "         -2"},   // within 0.000001 of a step
      {2, -0.0001L, "        -0.01"},
      {3, 0.9999999999L, "         1.000"},  // the allowance from 3 decimals on
      {2, 0.9999999999L, "         0.99"},   // none below 3
      {3, 0.123999995L, "         0.124"},
      {3, 0.12399998L, "         0.123"},
      {8, 0.123456789L, "         0.12345678"},
      {2, 100.0L, "       100.00"},
      {5, 0.0L, "         0.00000"},
  };
  for (const KCase& c : cases)
    EXPECT_EQ(kv::FormatArea(c.k, c.value), c.expected) << c.k << " " << static_cast<double>(c.value);
}

TEST(AreaRounding, WidthIsElevenPlusDecimals) {
  for (int k = 0; k <= 8; ++k) {
    EXPECT_EQ(kv::FormatCalculated(k, 1).size(), 11u + k);
    EXPECT_EQ(kv::FormatArea(k, 1).size(), 11u + k);
    EXPECT_EQ(kv::FormatCoordinate(k + 1, 0, 1).size(), 11u + k);
    EXPECT_EQ(kv::FormatCalculated(k, 1).find('.') == std::string::npos, k == 0);
  }
}

// The three formats write most values directly from the rounded whole number;
// they must give the bytes of the plain way (the value divided back and
// written by the printf-based reference), and a coordinate's value must be the
// one its text reads as. Values: random over many magnitudes, halves at each
// decimal, the area's allowances, the edge of the direct range (10^17 units),
// each with neighbours a few units of the last place away; zeros, infinities,
// NaN.
TEST(AreaRounding, FormatsMatchTheirReferences) {
  using limits = std::numeric_limits<long double>;
  std::mt19937_64 rng(20261216u);
  auto value = [&rng](int k) {
    const long double sign = (rng() & 1) ? -1.0L : 1.0L;
    const long double scale = std::pow(10.0L, k);
    const long double whole = static_cast<long double>(rng() % (1ull << (1 + rng() % 50)));
    long double v;
    switch (rng() % 7) {
      case 0:  // a coordinate
        v = sign * static_cast<long double>(rng() >> 11) * 0x1p-53L * 200000;
        break;
      case 1:  // a half at k decimals
        v = sign * (whole + 0.5L) / scale;
        break;
      case 2:  // at an allowance of the cut-down area
        v = (sign * whole - ((rng() & 1) ? 0.00001L : -0.999999L)) / scale;
        break;
      case 3:  // a step at k decimals
        v = sign * whole / scale;
        break;
      case 4:  // the edge of the direct writer's range
        v = sign * 1e17L / scale;
        break;
      case 5: {  // any magnitude
        const long double mantissa = static_cast<long double>(rng() | (1ull << 63)) * 0x1p-64L;
        v = sign * std::ldexp(mantissa, static_cast<int>(rng() % 150) - 80);
        break;
      }
      default: {
        const long double specials[] = {0.0L, -0.0L, limits::infinity(), -limits::infinity(), limits::quiet_NaN(),
                                        limits::denorm_min(), limits::max(), 0.5L, -0.5L};
        return specials[rng() % std::size(specials)];
      }
    }
    for (int step = static_cast<int>(rng() % 7) - 3; step != 0; step += step < 0 ? 1 : -1)
      v = std::nextafter(v, step < 0 ? -limits::infinity() : limits::infinity());
    return v;
  };
  int mismatches = 0;
  auto check = [&mismatches](const std::string& fast, const std::string& reference, const char* what, int k,
                             long double v) {
    if (fast == reference || ++mismatches > 10) return;
    char text[64];
    std::snprintf(text, sizeof text, "%.21Le", v);
    ADD_FAILURE() << what << " " << k << " " << text << ": '" << fast << "', reference '" << reference << "'";
  };
  for (int i = 0; i < 60000; ++i) {
    const int item = static_cast<int>(rng() % 10), own = static_cast<int>(rng() % 24) - 2;
    long double v = value(kv::CoordinateDecimals(item, own));
    const std::string coordinate = kv::FormatCoordinateReference(item, own, v);
    check(kv::FormatCoordinate(item, own, v), coordinate, "coordinate", item, v);
    std::string text;
    const long double read = kv::RoundCoordinate(item, own, v, &text);
    check(text, kv::Trim(coordinate), "coordinate text", item, v);
    const long double expected = kv::TextValue(text);
    if (!(read == expected && std::signbit(read) == std::signbit(expected)) && ++mismatches <= 10)
      ADD_FAILURE() << "coordinate " << item << " '" << text << "' read as " << static_cast<double>(read);

    const int k = static_cast<int>(rng() % 12) - 1;
    v = value(std::clamp(k, 0, 8));
    const std::string calculated = kv::FormatCalculatedReference(k, v);
    check(kv::FormatCalculated(k, v), calculated, "calculated", k, v);
    text = "room of an earlier text";
    const long double calculatedRead = kv::CalculatedText(k, v, text);
    check(text, kv::Trim(calculated), "calculated text", k, v);
    const long double calculatedExpected = kv::TextValue(text);
    if (!(calculatedRead == calculatedExpected && std::signbit(calculatedRead) == std::signbit(calculatedExpected)) &&
        ++mismatches <= 10)
      ADD_FAILURE() << "calculated " << k << " '" << text << "' read as " << static_cast<double>(calculatedRead);
    check(kv::FormatArea(k, v), kv::FormatAreaReference(k, v), "area", k, v);
  }
  EXPECT_EQ(mismatches, 0);
}

struct DmsCase {
  long double degrees;
  char sign;
  int d, m;
  long double secondsAtLeast, secondsBelow;
};

TEST(AreaRounding, DegreesToDmsCarries) {
  const DmsCase cases[] = {
      {359.99999999L, ' ', 360, 0, 0, 1e-9L},  // carry through both places, no wrap
      {-30.5L, '-', 30, 30, 0, 0.001L},        // the bias leaves a trace only
      {10.25L, ' ', 10, 15, 0, 0.001L},
      {1 + 59 / 60.0L + 59.9996L / 3600, ' ', 2, 0, 0, 1e-9L},  // prints 60.000: carry
      {1 + 59 / 60.0L + 59.9994L / 3600, ' ', 1, 59, 59.9993L, 59.9995L},
      {5.5L / 3600, ' ', 0, 0, 5.4999L, 5.5001L},
      {0, ' ', 0, 0, 0, 0.001L},
  };
  for (const DmsCase& c : cases) {
    const kv::Dms dms = kv::DegreesToDms(c.degrees);
    EXPECT_EQ(dms.sign, c.sign) << static_cast<double>(c.degrees);
    EXPECT_EQ(dms.degrees, c.d) << static_cast<double>(c.degrees);
    EXPECT_EQ(dms.minutes, c.m) << static_cast<double>(c.degrees);
    EXPECT_GE(dms.seconds, c.secondsAtLeast) << static_cast<double>(c.degrees);
    EXPECT_LT(dms.seconds, c.secondsBelow) << static_cast<double>(c.degrees);
  }
}

TEST(AreaRounding, ShownAnglesRoundSecondsAndCarry) {
  struct Case {
    long double degrees;
    int d, m, s;
  } cases[] = {
      {45 + 12 / 60.0L + 59.6L / 3600, 45, 13, 0},
      {359 + 59 / 60.0L + 59.7L / 3600, 360, 0, 0},
      {1 + 59 / 60.0L + 59.4994L / 3600, 1, 59, 59},
      {1 + 59 / 60.0L + 59.9994L / 3600, 2, 0, 0},  // rounded seconds carry
      {90, 90, 0, 0},
      {-30.5L, -30, 30, 0},  // the sign goes to the degrees
  };
  for (const Case& c : cases) {
    const kv::ShownAngle a = kv::ShowAngle(c.degrees);
    EXPECT_EQ(a.degrees, c.d) << static_cast<double>(c.degrees);
    EXPECT_EQ(a.minutes, c.m) << static_cast<double>(c.degrees);
    EXPECT_EQ(a.seconds, c.s) << static_cast<double>(c.degrees);
  }
}

TEST(AreaRounding, WholeSecondDirections) {
  kv::ShownAngle shown;
  // Just below 0: brought up by a turn, shown as 360 0 0.
  EXPECT_NEAR(static_cast<double>(kv::WholeSecondDegrees(-1e-12L, &shown)), 360.0, 1e-12);
  EXPECT_EQ(shown.degrees, 360);
  EXPECT_EQ(shown.minutes, 0);
  EXPECT_EQ(shown.seconds, 0);
  // -pi/4 becomes 315 degrees.
  EXPECT_NEAR(static_cast<double>(kv::WholeSecondDegrees(-kPi / 4, &shown)), 315.0, 1e-12);
  EXPECT_EQ(shown.degrees, 315);
  // Rounded to whole seconds before it is used: 12.4 seconds count as 12.
  const long double r = (30 + 12.4L / 3600) * kPi / 180;
  EXPECT_NEAR(static_cast<double>(kv::WholeSecondDegrees(r, nullptr)), 30 + 12 / 3600.0, 1e-12);
}

TEST(AreaRounding, DmsToDegrees) {
  EXPECT_DOUBLE_EQ(static_cast<double>(kv::DmsToDegrees(30, 30, 0)), 30.5);
  EXPECT_DOUBLE_EQ(static_cast<double>(kv::DmsToDegrees(-30, 30, 0)), -30.5);
  EXPECT_DOUBLE_EQ(static_cast<double>(kv::DmsToDegrees(0, 0, 36)), 0.01);
  EXPECT_DOUBLE_EQ(static_cast<double>(kv::DmsToDegrees(12, 60, 0)), 13.0);
}

TEST(AreaRounding, DirectionAngleAndDistance) {
  struct Case {
    long double dx, dy, expected;
  } cases[] = {
      {0, 0, 0},           {-1, 0, kPi},           {1, -1, -kPi / 4},   {0, 1, kPi / 2},
      {0, -1, 3 * kPi / 2}, {-1, -1, 5 * kPi / 4}, {1, 1, kPi / 4},     {-1, 1, 3 * kPi / 4},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(static_cast<double>(kv::DirectionAngle(c.dx, c.dy)), static_cast<double>(c.expected), 1e-15)
        << static_cast<double>(c.dx) << "," << static_cast<double>(c.dy);
  EXPECT_EQ(kv::PointDistance(1, 2, 4, 6), 5.0L);
  EXPECT_EQ(kv::SignOf(-0.0L), 0);
  EXPECT_EQ(kv::SignOf(-1e-30L), -1);
  EXPECT_EQ(kv::SignOf(2), 1);
}

// A side's reverse is worked out from the side's own slope, as the area
// table does for every vertex's previous side: the same direction, bit for
// bit, as from its own. Sides between table coordinates of every size.
TEST(AreaRounding, TheReverseSidesSlopeGivesTheSameDirection) {
  std::mt19937_64 rng(11);
  std::uniform_int_distribution<int> decimals(0, 8), magnitude(-3, 7);
  std::uniform_real_distribution<double> unit(-1, 1);
  auto coordinate = [&] {
    const long double scale = std::pow(10.0L, magnitude(rng)), step = std::pow(10.0L, -decimals(rng));
    return std::rint(unit(rng) * scale / step) * step;
  };
  for (int i = 0; i < 200000; ++i) {
    const long double x1 = coordinate(), y1 = coordinate();
    const long double x2 = i % 7 == 0 ? x1 : coordinate(), y2 = i % 5 == 0 ? y1 : coordinate();
    const long double dx = x2 - x1, dy = y2 - y1, backX = x1 - x2, backY = y1 - y2;
    if (dy == 0) continue;  // the table works a level side out on its own
    const long double shared = kv::DirectionAngle(backX, backY, kv::SlopeAngle(dx, dy));
    const long double own = kv::DirectionAngle(backX, backY);
    ASSERT_EQ(std::memcmp(&shared, &own, 10), 0) << static_cast<double>(dx) << "," << static_cast<double>(dy);
  }
}

TEST(AreaRounding, FormatByPicture) {
  EXPECT_EQ(kv::FormatByPicture("00.000", 5.5L), "05.500");
  EXPECT_EQ(kv::FormatByPicture("00.000", 59.9996L), "60.000");
  EXPECT_EQ(kv::FormatByPicture("00.000", 0), "00.000");
  EXPECT_EQ(kv::FormatByPicture("0.0", 1), "");
}

TEST(AreaRounding, ComboItems) {
  const auto& coord = kv::CoordRoundingItems();
  const auto& calc = kv::CalcRoundingItems();
  ASSERT_EQ(coord.size(), 10u);
  ASSERT_EQ(calc.size(), 9u);
  EXPECT_EQ(coord[0], Sjis("変更無(有効桁内)"));
  EXPECT_EQ(coord[1], Sjis("整数止め"));
  EXPECT_EQ(coord[2], Sjis("少数点以下1位"));
  EXPECT_EQ(coord[9], Sjis("少数点以下8位"));
  for (size_t i = 0; i < calc.size(); ++i) EXPECT_EQ(calc[i], coord[i + 1]);
  EXPECT_EQ(&kv::AreaRoundingItems(), &calc);
}

TEST(AreaRounding, UnselectedBoxStopsTheRun) {
  struct Case {
    bool show;
    int coord, calc, area;
    const char* named;  // UTF-8, "" when the run may go on
  } cases[] = {
      {true, 0, 3, 2, ""},
      {true, 9, 8, 8, ""},
      {false, -1, -1, -1, ""},  // no area shown: nothing to compute
      {true, -1, 3, 2, "「座標値表示桁数」"},
      {true, 0, -1, 2, "「面積値計算桁数」"},
      {true, 0, 3, -1, "「面積値表示桁数」"},
      {true, 10, 9, 2, "「座標値表示桁数」、「面積値計算桁数」"},  // past the lists
      {true, -1, -1, -1, "「座標値表示桁数」、「面積値計算桁数」、「面積値表示桁数」"},
  };
  for (const Case& c : cases) {
    kv::ConversionOptions o = kvtest::AreaOptions(c.coord, c.calc, c.area);
    o.ShowArea = c.show;
    if (std::string(c.named).empty()) {
      EXPECT_NO_THROW(kv::CheckAreaOptions(o));
      continue;
    }
    try {
      kv::CheckAreaOptions(o);
      ADD_FAILURE() << "no stop for " << c.named;
    } catch (const kv::RunStopped& e) {
      EXPECT_EQ(std::string(e.what()), Sjis(std::string(c.named) + "が選択されていません。面積を表示するには桁数を選んでください。"));
    }
  }
}

}  // namespace
