// Text labels: the name and height beside each boundary point, and the lot
// number (and area) of each parcel at its label anchor.
#pragma once
#include <cstdint>
#include <string_view>

#include "dxf/DxfLines.h"

namespace kv {

enum class LabelPlacement { Single, AboveArea, Area };

// Each writes nothing for a text that is empty once trimmed, and returns the
// label's handle when it left a group record (groups on), else 0.
uint64_t WriteNameLabel(DrawTarget& t, std::string_view name, long double x, long double y,
                        long double z, int32_t pointNumber);
uint64_t WriteHeightLabel(DrawTarget& t, std::string_view zText, long double x, long double y,
                          long double z, int32_t pointNumber);
uint64_t WriteLotLabel(DrawTarget& t, std::string_view text, long double x, long double y,
                       LabelPlacement placement);

}  // namespace kv
