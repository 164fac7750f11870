#include "geo/ParcelShape.h"

#include <algorithm>
#include <cmath>

namespace kv {

void AppendArcPoints(PlanePoint from, PlanePoint to, double radius, bool counterClockwise, double tolerance,
                     std::vector<PlanePoint>& out) {
  const double r = std::fabs(radius);
  const double dx = to.x - from.x, dy = to.y - from.y;
  const double chord = std::hypot(dx, dy);
  if (!(r > 0) || !(chord > 0) || !std::isfinite(r) || !std::isfinite(chord)) return;
  // The central angle, and the largest angle whose chord stays within the
  // tolerance of its arc: r (1 - cos(step / 2)) <= tolerance.
  const double half = std::asin(std::min(chord / (2 * r), 1.0));
  const double angle = 2 * half;
  const double cosLimit = std::clamp(1 - tolerance / r, -1.0, 1.0);
  const double maxStep = 2 * std::acos(cosLimit);
  if (!(maxStep > 0)) return;
  const double steps = std::ceil(angle / maxStep);
  if (!(steps > 1)) return;
  const int n = steps > 1e6 ? 1000000 : static_cast<int>(steps);
  // The centre lies left of the chord (seen from `from` to `to`) for a
  // counter-clockwise arc, right of it for a clockwise one.
  const double toCentre = r * std::cos(half) / chord;
  const double side = counterClockwise ? 1 : -1;
  const double cx = (from.x + to.x) / 2 - side * dy * toCentre;
  const double cy = (from.y + to.y) / 2 + side * dx * toCentre;
  // Each point is the one before turned by the step about the centre; the
  // turns start again from the exact start every few hundred, so rounding
  // does not build up.
  const double step = side * angle / n;
  const double c = std::cos(step), s = std::sin(step);
  const double startAngle = std::atan2(from.y - cy, from.x - cx);
  double ux = from.x - cx, uy = from.y - cy;
  for (int k = 1; k < n; ++k) {
    if (k % 256 == 0) {
      const double a = startAngle + step * k;
      ux = r * std::cos(a);
      uy = r * std::sin(a);
    } else {
      const double nx = ux * c - uy * s;
      uy = ux * s + uy * c;
      ux = nx;
    }
    out.push_back({cx + ux, cy + uy});
  }
}

long double TwiceSignedArea(std::span<const PlanePoint> ring) {
  if (ring.size() < 3) return 0;
  // About the first point, so that large coordinates lose nothing.
  const long double ox = ring[0].x, oy = ring[0].y;
  long double sum = 0;
  for (size_t i = 1; i + 1 < ring.size(); ++i) {
    const long double x1 = ring[i].x - ox, y1 = ring[i].y - oy;
    const long double x2 = ring[i + 1].x - ox, y2 = ring[i + 1].y - oy;
    sum += x1 * y2 - x2 * y1;
  }
  return sum;
}

long double ParcelAreaExact(std::span<const PlanePoint> ring, std::span<const AreaSide> arcs) {
  long double area = std::fabs(TwiceSignedArea(ring)) / 2;
  for (const AreaSide& arc : arcs) {
    const long double r = arc.radius;
    const long double dx = static_cast<long double>(arc.to.x) - arc.from.x;
    const long double dy = static_cast<long double>(arc.to.y) - arc.from.y;
    const long double chord = std::sqrt(dx * dx + dy * dy);
    if (!(std::fabs(r) > 0) || !std::isfinite(chord)) continue;
    const long double ia = 2 * std::asin(std::min(chord / (2 * std::fabs(r)), 1.0L));
    const long double g = r * r * (ia - std::sin(ia)) / 2;
    area += r >= 0 ? g : -g;
  }
  return area;
}

}  // namespace kv
