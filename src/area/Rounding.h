// The rounding choices of the area table and its number formats: coordinates,
// calculated values, cut-down areas, degrees-minutes-seconds and small helpers.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/FixedPoint.h"

namespace kv {

// The items of the three digit boxes, as code page 932 texts, in list order.
// The coordinate box (座標値表示桁数) has ten; the calculation box
// (面積値計算桁数) and the area box (面積値表示桁数) share the other nine.
const std::vector<std::string_view>& CoordRoundingItems();
const std::vector<std::string_view>& CalcRoundingItems();
inline const std::vector<std::string_view>& AreaRoundingItems() { return CalcRoundingItems(); }

// The steps the formats below share; those the area's sums go through on
// every vertex are inline.
namespace rounding {

inline constexpr long double kPow10[9] = {1e0L, 1e1L, 1e2L, 1e3L, 1e4L, 1e5L, 1e6L, 1e7L, 1e8L};

inline int ClampDecimals(int k) { return std::clamp(k, 0, 8); }

// rint rounds as nearbyint does (to nearest, ties to even, in the default
// mode this program never leaves) without saving and restoring the
// floating-point state on every call.
inline long double TiesToEven(long double x) { return std::rint(x); }

// The whole number of 10^-k a coordinate is rounded to.
inline long double CoordinateUnits(int k, long double value) {
  const long double scaled = value * kPow10[k];
  if (k == 8) return TiesToEven(scaled);  // ties to even, nothing added
  return TowardZero(value >= 0 ? scaled + 0.5L : scaled - 0.5L);
}

// The value the direct text of a whole t of 10^-k reads as (TextValue),
// |t| < kWholeUnitsLimit: the text has at most 17 digits, so reading it
// divides its whole number by 10^k, once, correctly rounded; a zero reads as
// +0. (t is whole and below 2^63: it is that number as it stands.)
inline long double DirectValue(long double t, int k) { return t == 0 ? 0.0L : t / kPow10[k]; }

// The text of t / 10^k trimmed, into `text` when given, and the value that
// text reads as.
long double UnitsText(long double t, int k, std::string* text);

}  // namespace rounding

// The decimals a coordinate is written with: its own `decimals` for item 0
// ("変更無(有効桁内)"), otherwise the item index less one. Every formatter
// here works with 0 to 8 decimals; a k outside that range is clamped into it
// (a point with more than 8 decimals of its own is written with 8).
inline int CoordinateDecimals(int coordRounding, int decimals) {
  return rounding::ClampDecimals(coordRounding == 0 ? decimals : coordRounding - 1);
}

// A coordinate or coordinate difference at CoordinateDecimals(...) decimals:
// halves away from zero for 0 to 7 decimals, to the even neighbour at 8.
// Right-aligned in 11 + k bytes, untrimmed.
std::string FormatCoordinate(int coordRounding, int decimals, long double value);
// FormatCoordinate's text trimmed into `text` (when given), and the value that
// text reads as (TextValue): what the table computes with next.
inline long double RoundCoordinate(int coordRounding, int decimals, long double value, std::string* text) {
  const int k = CoordinateDecimals(coordRounding, decimals);
  const long double t = rounding::CoordinateUnits(k, value);
  if (!text && std::fabs(t) < kWholeUnitsLimit) return rounding::DirectValue(t, k);  // no text to write
  return rounding::UnitsText(t, k, text);
}
// A product, sum or area at k decimals, rounded on the magnitude with ties to
// even and the sign restored. Right-aligned in 11 + k bytes, untrimmed.
std::string FormatCalculated(int k, long double value);
// FormatCalculated's text trimmed, into `text` (its room reused), and the
// value that text reads as (TextValue).
long double CalculatedText(int k, long double value, std::string& text);
// The value alone.
long double CalculatedValue(int k, long double value);
// An area cut down to the k-decimal step at or below it: from 3 decimals on a
// positive value gets an allowance of 0.00001 of the last digit, a negative one
// goes to the next lower step unless within 0.000001 of one. 11 + k bytes.
std::string FormatArea(int k, long double value);

// The three formats the plain way, the rounded value divided back and written
// by FormatFixedReference: the writers above must give the same bytes for
// every value. Exposed for tests and benchmarks.
std::string FormatCoordinateReference(int coordRounding, int decimals, long double value);
std::string FormatCalculatedReference(int k, long double value);
std::string FormatAreaReference(int k, long double value);

// An angle in degrees split into sign, whole degrees and minutes, and seconds.
// A bias of 1e-11 degree is added to the magnitude; seconds that would print
// as 60.000 carry into the minutes, minutes of 60 into the degrees (no wrap).
struct Dms {
  char sign = ' ';  // '-' or ' '
  int32_t degrees = 0;
  int32_t minutes = 0;
  long double seconds = 0;
};
Dms DegreesToDms(long double degrees);
// |d| + m / 60 + s / 3600, negated when d < 0.
long double DmsToDegrees(int32_t d, int32_t m, long double s);

// An angle as the area table shows it: DegreesToDms, its seconds rounded to a
// whole number (ties to even) with the carries of 60 seconds and 60 minutes,
// and the degrees negated when the sign is '-'.
struct ShownAngle {
  int32_t degrees = 0;
  int32_t minutes = 0;
  int32_t seconds = 0;
};
ShownAngle ShowAngle(long double degrees);
// A direction in radians brought into [0, 2*pi), then rounded to whole seconds
// as shown, and returned in degrees (the value the included angle works with).
long double WholeSecondDegrees(long double radians, ShownAngle* shown);

int SignOf(long double value);
// The angle of (dx, dy) from the first axis toward the second, in radians,
// between -pi/2 and 3*pi/2; 0 for the null vector.
long double DirectionAngle(long double dx, long double dy);
// atan(dy / dx), the costly part of DirectionAngle (0 when dx is 0); and
// DirectionAngle with it given. A side and its reverse share the quotient,
// so the one's slope serves the other.
long double SlopeAngle(long double dx, long double dy);
long double DirectionAngle(long double dx, long double dy, long double slope);
long double PointDistance(long double x1, long double y1, long double x2, long double y2);

// Picture-driven writing; the one picture known is "00.000" (three decimals in
// six bytes, blanks turned into '0'). Any other picture gives "".
std::string FormatByPicture(std::string_view picture, long double value);

// The value of a number text written by the formatters above, as an 80-bit real.
long double TextValue(std::string_view text);

}  // namespace kv
