// The files for maps from whole runs of "kavrel convert": what the GeoJSON
// file and the area CSV hold, that the drawing's switches and transformation
// leave them alone, the zone a GeoJSON file needs, and the files' names.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "area/Rounding.h"
#include "cli/CommandLine.h"
#include "geo/PlaneRectangular.h"
#include "text/Fields.h"

namespace {

using kvtest::Sjis;

struct MapRun {
  std::string dir;
  kv::RunResult result;
  kv::ConversionOptions options;
  std::string File(const std::string& name) const { return kvtest::BytesOf(dir + name); }
  std::string GeoJson() const { return File("out.geojson"); }
  // The features, one a line.
  std::vector<std::string> Features() const {
    std::vector<std::string> lines;
    const std::string json = GeoJson();
    size_t at = json.find('\n');
    while (at != std::string::npos && at + 1 < json.size()) {
      const size_t end = json.find('\n', at + 1);
      std::string line = json.substr(at + 1, end - at - 1);
      if (line.starts_with("{\"type\":\"Feature\"")) {
        if (line.ends_with(",")) line.pop_back();
        lines.push_back(line);
      }
      at = end;
    }
    return lines;
  }
};

// Converts `sima` (code page 932 bytes) with `settings` (UTF-8 lines) and the flags.
MapRun Convert(const std::string& sima, std::vector<std::string> flags, std::initializer_list<const char*> settings = {}) {
  MapRun run;
  run.dir = kvtest::MakeTempDir("map");
  kvtest::WriteBytes(run.dir + "in.sim", sima);
  kvtest::WriteBytes(run.dir + "settings.ini", kvtest::FileOf(settings));
  std::vector<std::string> words{"convert", run.dir + "in.sim", "-o", run.dir + "out.dxf", "--settings",
                                 run.dir + "settings.ini"};
  words.insert(words.end(), flags.begin(), flags.end());
  kv::ConvertRequest req;
  std::string error;
  EXPECT_EQ(kv::ParseCommandLine(words, req, error), kv::ParseOutcome::Convert) << error;
  kv::HandleCounter handles;
  kv::PassHost host;
  run.result = kv::RunConvert(req, handles, host, run.options);
  return run;
}

// A value of a feature's text: what follows "name": up to the next , or }.
std::string Property(const std::string& feature, const std::string& name) {
  const std::string key = "\"" + name + "\":";
  const size_t at = feature.find(key);
  if (at == std::string::npos) return "(none)";
  size_t end = at + key.size();
  if (feature[end] == '"') {
    end = feature.find('"', end + 1) + 1;
  } else if (feature[end] == '[') {
    int depth = 0;
    do {
      depth += feature[end] == '[' ? 1 : feature[end] == ']' ? -1 : 0;
      ++end;
    } while (depth > 0);
  } else {
    end = feature.find_first_of(",}", end);
  }
  return feature.substr(at + key.size(), end - at - key.size());
}

// The positions of a feature's geometry, in order.
std::vector<std::pair<double, double>> Positions(const std::string& feature) {
  std::vector<std::pair<double, double>> out;
  const std::string geometry = feature.substr(0, feature.find("\"properties\""));
  static const std::regex position(R"(\[(-?[0-9]+\.[0-9]{9}),(-?[0-9]+\.[0-9]{9})\])");
  for (std::sregex_iterator it(geometry.begin(), geometry.end(), position), end; it != end; ++it)
    out.emplace_back(std::stod((*it)[1]), std::stod((*it)[2]));
  return out;
}

double TwiceArea(const std::vector<std::pair<double, double>>& ring) {
  double sum = 0;
  for (size_t i = 0; i + 1 < ring.size(); ++i)
    sum += ring[i].first * ring[i + 1].second - ring[i + 1].first * ring[i].second;
  return sum;
}

const char* const kZone9[] = {"--geojson", "--zone", "9"};
std::vector<std::string> Flags(std::initializer_list<const char*> more = {}) {
  std::vector<std::string> f(std::begin(kZone9), std::end(kZone9));
  f.insert(f.end(), more.begin(), more.end());
  return f;
}

// A square of 10 m listed clockwise (seen with north up), a parcel listed
// counter-clockwise, an open line, and a point without a height.
const std::string kSquares = Sjis(
    "A01,1,北西,10.000,0.000,5.0\r\n"
    "A01,2,北東,10.000,10.000,5.5\r\n"
    "A01,3,南東,0.000,10.000,\r\n"
    "A01,4,南西,0.000,0.000,+6\r\n"
    "D00,1,1-1,1\r\nB01,1,\r\nB01,2,\r\nB01,3,\r\nB01,4,\r\nD99\r\n"
    "D00,2,1-2,1\r\nB01,4,\r\nB01,3,\r\nB01,2,\r\nB01,1,\r\nD99\r\n"
    "D00,3,道,2\r\nB01,4,\r\nB01,3,\r\nD99\r\n");

TEST(MapFiles, HoldEveryPointAndBlockWithItsProperties) {
  const MapRun run = Convert(kSquares, Flags());
  ASSERT_EQ(run.result.kind, kv::RunResult::Kind::Written) << run.result.message;
  const std::string json = run.GeoJson();
  EXPECT_TRUE(json.starts_with("{\"type\":\"FeatureCollection\",\"features\":[\n"));
  EXPECT_TRUE(json.ends_with("\n]}\n"));
  const std::vector<std::string> f = run.Features();
  ASSERT_EQ(f.size(), 7u);
  // Points: number, name, height (a number, or null), and the SIMA texts.
  EXPECT_EQ(f[0],
            "{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":[139.833333333,36.000090132]},"
            "\"properties\":{\"number\":1,\"name\":\"北西\",\"height\":5.0,\"x\":\"10.000\",\"y\":\"0.000\"}}");
  EXPECT_EQ(Property(f[2], "height"), "null");
  EXPECT_EQ(Property(f[3], "height"), "6");  // "+6" is no JSON number: its value
  // Blocks: key (the block number), name (the parcel's), kind, B01 count.
  EXPECT_EQ(Property(f[4], "key"), "1");
  EXPECT_EQ(Property(f[4], "name"), "\"1-1\"");
  EXPECT_EQ(Property(f[4], "kind"), "1");
  EXPECT_EQ(Property(f[4], "vertices"), "4");
  EXPECT_EQ(Property(f[4], "area_m2"), "100");
  EXPECT_EQ(Property(f[4], "area_text"), "null");  // no areas shown
  EXPECT_EQ(Property(f[4], "arcs"), "[]");
  EXPECT_EQ(Property(f[6], "name"), "\"道\"");
  EXPECT_EQ(Property(f[6], "kind"), "2");
  EXPECT_EQ(Property(f[6], "area_m2"), "null");
  EXPECT_NE(f[6].find("\"type\":\"LineString\""), std::string::npos);
}

