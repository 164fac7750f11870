// The shape of a block on the map, in plane coordinates (metres, x east and y
// north): the points along an arc side, a ring's orientation and the area of
// a parcel with its arc segments at full precision.
#pragma once
#include <span>
#include <vector>

namespace kv {

// A point of the plane: x east (easting), y north (northing), metres.
struct PlanePoint {
  double x = 0, y = 0;
  bool operator==(const PlanePoint&) const = default;
};

// The chord error arcs are drawn to: no chord lies farther than this from its
// arc (0.9 mm, so that the 9 decimals of a degree written, about 0.1 mm, keep
// it within 1 mm).
inline constexpr double kArcTolerance = 0.0009;

// The points strictly between `from` and `to` along the circular arc of
// radius |radius| joining them, counter-clockwise (seen with y north) when
// `counterClockwise`, else clockwise; the shorter of the two arcs, as a
// drawing's bulge draws it. Just enough points that no chord lies farther
// than `tolerance` from the arc; none when the whole arc lies within it. A
// chord longer than the diameter is taken as a half circle.
void AppendArcPoints(PlanePoint from, PlanePoint to, double radius, bool counterClockwise, double tolerance,
                     std::vector<PlanePoint>& out);

// Twice the signed area of the ring (closed or not: the last point joins the
// first), positive counter-clockwise.
long double TwiceSignedArea(std::span<const PlanePoint> ring);

// An arc side for the area: its ends and its signed radius (metres). A
// positive radius adds the circular segment to the polygon's area, a negative
// one takes it away, whichever way round the parcel runs.
struct AreaSide {
  PlanePoint from, to;
  double radius = 0;
};

// The area of the polygon `ring` (its vertices in order) with the segments of
// `arcs`, by the coordinate method, unrounded: |twice the area| / 2 plus the
// signed segments.
long double ParcelAreaExact(std::span<const PlanePoint> ring, std::span<const AreaSide> arcs);

}  // namespace kv
