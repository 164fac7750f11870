// Whole conversions of small SIMA files through the command line's run: what
// the drawing holds (polyline vertex counts, arcs in millimetre drawings),
// which files a run leaves beside the drawing, runs that stop and say where,
// and SIMA files written in UTF-8.
#include <gtest/gtest.h>

#include <algorithm>

#include "DrawingCheck.h"
#include "TestFiles.h"
#include "cli/CommandLine.h"

namespace {

using kvtest::FileOf;

// A PassHost that keeps the notices it is given.
struct NoticeHost : kv::PassHost {
  std::vector<std::string> notices;
  void ShowMessage(const std::string& cp932Text) override { notices.push_back(cp932Text); }
};

struct Converted {
  kv::RunResult result;
  std::string dir;  // the folder of the input and the output, ending in '/'
  std::string dxf;  // the drawing's bytes ("" when none was written)
  std::vector<std::string> notices;
};

// Writes `sima` as `inputName` into a fresh folder (beside any `userFiles`)
// and converts it to `outputName` there with `flags`, with the user file
// "settings.ini" as the settings when there is one (else no settings file).
Converted Convert(const std::string& sima, std::vector<std::string> flags,
                  const std::string& inputName = "in.sim", const std::string& outputName = "out.dxf",
                  const std::vector<std::pair<std::string, std::string>>& userFiles = {}) {
  Converted c;
  c.dir = kvtest::MakeTempDir("pass");
  for (const auto& [name, bytes] : userFiles) kvtest::WriteBytes(c.dir + name, bytes);
  kvtest::WriteBytes(c.dir + inputName, sima);
  // No settings: an empty settings file (the defaults) in a folder of its own.
  std::string settings;
  for (const auto& f : userFiles)
    if (f.first == "settings.ini") settings = c.dir + f.first;
  if (settings.empty()) {
    settings = kvtest::MakeTempDir("settings") + "empty.ini";
    kvtest::WriteBytes(settings, "");
  }
  std::vector<std::string> words{"convert", c.dir + inputName, "-o", c.dir + outputName,
                                 "--settings", settings};
  words.insert(words.end(), flags.begin(), flags.end());
  kv::ConvertRequest req;
  std::string error;
  EXPECT_EQ(kv::ParseCommandLine(words, req, error), kv::ParseOutcome::Convert) << error;
  kv::HandleCounter handles;
  kv::ConversionOptions opt;
  NoticeHost host;
  c.result = kv::RunConvert(req, handles, host, opt);
  c.notices = host.notices;
  kvtest::ReadBytes(c.dir + outputName, c.dxf);
  return c;
}

// The drawing's lines (CR LF removed).
std::vector<std::string> DxfLines(const std::string& dxf) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = dxf.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(dxf.substr(start, end - start));
  return lines;
}

// The lines of the entity section, from its first entity to its end.
std::vector<std::string> EntityLines(const std::string& dxf) {
  std::vector<std::string> lines = DxfLines(dxf);
  auto begin = std::find(lines.begin(), lines.end(), "ENTITIES");
  if (begin == lines.end()) return {};
  auto end = std::find(begin, lines.end(), "ENDSEC");
  return std::vector<std::string>(begin + 1, end - 1);
}

// The values that follow `code` in the entity section, in file order.
std::vector<std::string> ValuesOf(const std::string& dxf, const std::string& code) {
  std::vector<std::string> lines = EntityLines(dxf), values;
  for (size_t i = 0; i + 1 < lines.size(); i += 2)
    if (lines[i] == code) values.push_back(lines[i + 1]);
  return values;
}

// --- The LWPOLYLINE's vertex count -----------------------------------------

// The example's field data in short: a closed parcel of four, the road centre
// line (an open line of seven), and a parcel with a vertex out of range and a
// point record inside its block.
const std::string kBlocks = FileOf({
    "A01,1,P1,0.000,0.000,1.0", "A01,2,P2,0.000,10.000,1.0", "A01,3,P3,10.000,10.000,1.0",
    "A01,4,P4,10.000,0.000,1.0",
    "A01,21,C1,-5.000,-3.000,", "A01,22,C2,-5.000,2.000,", "A01,23,C3,-5.000,7.000,",
    "A01,24,C4,-5.000,12.000,", "A01,25,C5,-4.000,17.000,", "A01,26,C6,-2.000,21.000,",
    "A01,27,C7,1.000,24.000,",
    "D00,1,1-1,1", "B01,1,P1", "B01,2,P2", "B01,3,P3", "B01,4,P4", "D99",
    "D00,2,road,2", "B01,21,C1", "B01,22,C2", "B01,23,C3", "B01,24,C4", "B01,25,C5", "B01,26,C6",
    "B01,27,C7", "D99",
    "D00,3,3-1,1", "B01,1,P1", "B01,0,bad", "A01,9,P9,5.000,5.000,", "B01,2,P2", "B01,9,P9", "D99",
});

