// The label anchor of a block: a point inside the parcel (the middle of the
// widest inside stretch of the box's middle line) for lot labels.
#pragma once
#include <span>

#include "output/Records.h"

namespace kv {

struct LabelAnchor {
  long double x = 0, y = 0;
  bool found = false;  // the scan found a positive, even number of crossings
};

// The middle of the vertices' box; with three vertices or more, its x moves to
// the middle of the widest inside stretch of the box's middle line when the
// scan finds one. `closed`: the outline is a closed parcel's, whose last vertex
// joins its first (an open line's is scanned from its first vertex to its
// last only). No vertices: (0, 0), not found.
LabelAnchor FindLabelAnchor(std::span<const BlockVertex> vertices, bool closed);

}  // namespace kv
