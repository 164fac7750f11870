#include "dxf/PointMarker.h"

#include <string>

#include "text/Fields.h"

namespace kv {

uint64_t WritePointMarker(DrawTarget& t, std::string_view xText, std::string_view yText,
                          std::string_view zText, int32_t pointNumber) {
  const RepeatedTexts& r = Repeated(t);
  const uint64_t handle = WriteEntityHead(t, "CIRCLE", r.pointLayer, "AcDbCircle", &t.groups1, RecordKind::Marker,
                  std::to_string(pointNumber));
  t.drawn |= kDrawnPoints;
  // An empty coordinate (zero written with no decimals) would leave an empty
  // number, which DXF readers reject.
  DxfPair(t.body, " 10", xText.empty() ? "0" : xText);
  DxfPair(t.body, " 20", yText.empty() ? "0" : yText);
  // A height that is no number (say "12.5m") stays in its label only.
  long double z;
  if (!zText.empty() && TryParseStrictReal(zText, z)) DxfPair(t.body, " 30", zText);
  DxfPair(t.body, " 40", r.pointSize);
  return handle;
}

}  // namespace kv
