// The structural check of drawings and lists (tests/support/DrawingCheck.h):
// small sound drawings pass, each fault planted in them is found under its
// class, and the golden drawings of every form the program writes pass.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "DrawingCheck.h"
#include "TestFiles.h"
#include "dxf_test_support.h"

namespace {

using kvtest::Lines;

// Release 12: a point's name label and marker, a light and a 3D polyline.
const std::string kRelease12 = Lines({
    "  0", "SECTION", "  2", "HEADER", "  9", "$ACADVER", "  1", "AC1009", "  0", "ENDSEC",
    "  0", "SECTION", "  2", "ENTITIES",
    "  0", "TEXT", "  8", "N", "100", "AcDbText", " 10", " 1.000", " 20", " 2.000", " 30", " 0.000",
    " 40", " 1.2", "  1", "P1", "  7", "Standard", " 11", " 1.000", " 21", " 2.000", " 31", " 0.000",
    "100", "AcDbText",
    "  0", "CIRCLE", "  8", "P", "100", "AcDbCircle", " 10", "1.0", " 20", "2.0", " 40", "  0.5",
    "  0", "LWPOLYLINE", "  8", "F", "100", "AcDbPolyline", " 90", "3", " 70", "1",
    " 10", "0.0", " 20", "0.0", " 42", "0.50000000", " 10", "1.0", " 20", "0.0", " 10", "1.0", " 20", "1.0",
    "  0", "POLYLINE", "  8", "F", "100", "AcDb3dPolyline", " 66", "1", " 70", "1",
    "  0", "VERTEX", "  8", "F", "100", "AcDbVertex", "100", "AcDb3dPolylineVertex",
    " 10", "0.0", " 20", "0.0", " 30", "1.5",
    "  0", "VERTEX", "  8", "F", "100", "AcDbVertex", "100", "AcDb3dPolylineVertex",
    " 10", "1.0", " 20", "0.0", " 30", "-0",
    "  0", "SEQEND",
    " 0", "ENDSEC", " 0", "EOF"});

// Release 2000: handles, a point group in the group dictionary.
const std::string kRelease2000 = Lines({
    "  0", "SECTION", "  2", "HEADER", "  9", "$ACADVER", "  1", "AC1015", "  9", "$HANDSEED", "  5", "40",
    "  0", "ENDSEC",
    "  0", "SECTION", "  2", "TABLES", "  0", "TABLE", "  2", "BLOCK_RECORD", "  5", "1", "330", "0",
    "100", "AcDbSymbolTable", " 70", "     1",
    "  0", "BLOCK_RECORD", "  5", "1F", "330", "1", "100", "AcDbSymbolTableRecord", "  2", "*Model_Space",
    "  0", "ENDTAB", "  0", "ENDSEC",
    "  0", "SECTION", "  2", "ENTITIES",
    "  0", "TEXT", "  5", "30", "330", "1F", "100", "AcDbEntity", "  8", "N", "100", "AcDbText",
    " 10", " 1.000", " 20", " 2.000", " 40", " 1.2", "  1", "P1", "100", "AcDbText",
    "  0", "CIRCLE", "  5", "31", "330", "1F", "100", "AcDbEntity", "  8", "P", "100", "AcDbCircle",
    " 10", "1.0", " 20", "2.0", " 40", "  0.5",
    "  0", "POLYLINE", "  5", "32", "330", "1F", "100", "AcDbEntity", "  8", "F", "100", "AcDb3dPolyline",
    " 66", "1",
    "  0", "VERTEX", "  5", "33", "330", "1F", "100", "AcDbEntity", "  8", "F", "100", "AcDbVertex",
    "100", "AcDb3dPolylineVertex", " 10", "1.0", " 20", "2.0", " 30", "0.0",
    "  0", "SEQEND", "  5", "34", "330", "31", "100", "AcDbEntity", "  8", "F",
    " 0", "ENDSEC",
    "  0", "SECTION", "  2", "OBJECTS",
    "  0", "DICTIONARY", "  5", "C", "330", "0", "100", "AcDbDictionary", "  3", "ACAD_GROUP", "350", "D",
    "  0", "DICTIONARY", "  5", "D", "330", "C", "100", "AcDbDictionary", "  3", "P1", "350", "3A",
    "  0", "GROUP", "  5", "3A", "102", "{ACAD_REACTORS", "330", "D", "102", "}", "330", "D",
    "100", "AcDbGroup", "300", "", " 70", "     1", " 71", "     1", "340", "30", "340", "31",
    "  0", "ENDSEC", "  0", "EOF"});

// Replaces only the first match. If the fixture lacks the text, the test fails and the text comes
// back unchanged, so the check would run on the sound drawing.
std::string Replace(std::string text, std::string_view from, std::string_view to) {
  size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << "the fixture holds no '" << from << "'";
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Joins the problem kinds with single spaces, in the order found, repeats included.
std::string Kinds(const std::vector<kvcheck::Problem>& problems) {
  std::string s;
  for (const auto& p : problems) s += (s.empty() ? "" : " ") + p.kind;
  return s;
}

TEST(DrawingCheck, SoundDrawingsPass) {
  // An empty Describe means CheckDrawing reported nothing.
  EXPECT_EQ(kvcheck::Describe(kvcheck::CheckDrawing(kRelease12)), "");
  EXPECT_EQ(kvcheck::Describe(kvcheck::CheckDrawing(kRelease2000)), "");
}

// base points at one of the two fixtures above. kind is the class that must be among the reported
// problems; other problems may be reported too.
struct Planted {
  const char* description;
  const std::string* base;
  std::string from, to;
  const char* kind;
};

// Each entry makes one edit to a sound fixture. Some examples: dropping the entities section's "
// 0"/ENDSEC leaves it unclosed; renaming TABLES to OBJECTS puts OBJECTS before ENTITIES; a
// $HANDSEED of 3A equals the group's handle and falls under "handseed"; 1F is the block record's
// handle, so an entity using it clashes; D is a dictionary, so a group member D is no entity; a 90
// count of 10000 before three vertices is a "lwpolyline-count" problem.
const Planted kPlanted[] = {
    {"a bare line end", &kRelease12, "P1\r\n", "P1\n", "lines"},
    {"a group code that is no number", &kRelease12, "  8\r\nP\r\n", " 8x\r\nP\r\n", "lines"},
    {"a coordinate that is no number", &kRelease12, " 10\r\n1.0\r\n", " 10\r\nnan\r\n", "number"},
    {"an empty coordinate", &kRelease12, " 10\r\n1.0\r\n", " 10\r\n\r\n", "number"},
    {"a negative zero of our writing", &kRelease12, " 10\r\n1.0\r\n", " 10\r\n-0.000\r\n", "number"},
    {"a count that is no integer", &kRelease12, " 90\r\n3\r\n", " 90\r\n3.0\r\n", "number"},
    {"no EOF", &kRelease12, " 0\r\nEOF\r\n", "", "sections"},
    {"pairs after EOF", &kRelease12, "EOF\r\n", "EOF\r\n  0\r\nTEXT\r\n", "sections"},
    {"an unclosed section", &kRelease12, "\r\n 0\r\nENDSEC\r\n", "\r\n", "sections"},
    {"sections out of order", &kRelease2000, "  2\r\nTABLES", "  2\r\nOBJECTS", "sections"},
    {"an unknown entity", &kRelease12, "CIRCLE", "LINE", "entity"},
    {"a circle without radius", &kRelease12, " 40\r\n  0.5\r\n", "", "entity"},
    {"a text with a second style", &kRelease12, "  7\r\nStandard\r\n", "  7\r\nStandard\r\n  7\r\nA\r\n", "entity"},
    {"a vertex outside a polyline", &kRelease12, "  0\r\nCIRCLE", "  0\r\nVERTEX\r\n  8\r\nF\r\n 10\r\n0\r\n 20\r\n0\r\n  0\r\nCIRCLE",
     "entity"},
    {"a bulge before the first vertex", &kRelease12, " 70\r\n1\r\n 10\r\n0.0", " 70\r\n1\r\n 42\r\n1.0\r\n 10\r\n0.0",
     "entity"},
    {"the fixed vertex count", &kRelease12, " 90\r\n3\r\n", " 90\r\n10000\r\n", "lwpolyline-count"},
    {"a point between the vertices of a 3D polyline", &kRelease12, "  0\r\nVERTEX",
     "  0\r\nCIRCLE\r\n  8\r\nP\r\n 10\r\n1.0\r\n 20\r\n2.0\r\n 40\r\n0.5\r\n  0\r\nVERTEX", "polyline-interrupted"},
    {"vertex pairs in the text after a light polyline", &kRelease12, " 10\r\n1.0\r\n 20\r\n1.0\r\n",
     " 10\r\n1.0\r\n 20\r\n1.0\r\n  0\r\nTEXT\r\n  8\r\nN\r\n 10\r\n1\r\n 20\r\n1\r\n 40\r\n1\r\n  1\r\nA\r\n"
     " 10\r\n2\r\n 20\r\n2\r\n",
     "polyline-interrupted"},
    {"a polyline without SEQEND", &kRelease12, "  0\r\nSEQEND\r\n", "", "polyline-interrupted"},
    {"an entity without handle", &kRelease2000, "  5\r\n31\r\n", "", "handle"},
    {"a handle used twice", &kRelease2000, "  5\r\n31\r\n", "  5\r\n30\r\n", "handle"},
    {"an entity with a template's handle", &kRelease2000, "  5\r\n31\r\n", "  5\r\n1F\r\n", "handle"},
    {"the handle 0", &kRelease2000, "  5\r\n31\r\n", "  5\r\n0\r\n", "handle"},
    {"a handle that is not hexadecimal", &kRelease2000, "  5\r\n31\r\n", "  5\r\n3G\r\n", "handle"},
    {"a handle seed below a handle", &kRelease2000, "$HANDSEED\r\n  5\r\n40\r\n", "$HANDSEED\r\n  5\r\n3A\r\n",
     "handseed"},
    {"an owner that does not exist", &kRelease2000, "330\r\n1F\r\n100\r\nAcDbEntity\r\n  8\r\nN",
     "330\r\n77\r\n100\r\nAcDbEntity\r\n  8\r\nN", "pointer"},
    {"a group member that does not exist", &kRelease2000, "340\r\n31\r\n", "340\r\n99\r\n", "group-member"},
    {"a group member that is no entity", &kRelease2000, "340\r\n31\r\n", "340\r\nD\r\n", "group-member"},
    {"a group missing from the dictionary", &kRelease2000, "  3\r\nP1\r\n350\r\n3A\r\n", "", "group-dictionary"},
    {"a dictionary entry naming no group", &kRelease2000, "350\r\n3A\r\n", "350\r\n3A\r\n  3\r\nP2\r\n350\r\n1F\r\n",
     "group-dictionary"},
    {"an empty group name", &kRelease2000, "  3\r\nP1\r\n", "  3\r\n\r\n", "group-name"},
    {"a group name used twice", &kRelease2000, "350\r\n3A\r\n  0\r\nGROUP",
     "350\r\n3A\r\n  3\r\nP1\r\n350\r\n3B\r\n  0\r\nGROUP\r\n  5\r\n3B\r\n330\r\nD\r\n100\r\nAcDbGroup\r\n"
     "340\r\n30\r\n  0\r\nGROUP",
     "group-name"},
    {"a name used twice in the root dictionary", &kRelease2000, "350\r\nD\r\n", "350\r\nD\r\n  3\r\nACAD_GROUP\r\n350\r\nD\r\n",
     "dictionary"},
};

class PlantedFault : public ::testing::TestWithParam<Planted> {};

TEST_P(PlantedFault, IsFoundUnderItsClass) {
  const Planted& p = GetParam();
  std::string dxf = Replace(*p.base, p.from, p.to);
  auto problems = kvcheck::CheckDrawing(dxf);
  // Padding both the list and the kind with spaces makes only a whole class name match, never part
  // of a longer one.
  EXPECT_NE((" " + Kinds(problems) + " ").find(std::string(" ") + p.kind + " "), std::string::npos)
      << p.description << " gave:\n" << kvcheck::Describe(problems);
}

// Each case is named after its description, through TestName.
INSTANTIATE_TEST_SUITE_P(Cases, PlantedFault, ::testing::ValuesIn(kPlanted),
                         [](const auto& info) { return kvtest::TestName(info.param.description); });

// A list line is a code, a line number and the rest, ending in CR LF. The line number must be
// positive, without a leading zero, and the code must be known to the list kind. The same 2012
// line is sound in the warning list but not in the error list. An empty list passes.
TEST(DrawingCheck, ListLines) {
  using kvcheck::ListKind;
  struct Case {
    const char* text;
    ListKind kind;
    bool sound;
  } cases[] = {
      {"", ListKind::Errors, true},
      {"2007,12,X99,abc,\r\n2015,3,a,b,\r\n", ListKind::Errors, true},
      {"2012,12,12+3,,0\r\n", ListKind::Warnings, true},
      {"2012,12,12+3,,0\r\n", ListKind::Errors, false},   // a warning in the error list
      {"2007,012,X,,\r\n", ListKind::Errors, false},      // a leading zero
      {"2007,0,X,,\r\n", ListKind::Errors, false},        // line 0
      {"2007,-1,X,,\r\n", ListKind::Errors, false},
      {"9999,1,X,,\r\n", ListKind::Errors, false},        // an unknown code
      {"2007,1,X,,", ListKind::Errors, false},            // no CR LF
      {"2007,1,X\n,,\r\n", ListKind::Errors, false},      // a bare line end
      {"2007,1\r\n", ListKind::Errors, false},            // no ',' after the number
  };
  for (const Case& c : cases)
    EXPECT_EQ(kvcheck::CheckList(c.text, c.kind).empty(), c.sound) << c.text;
}

// Drawings as the program writes them: release 12 with light, 2D and 3D
// polylines; release 2000 with handles and groups at levels 1 and 2; both
// with the drawing's own tables.
TEST(DrawingCheck, GoldenDrawingsPass) {
  // Each name is a golden case whose expected out.dxf sits under tests/golden/cases. A file that
  // cannot be read stops the test at that name.
  for (const char* name : {"points_plain", "blocks_2d", "blocks_3d", "sample_3d_area", "labels_options",
                           "groups_l1_3d", "groups_l2_3d", "handle_seed_2000", "tables_gl0_2d", "tables_gl1_2d",
                           "tables_gl2_3d"}) {
    std::string dxf;
    ASSERT_TRUE(kvtest::ReadBytes(kvtest::SourceDir() + "/tests/golden/cases/" + name + "/expected/out.dxf", dxf))
        << name;
    EXPECT_EQ(kvcheck::Describe(kvcheck::CheckDrawing(dxf)), "") << name;
  }
}

}  // namespace
