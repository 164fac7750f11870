#include "area/Rounding.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "text/Fields.h"
#include "text/FixedPoint.h"
#include "text/Literals.h"

namespace kv {

namespace {

constexpr long double kPow10[9] = {1e0L, 1e1L, 1e2L, 1e3L, 1e4L, 1e5L, 1e6L, 1e7L, 1e8L};
constexpr long double kPi = std::numbers::pi_v<long double>;

int ClampDecimals(int k) { return std::clamp(k, 0, 8); }

std::string Fixed(long double value, int k) { return FormatFixed(value, 11 + k, k); }

}  // namespace

const std::vector<std::string_view>& CoordRoundingItems() {
  static const std::vector<std::string_view> items = {
      lit::kRoundUnchanged, lit::kRoundInteger,   lit::kRoundDecimals1, lit::kRoundDecimals2,
      lit::kRoundDecimals3, lit::kRoundDecimals4, lit::kRoundDecimals5, lit::kRoundDecimals6,
      lit::kRoundDecimals7, lit::kRoundDecimals8};
  return items;
}

const std::vector<std::string_view>& CalcRoundingItems() {
  static const std::vector<std::string_view> items(CoordRoundingItems().begin() + 1,
                                                   CoordRoundingItems().end());
  return items;
}

int CoordinateDecimals(int coordRounding, int decimals) {
  return ClampDecimals(coordRounding == 0 ? decimals : coordRounding - 1);
}

std::string FormatCoordinate(int coordRounding, int decimals, long double value) {
  const int k = CoordinateDecimals(coordRounding, decimals);
  const long double scaled = value * kPow10[k];
  long double t;
  if (k == 8)
    t = std::nearbyint(scaled);  // ties to even, nothing added
  else
    t = std::trunc(value >= 0 ? scaled + 0.5L : scaled - 0.5L);
  return Fixed(t / kPow10[k], k);
}

std::string FormatCalculated(int k, long double value) {
  k = ClampDecimals(k);
  const long double sign = value < 0 ? -1.0L : 1.0L;
  const long double t = std::nearbyint(std::fabs(value) * kPow10[k]);
  return Fixed(t * sign / kPow10[k], k);
}

std::string FormatArea(int k, long double value) {
  k = ClampDecimals(k);
  long double t;
  if (value >= 0)
    t = k < 3 ? std::trunc(value * kPow10[k]) : std::trunc(value * kPow10[k] + 0.00001L);
  else
    t = std::trunc(value * kPow10[k] - 0.999999L);
  return Fixed(t / kPow10[k], k);
}

Dms DegreesToDms(long double degrees) {
  Dms r;
  r.sign = SignOf(degrees) == -1 ? '-' : ' ';
  const long double a = std::fabs(degrees) + 0.00000000001L;
  const long double d = std::trunc(a);
  const long double t = (a - d) * 60;
  const long double m = std::trunc(t);
  r.seconds = (t - m) * 60;
  r.degrees = static_cast<int32_t>(d);
  r.minutes = static_cast<int32_t>(m);
  if (FormatByPicture("00.000", r.seconds).compare(0, 2, "60") == 0) {
    r.seconds = 0;
    if (++r.minutes == 60) {
      r.minutes = 0;
      ++r.degrees;
    }
  }
  return r;
}

long double DmsToDegrees(int32_t d, int32_t m, long double s) {
  const long double r = std::fabs(static_cast<long double>(d)) + m / 60.0L + s / 3600.0L;
  return d < 0 ? -r : r;
}

ShownAngle ShowAngle(long double degrees) {
  const Dms dms = DegreesToDms(degrees);
  ShownAngle shown{dms.degrees, dms.minutes, static_cast<int32_t>(std::nearbyint(dms.seconds))};
  if (shown.seconds == 60) {
    shown.seconds = 0;
    if (++shown.minutes == 60) {
      shown.minutes = 0;
      ++shown.degrees;
    }
  }
  if (dms.sign == '-') shown.degrees = -shown.degrees;
  return shown;
}

long double WholeSecondDegrees(long double radians, ShownAngle* shown) {
  if (radians < 0) radians += 2 * kPi;
  if (radians >= 2 * kPi) radians -= 2 * kPi;
  const long double degrees = radians * 180 / kPi;
  if (shown) *shown = ShowAngle(degrees);
  const Dms dms = DegreesToDms(degrees);
  return DmsToDegrees(dms.degrees, dms.minutes, std::nearbyint(dms.seconds));
}

int SignOf(long double value) { return value > 0 ? 1 : value < 0 ? -1 : 0; }

long double DirectionAngle(long double dx, long double dy) {
  if (std::fabs(dx) > 0) {
    long double theta = std::atan(dy / dx);
    if (dx < 0) theta += kPi;
    return theta;
  }
  if (std::fabs(dy) > 0) return dy > 0 ? kPi / 2 : 3 * kPi / 2;
  return 0;
}

long double PointDistance(long double x1, long double y1, long double x2, long double y2) {
  return std::sqrt((x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2));
}

std::string FormatByPicture(std::string_view picture, long double value) {
  if (picture != "00.000") return {};
  std::string text = FormatFixed(value, 6, 3);
  std::replace(text.begin(), text.end(), ' ', '0');
  return text;
}

long double TextValue(std::string_view text) { return ParseRealLenient(text); }

}  // namespace kv