TEST(PolylineVertexCount, EachLwpolylineCarriesTheNumberOfItsVertices) {
  for (const char* level : {"1", "2"}) {
    Converted c = Convert(kBlocks, {"--group-level", level, "--lines", "2d"});
    ASSERT_EQ(c.result.kind, kv::RunResult::Kind::Written) << c.result.message;
    EXPECT_EQ(ValuesOf(c.dxf, " 90"), (std::vector<std::string>{"4", "7", "3"})) << level;
  }
}

// --- Points read inside a block ---------------------------------------------

// The entity types of the entity section, in file order.
std::vector<std::string> EntityTypes(const std::string& dxf) {
  std::vector<std::string> lines = EntityLines(dxf), types;
  for (size_t i = 0; i + 1 < lines.size(); i += 2)
    if (lines[i] == "  0") types.push_back(lines[i + 1]);
  return types;
}

// A point read while a block is open is written before that block's polyline,
// which is never interrupted: in every form of the polyline the drawing reads
// back whole, and the third block's polyline follows the point's entities.
TEST(PointsInsideBlocks, GoBeforeTheBlocksPolyline) {
  struct Mode {
    const char *level, *lines, *polyline;
    std::vector<std::string> thirdBlock;  // the entities from the point's name label on
  } modes[] = {
      {"0", "2d", "POLYLINE", {"TEXT", "CIRCLE", "TEXT", "POLYLINE", "VERTEX", "VERTEX", "VERTEX", "SEQEND"}},
      {"0", "3d", "POLYLINE", {"TEXT", "CIRCLE", "TEXT", "POLYLINE", "VERTEX", "VERTEX", "VERTEX", "SEQEND"}},
      {"1", "2d", "LWPOLYLINE", {"TEXT", "CIRCLE", "TEXT", "LWPOLYLINE"}},
      {"1", "3d", "POLYLINE", {"TEXT", "CIRCLE", "TEXT", "POLYLINE", "VERTEX", "VERTEX", "VERTEX", "SEQEND"}},
      {"2", "2d", "LWPOLYLINE", {"TEXT", "CIRCLE", "TEXT", "LWPOLYLINE"}},
  };
  for (const Mode& m : modes) {
    SCOPED_TRACE(std::string(m.level) + " " + m.lines);
    Converted c = Convert(kBlocks, {"--group-level", m.level, "--lines", m.lines});
    ASSERT_EQ(c.result.kind, kv::RunResult::Kind::Written) << c.result.message;
    EXPECT_EQ(kvcheck::Describe(kvcheck::CheckDrawing(c.dxf)), "");
    std::vector<std::string> types = EntityTypes(c.dxf);
    // The third block's polyline is the last one; the point's three entities
    // stand right before it, and nothing but lot labels follows it.
    auto last = std::find(types.rbegin(), types.rend(), m.polyline);
    ASSERT_NE(last, types.rend());
    size_t at = static_cast<size_t>(types.rend() - last) - 1;
    ASSERT_GE(at, 3u);
    std::vector<std::string> from(types.begin() + static_cast<std::ptrdiff_t>(at - 3), types.end());
    while (!from.empty() && from.back() == "TEXT") from.pop_back();  // the lot labels
    EXPECT_EQ(from, m.thirdBlock);
  }
}

// --- Handle seeds ------------------------------------------------------------

