// The drawing's own tables (--tables): which layers and styles a run declares
// and in which colours, how they go into the minimal header and into header
// templates of several makes, their handles and owners, the active view; and
// the layer "0" of entities whose layer name is left empty, with or without
// the tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cadlink/HandOff.h"
#include "dxf/Assembly.h"
#include "dxf/Labels.h"
#include "dxf/PointMarker.h"
#include "dxf/Polyline.h"
#include "dxf/Tables.h"
#include "dxf_test_support.h"

namespace {

using kv::DrawingTables;
using kvtest::Lines;
using kvtest::Sjis;

constexpr unsigned kAll = kv::kDrawnPoints | kv::kDrawnNames | kv::kDrawnParcels | kv::kDrawnLots |
                          kv::kDrawnHeights;

kv::ConversionOptions Named() {
  kv::ConversionOptions o;
  o.PointLayer = "PT", o.NameLayer = "NM", o.ParcelLayer = "FD", o.LotLayer = "LT", o.ZLayer = "ZV";
  o.NameStyle = o.LotStyle = o.ZStyle = "Standard";
  return o;
}

// "name:index" for each layer, in order.
std::vector<std::string> LayersOf(const DrawingTables& t) {
  std::vector<std::string> l;
  for (const kv::LayerEntry& e : t.layers) l.push_back(e.name + ":" + std::to_string(e.colourIndex));
  return l;
}

struct TablesCase {
  const char* name;
  void (*set)(kv::ConversionOptions&);
  unsigned drawn;
  std::vector<std::string> layers;
  std::vector<std::string> styles;
};

const TablesCase kTablesCases[] = {
    {"every kind drawn, in the link's order and colours", [](kv::ConversionOptions&) {}, kAll,
     {"0:7", "PT:5", "NM:174", "FD:3", "LT:3", "ZV:3"}, {"Standard"}},
    {"only the kinds drawn", [](kv::ConversionOptions&) {}, kv::kDrawnPoints | kv::kDrawnLots,
     {"0:7", "PT:5", "LT:3"}, {"Standard"}},
    {"an empty layer name is layer 0, which keeps colour 7",
     [](kv::ConversionOptions& o) { o.PointLayer.clear(), o.ZLayer = "0"; }, kAll,
     {"0:7", "NM:174", "FD:3", "LT:3"}, {"Standard"}},
    {"a shared layer, in two spellings, takes the colour of the last kind on",
     [](kv::ConversionOptions& o) { o.NameLayer = "Pt", o.ZLayer = "pT"; }, kAll,
     {"0:7", "PT:3", "FD:3", "LT:3"}, {"Standard"}},
    {"a kind switched on colours its layer even when it drew nothing",
     [](kv::ConversionOptions& o) { o.PointLayer = "ZV"; }, kv::kDrawnPoints, {"0:7", "ZV:3"}, {}},
    {"a kind switched off does not",
     [](kv::ConversionOptions& o) { o.PointLayer = "ZV", o.DrawZ = false; }, kv::kDrawnPoints, {"0:7", "ZV:5"},
     {}},
    {"styles trimmed, once each whatever their case, none for an empty name",
     [](kv::ConversionOptions& o) { o.NameStyle = " Standard ", o.LotStyle = "STANDARD", o.ZStyle = " "; }, kAll,
     {"0:7", "PT:5", "NM:174", "FD:3", "LT:3", "ZV:3"}, {"Standard"}},
    {"only the styles of the labels drawn, in the link's order",
     [](kv::ConversionOptions& o) { o.NameStyle = "N", o.LotStyle = "L", o.ZStyle = "Z"; },
     kv::kDrawnHeights | kv::kDrawnLots, {"0:7", "LT:3", "ZV:3"}, {"L", "Z"}},
};

void PrintTo(const TablesCase& c, std::ostream* os) { *os << c.name; }

class Tables : public ::testing::TestWithParam<TablesCase> {};

TEST_P(Tables, DeclareTheLayersAndStylesDrawn) {
  const TablesCase& c = GetParam();
  kv::ConversionOptions o = Named();
  c.set(o);
  const DrawingTables t = kv::TablesOf(o, c.drawn);
  EXPECT_EQ(LayersOf(t), c.layers);
  EXPECT_EQ(t.styles, c.styles);
}

INSTANTIATE_TEST_SUITE_P(Cases, Tables, ::testing::ValuesIn(kTablesCases),
                         [](const auto& info) { return kvtest::TestName(info.param.name); });

// Names are compared as the CADs compare them: ASCII letters without regard to
// case, but never the second byte of a double-byte character ("ア" is 83 41,
// "ヂ" 83 61).
TEST(TablesNames, FoldOnlyAsciiLetters) {
  EXPECT_EQ(kv::FoldedName("abc Def"), "ABC DEF");
  EXPECT_EQ(kv::FoldedName(Sjis("ヂa")), Sjis("ヂA"));
  kv::ConversionOptions o = Named();
  o.NameLayer = Sjis("ア"), o.ZLayer = Sjis("ヂ");
  EXPECT_EQ(LayersOf(kv::TablesOf(o, kv::kDrawnNames | kv::kDrawnHeights)),
            (std::vector<std::string>{"0:7", Sjis("ア") + ":174", Sjis("ヂ") + ":3"}));
}

// With the tables the entities spell their layers and styles as the tables
// do: as the first kind in the link's order that names them, drawn or not.
TEST(TablesNames, EntitiesSpellThemAsTheTables) {
  for (bool tables : {false, true}) {
    kvtest::CapturedDrawing d;
    d.options = Named();
    d.options.DrawingTables = tables;
    d.options.GroupLevel1 = false;
    d.options.PointLayer = "ab", d.options.NameLayer = "AB", d.options.ZLayer = "Ab";
    d.options.NameStyle = "st", d.options.LotStyle = " St", d.options.ZStyle = "ST";
    kv::WriteNameLabel(d.target, "P1", 1, 2, 3, 1);
    kv::WriteHeightLabel(d.target, "3.0", 1, 2, 3, 1);
    d.Finish();
    const std::string name = tables ? "ab" : "AB", height = tables ? "ab" : "Ab";
    const std::string style = tables ? "st" : "ST";
    EXPECT_NE(d.bodyText.find(Lines({"  8", name, "100", "AcDbText"})), std::string::npos) << tables;
    EXPECT_NE(d.bodyText.find(Lines({"  8", height, "100", "AcDbText"})), std::string::npos) << tables;
    EXPECT_NE(d.bodyText.find(Lines({"  7", style})), std::string::npos) << tables;
    const DrawingTables t = kv::TablesOf(d.options, d.target.drawn);
    EXPECT_EQ(LayersOf(t), (std::vector<std::string>{"0:7", "ab:3"}));
    EXPECT_EQ(t.styles, std::vector<std::string>{"st"});
  }
}

// The colour of each layer is the one the CAD link gives it, as its exact
// colour and as the nearest colour index.
TEST(TablesColours, AreTheCadLinksColours) {
  const kv::ConversionOptions o = Named();
  const auto rows = kv::LayerTable(o);
  const unsigned kinds[] = {kv::kDrawnPoints, kv::kDrawnNames, kv::kDrawnParcels, kv::kDrawnLots,
                            kv::kDrawnHeights};
  for (size_t i = 0; i < rows.size(); ++i) {
    const DrawingTables t = kv::TablesOf(o, kinds[i]);
    ASSERT_EQ(t.layers.size(), 2u);
    EXPECT_EQ(t.layers[1].name, rows[i].name);
    unsigned r, g, b;
    ASSERT_EQ(std::sscanf(std::string(rows[i].colour).c_str(), "%u,%u,%u", &r, &g, &b), 3);
    EXPECT_EQ(t.layers[1].rgb, (r << 16) | (g << 8) | b) << rows[i].colour;
  }
}

// --- Headers -----------------------------------------------------------------

// A header template of pairs, CR LF after each line.
std::string Template(std::initializer_list<const char*> lines) { return kvtest::FileOf(lines); }

// The header written with tables: `lines` as the template (none: group level
// 0), the extents of two points, the drawn kinds of Named().
struct Written {
  std::string text;
  kv::HandleCounter handles;
};
Written HeaderOf(const std::string& templ, unsigned drawn = kAll, bool points = true) {
  kv::ConversionOptions o = Named();
  o.DrawingTables = true;
  o.GroupLevel1 = !templ.empty();
  o.LotStyle = "JP";
  if (!templ.empty()) {
    o.TemplateFolder = kvtest::MakeTempDir("tables");
    kvtest::WriteBytes(kv::HeaderTemplatePath(o.TemplateFolder), templ);
  }
  kv::DrawingExtents ext;
  if (points) {
    ext.Widen(100, 200);
    ext.Widen(140, 230);
  }
  Written w;
  w.handles.seed = "2FF";
  kv::LineWriter out{kv::LineWriter::InMemory{}};
  kv::WriteHeader(out, ext, o, w.handles, drawn);
  w.text = out.Buffer();
  return w;
}

// The minimal header: release 12, the extents, then the four tables without
// handles, layer 0 first.
TEST(TablesHeader, MinimalHeaderOfRelease12) {
  const Written w = HeaderOf("", kv::kDrawnPoints | kv::kDrawnLots);
  EXPECT_EQ(w.text,
            Lines({"  0", "SECTION", "  2", "HEADER", "  9", "$ACADVER", "  1", "AC1009",
                   "  9", "$DWGCODEPAGE", "  3", "ANSI_932",
                   "  9", "$EXTMIN", " 10", "100.00", " 20", "200.00", " 30", "0.0",
                   "  9", "$EXTMAX", " 10", "140.00", " 20", "230.00", " 30", "0.0",
                   "  0", "ENDSEC", "  0", "SECTION", "  2", "TABLES",
                   "  0", "TABLE", "  2", "LTYPE", " 70", "     1",
                   "  0", "LTYPE", "  2", "CONTINUOUS", " 70", "     0", "  3", "Solid line", " 72", "    65",
                   " 73", "     0", " 40", "0.0", "  0", "ENDTAB",
                   "  0", "TABLE", "  2", "LAYER", " 70", "     3",
                   "  0", "LAYER", "  2", "0", " 70", "     0", " 62", "     7", "  6", "CONTINUOUS",
                   "  0", "LAYER", "  2", "PT", " 70", "     0", " 62", "     5", "  6", "CONTINUOUS",
                   "  0", "LAYER", "  2", "LT", " 70", "     0", " 62", "     3", "  6", "CONTINUOUS",
                   "  0", "ENDTAB",
                   "  0", "TABLE", "  2", "STYLE", " 70", "     1",
                   "  0", "STYLE", "  2", "JP", " 70", "     0", " 40", "0.0", " 41", "1.0", " 50", "0.0",
                   " 71", "     0", " 42", "2.5", "  3", "msgothic.ttc", "  4", "",
                   "1001", "ACAD", "1000", "MS Gothic", "1071", "    32817", "  0", "ENDTAB",
                   "  0", "TABLE", "  2", "APPID", " 70", "     1",
                   "  0", "APPID", "  2", "ACAD", " 70", "     0", "  0", "ENDTAB",
                   "  0", "ENDSEC", "  0", "SECTION", "  2", "BLOCKS", "  0", "ENDSEC"}));
  EXPECT_FALSE(w.handles.started);  // no handle given out
}

// A template of release 2000 whose layer table already has "0" and, in
// another case, "pt": the layers it lacks are added before its ENDTAB with
// new handles, owned by the table, its count raised in the width it has; the
// layers keep its plot style and its spelling of the line type; $HANDSEED
// comes after them. Its LTYPE and STYLE tables are whole: a line type and a
// style are added to them, and the application ACAD of the style's data.
TEST(TablesHeader, TemplateKeepsWhatItDefinesAndGetsTheRest) {
  const Written w = HeaderOf(
      Template({"  0", "SECTION", "  2", "HEADER", "  9", "$ACADVER", "  1", "AC1015", "  9", "$HANDSEED",
                "  0", "ENDSEC", "  0", "SECTION", "  2", "TABLES",
                "  0", "TABLE", "  2", "LTYPE", "  5", "5", "330", "0", "100", "AcDbSymbolTable", " 70", "1",
                "  0", "LTYPE", "  5", "16", "330", "5", "  2", "Continuous", "  0", "ENDTAB",
                "  0", "TABLE", "  2", "LAYER", "  5", "2", "330", "0", "100", "AcDbSymbolTable", " 70", "     2",
                "  0", "LAYER", "  5", "10", "330", "2", "  2", "0", " 62", "     7", "390", "F",
                "  0", "LAYER", "  5", "17", "330", "2", "  2", "pt", " 62", "     1",
                "  0", "ENDTAB",
                "  0", "TABLE", "  2", "STYLE", "  5", "3", "330", "0", "100", "AcDbSymbolTable", " 70", "  0",
                "  0", "ENDTAB", "  0", "ENDSEC"}),
      kv::kDrawnPoints | kv::kDrawnParcels | kv::kDrawnLots);
  EXPECT_EQ(w.text,
            Lines({"  0", "SECTION", "  2", "HEADER", "  9", "$ACADVER", "  1", "AC1015", "  9", "$HANDSEED",
                   "  5", "305", "  0", "ENDSEC", "  0", "SECTION", "  2", "TABLES",
                   "  0", "TABLE", "  2", "LTYPE", "  5", "5", "330", "0", "100", "AcDbSymbolTable", " 70", "1",
                   "  0", "LTYPE", "  5", "16", "330", "5", "  2", "Continuous", "  0", "ENDTAB",
                   "  0", "TABLE", "  2", "LAYER", "  5", "2", "330", "0", "100", "AcDbSymbolTable", " 70", "     4",
                   "  0", "LAYER", "  5", "10", "330", "2", "  2", "0", " 62", "     7", "390", "F",
                   "  0", "LAYER", "  5", "17", "330", "2", "  2", "pt", " 62", "     1",
                   "  0", "LAYER", "  5", "300", "330", "2", "100", "AcDbSymbolTableRecord",
                   "100", "AcDbLayerTableRecord", "  2", "FD", " 70", "     0", " 62", "     3",
                   "  6", "Continuous", "370", "    -3", "390", "F",
                   "  0", "LAYER", "  5", "301", "330", "2", "100", "AcDbSymbolTableRecord",
                   "100", "AcDbLayerTableRecord", "  2", "LT", " 70", "     0", " 62", "     3",
                   "  6", "Continuous", "370", "    -3", "390", "F",
                   "  0", "ENDTAB",
                   "  0", "TABLE", "  2", "STYLE", "  5", "3", "330", "0", "100", "AcDbSymbolTable", " 70", "  1",
                   "  0", "STYLE", "  5", "302", "330", "3", "100", "AcDbSymbolTableRecord",
                   "100", "AcDbTextStyleTableRecord", "  2", "JP", " 70", "     0", " 40", "0.0", " 41", "1.0",
                   " 50", "0.0", " 71", "     0", " 42", "2.5", "  3", "msgothic.ttc", "  4", "",
                   "1001", "ACAD", "1000", "MS Gothic", "1071", "    32817",
                   "  0", "ENDTAB",
                   "  0", "TABLE", "  2", "APPID", "  5", "303", "330", "0", "100", "AcDbSymbolTable", " 70",
                   "     1", "  0", "APPID", "  5", "304", "330", "303", "100", "AcDbSymbolTableRecord",
                   "100", "AcDbRegAppTableRecord", "  2", "ACAD", " 70", "     0", "  0", "ENDTAB",
                   "  0", "ENDSEC"}));
}

// The lines of `text` as a list, CR LF taken off.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> l;
  for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
    l.push_back(text.substr(at, end - at));
  return l;
}
// The value of the first code `next` after the first pair (code, value).
std::string After(const std::vector<std::string>& l, const std::string& code, const std::string& value,
                  const std::string& next) {
  for (size_t i = 0; i + 1 < l.size(); i += 2) {
    if (l[i] != code || l[i + 1] != value) continue;
    for (size_t j = i + 2; j + 1 < l.size(); j += 2)
      if (l[j] == next) return l[j + 1];
  }
  return "<none>";
}