// Whichever way round a parcel is listed, its ring is counter-clockwise and
// closed; an open line keeps its order.
TEST(MapFiles, TurnEveryRingCounterClockwise) {
  const MapRun run = Convert(kSquares, Flags());
  const std::vector<std::string> f = run.Features();
  ASSERT_EQ(f.size(), 7u);
  for (int block : {4, 5}) {
    const auto ring = Positions(f[block]);
    ASSERT_EQ(ring.size(), 5u) << f[block];
    EXPECT_EQ(ring.front(), ring.back());
    EXPECT_GT(TwiceArea(ring), 0) << f[block];
    EXPECT_NE(f[block].find("{\"type\":\"Polygon\",\"coordinates\":[[["), std::string::npos);
  }
  // Listed counter-clockwise, the second keeps its first vertex first.
  EXPECT_EQ(Positions(f[5]).front(), Positions(f[3]).front());
  const auto line = Positions(f[6]);
  ASSERT_EQ(line.size(), 2u);
  EXPECT_EQ(line[0], Positions(f[3]).front());
  EXPECT_EQ(line[1], Positions(f[2]).front());
}

// The axes setting says which field is the northing; millimetres are
// divided by 1000 (the radii too; heights are as the file writes them, as in
// the drawing); the drawing's origins, rotation and scale move the drawing,
// not the map.
TEST(MapFiles, TakeTheSurveysOwnCoordinatesWhateverTheDrawingDoes) {
  const std::string survey = Sjis("A01,1,P,-35000.123,-12000.456,12.5\r\n");
  const std::string math = Sjis("A01,1,P,-12000.456,-35000.123,12.5\r\n");
  const std::string millimetres = Sjis("A01,1,P,-35000123,-12000456,12.5\r\n");
  const std::string expected = Convert(survey, Flags()).GeoJson();
  EXPECT_NE(expected.find("\"height\":12.5"), std::string::npos) << expected;
  const std::string fromMath = Convert(math, Flags({"--axes", "math"})).GeoJson();
  EXPECT_EQ(fromMath.substr(0, fromMath.find("\"x\"")), expected.substr(0, expected.find("\"x\"")));
  const std::string mm = Convert(millimetres, Flags({"--input-unit", "mm", "--drawing-unit", "mm"})).GeoJson();
  EXPECT_EQ(mm.substr(0, mm.find("\"x\"")), expected.substr(0, expected.find("\"x\"")));
  EXPECT_NE(mm.find("\"x\":\"-35000123\""), std::string::npos);  // the texts as the file writes them
  const MapRun moved = Convert(survey, Flags({"--drawing-unit", "mm"}),
                            {"[変換元]", "X=100.0", "Y=-50.0", "回転角度=33.5", "[変換先]", "X=7", "Y=8", "縮尺=500"});
  EXPECT_EQ(moved.GeoJson(), expected);
  // And the point lies where PROJ puts it (cs2cs EPSG:6677 EPSG:6668).
  EXPECT_NE(expected.find("[139.700749888,35.684454214]"), std::string::npos) << expected;
}

