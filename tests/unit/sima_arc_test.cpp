// Arc sides: the bulge from chord and signed radius as it is written (8
// decimals), and the radii that cannot make an arc.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "sima/Transform.h"
#include "dxf_test_support.h"
#include "text/FixedPoint.h"

namespace {

// One row per kv::ComputeArc call: the endpoints and signed radius go in; out come whether the arc
// is defined, the bulge as formatted, and the central angle. Rows that cannot make an arc expect
// zeros.
struct ArcCase {
  const char* name;
  long double x0, y0, x1, y1, radius;
  bool defined;
  const char* bulge;  // as written with 8 decimals, width 10
  long double angle;  // central angle, radians
};

const long double kPi = 3.14159265358979323846264338327950288L;

// Each expected bulge is tan(angle/4), signed like the radius. For example, chord 5 with radius 5
// gives half chord 2.5, so sin(angle/2) = 0.5, the angle is π/3 and the bulge is tan(π/12) =
// 0.26794919. A radius under half the chord, such as 0.999 against a chord of 2, is undefined.
const ArcCase kArcCases[] = {
    {"quarter circle, counter-clockwise", 0, 0, 1, 1, 1, true, "0.41421356", kPi / 2},
    {"quarter circle, clockwise", 0, 0, 1, 1, -1, true, "-0.41421356", kPi / 2},
    {"half circle", 0, 0, 2, 0, 1, true, "1.00000000", kPi},
    {"half circle, clockwise", 3, 4, 3, 2, -1, true, "-1.00000000", kPi},
    {"sixth of a circle", 0, 0, 5, 0, 5, true, "0.26794919", kPi / 3},
    {"coincident ends", 7, 7, 7, 7, 2, true, "0.00000000", 0},
    {"zero radius", 0, 0, 1, 1, 0, false, "0.00000000", 0},
    {"negative zero radius", 0, 0, 1, 1, -0.0L, false, "0.00000000", 0},
    {"radius shorter than half the chord", 0, 0, 2, 0, 0.999L, false, "0.00000000", 0},
    {"negative radius shorter than half the chord", 0, 0, 2, 0, -0.5L, false, "0.00000000", 0},
    {"zero radius with coincident ends", 1, 1, 1, 1, 0, false, "0.00000000", 0},
    {"infinite chord", 0, 0, std::numeric_limits<long double>::infinity(), 0, 1, false,
     "0.00000000", 0},
};

// Lets gtest name a failing case by its name rather than by its bytes.
void PrintTo(const ArcCase& c, std::ostream* os) { *os << c.name; }

class Arc : public ::testing::TestWithParam<ArcCase> {};

TEST_P(Arc, BulgeAngleAndDefinedness) {
  const ArcCase& c = GetParam();
  kv::ArcGeometry a = kv::ComputeArc(c.x0, c.y0, c.x1, c.y1, c.radius);
  EXPECT_EQ(a.defined, c.defined) << c.name;
  EXPECT_EQ(kv::FormatFixed(a.bulge, 10, 8), c.bulge) << c.name;
  EXPECT_NEAR(static_cast<double>(a.angle), static_cast<double>(c.angle), 1e-15) << c.name;
  // Every case, even an undefined one or the infinite chord, must give finite numbers.
  EXPECT_TRUE(std::isfinite(a.bulge) && std::isfinite(a.angle) && std::isfinite(a.halfChord))
      << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, Arc, ::testing::ValuesIn(kArcCases),
                         [](const auto& info) { return kvtest::TestName(info.param.name); });

TEST(ArcGeometry, HalfChordIsHalfTheDistance) {
  // The chord from (1,2) to (4,6) is 5 long, so sin(angle/2) = 2.5/10. The negative radius only
  // turns the bulge negative.
  kv::ArcGeometry a = kv::ComputeArc(1, 2, 4, 6, -10);
  EXPECT_TRUE(a.defined);
  EXPECT_EQ(a.halfChord, 2.5L);
  EXPECT_NEAR(static_cast<double>(a.angle), 2 * std::asin(0.25), 1e-15);
  EXPECT_LT(a.bulge, 0);
}

}  // namespace
