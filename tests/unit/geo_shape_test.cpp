// The shape of a block on the map: the points along an arc side, within the
// chord error and on the side asked for, and the area with arc segments.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geo/ParcelShape.h"

namespace {

using kv::PlanePoint;

struct ArcCase {
  const char* name;
  PlanePoint from, to;
  double radius;
  bool counterClockwise;
};

const ArcCase kArcs[] = {
    {"QuarterCounterClockwise", {10, 0}, {0, 10}, 10, true},
    {"QuarterClockwise", {10, 0}, {0, 10}, -10, false},
    {"HalfCircle", {-5, 0}, {5, 0}, 5, true},
    {"FlatLongArc", {0, 0}, {300, 0}, 2000, false},
    {"SurveyorsCorner", {-35000.123, -12000.456}, {-34990.789, -11995.012}, 25, true},
    {"ChordBeyondTheDiameter", {0, 0}, {10.0001, 0}, 5, true},
};

class ArcPoints : public ::testing::TestWithParam<ArcCase> {};

// Every point lies on the circle, on the side asked for, and no chord of
// the polyline lies farther than the tolerance from the arc; one point fewer
// would not do.
TEST_P(ArcPoints, FollowTheArcWithinTheToleranceOnItsSide) {
  const ArcCase& c = GetParam();
  std::vector<PlanePoint> points;
  kv::AppendArcPoints(c.from, c.to, c.radius, c.counterClockwise, kv::kArcTolerance, points);
  ASSERT_FALSE(points.empty());
  const double chord = std::hypot(c.to.x - c.from.x, c.to.y - c.from.y);
  const double r = std::max(std::fabs(c.radius), chord / 2);  // a half circle at least
  const double half = std::asin(std::min(chord / (2 * r), 1.0));
  // The centre, left of the chord for a counter-clockwise arc.
  const double side = c.counterClockwise ? 1 : -1;
  const double mx = (c.from.x + c.to.x) / 2, my = (c.from.y + c.to.y) / 2;
  const double ux = (c.to.x - c.from.x) / chord, uy = (c.to.y - c.from.y) / chord;
  const double cx = mx - side * uy * r * std::cos(half), cy = my + side * ux * r * std::cos(half);

  std::vector<PlanePoint> all{c.from};
  all.insert(all.end(), points.begin(), points.end());
  all.push_back(c.to);
  double worstSagitta = 0;
  for (size_t i = 0; i + 1 < all.size(); ++i) {
    const PlanePoint a = all[i], b = all[i + 1];
    EXPECT_NEAR(std::hypot(a.x - cx, a.y - cy), r, 1e-6) << "point " << i;
    // Each step turns the way asked, about the centre.
    const double cross = (a.x - cx) * (b.y - cy) - (a.y - cy) * (b.x - cx);
    EXPECT_GT(cross * side, 0) << "step " << i;
    // The arc's farthest point from the chord a-b: its middle.
    const double d = std::hypot(b.x - a.x, b.y - a.y);
    worstSagitta = std::max(worstSagitta, r - std::sqrt(std::max(r * r - d * d / 4, 0.0)));
  }
  EXPECT_LE(worstSagitta, kv::kArcTolerance + 1e-9);
  // With one step fewer a chord would lie beyond the tolerance.
  const double steps = static_cast<double>(all.size() - 1);
  EXPECT_GT(r * (1 - std::cos(2 * half / (steps - 1) / 2)), kv::kArcTolerance);
}

INSTANTIATE_TEST_SUITE_P(Cases, ArcPoints, ::testing::ValuesIn(kArcs),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ArcPoints, NoneForAnArcWithinTheToleranceOfItsChordOrNoArcAtAll) {
  std::vector<PlanePoint> points;
  kv::AppendArcPoints({0, 0}, {0.05, 0}, 10, true, kv::kArcTolerance, points);  // sagitta 0.03 mm
  kv::AppendArcPoints({0, 0}, {0, 0}, 10, true, kv::kArcTolerance, points);     // no chord
  kv::AppendArcPoints({0, 0}, {1, 0}, 0, true, kv::kArcTolerance, points);      // no radius
  kv::AppendArcPoints({0, 0}, {1, 0}, NAN, true, kv::kArcTolerance, points);
  EXPECT_TRUE(points.empty());
}

TEST(TwiceSignedArea, IsPositiveCounterClockwiseWhetherClosedOrNot) {
  const std::vector<PlanePoint> square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  EXPECT_EQ(kv::TwiceSignedArea(square), 200);
  std::vector<PlanePoint> closed = square;
  closed.push_back(square[0]);
  EXPECT_EQ(kv::TwiceSignedArea(closed), 200);
  const std::vector<PlanePoint> clockwise(square.rbegin(), square.rend());
  EXPECT_EQ(kv::TwiceSignedArea(clockwise), -200);
  // Far from the origin nothing is lost.
  std::vector<PlanePoint> far;
  for (const PlanePoint& p : square) far.push_back({p.x - 150000.123, p.y + 299999.877});
  EXPECT_NEAR(static_cast<double>(kv::TwiceSignedArea(far)), 200, 1e-6);
}

// The area table's square of 100 m² with an arc of radius 10 over a side of
// 10: the segment is 9.0586 m², added for a positive radius and taken away
// for a negative one, whichever way round the square runs.
TEST(ParcelAreaExact, AddsOrTakesAwayEachArcsSegmentByItsRadiusSign) {
  const std::vector<PlanePoint> square{{0, 0}, {0, 10}, {10, 10}, {10, 0}};
  const std::vector<PlanePoint> backwards(square.rbegin(), square.rend());
  const double segment = 100 * (3.14159265358979323846 / 3 - std::sin(3.14159265358979323846 / 3)) / 2;
  for (const auto* ring : {&square, &backwards}) {
    EXPECT_NEAR(static_cast<double>(kv::ParcelAreaExact(*ring, {})), 100, 1e-12);
    const kv::AreaSide out[] = {{{0, 0}, {0, 10}, 10}};
    const kv::AreaSide in[] = {{{0, 0}, {0, 10}, -10}};
    EXPECT_NEAR(static_cast<double>(kv::ParcelAreaExact(*ring, out)), 100 + segment, 1e-12);
    EXPECT_NEAR(static_cast<double>(kv::ParcelAreaExact(*ring, in)), 100 - segment, 1e-12);
  }
  EXPECT_NEAR(segment, 9.0586, 0.00005);
}

}  // namespace
