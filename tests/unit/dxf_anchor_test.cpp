// The label anchor: the middle of the widest inside stretch of the box's middle
// line, for convex, concave and awkward outlines, one case per row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dxf/Anchor.h"
#include "text/FixedPoint.h"
#include "dxf_test_support.h"

namespace {

// The vertices of a block as the pass keeps them (point numbers play no part).
std::vector<kv::BlockVertex> Outline(const std::vector<std::pair<long double, long double>>& xy) {
  std::vector<kv::BlockVertex> v;
  for (auto [x, y] : xy) v.push_back({0, x, y});
  return v;
}

struct AnchorCase {
  const char* name;
  bool closed;  // a closed parcel's outline, not an open line's
  std::vector<std::pair<long double, long double>> vertices;
  long double x, y;  // expected anchor
  bool found;        // expected result
};

const AnchorCase kAnchorCases[] = {
    {"rectangle, first vertex repeated", true, {{0, 0}, {10, 0}, {10, 4}, {0, 4}, {0, 0}}, 5, 2, true},
    // An open line's closing edge is never examined: one crossing.
    {"open line, rectangle", false, {{0, 0}, {10, 0}, {10, 4}, {0, 4}}, 5, 2, false},
    // A closed parcel's list need not repeat its first vertex: the edge back
    // to it is examined all the same.
    {"closed rectangle, not repeated", true, {{0, 0}, {10, 0}, {10, 4}, {0, 4}}, 5, 2, true},
    {"L-shape: box middle outside", true,
     {{0, 0}, {10, 0}, {10, 2}, {2, 2}, {2, 10}, {0, 10}, {0, 0}}, 1, 5, true},
    {"closed L-shape, not repeated: the closing edge is the left side", true,
     {{0, 0}, {10, 0}, {10, 2}, {2, 2}, {2, 10}, {0, 10}}, 1, 5, true},
    {"U-shape: equal stretches, leftmost wins", true,
     {{0, 0}, {10, 0}, {10, 10}, {9, 10}, {9, 2}, {1, 2}, {1, 10}, {0, 10}, {0, 0}}, 0.5L, 5, true},
    // Without the closing edge the crossings 1, 9, 10 would pair up across
    // the notch and put the label outside.
    {"closed U-shape, not repeated: the closing edge is crossed", true,
     {{0, 10}, {1, 10}, {1, 2}, {9, 2}, {9, 10}, {10, 10}, {10, 0}, {0, 0}}, 0.5L, 5, true},
    {"open line, U-shape: crossings 1, 9 and 10 as listed", false,
     {{0, 10}, {1, 10}, {1, 2}, {9, 2}, {9, 10}, {10, 10}, {10, 0}, {0, 0}}, 5, 5, false},
    {"U-shape upside down: the wider stretch wins over the left one", true,
     {{0, 10}, {10, 10}, {10, 0}, {7, 0}, {7, 8}, {2, 8}, {2, 0}, {0, 0}, {0, 10}}, 8.5L, 5, true},
    // A vertex on the line between one above and one below counts once.
    {"vertex on the line, passing through", true,
     {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {-2, 5}, {0, 0}}, 4, 5, true},
    {"diamond: both side vertices on the line", true, {{5, 0}, {10, 5}, {5, 10}, {0, 5}, {5, 0}}, 5, 5, true},
    // A vertex that only touches the line adds nothing.
    {"vertex touching the line from above", true,
     {{0, 0}, {10, 0}, {10, 10}, {5, 5}, {0, 10}, {0, 0}}, 5, 5, true},
    // A run of vertices along the line counts once, at its first vertex.
    {"edge along the line", true,
     {{0, 0}, {10, 0}, {10, 5}, {20, 5}, {20, 10}, {0, 10}, {0, 0}}, 5, 5, true},
    // The run at the end of the list continues at the first vertex.
    {"run wraps to the first vertex", false, {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 5}}, 5, 5, true},
    {"closed: run wraps over the closing edge", true,
     {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 5}}, 5, 5, true},
    // The first vertex on the line: only the closing edge reaches it.
    {"open line starting on the line", false,
     {{0, 5}, {0, 0}, {10, 0}, {10, 10}, {0, 10}}, 5, 5, false},
    {"closed, first vertex on the line", true,
     {{0, 5}, {0, 0}, {10, 0}, {10, 10}, {0, 10}}, 5, 5, true},
    // On the line means equal thousandths after truncation toward zero.
    {"within a thousandth counts as on the line", true,
     {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {-2, 5.0009L}, {0, 0}}, 4, 5, true},
    {"truncated toward zero below zero: -4.9995 is off the line -5", true,
     {{0, -10}, {10, -10}, {10, 0}, {0, 0}, {-2, -4.9995L}, {0, -10}},
     (-2 + 0.001L / 5.0005L + 10) / 2, -5, true},
    // No pair: the middle of the box stays.
    {"all on one horizontal line", false, {{0, 3}, {4, 3}, {9, 3}}, 4.5L, 3, false},
    {"closed, all on one horizontal line", true, {{0, 3}, {4, 3}, {9, 3}}, 4.5L, 3, false},
};

void PrintTo(const AnchorCase& c, std::ostream* os) { *os << c.name; }

class Anchor : public ::testing::TestWithParam<AnchorCase> {};

