// The coordinate transformation from SIMA coordinates to drawing coordinates:
// input origin, rotation, unit factor, drawing origin, survey or math axes;
// and the geometry of a side drawn as an arc, in drawing coordinates.
#pragma once
#include <string>
#include <string_view>

#include "options/ConversionOptions.h"

namespace kv {

// The unit factor of the unit change: 1, 1000 (m in, mm out) or 0.001 (mm in, m out).
long double UnitFactor(const ConversionOptions& opt);

// X and Y texts of an A01 record -> drawing x and y texts, each written with
// the decimals of the input text it comes from (at most 30 characters).
// `simaX` and `simaY`, when given, get the values of the X and Y texts as
// read (in the SIMA file's unit; 0 for a text that is no number).
void TransformCoordinates(const ConversionOptions& opt, std::string_view xText, std::string_view yText,
                          std::string& outX, std::string& outY, long double* simaX = nullptr,
                          long double* simaY = nullptr);

// A side drawn as a circular arc of the signed radius from (x0,y0) to (x1,y1).
struct ArcGeometry {
  bool defined = false;  // false: radius 0 or shorter than half the chord
  long double halfChord = 0;
  long double angle = 0;  // central angle, radians
  long double bulge = 0;
};
ArcGeometry ComputeArc(long double x0, long double y0, long double x1, long double y1,
                       long double radius);

// The value written with `decimals` decimals (18 significant digits, halves
// away from zero), then stripped of blanks and leading zeros.
std::string WriteTransformed(long double value, int decimals);

}  // namespace kv
