// The polyline writers line by line in each form (LWPOLYLINE, release-12 2D
// POLYLINE, 3D POLYLINE), closed and open, with and without groups.
#include <gtest/gtest.h>

#include "dxf/Polyline.h"
#include "dxf_test_support.h"

namespace {

using kvtest::Lines;
using kv::PolylineForm;

// One row of the parameterised polyline test: `name` becomes the printed and generated test name,
// `form` and `kind` are passed to the writers, `groups` sets GroupLevel1, and `body` and `groups2`
// are the exact expected body text and level-2 group records.
struct PolylineCase {
  const char* name;
  PolylineForm form;
  // The test only checks `kind == 1`, which is passed to OpenPolyline as the closed flag; any
  // other value writes an open polyline.
  int kind;  // 1 closed parcel, 2 open line
  bool groups;
  std::string body;
  std::string groups2;
};

// Every case writes: open, a vertex, the bulge of the segment to the next
// vertex, a vertex whose x text is empty, the bulge of the closing segment,
// and the close.
const PolylineCase kPolylineCases[] = {
    {"LWPOLYLINE closed, groups", PolylineForm::Light2D, 1, true,
     Lines({"  0", "LWPOLYLINE", "  5", "111E", "330", "1F", "100", "AcDbEntity", "  8", "FUDE",
            "100", "AcDbPolyline", " 90", "2", " 70", "1",
            " 10", "10.25", " 20", "20.5", " 42", "0.50000000",
            " 10", "0", " 20", "-3", " 42", " -0.41421356"}),
     Lines({"4,111E, 7-1 "})},
    // An open line has a handle with groups on, but no group record.
    {"LWPOLYLINE open, groups", PolylineForm::Light2D, 2, true,
     Lines({"  0", "LWPOLYLINE", "  5", "111E", "330", "1F", "100", "AcDbEntity", "  8", "FUDE",
            "100", "AcDbPolyline", " 90", "2",
            " 10", "10.25", " 20", "20.5", " 42", "0.50000000",
            " 10", "0", " 20", "-3", " 42", " -0.41421356"}),
     ""},
    {"release 12 closed", PolylineForm::Release12, 1, false,
     Lines({"  0", "POLYLINE", "  8", "FUDE", "100", "AcDb2dPolyline", " 66", "1",
            " 10", "0.0", " 20", "0.0", " 30", "0.0", " 70", "1",
            "  0", "VERTEX", "  8", "FUDE", "100", "AcDbVertex", "100", "AcDb2dVertex",
            " 10", "10.25", " 20", "20.5", " 42", "0.50000000",
            "  0", "VERTEX", "  8", "FUDE", "100", "AcDbVertex", "100", "AcDb2dVertex",
            " 10", "0", " 20", "-3", " 42", " -0.41421356",
            "  0", "SEQEND"}),
     ""},
    {"release 12 open", PolylineForm::Release12, 2, false,
     Lines({"  0", "POLYLINE", "  8", "FUDE", "100", "AcDb2dPolyline", " 66", "1",
            " 10", "0.0", " 20", "0.0", " 30", "0.0",
            "  0", "VERTEX", "  8", "FUDE", "100", "AcDbVertex", "100", "AcDb2dVertex",
            " 10", "10.25", " 20", "20.5", " 42", "0.50000000",
            "  0", "VERTEX", "  8", "FUDE", "100", "AcDbVertex", "100", "AcDb2dVertex",
            " 10", "0", " 20", "-3", " 42", " -0.41421356",
            "  0", "SEQEND"}),
     ""},
    {"3D closed, no groups", PolylineForm::Heights3D, 1, false,
     Lines({"  0", "POLYLINE", "  8", "FUDE", "100", "AcDb3dPolyline", " 66", "1", " 70", "1",
            "  0", "VERTEX", "  8", "FUDE", "100", "AcDbVertex", "100", "AcDb3dPolylineVertex",
            " 10", "10.25", " 20", "20.5", " 30", "1.5", " 42", "0.50000000",
            "  0", "VERTEX", "  8", "FUDE", "100", "AcDbVertex", "100", "AcDb3dPolylineVertex",
            " 10", "0", " 20", "-3", " 30", "0.0", " 42", " -0.41421356",
            "  0", "SEQEND"}),
     ""},
    // The SEQEND's owner is 31, and only with groups does it carry a layer.
    {"3D closed, groups", PolylineForm::Heights3D, 1, true,
     Lines({"  0", "POLYLINE", "  5", "111E", "330", "1F", "100", "AcDbEntity", "  8", "FUDE",
            "100", "AcDb3dPolyline", " 66", "1", " 70", "1",
            "  0", "VERTEX", "  5", "111F", "330", "1F", "100", "AcDbEntity", "  8", "FUDE",
            "100", "AcDbVertex", "100", "AcDb3dPolylineVertex",
            " 10", "10.25", " 20", "20.5", " 30", "1.5", " 42", "0.50000000",
            "  0", "VERTEX", "  5", "1120", "330", "1F", "100", "AcDbEntity", "  8", "FUDE",
            "100", "AcDbVertex", "100", "AcDb3dPolylineVertex",
            " 10", "0", " 20", "-3", " 30", "0.0", " 42", " -0.41421356",
            "  0", "SEQEND", "  5", "1121", "330", "31", "100", "AcDbEntity", "  8", "FUDE"}),
     Lines({"4,111E, 7-1 ", "5,111F,12", "5,1120,999999", "6,1121"})},
    {"3D open, groups", PolylineForm::Heights3D, 2, true,
     Lines({"  0", "POLYLINE", "  5", "111E", "330", "1F", "100", "AcDbEntity", "  8", "FUDE",
            "100", "AcDb3dPolyline", " 66", "1",
            "  0", "VERTEX", "  5", "111F", "330", "1F", "100", "AcDbEntity", "  8", "FUDE",
            "100", "AcDbVertex", "100", "AcDb3dPolylineVertex",
            " 10", "10.25", " 20", "20.5", " 30", "1.5", " 42", "0.50000000",
            "  0", "VERTEX", "  5", "1120", "330", "1F", "100", "AcDbEntity", "  8", "FUDE",
            "100", "AcDbVertex", "100", "AcDb3dPolylineVertex",
            " 10", "0", " 20", "-3", " 30", "0.0", " 42", " -0.41421356",
            "  0", "SEQEND", "  5", "1121", "330", "31", "100", "AcDbEntity", "  8", "FUDE"}),
     Lines({"4,111E, 7-1 ", "5,111F,12", "5,1120,999999", "6,1121"})},
};

// Found by gtest through argument-dependent lookup, so a failing case prints its name rather than
// the raw bytes of the struct.
void PrintTo(const PolylineCase& c, std::ostream* os) { *os << c.name; }

class Polyline : public ::testing::TestWithParam<PolylineCase> {};

// Drives one polyline through open, two vertices, two bulges and close, all through `held`, then
// compares the whole body and the group records with the row.
TEST_P(Polyline, WritesItsFormLineByLine) {
  const PolylineCase& c = GetParam();
  kvtest::CapturedDrawing d;
  d.options.ParcelLayer = "FUDE";
  d.options.GroupLevel1 = c.groups;
  // Collects the polyline's text until ClosePolyline, which is why the body is still empty after
  // the second bulge.
  kv::HeldPolyline held;
  kv::OpenPolyline(d.target, held, c.form, c.kind == 1, " 7-1 ");
  // The number 12 here, and 999999 below, reappear only in the 3D group records ("5,111F,12",
  // "5,1120,999999"), one record per vertex handle.
  kv::WritePolylineVertex(d.target, held, c.form, 12, "10.25", "20.5", "1.5");
  // Adds a " 42" pair with eight decimals; `false` picks the 10-character field, which
  // "0.50000000" fills exactly.
  kv::WriteBulge(held, 0.5L, false);
  // The empty x text comes out as " 10" "0" in every form.
  kv::WritePolylineVertex(d.target, held, c.form, 999999, "", "-3", "0.0");
  // `true` marks the closing segment and its 12-character field: -0.414213562373095 rounds to
  // "-0.41421356" (11 characters) and is padded to " -0.41421356".
  kv::WriteBulge(held, -0.414213562373095L, true);
  // Nothing reaches the body before the close.
  EXPECT_EQ(d.body.Buffer(), "") << c.name;
  // The close moves the held text to the body and resets `held`, as the next two checks show.
  kv::ClosePolyline(d.target, held, c.form);
  EXPECT_FALSE(held.open);
  EXPECT_EQ(held.text.Buffer(), "");
  d.Finish();
  EXPECT_EQ(d.bodyText, c.body) << c.name;
  EXPECT_EQ(d.groups2Text, c.groups2) << c.name;
  EXPECT_EQ(d.groups1Text, "") << c.name;
  // A handle is given out only with groups on. The counter's text is the last handle used: "111E"
  // for the single 2D entity; in 3D the polyline, two vertices and SEQEND take 111E through 1121
  // in order.
  EXPECT_EQ(d.handles.started, c.groups) << c.name;
  if (c.groups) {
    EXPECT_EQ(d.handles.text, c.form == PolylineForm::Heights3D ? "1121" : "111E") << c.name;
  }
}

// kvtest::TestName turns each case's prose name into a generated test name, since gtest names
// accept only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, Polyline, ::testing::ValuesIn(kPolylineCases),
                         [](const auto& info) { return kvtest::TestName(info.param.name); });