// Tables a template lacks go where a drawing has them: the STYLE table before
// VIEW, and with no TABLES section at all a section of its own before BLOCKS,
// each table with a head of its own (owner 0).
TEST(TablesHeader, TablesATemplateLacksAreAddedInTheirPlace) {
  {
    const Written w = HeaderOf(Template({"  0", "SECTION", "  2", "HEADER", "  9", "$ACADVER", "  1", "AC1015",
                                         "  9", "$HANDSEED", "  0", "ENDSEC", "  0", "SECTION", "  2", "TABLES",
                                         "  0", "TABLE", "  2", "VIEW", "  5", "6", "330", "0", " 70", "0",
                                         "  0", "ENDTAB", "  0", "ENDSEC"}),
                               kv::kDrawnLots);
    const std::vector<std::string> l = LinesOf(w.text);
    std::vector<std::string> tables;
    for (size_t i = 0; i + 3 < l.size(); i += 2)
      if (l[i + 1] == "TABLE") tables.push_back(l[i + 3] + "#" + After(l, "  2", l[i + 3], "  5"));
    EXPECT_EQ(tables, (std::vector<std::string>{"LTYPE#300", "LAYER#302", "STYLE#305", "VIEW#6", "APPID#307"}));
    EXPECT_EQ(After(l, "  2", "STYLE", "330"), "0");
    EXPECT_EQ(After(l, "  0", "STYLE", "  5"), "306");
    EXPECT_EQ(After(l, "  0", "STYLE", "330"), "305");
    EXPECT_EQ(After(l, "  9", "$HANDSEED", "  5"), "309");
  }
  {
    const Written w = HeaderOf(Template({"  0", "SECTION", "  2", "HEADER", "  9", "$ACADVER", "  1", "AC1015",
                                         "  0", "ENDSEC", "  0", "SECTION", "  2", "BLOCKS", "  0", "ENDSEC"}),
                               kv::kDrawnPoints);
    const std::vector<std::string> l = LinesOf(w.text);
    std::vector<std::string> sections;
    for (size_t i = 0; i + 3 < l.size(); i += 2)
      if (l[i + 1] == "SECTION") sections.push_back(l[i + 3]);
    EXPECT_EQ(sections, (std::vector<std::string>{"HEADER", "TABLES", "BLOCKS"}));
    EXPECT_EQ(After(l, "  2", "PT", " 62"), "     5");
    EXPECT_EQ(w.text.find("STYLE"), std::string::npos);  // no label drawn: no style, no ACAD
  }
}

