// The parcel outline and its label anchor: a point inside the parcel (the
// middle of the widest inside stretch of the box's middle line) for lot labels.
#pragma once
#include <vector>

namespace kv {

struct ParcelOutline {
  struct Vertex { long double x, y; };
  std::vector<Vertex> vertices;
  long double minX = 0, minY = 0, maxX = 0, maxY = 0;
};

ParcelOutline& TheOutline();
void ResetOutline();
int AddOutlineVertex(long double x, long double y);
// Fewer than three vertices: false, anchor untouched. Otherwise sets the
// anchor; true when the scan found a positive, even number of crossings.
// `closed`: the outline is a closed parcel's, whose last vertex joins its first
// (an open line's outline is scanned from its first vertex to its last only).
bool LabelAnchor(long double& anchorX, long double& anchorY, bool closed);

}  // namespace kv