// Whatever the seed, the handles given out are never 0 and never one of the
// templates' (the counter starts past their highest), and past FFFFFFFF they
// go on with more digits: every drawing reads back with sound handles.
TEST(HandleSeeds, NeverCollideWithTheTemplatesNorWrap) {
  struct Case {
    const char* seed;
    const char* firstHandle;  // of the first entity
  } cases[] = {{"0", "2A"}, {"1", "2A"}, {"8", "2A"}, {"10", "2A"}, {"29", "2A"}, {"2A", "2B"},
               {"111D", "111E"}, {"FFFFFFF0", "FFFFFFF1"}, {"FFFFFFFF", "100000000"},
               {"7FFFFFFFFFFFFF00", "7FFFFFFFFFFFFF01"}};
  for (const Case& k : cases) {
    for (const char* level : {"1", "2"}) {
      for (const char* lines : {"2d", "3d"}) {
        SCOPED_TRACE(std::string(k.seed) + " level " + level + " " + lines);
        const std::string settings = kvtest::Sjis("[ハンドル]\r\nヘキサ=") + k.seed + "\r\n";
        Converted c = Convert(kBlocks, {"--group-level", level, "--lines", lines}, "in.sim", "out.dxf",
                              {{"settings.ini", settings}});
        ASSERT_EQ(c.result.kind, kv::RunResult::Kind::Written) << c.result.message;
        EXPECT_EQ(kvcheck::Describe(kvcheck::CheckDrawing(c.dxf)), "");
        std::vector<std::string> handles = ValuesOf(c.dxf, "  5");
        ASSERT_FALSE(handles.empty());
        EXPECT_EQ(handles.front(), k.firstHandle);
      }
    }
  }
}

// --- Drawings in millimetres -----------------------------------------------

// The sample file with its coordinates and radii in millimetres: every
// coordinate of the sample has three decimals, so dropping the '.' of an A01
// X or Y and of a C01 radius multiplies it by 1000.
std::string InMillimetres(const std::string& sima) {
  std::string out;
  size_t start = 0;
  for (size_t end; (end = sima.find("\r\n", start)) != std::string::npos; start = end + 2) {
    std::string line = sima.substr(start, end - start);
    std::vector<std::string> fields;
    for (size_t from = 0;;) {
      size_t comma = line.find(',', from);
      fields.push_back(line.substr(from, comma - from));
      if (comma == std::string::npos) break;
      from = comma + 1;
    }
    auto scale = [](std::string& f) {
      size_t dot = f.find('.');
      EXPECT_TRUE(dot != std::string::npos && f.size() - dot == 4) << f;
      f.erase(dot, 1);
    };
    if (fields[0] == "A01") scale(fields[3]), scale(fields[4]);
    if (fields[0] == "C01") scale(fields[2]);
    for (size_t i = 0; i < fields.size(); ++i) out += (i ? "," : "") + fields[i];
    out += "\r\n";
  }
  return out;
}

std::string Sample() {
  std::string s;
  EXPECT_TRUE(kvtest::ReadBytes(kvtest::SourceDir() + "/examples/sample.sim", s));
  return s;
}

// The area texts written under the lot numbers ("...㎡").
std::vector<std::string> AreaLabels(const std::string& dxf) {
  std::vector<std::string> texts;
  for (const std::string& t : ValuesOf(dxf, "  1"))
    if (t.find("\x87\x75") != std::string::npos) texts.push_back(t);
  return texts;
}

// A C01 radius is in the SIMA file's unit: it is scaled with the coordinates,
// so the arc is the same in every pair of units (and no 2010 is reported).
TEST(MillimetreDrawing, ArcRadiusScalesWithTheCoordinates) {
  const std::string metres = FileOf({"A01,1,P1,0.000,0.000,", "A01,2,P2,10.000,0.000,",
                                     "A01,3,P3,10.000,10.000,", "D00,1,1-1,1", "B01,1,P1",
                                     "C01,0,-10.000", "B01,2,P2", "B01,3,P3", "C01,0,25.000", "D99"});
  const std::string millimetres = FileOf({"A01,1,P1,0,0,", "A01,2,P2,10000,0,", "A01,3,P3,10000,10000,",
                                          "D00,1,1-1,1", "B01,1,P1", "C01,0,-10000", "B01,2,P2",
                                          "B01,3,P3", "C01,0,25000", "D99"});
  const std::vector<std::string> bulges{"-0.26794919", "  0.14436891"};
  struct Case {
    const std::string* sima;
    const char *in, *out;
  } cases[] = {{&metres, "m", "m"}, {&metres, "m", "mm"}, {&millimetres, "mm", "m"}, {&millimetres, "mm", "mm"}};
  for (const Case& k : cases) {
    Converted c = Convert(*k.sima, {"--group-level", "0", "--input-unit", k.in, "--drawing-unit", k.out});
    ASSERT_EQ(c.result.kind, kv::RunResult::Kind::Written) << c.result.message;
    EXPECT_EQ(ValuesOf(c.dxf, " 42"), bulges) << k.in << " -> " << k.out;
    EXPECT_EQ(c.result.errorCount, 0) << k.in << " -> " << k.out;
  }
}