// An arc side is drawn by points along it, on the side its radius bends it
// to, and listed with its ends and radius; a parcel of two points and an arc
// encloses the segment.
TEST(MapFiles, DrawArcSidesByPointsOnTheirSide) {
  const std::string sima = Sjis(
      "A01,1,A,0.000,0.000,\r\nA01,2,B,0.000,20.000,\r\nA01,3,C,-10.000,10.000,\r\n"
      "D00,1,out,1\r\nB01,1,\r\nC01,1,12.5\r\nB01,2,\r\nB01,3,\r\nD99\r\n"
      "D00,2,in,1\r\nB01,1,\r\nC01,1,-12.5\r\nB01,2,\r\nB01,3,\r\nD99\r\n"
      "D00,3,lens,1\r\nB01,1,\r\nC01,1,12.5\r\nB01,2,\r\nD99\r\n");
  const MapRun run = Convert(sima, Flags());
  ASSERT_EQ(run.result.kind, kv::RunResult::Kind::Written) << run.result.message;
  const std::vector<std::string> f = run.Features();
  ASSERT_EQ(f.size(), 6u);
  const double north0 = kv::PlaneToLatLon(9, 0, 10).latitude;  // the chord's latitude
  for (int i : {3, 4, 5}) {
    const auto ring = Positions(f[i]);
    EXPECT_GT(ring.size(), 20u) << f[i];
    double northMost = -1;
    for (const auto& p : ring) northMost = std::max(northMost, (p.second - north0) * 111000);
    // As the drawing's bulge has it: a positive radius turns counter-clockwise
    // (seen north up) from A to B, east of it, so the side bends south (5 m
    // at most, towards C); a negative one bends it 5 m north.
    if (i == 4) {
      EXPECT_NEAR(northMost, 5, 0.05) << f[i];
    } else {
      EXPECT_LT(northMost, 0.0001) << f[i];
    }
    EXPECT_EQ(Property(f[i], "arcs"), std::string("[{\"from\":1,\"to\":2,\"radius\":") + (i == 4 ? "-" : "") + "12.5}]");
  }
  EXPECT_NE(f[5].find("\"Polygon\""), std::string::npos);
  // The lens: R² (IA - sin IA) / 2 with sin(IA / 2) = 10 / 12.5. The area
  // follows the area table's rule (a positive radius adds its segment,
  // whichever way round the parcel runs), also where this parcel, listed
  // clockwise, is drawn with the segment taken away.
  const double half = std::asin(0.8), segment = 12.5 * 12.5 * (2 * half - std::sin(2 * half)) / 2;
  EXPECT_NEAR(std::stod(Property(f[5], "area_m2")), segment, 1e-9);
  EXPECT_NEAR(std::stod(Property(f[3], "area_m2")), 100 + segment, 1e-9);
  EXPECT_NEAR(std::stod(Property(f[4], "area_m2")), 100 - segment, 1e-9);
  EXPECT_EQ(Property(f[5], "area_m2"), "69.8898778127519");  // the shortest for the double
}

