// Parcel boundaries and open lines: the polyline head, its vertices, bulges
// for arc sides and the close, in the three forms a drawing can take.
#pragma once
#include <cstdint>
#include <string>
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

// The polyline of the block being read, held in a buffer of its own from its
// open to its close and then written into the body whole: an LWPOLYLINE's head
// carries the number of its vertices, which is known only at the close.
// Handles and group records are given out as its lines are written.
struct HeldPolyline {
  LineWriter text{LineWriter::InMemory{}};
  bool open = false;
  size_t countAt = std::string::npos;  // where the vertex count goes (LWPOLYLINE)
  int32_t vertices = 0;
};

// `closed`: a closed parcel's boundary, else an open line. Starts holding the polyline.
void OpenPolyline(DrawTarget& t, HeldPolyline& held, PolylineForm form, bool closed,
                  std::string_view key);
// The bulge of the segment that ends at the next vertex (width 10) or of the
// closing segment (width 12).
void WriteBulge(HeldPolyline& held, long double bulge, bool closingSegment);
void WritePolylineVertex(DrawTarget& t, HeldPolyline& held, PolylineForm form, int32_t pointNumber,
                         std::string_view xText, std::string_view yText, std::string_view zText);
// Writes the end of the polyline, then the whole polyline into the body.
void ClosePolyline(DrawTarget& t, HeldPolyline& held, PolylineForm form);

}  // namespace kv