// The area table and the area under the lot number are in square metres in
// every pair of units: the sample drawn in millimetres, from metres or from
// millimetres, gives the very table and labels of the sample in metres.
TEST(MillimetreDrawing, AreaTableAndLabelsStayInSquareMetres) {
  const std::vector<std::string> settings{"--settings", kvtest::SourceDir() + "/examples/sample.ini",
                                          "--group-level", "0"};
  auto run = [&](const std::string& sima, const char* in, const char* out, std::string& table) {
    std::vector<std::string> flags = settings;
    for (const char* f : {"--input-unit", in, "--drawing-unit", out}) flags.push_back(f);
    Converted c = Convert(sima, flags);
    EXPECT_EQ(c.result.kind, kv::RunResult::Kind::Written) << c.result.message;
    EXPECT_EQ(c.result.errorCount, 0) << in << " -> " << out;
    EXPECT_TRUE(kvtest::ReadBytes(c.dir + "out面計表.txt", table));
    return AreaLabels(c.dxf);
  };
  std::string metresTable;
  const std::vector<std::string> metresLabels = run(Sample(), "m", "m", metresTable);
  ASSERT_EQ(metresLabels.size(), 4u);  // the four parcels; the road centre line has no area
  ASSERT_NE(metresTable.find(kvtest::Sjis("機械面積")), std::string::npos);
  EXPECT_EQ(metresLabels[0], kvtest::Sjis("713.53㎡"));
  struct Case {
    std::string sima;
    const char *in, *out;
  } cases[] = {{Sample(), "m", "mm"}, {InMillimetres(Sample()), "mm", "mm"}};
  for (const Case& k : cases) {
    std::string table;
    EXPECT_EQ(run(k.sima, k.in, k.out, table), metresLabels) << k.in << " -> " << k.out;
    EXPECT_EQ(table, metresTable) << k.in << " -> " << k.out;
  }
}

// An open line (a D00 of a type other than 1) has no area: with areas shown
// its key stands where it stood (on its anchor), without an area text under
// it, and the area table has no section for it. A parcel after it still gets
// both.
TEST(OpenLines, GetNoAreaTextAndNoAreaSection) {
  const std::string sima = FileOf({"A01,1,P1,0.000,0.000,", "A01,2,P2,0.000,10.000,", "A01,3,P3,10.000,10.000,",
                                   "D00,1,road,2", "B01,1,P1", "B01,2,P2", "B01,3,P3", "D99",
                                   "D00,2,1-1,1", "B01,1,P1", "B01,2,P2", "B01,3,P3", "D99"});
  const std::vector<std::string> flags{"--settings", kvtest::SourceDir() + "/examples/sample.ini",
                                       "--group-level", "0"};
  Converted c = Convert(sima, flags);
  ASSERT_EQ(c.result.kind, kv::RunResult::Kind::Written) << c.result.message;
  EXPECT_EQ(ValuesOf(c.dxf, "  1"), (std::vector<std::string>{"P1", "0.0", "P2", "0.0", "P3", "0.0", "road", "1-1",
                                                               kvtest::Sjis("50.00㎡")}));
  // Vertical justification: the road's key and the parcel's key stand on
  // their anchors (1), the parcel's area hangs below its own (3).
  const std::vector<std::string> vertical = ValuesOf(c.dxf, " 73");
  ASSERT_GE(vertical.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(vertical.end() - 3, vertical.end()),
            (std::vector<std::string>{"    1", "    1", "    3"}));
  std::string table;
  ASSERT_TRUE(kvtest::ReadBytes(c.dir + "out面計表.txt", table));
  EXPECT_EQ(table.find("road"), std::string::npos);
  EXPECT_EQ(table.find(kvtest::Sjis("地番   [ 1-1 ]")), 0u);
}

// --- Records after a block's end ---------------------------------------------

