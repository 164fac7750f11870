// The coordinate transformation from SIMA coordinates to drawing coordinates:
// input origin, rotation, unit factor, drawing origin, survey or math axes.
#pragma once
#include <string>
#include <string_view>

#include "options/ConversionOptions.h"

namespace kv {

// The unit factor of the unit change: 1, 1000 (m in, mm out) or 0.001 (mm in, m out).
long double UnitFactor(const ConversionOptions& opt);

// X and Y texts of an A01 record -> drawing x and y texts, each written with
// the decimals of the input text it comes from (at most 30 characters).
void TransformCoordinates(const ConversionOptions& opt, std::string_view xText, std::string_view yText,
                          std::string& outX, std::string& outY);

// The value written with `decimals` decimals (18 significant digits, halves
// away from zero), then stripped of blanks and leading zeros.
std::string WriteTransformed(long double value, int decimals);

}  // namespace kv
