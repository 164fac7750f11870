// The area of a parcel by the coordinate method: the ring, the rounded
// coordinates, sums, side lengths and angles, arc elements and segment areas,
// checked against worked cases and against a computation done by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "area/AreaTable.h"
#include "area/ParcelArea.h"
#include "TestFiles.h"
#include "text/Fields.h"
#include "text/FixedPoint.h"

namespace {

using kvtest::PointBook;

struct Angle {
  int d, m, s;
};

void ExpectAngle(const kv::ShownAngle& a, Angle e, const std::string& what) {
  EXPECT_EQ(a.degrees, e.d) << what;
  EXPECT_EQ(a.minutes, e.m) << what;
  EXPECT_EQ(a.seconds, e.s) << what;
}

// The square (0,0) (0,10) (10,10) (10,0) in table axes, 3 decimals. With
// survey axes the table X is the drawing y, so the book swaps them.
PointBook Square(bool survey) {
  PointBook book;
  const long double xy[4][2] = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};
  for (int i = 0; i < 4; ++i) {
    if (survey)
      book.Add(i + 1, xy[i][1], xy[i][0]);
    else
      book.Add(i + 1, xy[i][0], xy[i][1]);
  }
  return book;
}

class AreaParcel : public ::testing::Test {
 protected:
  kvtest::TestBlock block;  // the block as the reader hands it on at its end
};

TEST_F(AreaParcel, SquareInBothOrders) {
  struct Case {
    std::initializer_list<int32_t> order;
    const char *s1, *s2;
    std::vector<Angle> directions;
    Angle included;
  } cases[] = {
      {{1, 2, 3, 4}, "200.000", "-200.000", {{90, 0, 0}, {0, 0, 0}, {270, 0, 0}, {180, 0, 0}}, {90, 0, 0}},
      {{1, 4, 3, 2}, "-200.000", "200.000", {{0, 0, 0}, {90, 0, 0}, {180, 0, 0}, {270, 0, 0}}, {270, 0, 0}},
  };
  for (bool survey : {false, true}) {
    for (const Case& c : cases) {
      const std::string what = std::string(c.s1) + (survey ? " survey" : " math");
      const PointBook book = Square(survey);
      const kv::ConversionOptions o = kvtest::AreaOptions(0, 3, 2, survey);
      block = {};
      book.Feed(block, c.order);
      const kv::AreaSection s = kvtest::Section(block, "1", o);
      EXPECT_EQ(s.s1, c.s1) << what;
      EXPECT_EQ(s.s2, c.s2) << what;
      EXPECT_EQ(s.a1, "100.000") << what;
      EXPECT_EQ(s.a2, "100.000") << what;
      EXPECT_EQ(s.polygonMachineArea, "       100.00") << what;
      EXPECT_EQ(s.machineArea, s.polygonMachineArea) << what;
      EXPECT_EQ(kv::FormatFixed(s.perimeter, 9, 3), "   40.000") << what;
      ASSERT_EQ(s.rows.size(), 4u) << what;
      for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(kv::FormatFixed(s.rows[i].length, 9, 3), "   10.000") << what;
        ExpectAngle(s.rows[i].direction, c.directions[i], what + " direction " + std::to_string(i + 1));
        ExpectAngle(s.rows[i].included, c.included, what + " included " + std::to_string(i + 1));
      }
      EXPECT_TRUE(s.arcs.empty());
    }
  }
}

TEST_F(AreaParcel, RowsShowRoundedTextsOfDifferencesAndProducts) {
  const PointBook book = Square(false);
  const kv::ConversionOptions o = kvtest::AreaOptions(0, 3, 2);
  book.Feed(block, {1, 2, 3, 4});
  const kv::AreaSection s = kvtest::Section(block, "1", o);
  // Row 1: previous is vertex 4 (10,0), next vertex 2 (0,10).
  EXPECT_EQ(s.rows[0].x, "0.000");
  EXPECT_EQ(s.rows[0].dx, "-10.000");
  EXPECT_EQ(s.rows[0].dy, "10.000");
  EXPECT_EQ(s.rows[0].p1, "0.000");
  EXPECT_EQ(s.rows[2].p1, "100.000");
  EXPECT_EQ(s.rows[2].p2, "-100.000");
  // The ring is closed by a copy of the first vertex: one row per vertex.
  EXPECT_EQ(s.rows.size(), 4u);
}