// A block ends at its D99: the B01, C01 and D99 records that follow it, up to
// the next D00 or F00, add no vertex to its polyline, outline or area lists,
// and a D99 outside an open block draws nothing and computes no area section.
// Their list messages stay (here 2005 and 2015 for the vertices).
TEST(RecordsAfterBlockEnd, AddNothingToTheEndedBlock) {
  std::string sima = FileOf({"A01,1,P1,0.000,0.000,", "A01,2,P2,0.000,10.000,", "A01,3,P3,10.000,10.000,",
                             "D00,1,1-1,1", "B01,1,P1", "B01,2,P2", "B01,3,P3", "D99"});
  for (int i = 0; i < 200; ++i) sima += FileOf({"B01,2,P2", "C01,0,5.000", "B01,9,P9", "B01,0,bad", "D99"});
  const std::vector<std::string> flags{"--settings", kvtest::SourceDir() + "/examples/sample.ini",
                                       "--group-level", "1", "--lines", "2d"};
  Converted c = Convert(sima, flags);
  ASSERT_EQ(c.result.kind, kv::RunResult::Kind::Written) << c.result.message;
  EXPECT_EQ(kvcheck::Describe(kvcheck::CheckDrawing(c.dxf)), "");
  EXPECT_EQ(ValuesOf(c.dxf, " 90"), std::vector<std::string>{"3"});
  EXPECT_EQ(AreaLabels(c.dxf), std::vector<std::string>{kvtest::Sjis("50.00㎡")});
  std::string table;
  ASSERT_TRUE(kvtest::ReadBytes(c.dir + "out面計表.txt", table));
  size_t sections = 0;
  for (size_t at = 0; (at = table.find(kvtest::Sjis("地番   [ 1-1 ]"), at)) != std::string::npos; ++at) ++sections;
  EXPECT_EQ(sections, 1u);
  EXPECT_LT(table.size(), 4096u);
  // 2015 for every out-of-range vertex; 2005 once (the point then counts as used).
  EXPECT_EQ(c.result.errorCount, 201);
}

// --- Points defined anew -----------------------------------------------------

// The area table takes a parcel's points as they stood at its block: a point
// defined again after it (once straight away, once after a record without
// coordinates) changes only the parcels after, in the drawing and the table.
TEST(PointsDefinedAnew, ChangeOnlyTheParcelsAfter) {
  const std::vector<std::string> flags{"--settings", kvtest::SourceDir() + "/examples/sample.ini",
                                       "--group-level", "0"};
  const std::string square = FileOf({"A01,1,P1,0.000,0.000,", "A01,2,P2,0.000,10.000,",
                                     "A01,3,P3,10.000,10.000,", "A01,4,P4,10.000,0.000,"});
  const std::string parcel = FileOf({"B01,1,P1", "B01,2,P2", "B01,3,P3", "B01,4,P4", "D99"});
  for (const char* between : {"", "A01,3,X3,,,"}) {
    std::string sima = square + FileOf({"D00,1,1-1,1"}) + parcel;
    if (*between) sima += FileOf({between});
    sima += FileOf({"A01,3,Q3,20.000,20.000,", "D00,2,2-1,1"}) + parcel;
    Converted c = Convert(sima, flags);
    ASSERT_EQ(c.result.kind, kv::RunResult::Kind::Written) << c.result.message;
    EXPECT_EQ(AreaLabels(c.dxf), (std::vector<std::string>{kvtest::Sjis("100.00㎡"), kvtest::Sjis("200.00㎡")}))
        << between;
    std::string table;
    ASSERT_TRUE(kvtest::ReadBytes(c.dir + "out面計表.txt", table));
    const size_t second = table.find(kvtest::Sjis("地番   [ 2-1 ]"));
    ASSERT_NE(second, std::string::npos);
    EXPECT_NE(table.substr(0, second).find("P3"), std::string::npos) << between;
    EXPECT_EQ(table.substr(0, second).find("Q3"), std::string::npos) << between;
    EXPECT_NE(table.find("Q3", second), std::string::npos) << between;
    EXPECT_EQ(table.find("P3", second), std::string::npos) << between;
  }
}

// --- The files of a run ----------------------------------------------------

std::vector<std::string> Names(std::initializer_list<std::string> names) {
  std::vector<std::string> v(names);
  std::sort(v.begin(), v.end());
  return v;
}

// File names as the system holds them here (UTF-8).
const std::string kAreaTable = "out面計表.txt";
const std::string kOnePoint = FileOf({"A01,1,P1,1.000,2.000,3.0"});