// Blocks that enclose nothing are the lines they are drawn as; points no A01
// defined have no place; a block without any place has no geometry.
TEST(MapFiles, KeepBlocksThatEncloseNothingAsLines) {
  const std::string sima = Sjis(
      "A01,1,A,0.000,0.000,\r\nA01,2,B,0.000,20.000,\r\nA01,3,C,0.000,40.000,\r\n"
      "D00,1,two,1\r\nB01,1,\r\nB01,2,\r\nD99\r\n"
      "D00,2,straight,1\r\nB01,1,\r\nB01,2,\r\nB01,3,\r\nD99\r\n"
      "D00,3,undefined,1\r\nB01,1,\r\nB01,99,\r\nB01,2,\r\nD99\r\n"
      "D00,4,nowhere,1\r\nB01,98,\r\nB01,99,\r\nD99\r\n"
      "D00,5,one,2\r\nB01,3,\r\nB01,3,\r\nD99\r\n");
  const MapRun run = Convert(sima, Flags());
  ASSERT_EQ(run.result.kind, kv::RunResult::Kind::Written) << run.result.message;
  const std::vector<std::string> f = run.Features();
  ASSERT_EQ(f.size(), 8u);
  EXPECT_EQ(Positions(f[3]).size(), 3u);  // A, B and back
  EXPECT_EQ(Positions(f[4]).size(), 4u);  // A, B, C and back
  EXPECT_EQ(Positions(f[5]).size(), 3u);  // A, B and back: 99 has no place
  EXPECT_EQ(Property(f[5], "vertices"), "3");
  for (int i : {3, 4, 5}) EXPECT_NE(f[i].find("{\"type\":\"LineString\""), std::string::npos) << f[i];
  EXPECT_NE(f[6].find("\"geometry\":null"), std::string::npos) << f[6];
  EXPECT_EQ(Positions(f[7]).size(), 2u);  // one place, twice
}

// With areas shown, area_m2 is the number the area table rounds for its
// text, and area_text the text under the lot number (with ㎡ when asked);
// the CSV has both, the text as the table prints it.
TEST(MapFiles, CarryTheAreaTablesNumberAndText) {
  const std::string sima = Sjis(
      "A01,1,A,0.0004,0.0000,\r\nA01,2,B,0.0000,10.0007,\r\nA01,3,C,-10.0003,10.0000,\r\nA01,4,D,-10.0000,0.0006,\r\n"
      "D00,7,\"12,3\",1\r\nB01,1,\r\nC01,1,25.0\r\nB01,2,\r\nB01,3,\r\nB01,4,\r\nD99\r\n");
  const MapRun run = Convert(sima, Flags({"--area-csv"}),
                          {"[面積値]", "表示=1", "単位表示=1", "座標値丸め数=4", "面積値数=2", "[計算値]",
                           "座標値丸め数=3"});
  ASSERT_EQ(run.result.kind, kv::RunResult::Kind::Written) << run.result.message;
  const std::vector<std::string> f = run.Features();
  ASSERT_EQ(f.size(), 5u);
  const std::string area = Property(f[4], "area_m2");
  // The table's machine area from the very number.
  const std::string shown = kv::Trim(kv::FormatArea(2, kv::ParseRealLenient(area)));
  EXPECT_EQ(Property(f[4], "area_text"), "\"" + shown + "㎡\"");
  const std::string table = run.File("out面計表.txt");
  EXPECT_NE(table.find(Sjis("機械面積") + std::string(11 + 2 - shown.size(), ' ') + shown + Sjis(" ㎡ ")),
            std::string::npos)
      << shown;
  EXPECT_EQ(run.File("out面積.csv"), Sjis("key,name,kind,vertices,area_m2,area_text\r\n7,\"\"\"12,3\"\"\",1,4,") +
                                         area + "," + shown + "\r\n");
}

