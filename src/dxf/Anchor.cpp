#include "dxf/Anchor.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "text/FixedPoint.h"

namespace kv {

namespace {

// A vertex lies on the scan line when its Y and the line's agree in
// thousandths, truncated toward zero.
bool OnLine(long double vy, long double lineY) {
  return TowardZero(vy * 1000) == TowardZero(lineY * 1000);
}

// Where the outline crosses the horizontal line at `y`. The edges run from the
// first vertex to the last; with `closeBack` one more edge runs from the last
// vertex back to the first, as if the list repeated its first vertex at the
// end. A strict crossing is an edge with one end above and one below
// (compared exactly); a run of vertices on the line counts once, at its first
// vertex, when the outline passes through there.
std::vector<double> Crossings(std::span<const BlockVertex> v, long double y, bool closeBack) {
  std::vector<double> xs;
  const size_t n = v.size() + (closeBack ? 1 : 0);
  // Vertex i of the scanned list: the repeated first vertex stands at v.size().
  auto at = [&v](size_t i) -> const BlockVertex& { return v[i < v.size() ? i : 0]; };
  size_t i = 0;
  const BlockVertex* previous = &at(0);
  bool wrapped = false;
  do {
    ++i;
    const BlockVertex* current = &at(i);
    if (std::max(previous->y, current->y) > y && std::min(previous->y, current->y) < y) {
      xs.push_back(static_cast<double>(
          previous->x + (y - previous->y) * (current->x - previous->x) / (current->y - previous->y)));
    }
    if (OnLine(current->y, y) && !OnLine(previous->y, y)) {
      const long double x0 = current->x;
      const bool fromAbove = previous->y >= y;
      for (;;) {
        ++i;
        if (i >= n) {
          // Past the last vertex the walk goes on from the first, once.
          if (wrapped) break;
          wrapped = true;
          i = 0;
        }
        if (OnLine(at(i).y, y)) continue;
        if (fromAbove ? at(i).y < y : at(i).y >= y) xs.push_back(static_cast<double>(x0));
        current = &at(i);
        break;
      }
    }
    previous = current;
  } while (!wrapped && i + 1 < n);
  return xs;
}

}  // namespace

LabelAnchor FindLabelAnchor(std::span<const BlockVertex> v, bool closed) {
  LabelAnchor anchor;
  if (v.empty()) return anchor;
  long double minX = v[0].x, maxX = v[0].x, minY = v[0].y, maxY = v[0].y;
  for (const BlockVertex& p : v) {
    if (p.x < minX) minX = p.x;
    if (p.x > maxX) maxX = p.x;
    if (p.y < minY) minY = p.y;
    if (p.y > maxY) maxY = p.y;
  }
  anchor.x = minX + (maxX - minX) / 2;
  anchor.y = minY + (maxY - minY) / 2;
  if (v.size() < 3) return anchor;
  // A closed parcel whose list already ends on its first vertex has its
  // closing edge in the list.
  const BlockVertex& first = v.front();
  const BlockVertex& last = v.back();
  const bool closeBack = closed && (last.x != first.x || last.y != first.y);
  std::vector<double> xs = Crossings(v, anchor.y, closeBack);
  std::sort(xs.begin(), xs.end());
  // The middle of the widest stretch inside: crossings pair up as (1st, 2nd),
  // (3rd, 4th)...; the leftmost of equally wide stretches wins. The crossings
  // are held as doubles; the widths and the middle are extended.
  long double best = -1;
  for (size_t k = 0; k + 1 < xs.size(); k += 2) {
    const long double w = static_cast<long double>(xs[k + 1]) - xs[k];
    if (w > best) {
      anchor.x = xs[k] + w / 2;
      best = w;
    }
  }
  anchor.found = !xs.empty() && xs.size() % 2 == 0;
  return anchor;
}

}  // namespace kv