TEST_P(Anchor, FindsTheWidestInsideStretch) {
  const AnchorCase& c = GetParam();
  const kv::LabelAnchor a = kv::FindLabelAnchor(Outline(c.vertices), c.closed);
  EXPECT_EQ(a.found, c.found) << c.name;
  EXPECT_NEAR(static_cast<double>(a.x), static_cast<double>(c.x), 1e-9) << c.name;
  EXPECT_NEAR(static_cast<double>(a.y), static_cast<double>(c.y), 1e-9) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, Anchor, ::testing::ValuesIn(kAnchorCases),
                         [](const auto& info) { return kvtest::TestName(info.param.name); });

// The anchor X as a lot label writes it (3 decimals). Midpoints of survey
// coordinates often fall on a half thousandth, where the last bit of the
// midpoint decides the written digit: each row is written one thousandth off
// when the width and the middle are taken in double. The slanted row also
// holds its crossings as doubles: kept extended they would give 30084.374.
struct AnchorTextCase {
  const char* name;
  std::vector<std::pair<long double, long double>> vertices;
  const char* x;  // written anchor X
};

const AnchorTextCase kAnchorTextCases[] = {
    {"vertical sides, east",
     {{8381.658L, -1203.410L}, {8420.137L, -1203.410L}, {8420.137L, -1180.262L},
      {8381.658L, -1180.262L}, {8381.658L, -1203.410L}},
     "8400.898"},
    {"vertical sides, west",
     {{-17892.226L, 310.5L}, {-17837.455L, 310.5L}, {-17837.455L, 342.125L},
      {-17892.226L, 342.125L}, {-17892.226L, 310.5L}},
     "-17864.841"},
    {"slanted sides",
     {{30059.348L, 53307.382L}, {30107.767L, 53307.382L}, {30110.104L, 53350.077L},
      {30060.275L, 53350.077L}, {30059.348L, 53307.382L}},
     "30084.373"},
};

void PrintTo(const AnchorTextCase& c, std::ostream* os) { *os << c.name; }

class AnchorText : public ::testing::TestWithParam<AnchorTextCase> {};

TEST_P(AnchorText, MiddleOfTheStretchInExtendedPrecision) {
  const AnchorTextCase& c = GetParam();
  const kv::LabelAnchor a = kv::FindLabelAnchor(Outline(c.vertices), true);
  EXPECT_TRUE(a.found);
  EXPECT_EQ(kv::FormatFixed(a.x, 6, 3), c.x);
}

INSTANTIATE_TEST_SUITE_P(Cases, AnchorText, ::testing::ValuesIn(kAnchorTextCases),
                         [](const auto& info) { return kvtest::TestName(info.param.name); });

// Too few vertices to scan: the middle of their box, (3..7, -2..4) here.
TEST(AnchorOutline, FewerThanThreeVerticesGiveTheMiddleOfTheirBox) {
  const kv::LabelAnchor two = kv::FindLabelAnchor(Outline({{3, 4}, {7, -2}}), true);
  EXPECT_FALSE(two.found);
  EXPECT_EQ(two.x, 5);
  EXPECT_EQ(two.y, 1);
  const kv::LabelAnchor one = kv::FindLabelAnchor(Outline({{3, 4}}), false);
  EXPECT_FALSE(one.found);
  EXPECT_EQ(one.x, 3);
  EXPECT_EQ(one.y, 4);
}

TEST(AnchorOutline, TheBoxIsTheVerticesOwn) {
  const kv::LabelAnchor a = kv::FindLabelAnchor(Outline({{0, 0}, {4, 0}, {4, 2}, {0, 0}}), true);
  EXPECT_TRUE(a.found);
  EXPECT_EQ(a.y, 1);
  EXPECT_EQ(a.x, 3);  // the middle of the stretch from x 2 to 4 on y 1
}

// A comb of 3000 teeth: 6000 crossings and far more than 8000 vertices. The
// teeth widen to the right except the last, which ties with the widest and
// loses to it for being further right.
TEST(AnchorOutline, NoFixedBoundOnVerticesOrCrossings) {
  std::vector<kv::BlockVertex> outline;
  auto AddOutlineVertex = [&outline](long double x, long double y) { outline.push_back({0, x, y}); };
  const int teeth = 3000;
  long double x = 0;
  AddOutlineVertex(0, 0);
  long double widest = 0, widestLeft = 0;
  for (int i = 0; i < teeth; ++i) {
    long double w = i + 1 < teeth ? 1 + i / 1024.0L : widest;
    AddOutlineVertex(x, 10);
    AddOutlineVertex(x + w, 10);
    AddOutlineVertex(x + w, 1);
    if (w > widest) {
      widest = w;
      widestLeft = x;
    }
    x += w + 1;
    AddOutlineVertex(x, 1);
  }
  AddOutlineVertex(x, 0);
  AddOutlineVertex(0, 0);
  ASSERT_GT(outline.size(), 8000u);
  const kv::LabelAnchor a = kv::FindLabelAnchor(outline, true);
  EXPECT_TRUE(a.found);
  EXPECT_EQ(a.y, 5);
  EXPECT_NEAR(static_cast<double>(a.x), static_cast<double>(widestLeft + widest / 2), 1e-9);
}

}  // namespace