TEST_F(AreaParcel, RepeatedFirstPointIsNotClosedTwice) {
  const PointBook book = Square(false);
  const kv::ConversionOptions o = kvtest::AreaOptions(0, 3, 2);
  book.Feed(block, {1, 2, 3, 4, 1});
  const kv::AreaSection closed = kvtest::Section(block, "1", o);
  EXPECT_EQ(closed.rows.size(), 4u);
  block = {};
  book.Feed(block, {1, 2, 3, 4});
  const kv::AreaSection open = kvtest::Section(block, "1", o);
  kv::AreaColumnWidths w;
  EXPECT_EQ(kv::AreaSectionLines(closed, w), kv::AreaSectionLines(open, w));
}

TEST_F(AreaParcel, IdenticalConsecutivePoints) {
  const PointBook book = Square(false);
  const kv::ConversionOptions o = kvtest::AreaOptions(0, 3, 2);
  book.Feed(block, {1, 2, 2, 3, 4});
  const kv::AreaSection s = kvtest::Section(block, "1", o);
  ASSERT_EQ(s.rows.size(), 5u);
  EXPECT_EQ(kv::FormatFixed(s.rows[1].length, 9, 3), "    0.000");
  ExpectAngle(s.rows[1].direction, {0, 0, 0}, "null side");
  EXPECT_EQ(s.a1, "100.000");
}

TEST_F(AreaParcel, CoordinatesComeFromThePointTableAndAreRounded) {
  PointBook book;
  book.Add(1, 0.4L, 0.4L, 3);
  book.Add(2, 0.4L, 10.4L, 3);
  book.Add(3, 10.4L, 10.4L, 3);
  book.Add(4, 10.4L, 0.4L, 3);
  const kv::ConversionOptions o = kvtest::AreaOptions(1, 3, 2);  // whole numbers
  // The values the vertices had while read are not the ones computed with.
  book.Feed(block, {1, 2, 3, 4});
  for (kv::BlockVertex& v : block.vertices) v.x = v.y = 999;
  const kv::AreaSection s = kvtest::Section(block, "1", o);
  EXPECT_EQ(s.rows[0].x, "0");
  EXPECT_EQ(s.rows[2].y, "10");
  EXPECT_EQ(s.a1, "100.000");
  EXPECT_EQ(s.rows[2].x, "10");
}

TEST_F(AreaParcel, FewVerticesDoNotBreak) {
  const PointBook book = Square(false);
  const kv::ConversionOptions o = kvtest::AreaOptions(0, 3, 2);
  for (std::initializer_list<int32_t> order : {std::initializer_list<int32_t>{}, {1}, {1, 1}, {1, 2}}) {
    block = {};
    book.Feed(block, order);
    const kv::AreaSection s = kvtest::Section(block, "1", o);
    EXPECT_EQ(s.a1, "0.000");
    EXPECT_EQ(s.polygonMachineArea, "         0.00");
  }
}

// The arc of radius 10 on a chord of 10, both ways round.
TEST_F(AreaParcel, ArcElementsCarryTheRadiusSign) {
  struct Case {
    long double radius;
    const char *tl, *sl, *cl, *h, *g, *total, *machine;
  } cases[] = {
      {10, "    5.774", "    1.547", "   10.472", "    8.660", "9.059", "       109.059", "       109.05"},
      {-10, "   -5.774", "   -1.547", "  -10.472", "   -8.660", "-9.059", "        90.941", "        90.94"},
  };
  for (const Case& c : cases) {
    for (std::initializer_list<int32_t> order : {std::initializer_list<int32_t>{1, 2, 3, 4}, {1, 4, 3, 2}}) {
      const PointBook book = Square(false);
      const kv::ConversionOptions o = kvtest::AreaOptions(0, 3, 2);
      block = {};
      book.Feed(block, order);
      book.Arc(block, 1, 2, c.radius, 5);
      const kv::AreaSection s = kvtest::Section(block, "1", o);
      ASSERT_EQ(s.arcs.size(), 1u);
      const kv::AreaArcRow& a = s.arcs[0];
      const std::string what = c.g;
      EXPECT_EQ(kv::FormatFixed(a.chord, 9, 3), "   10.000") << what;
      ExpectAngle(a.centralAngle, {60, 0, 0}, what + " IA");
      ExpectAngle(a.halfAngle, {30, 0, 0}, what + " IA/2");
      EXPECT_EQ(kv::FormatFixed(a.tangent, 9, 3), c.tl) << what;
      EXPECT_EQ(kv::FormatFixed(a.secant, 9, 3), c.sl) << what;
      EXPECT_EQ(kv::FormatFixed(a.curve, 9, 3), c.cl) << what;
      EXPECT_EQ(kv::FormatFixed(a.height, 9, 3), c.h) << what;
      EXPECT_EQ(kv::Trim(a.segmentText), c.g) << what;
      EXPECT_EQ(kv::Trim(s.subtotal), c.g) << what;
      EXPECT_EQ(s.total, c.total) << what;
      EXPECT_EQ(s.machineArea, c.machine) << what;
      EXPECT_EQ(s.polygonMachineArea, "       100.00") << what;
    }
  }
}

