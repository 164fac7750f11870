// The point marker: one CIRCLE per boundary point, centred on the point's
// drawing coordinate texts, with its group record when groups are on.
#pragma once
#include <cstdint>
#include <string_view>

#include "dxf/DxfLines.h"

namespace kv {

// Returns the marker's handle with groups on, else 0.
uint64_t WritePointMarker(DrawTarget& t, std::string_view xText, std::string_view yText,
                          std::string_view zText, int32_t pointNumber);

}  // namespace kv