// The releases: 12 has no handles and no subclass markers; true colour (420)
// came with AC1018, line weights and plot styles with AC1015.
TEST(TablesHeader, EntriesFollowTheTemplatesRelease) {
  auto layerOf = [](const char* version) {
    const Written w = HeaderOf(Template({"  0", "SECTION", "  2", "HEADER", "  9", "$ACADVER", "  1", version,
                                         "  0", "ENDSEC", "  0", "SECTION", "  2", "TABLES", "  0", "TABLE",
                                         "  2", "LAYER", " 70", "     1", "  0", "LAYER", "  2", "0", " 62",
                                         "     7", "  0", "ENDTAB", "  0", "ENDSEC"}),
                               kv::kDrawnNames);
    const size_t at = w.text.find(Lines({"  0", "LAYER", "  2", "0", " 62", "     7"}));
    const size_t from = w.text.find("  0\r\nLAYER", at + 1);
    return w.text.substr(from, w.text.find("  0\r\nENDTAB", from) - from);
  };
  EXPECT_EQ(layerOf("AC1009"),
            Lines({"  0", "LAYER", "  2", "NM", " 70", "     0", " 62", "   174", "  6", "CONTINUOUS"}));
  EXPECT_EQ(layerOf("AC1018"),
            Lines({"  0", "LAYER", "  5", "302", "100", "AcDbSymbolTableRecord", "100", "AcDbLayerTableRecord",
                   "  2", "NM", " 70", "     0", " 62", "   174", "  6", "CONTINUOUS", "420", "128",
                   "370", "    -3"}));
}

