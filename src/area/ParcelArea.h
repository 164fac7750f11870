// The area of one parcel by the coordinate method, with the circular segments
// of its arc sides: the machine area alone (the text under a lot number), or
// the whole section of the area table with every row.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "area/AreaPoint.h"
#include "area/Rounding.h"
#include "options/ConversionOptions.h"
#include "output/Records.h"

namespace kv {

// An arc side as the area reads it: its ends' numbers and points, and the
// signed radius in the drawing's unit.
struct AreaArc {
  int32_t from = 0, to = 0;
  long double radius = 0;
  AreaPoint start, end;
};

// What the area of a parcel is computed from: the ring of its vertices
// (closed by a copy of the first unless the last repeats it) and its arc
// sides, in file order.
struct ParcelView {
  std::span<const AreaPoint> ring;
  std::span<const AreaArc> arcs;
};

// Appends the ring and the arc sides of `block`, taken at its end, to `ring`
// and `arcs`. An arc side counts only while parcel lines are drawn, and only
// when its radius can span it: any other side is straight.
void AppendParcel(const BlockRecord& block, const ConversionOptions& options, std::vector<AreaPoint>& ring,
                  std::vector<AreaArc>& arcs);

// The machine area of the parcel, untrimmed, without the unit: the text the
// drawing shows under the lot number, and the table's last "機械面積".
std::string ParcelMachineArea(const ParcelView& parcel, const ConversionOptions& options);

// The number the machine area is the display rounding of (FormatArea at the
// area's digits): the polygon's area at the calculation's digits, plus the
// arcs' segments' subtotal at those digits when it has arcs. What a map
// carries as the parcel's area.
long double ParcelAreaBeforeDisplay(const ParcelView& parcel, const ConversionOptions& options);

// The drawing shows the area under the lot number of `block`, and the area
// table has a section for it: a whole closed parcel with vertices (an open
// line has no area), while lot numbers are drawn with their areas.
inline bool AreaShownFor(const BlockRecord& block, const ConversionOptions& options) {
  return block.complete && block.kind == BlockKind::Parcel && options.DrawLotNumbers && options.ShowArea &&
         !block.vertices.empty();
}

// The rows of the area table's section, one per vertex but the closing one.
struct AreaRow {
  std::string name;  // as stored, untrimmed
  std::string x, dx, y, dy, p1, p2;  // trimmed texts
  ShownAngle direction;
  ShownAngle included;
  long double length = 0;  // three decimals
  long double lengthUnits = 0;  // the same, a whole number of 0.001
};

struct AreaArcRow {
  std::string startName, endName;
  long double radius = 0;
  long double chord = 0;
  ShownAngle centralAngle;  // IA
  ShownAngle halfAngle;     // IA/2
  long double tangent = 0, secant = 0, curve = 0, height = 0;  // TL SL CL H
  long double segment = 0;   // G, unrounded, with the radius's sign
  std::string segmentText;   // untrimmed
};

struct AreaSection {
  std::string key;
  std::vector<AreaRow> rows;
  std::string s1, s2;  // double area sums, trimmed
  std::string a1, a2;  // areas, trimmed
  long double perimeter = 0;
  std::string polygonMachineArea;  // untrimmed, without the unit
  std::vector<AreaArcRow> arcs;
  std::string subtotal;     // untrimmed
  std::string total;        // untrimmed
  std::string machineArea;  // the final machine area, untrimmed, without the unit
};

// The whole section of the parcel, every field set anew: the room of the rows
// of a section computed before is used again. Its machine area is
// ParcelMachineArea's.
void ComputeAreaSection(const ParcelView& parcel, std::string_view key, const ConversionOptions& options,
                        AreaSection& section);
AreaSection ComputeAreaSection(const ParcelView& parcel, std::string_view key, const ConversionOptions& options);

}  // namespace kv