TEST(MapFiles, AGeoJsonFileWantsItsZoneBeforeAnythingIsWritten) {
  const MapRun none = Convert(kSquares, {"--geojson", "--area-csv"});
  EXPECT_EQ(none.result.kind, kv::RunResult::Kind::OptionsRefused);
  EXPECT_EQ(none.result.message, Sjis("GeoJSONを書くには、SIMAファイルの平面直角座標系（1系～19系）を選んでください"
                                      "（コマンドラインでは --zone 1～19）"));
  EXPECT_EQ(kvtest::ListDir(none.dir), (std::vector<std::string>{"in.sim", "settings.ini"}));
  // The zone kept in the settings serves; the CSV alone needs none.
  const MapRun kept = Convert(kSquares, {"--geojson"}, {"[GIS出力]", "座標系=9"});
  EXPECT_EQ(kept.result.kind, kv::RunResult::Kind::Written);
  EXPECT_EQ(kept.GeoJson(), Convert(kSquares, Flags()).GeoJson());
  EXPECT_EQ(Convert(kSquares, {"--area-csv"}).result.kind, kv::RunResult::Kind::Written);
  // A zone is 1 to 19, written plainly.
  for (const char* bad : {"0", "20", "09", "x", "", "-1", "+9"}) {
    kv::ConvertRequest req;
    std::string error;
    EXPECT_EQ(kv::ParseCommandLine({"convert", "in.sim", "--zone", bad}, req, error), kv::ParseOutcome::UsageError)
        << bad;
  }
}

// The files' names come from the drawing's: never one of the run's inputs,
// never left half written by a run that stops, an older file untouched then.
TEST(MapFiles, AreNamedAfterTheDrawingAndPutInPlaceOnlyWhole) {
  const std::string dir = kvtest::MakeTempDir("mapnames");
  kvtest::WriteBytes(dir + "out.geojson", "older");
  kvtest::WriteBytes(dir + "settings.ini", "");
  const std::string stopping = kSquares + "C01,1,no number\r\n";
  kvtest::WriteBytes(dir + "in.sim", stopping);
  kv::HandleCounter handles;
  kv::PassHost host;
  kv::ConversionOptions opt;
  kv::ConvertRequest req;
  std::string error;
  ASSERT_EQ(kv::ParseCommandLine({"convert", dir + "in.sim", "-o", dir + "out.dxf", "--settings",
                                  dir + "settings.ini", "--geojson", "--zone", "9", "--area-csv"},
                                 req, error),
            kv::ParseOutcome::Convert);
  EXPECT_EQ(kv::RunConvert(req, handles, host, opt).kind, kv::RunResult::Kind::Stopped);
  EXPECT_EQ(kvtest::BytesOf(dir + "out.geojson"), "older");
  for (const std::string& name : kvtest::ListDir(dir))
    EXPECT_TRUE(name.find(".tmp") == std::string::npos && name != "out面積.csv") << name;

  // A GeoJSON file over the SIMA file, or over the settings, is refused.
  kvtest::WriteBytes(dir + "in.geojson", kSquares);
  for (const auto& [sima, settings] : {std::pair{dir + "in.geojson", dir + "settings.ini"},
                                       std::pair{dir + "in.sim", dir + "in.geojson"}}) {
    req = kv::ConvertRequest{};
    ASSERT_EQ(kv::ParseCommandLine({"convert", sima, "-o", dir + "in.dxf", "--settings", settings, "--geojson",
                                    "--zone", "9"},
                                   req, error),
              kv::ParseOutcome::Convert);
    EXPECT_EQ(kv::RunConvert(req, handles, host, opt).kind, kv::RunResult::Kind::FilesRefused) << sima;
  }
  EXPECT_EQ(kvtest::BytesOf(dir + "in.geojson"), kSquares);
}

// A name in a UTF-8 file reads as the same JSON text as in code page 932; a
// character code page 932 lacks is "?" in both.
TEST(MapFiles, GiveTheSameNamesForAUtf8File) {
  const std::string utf8 = "A01,1,境界杭１ｱ㎡,0.000,0.000,\r\nA01,2,\xF0\xA0\xAE\xB7野,1.000,0.000,\r\n";
  std::string cp932 = Sjis("A01,1,境界杭１ｱ㎡,0.000,0.000,\r\nA01,2,?野,1.000,0.000,\r\n");
  const std::string fromUtf8 = Convert(utf8, Flags()).GeoJson();
  EXPECT_EQ(fromUtf8, Convert(cp932, Flags()).GeoJson());
  EXPECT_NE(fromUtf8.find("\"name\":\"境界杭１ｱ㎡\""), std::string::npos) << fromUtf8;
  EXPECT_NE(fromUtf8.find("\"name\":\"?野\""), std::string::npos) << fromUtf8;
}

}  // namespace
