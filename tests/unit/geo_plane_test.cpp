// Plane rectangular coordinates to latitude and longitude: the Authority's
// published example, each zone's origin, the way back, and the short spans
// that place the points along an arc.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "geo/PlaneRectangular.h"

namespace {

using kv::LatLon;

// Metres between two latitude/longitude pairs this close together.
double MetresApart(LatLon a, LatLon b) {
  const double degree = 3.14159265358979323846 / 180;
  const double north = (a.latitude - b.latitude) * degree * 6378137.0;
  const double east = (a.longitude - b.longitude) * degree * 6378137.0 * std::cos(a.latitude * degree);
  return std::hypot(north, east);
}

// The Authority's example of zone IX: X 11573.375, Y 22694.980 is latitude
// 36.10404755°, longitude 140.08539843°, to the 8 decimals published.
TEST(PlaneToLatLon, GivesThePublishedExampleOfZoneNine) {
  const LatLon g = kv::PlaneToLatLon(9, 11573.375, 22694.980);
  EXPECT_NEAR(g.latitude, 36.10404755, 0.5e-8);
  EXPECT_NEAR(g.longitude, 140.08539843, 0.5e-8);
}

// Each zone's origin is its own point (0, 0), and the zones are the 19 of
// JGD2011 in their order.
TEST(PlaneToLatLon, PutsEachZonesOriginAtItsOwnPoint) {
  const struct {
    int zone;
    double latitude, longitude;
  } origins[] = {
      {1, 33, 129.5},      {2, 33, 131},      {3, 36, 132 + 1 / 6.0}, {4, 33, 133.5},       {5, 36, 134 + 1 / 3.0},
      {6, 36, 136},        {7, 36, 137 + 1 / 6.0}, {8, 36, 138.5},   {9, 36, 139 + 5 / 6.0}, {10, 40, 140 + 5 / 6.0},
      {11, 44, 140.25},    {12, 44, 142.25},  {13, 44, 144.25},       {14, 26, 142},        {15, 26, 127.5},
      {16, 26, 124},       {17, 26, 131},     {18, 20, 136},          {19, 26, 154},
  };
  for (const auto& o : origins) {
    const LatLon g = kv::PlaneToLatLon(o.zone, 0, 0);
    EXPECT_NEAR(g.latitude, o.latitude, 1e-12) << "zone " << o.zone;
    EXPECT_NEAR(g.longitude, o.longitude, 1e-12) << "zone " << o.zone;
    EXPECT_EQ(kv::OriginOfZone(o.zone).latitude, o.latitude);
    EXPECT_NEAR(kv::OriginOfZone(o.zone).longitude, o.longitude, 1e-12);
  }
  EXPECT_FALSE(kv::IsPlaneZone(0));
  EXPECT_FALSE(kv::IsPlaneZone(20));
}

// Latitude and longitude back to the plane by the forward series land where
// they came from, within a micrometre, all over every zone.
TEST(PlaneToLatLon, GoesBackToThePlaneWhereItCameFrom) {
  std::mt19937 random(26);
  std::uniform_real_distribution<double> north(-300000, 300000), east(-150000, 150000);
  double worst = 0;
  for (int zone = 1; zone <= kv::kPlaneZones; ++zone) {
    for (int i = 0; i < 200; ++i) {
      const double x = north(random), y = east(random);
      const LatLon g = kv::PlaneToLatLon(zone, x, y);
      double xBack, yBack;
      kv::LatLonToPlane(zone, g.latitude, g.longitude, xBack, yBack);
      worst = std::max(worst, std::hypot(xBack - x, yBack - y));
    }
  }
  EXPECT_LT(worst, 1e-6) << "metres";
}

// A span of up to kShortSpan places the points near it within 0.02 mm of
// where the projection puts them, anywhere in the zones.
TEST(ShortSpan, PlacesPointsNearItWithinAFiftiethOfAMillimetre) {
  std::mt19937 random(2026);
  std::uniform_real_distribution<double> north(-300000, 300000), east(-150000, 150000), unit(0, 1);
  double worst = 0;
  for (int i = 0; i < 20000; ++i) {
    const int zone = 1 + i % kv::kPlaneZones;
    const double xa = north(random), ya = east(random);
    const double direction = unit(random) * 6.283185307179586, length = kv::kShortSpan * unit(random);
    const double xb = xa + length * std::cos(direction), yb = ya + length * std::sin(direction);
    const kv::ShortSpan span(xa, ya, kv::PlaneToLatLon(zone, xa, ya), xb, yb, kv::PlaneToLatLon(zone, xb, yb));
    // Points along the span and off it by up to half its length: where the
    // points of an arc over it lie.
    for (double t : {0.25, 0.5, 0.75}) {
      const double off = (unit(random) - 0.5) * length;
      const double x = xa + t * (xb - xa) - off * std::sin(direction);
      const double y = ya + t * (yb - ya) + off * std::cos(direction);
      worst = std::max(worst, MetresApart(span.At(x, y), kv::PlaneToLatLon(zone, x, y)));
    }
  }
  EXPECT_LT(worst, 0.00002) << "metres";
}

}  // namespace
