/*
 * Rounds each value to a whole number t of 10^-k, with coordinates, calculated values and areas
 * each rounding in their own way, then writes t / 10^k right-aligned in 11 + k bytes. Small t is
 * written from its own digits and read back by division, skipping a parse; huge or non-finite t
 * goes through FormatFixed and TextValue. The Reference writers divide back and use
 * FormatFixedReference, and must match byte for byte. Angles are split into degrees, minutes and
 * seconds with carries, and directions are brought into one turn and rounded to whole seconds.
 */
#include "area/Rounding.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "text/Fields.h"
#include "text/FixedPoint.h"
#include "text/Literals.h"

namespace kv {

using rounding::ClampDecimals;
using rounding::CoordinateUnits;
using rounding::DirectValue;
using rounding::kPow10;
using rounding::TiesToEven;

namespace {

constexpr long double kPi = std::numbers::pi_v<long double>;

// The width grows with the decimals: k = 3 gives 14 bytes, k = 8 gives 19.
std::string Fixed(long double value, int k) { return FormatFixed(value, 11 + k, k); }

// The rounding steps below give a whole number t of 10^-k and write t / 10^k
// with Fixed: for |t| < kWholeUnitsLimit, t's own digits (WholeUnitsDigits);
// any other (huge, or not finite) goes through Fixed.

// t written as Fixed(t / 10^k, k) writes it, |t| < kWholeUnitsLimit, t whole.
std::string DirectFixed(long double t, int k) {
  char buf[32];
  const std::string_view digits = WholeUnitsDigits(t, k, buf);
  const size_t width = static_cast<size_t>(11 + k);
  std::string text;
  text.reserve(std::max(width, digits.size()));
  // Longer digits are kept whole, never cut. For t = 12345 at k = 3, the six bytes of 12.345 get
  // eight blanks in front.
  if (digits.size() < width) text.append(width - digits.size(), ' ');
  text.append(digits);
  return text;
}

// Fixed(t / 10^k, k) for a whole t.
std::string WholeUnits(long double t, int k) {
  // A NaN fails the comparison, so it takes the FormatFixed path along with huge values.
  return std::fabs(t) < kWholeUnitsLimit ? DirectFixed(t, k) : Fixed(t / kPow10[k], k);
}

// The same text trimmed, into `text` (its room reused); returns the value
// that text reads as (TextValue).
long double TrimmedWholeUnits(long double t, int k, std::string& text) {
  // Written negated so that NaN and infinities both fall into the parsed path.
  if (!(std::fabs(t) < kWholeUnitsLimit)) {
    text = Trim(Fixed(t / kPow10[k], k));
    return TextValue(text);
  }
  char buf[32];
  text.assign(WholeUnitsDigits(t, k, buf));
  // The direct digits read back as t / 10^k, so the text is not parsed again.
  return DirectValue(t, k);
}

}  // namespace

const std::vector<std::string_view>& CoordRoundingItems() {
  // Built once, on the first call; the order matches the list order of the boxes.
  static const std::vector<std::string_view> items = {
      lit::kRoundUnchanged, lit::kRoundInteger,   lit::kRoundDecimals1, lit::kRoundDecimals2,
      lit::kRoundDecimals3, lit::kRoundDecimals4, lit::kRoundDecimals5, lit::kRoundDecimals6,
      lit::kRoundDecimals7, lit::kRoundDecimals8};
  return items;
}

const std::vector<std::string_view>& CalcRoundingItems() {
  // The same items without the first, the coordinate box's own-decimals choice.
  static const std::vector<std::string_view> items(CoordRoundingItems().begin() + 1,
                                                   CoordRoundingItems().end());
  return items;
}

std::string FormatCoordinate(int coordRounding, int decimals, long double value) {
  const int k = CoordinateDecimals(coordRounding, decimals);
  return WholeUnits(CoordinateUnits(k, value), k);
}

long double rounding::UnitsText(long double t, int k, std::string* text) {
  std::string unused;
  // With no text wanted, the digits go into a local string that is thrown away.
  return TrimmedWholeUnits(t, k, text ? *text : unused);
}

namespace {

// The whole number of 10^-k a calculated value is written as.
long double CalculatedUnits(int k, long double value) {
  // Rounding the magnitude keeps ties symmetric. At k = 2, 0.125 scales to 12.5, which goes to 12;
  // -0.125 gives -12.
  const long double t = TiesToEven(std::fabs(value) * kPow10[k]);
  return value < 0 ? -t : t;
}

}  // namespace

std::string FormatCalculated(int k, long double value) {
  k = ClampDecimals(k);
  return WholeUnits(CalculatedUnits(k, value), k);
}

long double CalculatedText(int k, long double value, std::string& text) {
  k = ClampDecimals(k);
  return TrimmedWholeUnits(CalculatedUnits(k, value), k, text);
}

long double CalculatedValue(int k, long double value) {
  k = ClampDecimals(k);
  const long double t = CalculatedUnits(k, value);
  // Values too large for direct digits are read back from their formatted text.
  return std::fabs(t) < kWholeUnitsLimit ? DirectValue(t, k) : rounding::UnitsText(t, k, nullptr);
}

std::string FormatArea(int k, long double value) {
  k = ClampDecimals(k);
  long double t;
  // At k = 3, a positive value scaled to 1234.999995 passes 1235 with the allowance and writes
  // 1.235. A value below 3 decimals is simply cut.
  if (value >= 0)
    t = k < 3 ? TowardZero(value * kPow10[k]) : TowardZero(value * kPow10[k] + 0.00001L);
  else
    t = TowardZero(value * kPow10[k] - 0.999999L);
  return WholeUnits(t, k);
}

std::string FormatCoordinateReference(int coordRounding, int decimals, long double value) {
  const int k = CoordinateDecimals(coordRounding, decimals);
  const long double scaled = value * kPow10[k];
  // The same rounding as CoordinateUnits, spelled with nearbyint and trunc.
  const long double t = k == 8 ? std::nearbyint(scaled) : std::trunc(value >= 0 ? scaled + 0.5L : scaled - 0.5L);
  return FormatFixedReference(t / kPow10[k], 11 + k, k);
}

std::string FormatCalculatedReference(int k, long double value) {
  k = ClampDecimals(k);
  const long double sign = value < 0 ? -1.0L : 1.0L;
  const long double t = std::nearbyint(std::fabs(value) * kPow10[k]);
  return FormatFixedReference(t * sign / kPow10[k], 11 + k, k);
}

std::string FormatAreaReference(int k, long double value) {
  k = ClampDecimals(k);
  long double t;
  if (value >= 0)
    t = k < 3 ? std::trunc(value * kPow10[k]) : std::trunc(value * kPow10[k] + 0.00001L);
  else
    t = std::trunc(value * kPow10[k] - 0.999999L);
  return FormatFixedReference(t / kPow10[k], 11 + k, k);
}

Dms DegreesToDms(long double degrees) {
  Dms r;
  r.sign = SignOf(degrees) == -1 ? '-' : ' ';
  // The bias lets a value stored just under a whole minute, such as 30 degrees held as
  // 29.999999999999, split as 30° 0' instead of 29° 59' 59.99...".
  const long double a = std::fabs(degrees) + 0.00000000001L;
  const long double d = TowardZero(a);
  const long double t = (a - d) * 60;
  const long double m = TowardZero(t);
  r.seconds = (t - m) * 60;
  // Through double: exact for any whole number a degree count can be, and
  // converted without changing the x87 rounding mode.
  r.degrees = static_cast<int32_t>(static_cast<double>(d));
  r.minutes = static_cast<int32_t>(static_cast<double>(m));
  // Seconds below 59.999 never print as "60.000" (they are never negative):
  // only the others need their picture.
  if (!(r.seconds < 59.999L) && FormatByPicture("00.000", r.seconds).compare(0, 2, "60") == 0) {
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

namespace {

ShownAngle ShowDms(const Dms& dms) {
  // Ties go to even: 30.5 seconds shows as 30 and 59.5 as 60, which then carries.
  ShownAngle shown{dms.degrees, dms.minutes, static_cast<int32_t>(static_cast<double>(TiesToEven(dms.seconds)))};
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

}  // namespace

ShownAngle ShowAngle(long double degrees) { return ShowDms(DegreesToDms(degrees)); }

long double WholeSecondDegrees(long double radians, ShownAngle* shown) {
  // DirectionAngle gives values from -pi/2 up to 3*pi/2, so one step suffices: -pi/2 becomes
  // 3*pi/2, that is 270 degrees.
  if (radians < 0) radians += 2 * kPi;
  if (radians >= 2 * kPi) radians -= 2 * kPi;
  const long double degrees = radians * 180 / kPi;
  const Dms dms = DegreesToDms(degrees);
  if (shown) *shown = ShowDms(dms);
  // Built from the whole seconds shown, so angles derived from it agree with the table's text.
  return DmsToDegrees(dms.degrees, dms.minutes, TiesToEven(dms.seconds));
}

int SignOf(long double value) { return value > 0 ? 1 : value < 0 ? -1 : 0; }

long double SlopeAngle(long double dx, long double dy) { return std::fabs(dx) > 0 ? std::atan(dy / dx) : 0; }

long double DirectionAngle(long double dx, long double dy, long double slope) {
  // For dx = -1 and dy = 1, atan gives -pi/4, and adding pi gives 3*pi/4.
  if (std::fabs(dx) > 0) return dx < 0 ? slope + kPi : slope;
  // With dx zero, the slope is unused and the sign of dy picks a quarter turn.
  if (std::fabs(dy) > 0) return dy > 0 ? kPi / 2 : 3 * kPi / 2;
  return 0;
}

long double DirectionAngle(long double dx, long double dy) { return DirectionAngle(dx, dy, SlopeAngle(dx, dy)); }

long double PointDistance(long double x1, long double y1, long double x2, long double y2) {
  return std::sqrt((x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2));
}

std::string FormatByPicture(std::string_view picture, long double value) {
  if (picture != "00.000") return {};
  // At six bytes with three decimals, 5.5 becomes " 5.500" and then "05.500".
  std::string text = FormatFixed(value, 6, 3);
  std::replace(text.begin(), text.end(), ' ', '0');
  return text;
}

long double TextValue(std::string_view text) { return ParseRealLenient(text); }

}  // namespace kv
