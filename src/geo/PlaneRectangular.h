// Japan's plane rectangular coordinate systems (the 19 zones of JGD2011, on
// the GRS80 ellipsoid, scale 0.9999 on the central meridian) back to latitude
// and longitude, by the Gauss-Krueger series the Geospatial Information
// Authority of Japan publishes. Plain functions, no state.
#pragma once

namespace kv {

inline constexpr int kPlaneZones = 19;

// The origin of a zone (1 to 19): its latitude and central meridian, degrees.
struct ZoneOrigin {
  double latitude = 0, longitude = 0;
};
// The origin of `zone`; zone 1 for a number outside 1 to 19.
ZoneOrigin OriginOfZone(int zone);
constexpr bool IsPlaneZone(int zone) { return zone >= 1 && zone <= kPlaneZones; }

struct LatLon {
  double latitude = 0, longitude = 0;  // degrees, north and east positive
};

// The point `northing` (X) and `easting` (Y) metres from the origin of `zone`
// (1 to 19): its latitude and longitude on GRS80 (JGD2011).
LatLon PlaneToLatLon(int zone, double northing, double easting);

// Latitude and longitude of points near a short stretch of the plane, from
// those of its two ends: the projection is conformal, so over a few metres it
// is a similarity of the plane onto longitude (scaled by the ratio of the
// ellipsoid's radii of curvature at that latitude) and latitude. For ends up
// to kShortSpan apart and points between them (within the span's length of
// its middle) it agrees with PlaneToLatLon within 0.02 mm anywhere in the
// zones, at a fraction of its cost.
inline constexpr double kShortSpan = 20.0;  // metres
class ShortSpan {
 public:
  ShortSpan(double northingA, double eastingA, LatLon a, double northingB, double eastingB, LatLon b);
  LatLon At(double northing, double easting) const;

 private:
  double northingA_, eastingA_;
  LatLon a_;
  double k_;       // longitude to the latitude's scale
  double qr_, qi_;  // the similarity, as a complex factor
};

// The inverse, for tests: the plane coordinates of a latitude and longitude.
void LatLonToPlane(int zone, double latitude, double longitude, double& northing, double& easting);

}  // namespace kv