// The entity body goes to a working file of the run's own, created where no
// file is, and removed at the end: files that a user keeps beside the drawing
// (also under the name the body once had, also the SIMA file itself) stay as
// they were, and the run leaves only its drawing, lists, group record files
// and area table.
TEST(WorkingFiles, UserFilesStayAndTheBodyGoes) {
  const std::string keep = "user's own drawing\r\n";
  const std::vector<std::pair<std::string, std::string>> userFiles{
      {"out1.dxf", keep}, {"out.dxf.body-1.tmp", keep}, {"out.dxf.part-1.tmp", keep}};
  Converted c = Convert(kOnePoint, {"--group-level", "1"}, "in.sim", "out.dxf", userFiles);
  ASSERT_EQ(c.result.kind, kv::RunResult::Kind::Written) << c.result.message;
  for (const auto& [name, bytes] : userFiles) {
    std::string now;
    EXPECT_TRUE(kvtest::ReadBytes(c.dir + name, now)) << name;
    EXPECT_EQ(now, bytes) << name;
  }
  EXPECT_EQ(kvtest::ListDir(c.dir),
            Names({"in.sim", "out.dxf", "out.err", "out.war", "out.gr1", "out.gr2", kAreaTable,
                   "out1.dxf", "out.dxf.body-1.tmp", "out.dxf.part-1.tmp"}));
  EXPECT_NE(c.dxf.find("\r\nP1\r\n"), std::string::npos);
}

TEST(WorkingFiles, AnInputNamedLikeTheOldBodyIsReadWhole) {
  Converted c = Convert(kOnePoint, {"--group-level", "0"}, "out1.dxf", "out.dxf");
  ASSERT_EQ(c.result.kind, kv::RunResult::Kind::Written) << c.result.message;
  std::string input;
  kvtest::ReadBytes(c.dir + "out1.dxf", input);
  EXPECT_EQ(input, kOnePoint);
  EXPECT_NE(c.dxf.find("\r\nP1\r\n"), std::string::npos);
}

// Nor the group record files or the area table, which are put in place with
// the drawing only; the lists, which explain the stop, are.
TEST(WorkingFiles, ARunThatStopsLeavesNoBody) {
  Converted c = Convert(FileOf({"A01,1,P1,1.000,2.000,3.0", "D00,1,1-1,1", "B01,x,P1"}),
                        {"--group-level", "1"});
  ASSERT_EQ(c.result.kind, kv::RunResult::Kind::Stopped);
  EXPECT_EQ(kvtest::ListDir(c.dir), Names({"in.sim", "out.err", "out.war"}));
}

// --- Route data and runs that stop -----------------------------------------

// A C01 inside an F00 block is route data (a radius first), never read; after
// the route, arcs of parcels are read again.
TEST(RouteBlocks, ArcRecordsInsideAreNotRead) {
  Converted c = Convert(FileOf({"A01,1,P1,0.000,0.000,", "A01,2,P2,10.000,0.000,",
                                "A01,3,P3,10.000,10.000,", "F00,1,route", "B01,1,P1",
                                "C01,200.000,50.000,1,x", "B01,2,P2", "C01,-150.5,,", "F99",
                                "D00,1,1-1,1", "B01,1,P1", "C01,0,-10.000", "B01,2,P2", "B01,3,P3",
                                "D99"}),
                        {"--group-level", "0"});
  ASSERT_EQ(c.result.kind, kv::RunResult::Kind::Written) << c.result.message;
  EXPECT_EQ(c.result.errorCount, 0);
  EXPECT_EQ(ValuesOf(c.dxf, " 42"), std::vector<std::string>{"-0.26794919"});
}

// Every run that a SIMA line stops says where: the file's name without its
// folder and the line's number, after a CR.
TEST(StoppedRuns, SayWhichLineStoppedThem) {
  struct Case {
    std::vector<const char*> lines;
    const char* message;  // UTF-8
  } cases[] = {
      {{"A01,1,P1,0.000,0.000,", "D00,1,1-1,1", "B01,1 ,P1"}, "'1 ' は整数ではありません\r（site.sim 3行目）"},
      {{"A01,x,P1,0.000,0.000,"}, "'x' は整数ではありません\r（site.sim 1行目）"},
      {{"", "", "C01,0,25m"}, "'25m' は浮動小数点数ではありません\r（site.sim 3行目）"},
      {{"D00,1,1-1,1", "D99", "F00,a"}, "'a' は整数ではありません\r（site.sim 3行目）"},
      {{"Z00,test", "D00,-,1-1,1"}, "'-' は整数ではありません\r（site.sim 2行目）"},
  };
  for (const Case& k : cases) {
    std::string sima;
    for (const char* l : k.lines) sima += kvtest::Sjis(l) + "\r\n";
    Converted c = Convert(sima, {"--group-level", "0"}, "site.sim", "out.dxf");
    EXPECT_EQ(c.result.kind, kv::RunResult::Kind::Stopped) << k.message;
    EXPECT_EQ(c.result.message, kvtest::Sjis(k.message));
    EXPECT_EQ(c.dxf, "");
  }
}

