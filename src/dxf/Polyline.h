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

// `closed`: a closed parcel's boundary, else an open line. Starts holding the
// polyline. Returns its handle when it left a group record (groups on; not an
// LWPOLYLINE of an open line), else 0.
uint64_t OpenPolyline(DrawTarget& t, HeldPolyline& held, PolylineForm form, bool closed,
                      std::string_view key);
// The bulge of the segment that ends at the next vertex (width 10) or of the
// closing segment (width 12).
void WriteBulge(HeldPolyline& held, long double bulge, bool closingSegment);
// Returns the VERTEX's handle when it left a group record (3D, groups on), else 0.
uint64_t WritePolylineVertex(DrawTarget& t, HeldPolyline& held, PolylineForm form, int32_t pointNumber,
                             std::string_view xText, std::string_view yText, std::string_view zText);
// Writes the end of the polyline, then the whole polyline into the body.
void ClosePolyline(DrawTarget& t, HeldPolyline& held, PolylineForm form);

}  // namespace kv