// With the first argument true, the second picks Light2D over Release12; with it false the form is
// Heights3D whatever the second argument.
TEST(PolylineForm, ChosenByLinesAndGroups) {
  EXPECT_EQ(kv::ChoosePolylineForm(true, true), PolylineForm::Light2D);
  EXPECT_EQ(kv::ChoosePolylineForm(true, false), PolylineForm::Release12);
  EXPECT_EQ(kv::ChoosePolylineForm(false, true), PolylineForm::Heights3D);
  EXPECT_EQ(kv::ChoosePolylineForm(false, false), PolylineForm::Heights3D);
}

// A bulge is right-aligned in 10 characters, or 12 for the closing segment;
// a longer text is written whole.
TEST(PolylineBulge, FieldWidths) {
  // A fresh `held` takes bulges without an open polyline, so the field widths can be read straight
  // from its buffer.
  kv::HeldPolyline held;
  kv::WriteBulge(held, 1, false);
  kv::WriteBulge(held, 1, true);
  // "-1.00000000" is 11 characters, longer than the 10-character field, so it is written whole
  // with no cut.
  kv::WriteBulge(held, -1, false);
  kv::WriteBulge(held, -1, true);
  // -1e-10 rounds to zero at eight decimals and must come out as "0.00000000", without a minus
  // sign.
  kv::WriteBulge(held, -1e-10L, false);  // no "-0"
  EXPECT_EQ(held.text.Buffer(), Lines({" 42", "1.00000000", " 42", "  1.00000000", " 42", "-1.00000000",
                               " 42", " -1.00000000", " 42", "0.00000000"}));
}

}  // namespace
