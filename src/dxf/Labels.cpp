#include "dxf/Labels.h"

namespace kv {

void WriteNameLabel(DrawTarget&, std::string_view, long double, long double, long double, int32_t) {}
void WriteHeightLabel(DrawTarget&, std::string_view, long double, long double, long double, int32_t) {}
void WriteLotLabel(DrawTarget&, std::string_view, long double, long double, LabelPlacement) {}

}  // namespace kv