// The active view is centred on the extents, tall enough for them with a
// margin at its aspect; a drawing without points leaves it as it is.
TEST(TablesHeader, ActiveViewCentredOnTheExtents) {
  const std::string templ = Template({"  0", "SECTION", "  2", "HEADER", "  9", "$ACADVER", "  1", "AC1015",
                                      "  0", "ENDSEC", "  0", "SECTION", "  2", "TABLES",
                                      "  0", "TABLE", "  2", "VPORT", "  5", "8", " 70", "     2",
                                      "  0", "VPORT", "  5", "29", "  2", "*Active", " 12", "210.0",
                                      " 22", "148.5", " 40", "297.0", " 41", "0.5",
                                      "  0", "VPORT", "  5", "2A", "  2", "Other", " 12", "210.0",
                                      " 22", "148.5", " 40", "297.0", "  0", "ENDTAB", "  0", "ENDSEC"});
  const std::vector<std::string> l = LinesOf(HeaderOf(templ, 0).text);
  EXPECT_EQ(After(l, "  2", "*Active", " 12"), "120.000");
  EXPECT_EQ(After(l, "  2", "*Active", " 22"), "215.000");
  EXPECT_EQ(After(l, "  2", "*Active", " 40"), "88.000");  // 40 wide at 0.5: 80 high, and a tenth
  EXPECT_EQ(After(l, "  2", "Other", " 12"), "210.0");
  const std::vector<std::string> none = LinesOf(HeaderOf(templ, 0, false).text);
  EXPECT_EQ(After(none, "  2", "*Active", " 12"), "210.0");
  EXPECT_EQ(After(none, "  2", "*Active", " 40"), "297.0");
}