// An arc side the drawing could not bend is a straight side of the area;
// with parcel lines not drawn, so is every side.
TEST_F(AreaParcel, BadArcsAreStraightSides) {
  struct Case {
    long double radius, halfChord;
    bool defined, kept;
  } cases[] = {
      {0, 5, true, false},  {4.999L, 5, true, false}, {-4.999L, 5, true, false}, {INFINITY, 5, true, false},
      {5, 5, true, true},   {-5, 5, true, true},      {10, 5, true, true},        {10, 5, false, false},
  };
  const PointBook book = Square(false);
  for (bool lines : {true, false}) {
    kv::ConversionOptions o = kvtest::AreaOptions(0, 3, 2);
    o.DrawParcelLines = lines;
    for (const Case& c : cases) {
      block = {};
      book.Feed(block, {1, 2, 3, 4});
      book.Arc(block, 1, 2, c.radius, c.halfChord, c.defined);
      const kvtest::TakenParcel taken(block, o);
      EXPECT_EQ(taken.arcs.size(), c.kept && lines ? 1u : 0u) << static_cast<double>(c.radius);
      EXPECT_EQ(taken.ring.size(), 5u);
    }
  }
}

TEST_F(AreaParcel, HalfCircleAndChordLengthenedByRounding) {
  PointBook book;
  book.Add(1, 0, 0);
  book.Add(2, 0, 10);
  book.Add(3, 10, 10);
  book.Add(4, 10, 0);
  book.Add(5, 0, 10.0004L, 4);  // 10.000 at 3 decimals, 10.0004 at 4
  const kv::ConversionOptions o = kvtest::AreaOptions(0, 3, 2);
  book.Feed(block, {1, 2, 3, 4});
  book.Arc(block, 1, 2, 5, 5);
  book.Arc(block, 1, 5, 5.0001L, 5.0001L);  // its table chord 10.0004 exceeds 2 R
  const kv::AreaSection s = kvtest::Section(block, "1", o);
  ASSERT_EQ(s.arcs.size(), 2u);
  EXPECT_EQ(kv::Trim(s.arcs[0].segmentText), "39.270");  // 25 pi / 2
  ExpectAngle(s.arcs[0].centralAngle, {180, 0, 0}, "half circle");
  ExpectAngle(s.arcs[1].centralAngle, {180, 0, 0}, "lengthened chord");
  EXPECT_TRUE(std::isfinite(s.arcs[1].segment));
}

TEST_F(AreaParcel, ListsHaveNoFixedCapacity) {
  // 100,000 vertices along one side of a 10 x 99.999 rectangle, more than
  // 100,000 with the corners and the closing copy.
  PointBook book;
  const int n = 100000;
  for (int i = 1; i <= n; ++i) book.Add(i, 0, (i - 1) / 1000.0L);
  book.Add(n + 1, 10, (n - 1) / 1000.0L);
  book.Add(n + 2, 10, 0);
  const kv::ConversionOptions o = kvtest::AreaOptions(0, 3, 2);
  std::vector<int32_t> ring;
  for (int i = 1; i <= n + 2; ++i) ring.push_back(i);
  book.Feed(block, ring);
  for (int i = 0; i < 150; ++i) book.Arc(block, n + 2, 1, -10, 5);  // 10 long: (10,0)-(0,0)
  const kv::AreaSection s = kvtest::Section(block, "1", o);
  EXPECT_EQ(s.rows.size(), static_cast<size_t>(n + 2));
  EXPECT_EQ(s.a1, "999.990");
  ASSERT_EQ(s.arcs.size(), 150u);
  EXPECT_NEAR(static_cast<double>(kv::TextValue(s.subtotal)), -150 * 9.0586, 0.01);
}