// --- SIMA files in UTF-8 ----------------------------------------------------

// The n-th text of the drawing (its " 1" values), "" when it has fewer.
std::string TextAt(const std::string& dxf, size_t n) {
  std::vector<std::string> texts = ValuesOf(dxf, "  1");
  return n < texts.size() ? texts[n] : "";
}

std::string Utf8(std::initializer_list<const char*> lines) {
  std::string s;
  for (const char* l : lines) s += std::string(l) + "\r\n";
  return s;
}

// Characters that code page 932 lacks become '?', and the run says how many
// at its end, after the notice of the lists when there is one.
TEST(Utf8Sima, ReplacedCharactersAreCountedInTheEndNotice) {
  const std::string replaced = kvtest::Sjis("シフトJISで表せない文字 2 個を「?」に置き換えました。");
  Converted clean = Convert(Utf8({"A01,1,杭€1,1.000,2.000,", "A01,2,〜😀,3.000,4.000,"}), {"--group-level", "0"});
  ASSERT_EQ(clean.result.kind, kv::RunResult::Kind::Written) << clean.result.message;
  EXPECT_EQ(clean.notices, std::vector<std::string>{replaced});
  EXPECT_EQ(TextAt(clean.dxf, 0), kvtest::Sjis("杭?1"));
  EXPECT_EQ(TextAt(clean.dxf, 2), kvtest::Sjis("～?"));  // the WAVE DASH as 0x8160

  Converted listed = Convert(Utf8({"\xEF\xBB\xBF" "A01,1,杭€1,1.000,2.000,", "X99,€,"}), {"--group-level", "0"});
  ASSERT_EQ(listed.result.kind, kv::RunResult::Kind::Written) << listed.result.message;
  EXPECT_EQ(listed.notices,
            std::vector<std::string>{kvtest::Sjis("エラーが見つかっています。\rエラーリストでご確認ください。\r") + replaced});
  std::string errors;
  kvtest::ReadBytes(listed.dir + "out.err", errors);
  EXPECT_EQ(errors, kvtest::Sjis("2007,2,非サポートX99,?,,\r\n"));
}

// --encoding: auto by default; cp932 reads the bytes as they are (a UTF-8
// byte-order mark is then an unsupported record); utf-8 reads every file as
// UTF-8; anything else is a usage error.
TEST(Utf8Sima, EncodingOption) {
  const std::string withMark = Utf8({"\xEF\xBB\xBF" "A01,1,杭1,1.000,2.000,"});
  Converted autoRun = Convert(withMark, {"--group-level", "0"});
  EXPECT_EQ(autoRun.result.errorCount, 0);
  EXPECT_EQ(TextAt(autoRun.dxf, 0), kvtest::Sjis("杭1"));

  Converted asCp932 = Convert(withMark, {"--group-level", "0", "--encoding", "cp932"});
  EXPECT_EQ(asCp932.result.kind, kv::RunResult::Kind::Written);
  EXPECT_EQ(asCp932.result.errorCount, 1);
  EXPECT_TRUE(asCp932.notices.size() == 1 && asCp932.notices[0].find("?") == std::string::npos);

  Converted asUtf8 = Convert(FileOf({"A01,1,杭1,1.000,2.000,"}), {"--group-level", "0", "--encoding", "utf-8"});
  EXPECT_EQ(TextAt(asUtf8.dxf, 0), "?Y1");
  EXPECT_EQ(asUtf8.notices, std::vector<std::string>{kvtest::Sjis("シフトJISで表せない文字 1 個を「?」に置き換えました。")});

  for (const char* value : {"latin1", "UTF-8", ""}) {
    kv::ConvertRequest req;
    std::string error;
    EXPECT_EQ(kv::ParseCommandLine({"convert", "a.sim", "--encoding", value}, req, error),
              kv::ParseOutcome::UsageError);
  }
}

}  // namespace
