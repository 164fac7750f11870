// Text labels: the TEXT lines of point names, heights and lot numbers, their
// side and alignment tables, the three lot placements and the group records.
#include <gtest/gtest.h>

#include <string>

#include "dxf/Labels.h"
#include "dxf_test_support.h"

namespace {

using kvtest::Lines;

void SetLabelOptions(kv::ConversionOptions& o) {
  o.NameLayer = "NAME";
  o.NameStyle = " Standard ";
  o.NameSize = 1.2;
  o.NameOffset = 1.0;
  o.ZLayer = "ZLAYER";
  o.ZStyle = "ZS";
  o.ZSize = 100;
  o.ZOffset = 0.25;
  o.LotLayer = "LOT";
  o.LotStyle = "LS ";
  o.LotSize = 2.0;
}

TEST(Labels, NameLabelWithoutGroups) {
  kvtest::CapturedDrawing d;
  SetLabelOptions(d.options);
  d.options.GroupLevel1 = false;
  d.options.NameSide = 2;  // 左
  d.options.NameAlign = 3;  // 左中央
  kv::WriteNameLabel(d.target, " K1 ", 100, 200, 12.3456L, 5);
  d.Finish();
  EXPECT_EQ(d.bodyText, Lines({"  0", "TEXT", "  8", "NAME", "100", "AcDbText",
                               " 10", "99.000", " 20", "200.000", " 30", "12.346",
                               " 40", " 1.2", "  1", "K1", "  7", "Standard", " 72", "    0",
                               " 11", "99.000", " 21", "200.000", " 31", "12.346",
                               "100", "AcDbText"}));
  EXPECT_EQ(d.groups1Text, "");
  EXPECT_FALSE(d.handles.started);  // groups off: no handle given out
}

// The three writers in the order of a point and a parcel, with groups on:
// handles in writing order, records with the untrimmed texts.
TEST(Labels, GroupRecordsAndHandles) {
  kvtest::CapturedDrawing d;
  SetLabelOptions(d.options);
  d.options.GroupLevel1 = true;
  d.options.NameSide = 0;  // 上
  d.options.NameAlign = 2;  // 左下: no " 72" for a name
  d.options.ZSide = 1;      // 下
  d.options.ZAlign = 2;     // 左下: left for a height
  kv::WriteNameLabel(d.target, " K1 ", -3, 4, 0, 5);
  kv::WriteHeightLabel(d.target, " 12.5 ", -3, 4, 12.5L, 5);
  kv::WriteLotLabel(d.target, " 12-3 ", 50, 80, kv::LabelPlacement::Single);
  d.Finish();
  EXPECT_EQ(d.bodyText,
            Lines({"  0", "TEXT", "  5", "111E", "330", "1F", "100", "AcDbEntity", "  8", "NAME",
                   "100", "AcDbText", " 10", "-3.000", " 20", " 5.000", " 30", " 0.000",
                   " 40", " 1.2", "  1", "K1", "  7", "Standard",
                   " 11", "-3.000", " 21", " 5.000", " 31", " 0.000", "100", "AcDbText",
                   "  0", "TEXT", "  5", "111F", "330", "1F", "100", "AcDbEntity", "  8", "ZLAYER",
                   "100", "AcDbText", " 10", "-3.000", " 20", " 3.750", " 30", "12.500",
                   " 40", "100.0", "  1", "12.5", "  7", "ZS", " 72", "    0",
                   " 11", "-3.000", " 21", " 3.750", " 31", "12.500", "100", "AcDbText",
                   "  0", "TEXT", "  5", "1120", "330", "1F", "100", "AcDbEntity", "  8", "LOT",
                   "100", "AcDbText", " 10", "50.000", " 20", "80.000", " 40", " 2.0",
                   "  1", "12-3", "  7", "LS", " 72", "    1", " 11", "50.000", " 21", "80.000",
                   "100", "AcDbText", " 73", "    2"}));
  EXPECT_EQ(d.groups1Text, Lines({"0,111E,5, K1 ", "2,111F, 12.5 ,5"}));
  EXPECT_EQ(d.groups2Text, Lines({"7,1120, 12-3 "}));
}

// A label whose text is blank is not written at all and takes no handle.
TEST(Labels, BlankTextsWriteNothing) {
  kvtest::CapturedDrawing d;
  SetLabelOptions(d.options);
  d.options.GroupLevel1 = true;
  kv::WriteNameLabel(d.target, "  ", 1, 2, 3, 7);
  kv::WriteHeightLabel(d.target, "", 1, 2, 3, 7);
  kv::WriteLotLabel(d.target, " \t", 1, 2, kv::LabelPlacement::Area);
  d.Finish();
  EXPECT_EQ(d.bodyText, "");
  EXPECT_EQ(d.groups1Text, "");
  EXPECT_EQ(d.groups2Text, "");
  EXPECT_FALSE(d.handles.started);  // groups off: no handle given out
}

// Reads the values of one group code from a body text.
std::string ValuesOf(const std::string& body, const std::string& code) {
  std::string found;
  size_t pos = 0;
  while ((pos = body.find(code + "\r\n", pos)) != std::string::npos) {
    bool atLineStart = pos == 0 || body[pos - 1] == '\n';
    pos += code.size() + 2;
    if (!atLineStart) continue;
    size_t end = body.find("\r\n", pos);
    if (!found.empty()) found += '|';
    found += body.substr(pos, end - pos);
  }
  return found;
}

struct AlignCase {
  int index;
  const char* name72;    // "" : no " 72" pair
  const char* height72;
};

// The two tables differ only at 左下 (2); outside the list nothing is written.
const AlignCase kAlignCases[] = {
    {0, "    1", "    1"}, {1, "    1", "    1"}, {2, "", "    0"}, {3, "    0", "    0"},
    {4, "    0", "    0"}, {5, "    2", "    2"}, {6, "    2", "    2"}, {7, "    2", "    2"},
    {8, "", ""},           {9, "", ""},           {-1, "", ""},
};

TEST(Labels, AlignmentTables) {
  for (const AlignCase& c : kAlignCases) {
    kvtest::CapturedDrawing d;
    SetLabelOptions(d.options);
    d.options.GroupLevel1 = false;
    d.options.NameAlign = c.index;
    d.options.ZAlign = c.index;
    kv::WriteNameLabel(d.target, "N", 0, 0, 0, 1);
    d.body.Line("--");
    kv::WriteHeightLabel(d.target, "0.0", 0, 0, 0, 1);
    d.Finish();
    size_t split = d.bodyText.find("--\r\n");
    EXPECT_EQ(ValuesOf(d.bodyText.substr(0, split), " 72"), c.name72) << "index " << c.index;
    EXPECT_EQ(ValuesOf(d.bodyText.substr(split), " 72"), c.height72) << "index " << c.index;
  }
}

struct SideCase {
  int side;
  const char* x;
  const char* y;
};

const SideCase kSideCases[] = {
    {0, "100.000", "201.000"}, {1, "100.000", "199.000"}, {2, "99.000", "200.000"},
    {3, "101.000", "200.000"}, {4, "100.000", "200.000"}, {-1, "100.000", "200.000"},
};

// Both alignment points move by the side and distance; the Z does not.
TEST(Labels, SideMovesBothAlignmentPoints) {
  for (const SideCase& c : kSideCases) {
    kvtest::CapturedDrawing d;
    SetLabelOptions(d.options);
    d.options.NameSide = c.side;
    d.options.ZSide = c.side;
    d.options.ZOffset = 1.0;
    kv::WriteNameLabel(d.target, "N", 100, 200, 7, 1);
    kv::WriteHeightLabel(d.target, "7", 100, 200, 7, 1);
    d.Finish();
    std::string x = std::string(c.x) + "|" + c.x;
    std::string y = std::string(c.y) + "|" + c.y;
    EXPECT_EQ(ValuesOf(d.bodyText, " 10"), x) << "side " << c.side;
    EXPECT_EQ(ValuesOf(d.bodyText, " 11"), x) << "side " << c.side;
    EXPECT_EQ(ValuesOf(d.bodyText, " 20"), y) << "side " << c.side;
    EXPECT_EQ(ValuesOf(d.bodyText, " 21"), y) << "side " << c.side;
    EXPECT_EQ(ValuesOf(d.bodyText, " 31"), " 7.000| 7.000") << "side " << c.side;
  }
}

// The lot number and the area below it: always centred, the vertical
// justification by placement.
TEST(Labels, LotPlacements) {
  kvtest::CapturedDrawing d;
  SetLabelOptions(d.options);
  d.options.GroupLevel1 = false;
  kv::WriteLotLabel(d.target, "7-1", 50, 80, kv::LabelPlacement::AboveArea);
  kv::WriteLotLabel(d.target, "123.45", 50, 79, kv::LabelPlacement::Area);
  kv::WriteLotLabel(d.target, "8", -0.0004L, 1e6L, kv::LabelPlacement::Single);
  d.Finish();
  EXPECT_EQ(ValuesOf(d.bodyText, " 73"), "    1|    3|    2");
  EXPECT_EQ(ValuesOf(d.bodyText, " 72"), "    1|    1|    1");
  EXPECT_EQ(ValuesOf(d.bodyText, " 10"), "50.000|50.000| 0.000");
  EXPECT_EQ(ValuesOf(d.bodyText, " 21"), "80.000|79.000|1000000.000");
  EXPECT_EQ(ValuesOf(d.bodyText, " 30"), "");
  EXPECT_EQ(ValuesOf(d.bodyText, "  1"), "7-1|123.45|8");
}

}  // namespace