// --- Entities ----------------------------------------------------------------

// An empty layer name puts every entity on layer "0", with or without groups
// and tables: no reader takes an empty name for a layer.
TEST(EntityLayers, AnEmptyLayerNameIsLayer0) {
  for (bool groups : {false, true}) {
    kvtest::CapturedDrawing d;
    d.options.GroupLevel1 = groups;
    d.options.NameStyle = d.options.ZStyle = d.options.LotStyle = "Standard";
    kv::WritePointMarker(d.target, "1.0", "2.0", "3.0", 1);
    kv::WriteNameLabel(d.target, "P1", 1, 2, 3, 1);
    kv::WriteHeightLabel(d.target, "3.0", 1, 2, 3, 1);
    kv::WriteLotLabel(d.target, "7", 1, 2, kv::LabelPlacement::Single);
    for (kv::PolylineForm form : {kv::PolylineForm::Light2D, kv::PolylineForm::Release12,
                                  kv::PolylineForm::Heights3D}) {
      kv::HeldPolyline held;
      kv::OpenPolyline(d.target, held, form, true, "7");
      kv::WritePolylineVertex(d.target, held, form, 1, "1.0", "2.0", "3.0");
      kv::ClosePolyline(d.target, held, form);
    }
    d.Finish();
    const std::vector<std::string> l = LinesOf(d.bodyText);
    size_t layers = 0;
    for (size_t i = 0; i + 1 < l.size(); i += 2) {
      if (l[i] != "  8") continue;
      ++layers;
      EXPECT_EQ(l[i + 1], "0") << "line " << i + 2 << (groups ? " with groups" : "");
    }
    EXPECT_EQ(layers, groups ? 10u : 9u);  // the 3D SEQEND carries its layer with groups only
    EXPECT_EQ(d.target.drawn, kAll);
  }
}

// With the tables an open LWPOLYLINE says it is open (" 70" 0); closed ones
// and the release-12 forms are as without them.
TEST(TablesEntities, OpenLightPolylineCarriesItsFlags) {
  for (bool tables : {false, true}) {
    kvtest::CapturedDrawing d;
    d.options.GroupLevel1 = true;
    d.options.DrawingTables = tables;
    d.options.ParcelLayer = "FD";
    kv::HeldPolyline held;
    kv::OpenPolyline(d.target, held, kv::PolylineForm::Light2D, false, "L1");
    kv::WritePolylineVertex(d.target, held, kv::PolylineForm::Light2D, 1, "1.0", "2.0", "0.0");
    kv::ClosePolyline(d.target, held, kv::PolylineForm::Light2D);
    d.Finish();
    const std::string flags = Lines({" 90", "1", " 70", "0", " 10"});
    EXPECT_EQ(d.bodyText.find(flags) != std::string::npos, tables) << d.bodyText;
  }
}

}  // namespace
