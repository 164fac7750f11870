#include "dxf/Labels.h"

#include <string>

#include "text/Fields.h"

namespace kv {

namespace {

// Horizontal justification values of the alignment list (中央, 上中心, 左下,
// 左中央, 左上, 右下, 右中央, 右上, empty); nullptr: no " 72" pair. The two
// label kinds differ only at 左下, which leaves a point name on the default.
constexpr const char* kNameAlign[] = {"    1", "    1", nullptr, "    0", "    0",
                                      "    2", "    2", "    2", nullptr};
constexpr const char* kHeightAlign[] = {"    1", "    1", "    0", "    0", "    0",
                                        "    2", "    2", "    2", nullptr};
constexpr int kAlignItems = 9;

// Moves (x, y) by `distance` to the side chosen (上, 下, 左, 右); any other
// index leaves it where it is.
void MoveToSide(int side, long double distance, long double& x, long double& y) {
  switch (side) {
    case 0: y += distance; break;
    case 1: y -= distance; break;
    case 2: x -= distance; break;
    case 3: x += distance; break;
    default: break;
  }
}

struct PointLabelStyle {
  const std::string& layer;
  const std::string& style;  // trimmed
  const std::string& size;   // its text
  int side;
  double distance;
  const char* const* alignTable;
  int align;
};

// The TEXT of a point label; the caller has checked that `trimmed` is not empty
// and passes the group record's kind and fields.
uint64_t WritePointLabel(DrawTarget& t, const PointLabelStyle& s, const std::string& trimmed,
                         long double x, long double y, long double z, RecordKind kind,
                         std::string_view recordTail) {
  const uint64_t handle = WriteEntityHead(t, "TEXT", s.layer, "AcDbText", &t.groups1, kind, recordTail);
  t.drawn |= kind == RecordKind::NameLabel ? kDrawnNames : kDrawnHeights;
  MoveToSide(s.side, s.distance, x, y);
  // The point is written twice (first and second alignment point): format
  // once, or not at all where the point's other label has the same.
  RepeatedTexts& recent = t.repeated;
  const std::string& xs = PositionText(recent.x, x);
  const std::string& ys = PositionText(recent.y, y);
  const std::string& zs = PositionText(recent.z, z);
  LineWriter& out = t.body;
  DxfPair(out, " 10", xs);
  DxfPair(out, " 20", ys);
  DxfPair(out, " 30", zs);
  DxfPair(out, " 40", s.size);
  DxfPair(out, "  1", trimmed);
  DxfPair(out, "  7", s.style);
  if (s.align >= 0 && s.align < kAlignItems && s.alignTable[s.align])
    DxfPair(out, " 72", s.alignTable[s.align]);
  DxfPair(out, " 11", xs);
  DxfPair(out, " 21", ys);
  DxfPair(out, " 31", zs);
  DxfPair(out, "100", "AcDbText");
  return handle;
}

}  // namespace

uint64_t WriteNameLabel(DrawTarget& t, std::string_view name, long double x, long double y,
                        long double z, int32_t pointNumber) {
  const std::string trimmed = Trim(name);
  if (trimmed.empty()) return 0;
  const ConversionOptions& o = t.options;
  std::string tail = std::to_string(pointNumber);
  tail += ',';
  tail += name;
  const RepeatedTexts& r = Repeated(t);
  return WritePointLabel(t, {r.nameLayer, r.nameStyle, r.nameSize, o.NameSide, o.NameOffset, kNameAlign, o.NameAlign},
                         trimmed, x, y, z, RecordKind::NameLabel, tail);
}

uint64_t WriteHeightLabel(DrawTarget& t, std::string_view zText, long double x, long double y,
                          long double z, int32_t pointNumber) {
  const std::string trimmed = Trim(zText);
  if (trimmed.empty()) return 0;
  const ConversionOptions& o = t.options;
  std::string tail(zText);
  tail += ',';
  tail += std::to_string(pointNumber);
  const RepeatedTexts& r = Repeated(t);
  return WritePointLabel(t, {r.heightLayer, r.heightStyle, r.heightSize, o.ZSide, o.ZOffset, kHeightAlign, o.ZAlign},
                         trimmed, x, y, z, RecordKind::HeightLabel, tail);
}

uint64_t WriteLotLabel(DrawTarget& t, std::string_view text, long double x, long double y,
                       LabelPlacement placement) {
  const std::string trimmed = Trim(text);
  if (trimmed.empty()) return 0;
  const RepeatedTexts& r = Repeated(t);
  const uint64_t handle = WriteEntityHead(t, "TEXT", r.lotLayer, "AcDbText", &t.groups2, RecordKind::LotLabel, text);
  t.drawn |= kDrawnLots;
  const std::string& xs = PositionText(t.repeated.x, x);
  const std::string& ys = PositionText(t.repeated.y, y);
  LineWriter& out = t.body;
  DxfPair(out, " 10", xs);
  DxfPair(out, " 20", ys);
  DxfPair(out, " 40", r.lotSize);
  DxfPair(out, "  1", trimmed);
  DxfPair(out, "  7", r.lotStyle);
  DxfPair(out, " 72", "    1");
  DxfPair(out, " 11", xs);
  DxfPair(out, " 21", ys);
  DxfPair(out, "100", "AcDbText");
  // Vertical justification: the key alone is centred on the anchor; above an
  // area it stands on the anchor, and the area hangs from its own point.
  const char* vertical = placement == LabelPlacement::Single      ? "    2"
                         : placement == LabelPlacement::AboveArea ? "    1"
                                                                  : "    3";
  DxfPair(out, " 73", vertical);
  return handle;
}

}  // namespace kv