// A surveyed parcel with arc sides of both signs, in survey axes, computed
// the way a surveyor does by hand: the double area as the sum of
// X(i) * (Y(i+1) - Y(i-1)), halved, plus or minus each circular segment
// R^2 / 2 * (IA - sin IA) with IA = 2 asin(chord / 2R).
TEST_F(AreaParcel, AgreesWithTheHandComputation) {
  struct Pt {
    int32_t n;
    double X, Y;  // survey X (north), Y (east)
  };
  const std::vector<Pt> pts = {
      {101, -35210.125, 12040.350}, {102, -35190.412, 12045.918}, {103, -35185.007, 12071.233},
      {104, -35202.664, 12080.501}, {105, -35221.870, 12066.014}, {106, -35224.300, 12049.772},
  };
  struct Arc {
    int32_t from, to;
    double radius;
  };
  const std::vector<Arc> arcs = {{102, 103, 30.0}, {104, 105, -25.0}, {106, 101, 18.5}};

  auto find = [&](int32_t n) {
    for (const Pt& p : pts)
      if (p.n == n) return p;
    return Pt{};
  };
  double twice = 0;
  const size_t m = pts.size();
  for (size_t i = 0; i < m; ++i) twice += pts[i].X * (pts[(i + 1) % m].Y - pts[(i + m - 1) % m].Y);
  double expected = std::fabs(twice) / 2;
  for (const Arc& a : arcs) {
    const Pt p = find(a.from), q = find(a.to);
    const double chord = std::hypot(q.X - p.X, q.Y - p.Y);
    const double ia = 2 * std::asin(chord / (2 * std::fabs(a.radius)));
    const double segment = a.radius * a.radius / 2 * (ia - std::sin(ia));
    expected += a.radius > 0 ? segment : -segment;
  }

  PointBook book;
  for (const Pt& p : pts) book.Add(p.n, p.Y, p.X);  // drawing x is east
  for (bool reversed : {false, true}) {
    const kv::ConversionOptions o = kvtest::AreaOptions(0, 6, 4, /*survey=*/true);
    block = {};
    for (size_t i = 0; i < m; ++i) book.Feed(block, {pts[reversed ? m - 1 - i : i].n});
    for (const Arc& a : arcs) book.Arc(block, a.from, a.to, a.radius, 1);
    const kv::AreaSection s = kvtest::Section(block, "7-3", o);
    // S2 is the surveyor's sum; S1 describes the same ring with the other sign.
    EXPECT_NEAR(static_cast<double>(kv::TextValue(s.s2)), reversed ? -twice : twice, 1e-6);
    EXPECT_NEAR(static_cast<double>(kv::TextValue(s.s1)), reversed ? twice : -twice, 1e-6);
    EXPECT_NEAR(static_cast<double>(kv::TextValue(s.a1)), std::fabs(twice) / 2, 1e-6);
    const double machine = static_cast<double>(kv::TextValue(s.machineArea));
    // Cut down to 4 decimals: at or below the area, by less than a step.
    EXPECT_LE(machine, expected + 1e-6) << (reversed ? "reversed" : "forward");
    EXPECT_GT(machine, expected - 1e-4 - 1e-6) << (reversed ? "reversed" : "forward");
  }
}

// The table's writer computes each section into the one before: whatever the
// earlier section held (more rows, arcs, longer texts), the later one comes
// out as if computed afresh.
TEST_F(AreaParcel, ASectionComputedIntoAnEarlierOneIsComputedAfresh) {
  PointBook book;
  const long double xy[6][2] = {{-35210.125L, 12040.35L}, {-35190.412L, 12045.918L}, {-35185.007L, 12071.233L},
                                {-35202.664L, 12080.501L}, {0, 0}, {0, 10}};
  for (int i = 0; i < 6; ++i) book.Add(i + 1, xy[i][0], xy[i][1]);
  const kv::ConversionOptions o = kvtest::AreaOptions(0, 6, 4);
  struct Parcel {
    std::initializer_list<int32_t> ring;
    bool arc;
  } parcels[] = {{{1, 2, 3, 4}, true}, {{5, 6, 1}, false}, {{5, 6}, false}, {{1, 2, 3, 4, 1}, true}, {{5}, false}};
  kv::AreaSection reused;
  for (const Parcel& p : parcels) {
    block = {};
    book.Feed(block, p.ring);
    if (p.arc) book.Arc(block, 2, 3, -30, 1);
    const kvtest::TakenParcel input(block, o);
    const kv::AreaSection fresh = kv::ComputeAreaSection(input.View(), "k", o);
    kv::ComputeAreaSection(input.View(), "k", o, reused);
    const std::string what = std::to_string(p.ring.size()) + (p.arc ? " with an arc" : "");
    kv::AreaColumnWidths widths;
    kv::WidenAreaColumns(widths, fresh);
    EXPECT_EQ(kv::AreaSectionLines(reused, widths), kv::AreaSectionLines(fresh, widths)) << what;
    EXPECT_EQ(reused.rows.size(), fresh.rows.size()) << what;
    EXPECT_EQ(reused.arcs.size(), fresh.arcs.size()) << what;
    EXPECT_EQ(reused.machineArea, fresh.machineArea) << what;
    EXPECT_EQ(reused.subtotal, fresh.subtotal) << what;
    EXPECT_EQ(reused.total, fresh.total) << what;
    // The machine area alone is the section's.
    EXPECT_EQ(kv::ParcelMachineArea(input.View(), o), fresh.machineArea) << what;
  }
}

}  // namespace
