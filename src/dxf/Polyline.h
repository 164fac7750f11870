// Parcel boundaries and open lines: the polyline head, its vertices, bulges
// for arc sides and the close, in the three forms a drawing can take.
#pragma once
#include <cstdint>
#include <string_view>

#include "dxf/DxfLines.h"

namespace kv {

enum class PolylineForm {
  Light2D,     // LWPOLYLINE (drawings with groups, release 2000)
  Release12,   // 2D POLYLINE/VERTEX/SEQEND (plain drawings, release 12)
  Heights3D,   // 3D POLYLINE/VERTEX/SEQEND with the points' heights
};
PolylineForm ChoosePolylineForm(bool lines2D, bool groupLevel1);

// A side drawn as a circular arc of the signed radius from (x0,y0) to (x1,y1).
struct ArcGeometry {
  bool defined = false;  // false: radius 0 or shorter than half the chord
  long double halfChord = 0;
  long double angle = 0;  // central angle, radians
  long double bulge = 0;
};
ArcGeometry ComputeArc(long double x0, long double y0, long double x1, long double y1,
                       long double radius);

// kind 1: closed parcel, 2: open line.
void OpenPolyline(DrawTarget& t, PolylineForm form, int kind, std::string_view key);
// The bulge of the segment that ends at the next vertex (width 10) or of the
// closing segment (width 12).
void WriteBulge(DrawTarget& t, long double bulge, bool closingSegment);
void WritePolylineVertex(DrawTarget& t, PolylineForm form, int32_t pointNumber,
                         std::string_view xText, std::string_view yText, std::string_view zText);
void ClosePolyline(DrawTarget& t, PolylineForm form);

}  // namespace kv
