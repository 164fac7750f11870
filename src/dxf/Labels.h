// Text labels: the name and height beside each boundary point, and the lot
// number (and area) of each parcel at its label anchor.
#pragma once
#include <cstdint>
#include <string_view>

#include "dxf/DxfLines.h"

namespace kv {

enum class LabelPlacement { Single, AboveArea, Area };

void WriteNameLabel(DrawTarget& t, std::string_view name, long double x, long double y,
                    long double z, int32_t pointNumber);
void WriteHeightLabel(DrawTarget& t, std::string_view zText, long double x, long double y,
                      long double z, int32_t pointNumber);
void WriteLotLabel(DrawTarget& t, std::string_view text, long double x, long double y,
                   LabelPlacement placement);

}  // namespace kv
