#include "dxf/Anchor.h"

namespace kv {

ParcelOutline& TheOutline() {
  static ParcelOutline outline;
  return outline;
}

void ResetOutline() { TheOutline().vertices.clear(); }

int AddOutlineVertex(long double x, long double y) {
  ParcelOutline& o = TheOutline();
  if (o.vertices.empty()) {
    o.minX = o.maxX = x;
    o.minY = o.maxY = y;
  } else {
    if (x < o.minX) o.minX = x;
    if (x > o.maxX) o.maxX = x;
    if (y < o.minY) o.minY = y;
    if (y > o.maxY) o.maxY = y;
  }
  o.vertices.push_back({x, y});
  return static_cast<int>(o.vertices.size());
}

bool LabelAnchor(long double&, long double&) { return false; }

}  // namespace kv
