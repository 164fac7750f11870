// Whole runs of "kavrel convert" over the cases in tests/golden/cases: each
// case folder holds input.sim, an optional settings.ini and an "args" file
// (the command line after "convert", without file names); every file the run
// writes and its outcome (result.txt) are compared byte for byte with the
// case's expected/ folder. KAVREL_UPDATE_GOLDEN=1 rewrites them. A UTF-8 copy
// of every input must give the very same files.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "TestFiles.h"
#include "area/Rounding.h"
#include "cli/CommandLine.h"
#include "platform/CodePage.h"
#include "text/Fields.h"
#include "text/Literals.h"

namespace {

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

std::string Outcome(const kv::RunResult& r) {
  const char* kinds[] = {"refused", "stopped", "pass-failed", "written", "files-refused", "options-refused"};
  return std::string(kinds[static_cast<int>(r.kind)]) + "\r\n" + r.message + "\r\nerrors " +
         std::to_string(r.errorCount) + ", warnings " + std::to_string(r.warningCount) + "\r\n";
}

// Runs one case into a fresh folder (with `sima` in place of its input when
// given, and `more` words after the case's own); returns the folder. `used`
// gets the options the run used.
std::string RunCase(const std::string& caseDir, kv::RunResult& result, const std::string* sima = nullptr,
                    const std::vector<std::string>& more = {}, kv::ConversionOptions* used = nullptr) {
  std::string work = kvtest::MakeTempDir("golden");
  std::string input;
  kvtest::ReadBytes(caseDir + "input.sim", input);
  kvtest::WriteBytes(work + "input.sim", sima ? *sima : input);
  std::string args;
  kvtest::ReadBytes(caseDir + "args", args);
  std::vector<std::string> words{"convert", work + "input.sim", "-o", work + "out.dxf"};
  for (auto& w : Words(args)) words.push_back(w);
  std::string settings = caseDir + "settings.ini";
  std::string probe;
  words.push_back("--settings");
  // A case without settings runs with an empty settings file: the defaults.
  if (!kvtest::ReadBytes(settings, probe)) {
    settings = work + "empty.ini";
    kvtest::WriteBytes(settings, "");
  }
  words.push_back(settings);
  words.insert(words.end(), more.begin(), more.end());

  kv::ConvertRequest req;
  std::string error;
  EXPECT_EQ(kv::ParseCommandLine(words, req, error), kv::ParseOutcome::Convert) << error;
  kv::HandleCounter handles;
  kv::ConversionOptions opt;
  kv::PassHost host;
  result = kv::RunConvert(req, handles, host, opt);
  if (used) *used = opt;
  kvtest::WriteBytes(work + "result.txt", Outcome(result));
  return work;
}

class GoldenRun : public ::testing::TestWithParam<std::string> {};

TEST_P(GoldenRun, MatchesExpectedFiles) {
  std::string caseDir = kvtest::SourceDir() + "/tests/golden/cases/" + GetParam() + "/";
  kv::RunResult r;
  std::string work = RunCase(caseDir, r);
  std::vector<std::string> produced = kvtest::ListDir(work);
  const char* update = std::getenv("KAVREL_UPDATE_GOLDEN");
  std::vector<std::string> names =
      update && std::string(update) == "1" ? produced : kvtest::ListDir(caseDir + "expected");
  ASSERT_FALSE(names.empty()) << "no expected files for " << GetParam();
  for (const std::string& name : names) {
    if (name == "input.sim" || name == "empty.ini") continue;
    std::string actual;
    EXPECT_TRUE(kvtest::ReadBytes(work + name, actual)) << name << " was not written";
    std::string diff = kvtest::CompareWithGolden(caseDir + "expected/" + name, actual);
    EXPECT_EQ(diff, "") << GetParam() << "/" << name;
  }
  // Nothing is left beside them: working files go at the end of the run.
  std::vector<std::string> left;
  for (const std::string& name : produced)
    if (name != "input.sim" && name != "empty.ini") left.push_back(name);
  EXPECT_EQ(left, kvtest::ListDir(caseDir + "expected")) << GetParam();
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

// The area texts under the lot numbers of a drawing (TEXT entities that hang
// from their point: " 73" 3), without the unit, in the drawing's order.
std::vector<std::string> AreaLabels(const std::string& dxf) {
  std::vector<std::string> areas;
  const std::vector<std::string> l = LinesOf(dxf);
  std::string type, text;
  for (size_t i = 0; i + 1 < l.size(); i += 2) {
    if (l[i] == "  0") type = l[i + 1];
    if (type == "TEXT" && l[i] == "  1") text = l[i + 1];
    if (type == "TEXT" && l[i] == " 73" && l[i + 1] == "    3") {
      if (text.ends_with(kv::lit::kAreaSquareMetre)) text.resize(text.size() - kv::lit::kAreaSquareMetre.size());
      areas.push_back(text);
    }
  }
  return areas;
}

// The machine area of each section of an area table (its last "機械面積"), trimmed.
std::vector<std::string> TableAreas(const std::string& table) {
  std::vector<std::string> areas;
  const std::string lot = std::string(kv::lit::kAreaLot) + "   [ ";
  for (const std::string& line : LinesOf(table)) {
    if (line.starts_with(lot)) areas.emplace_back();
    const size_t at = line.find(kv::lit::kAreaMachine);
    if (at == std::string::npos || areas.empty()) continue;
    std::string area = line.substr(at + kv::lit::kAreaMachine.size());
    area.resize(area.find(kv::lit::kAreaSquareMetre));
    areas.back() = kv::Trim(area);
  }
  return areas;
}

// The drawing computes the area under each lot number itself, beside the
// area table: the two agree, parcel for parcel.
TEST_P(GoldenRun, AreasUnderLotNumbersAreTheTables) {
  std::string caseDir = kvtest::SourceDir() + "/tests/golden/cases/" + GetParam() + "/";
  kv::RunResult r;
  std::string work = RunCase(caseDir, r);
  if (r.kind != kv::RunResult::Kind::Written) GTEST_SKIP() << "no drawing";
  const std::vector<std::string> labels = AreaLabels(kvtest::BytesOf(work + "out.dxf"));
  std::string table;
  for (const std::string& name : kvtest::ListDir(work))
    if (name.ends_with("面計表.txt")) table = kvtest::BytesOf(work + name);
  EXPECT_EQ(labels, TableAreas(table));
}

// What a feature line of a GeoJSON file holds under `name`: the text up to
// the next ',' or '}' ("null", a number, or a string in its quotes).
std::string JsonProperty(const std::string& feature, const std::string& name) {
  const std::string key = "\"" + name + "\":";
  const size_t at = feature.find(key);
  if (at == std::string::npos) return {};
  const size_t from = at + key.size();
  const size_t end = feature[from] == '"' ? feature.find('"', from + 1) + 1 : feature.find_first_of(",}", from);
  return feature.substr(from, end - from);
}

// Every case run again with the files for maps: the case's own files come
// out byte for byte as without them, and only the GeoJSON file and the area
// CSV lie beside them. Each block whose area the table shows has, in both,
// the table's text; the GeoJSON file's area_m2, put through the table's own
// display rounding, gives that text again.
TEST_P(GoldenRun, MapFilesLeaveTheOtherFilesAndCarryTheTablesAreas) {
  const char* update = std::getenv("KAVREL_UPDATE_GOLDEN");
  if (update && std::string(update) == "1") GTEST_SKIP() << "goldens are being rewritten";
  std::string caseDir = kvtest::SourceDir() + "/tests/golden/cases/" + GetParam() + "/";
  kv::RunResult r;
  kv::ConversionOptions opt;
  const std::string work = RunCase(caseDir, r, nullptr, {"--geojson", "--zone", "9", "--area-csv"}, &opt);
  const std::vector<std::string> expected = kvtest::ListDir(caseDir + "expected");
  for (const std::string& name : expected) {
    std::string actual, wanted;
    EXPECT_TRUE(kvtest::ReadBytes(work + name, actual)) << name << " was not written";
    kvtest::ReadBytes(caseDir + "expected/" + name, wanted);
    if (name != "out.geojson" && name != "out面積.csv") {
      EXPECT_TRUE(actual == wanted) << GetParam() << "/" << name;
    }
  }
  std::vector<std::string> beside;
  for (const std::string& name : kvtest::ListDir(work))
    if (name != "input.sim" && name != "empty.ini" && std::find(expected.begin(), expected.end(), name) == expected.end())
      beside.push_back(name);
  if (r.kind != kv::RunResult::Kind::Written) {
    EXPECT_TRUE(beside.empty()) << GetParam();
    return;
  }
  const bool mapsExpected = std::find(expected.begin(), expected.end(), "out.geojson") != expected.end();
  const std::vector<std::string> maps{"out.geojson", "out面積.csv"};
  EXPECT_EQ(beside, mapsExpected ? std::vector<std::string>() : maps) << GetParam();

  std::string table;
  for (const std::string& name : kvtest::ListDir(work))
    if (name.ends_with("面計表.txt")) table = kvtest::BytesOf(work + name);
  const std::vector<std::string> tableAreas = TableAreas(table);
  // The GeoJSON file's blocks with an area text, in order.
  std::vector<std::string> jsonTexts;
  std::istringstream json(kvtest::BytesOf(work + "out.geojson"));
  const std::string suffix = opt.AreaUnitSuffix ? "㎡\"" : "\"";
  for (std::string line; std::getline(json, line);) {
    const std::string text = JsonProperty(line, "area_text");
    if (text.empty() || text == "null") continue;
    ASSERT_TRUE(text.ends_with(suffix)) << line;
    jsonTexts.push_back(text.substr(1, text.size() - 1 - suffix.size()));
    const std::string area = JsonProperty(line, "area_m2");
    if (JsonProperty(line, "kind") == "2") {
      EXPECT_EQ(area, "null") << line;
      continue;
    }
    EXPECT_EQ(kv::Trim(kv::FormatArea(opt.AreaRounding, kv::ParseRealLenient(area))), jsonTexts.back()) << line;
  }
  EXPECT_EQ(jsonTexts, tableAreas) << GetParam();
  // The CSV's last column, row for row.
  std::vector<std::string> csvTexts;
  for (const std::string& row : LinesOf(kvtest::BytesOf(work + "out面積.csv"))) {
    const std::string text = row.substr(row.rfind(',') + 1);
    if (!text.empty() && row != "key,name,kind,vertices,area_m2,area_text") csvTexts.push_back(text);
  }
  EXPECT_EQ(csvTexts, tableAreas) << GetParam();
}

// A UTF-8 copy of each case's input, with and without a byte-order mark,
// gives the very files of the code page 932 original.
class GoldenRunUtf8 : public ::testing::TestWithParam<std::string> {};

TEST_P(GoldenRunUtf8, GivesTheFilesOfTheCodePage932Input) {
  const char* update = std::getenv("KAVREL_UPDATE_GOLDEN");
  if (update && std::string(update) == "1") GTEST_SKIP() << "goldens are being rewritten";
  std::string caseDir = kvtest::SourceDir() + "/tests/golden/cases/" + GetParam() + "/";
  std::string cp932, utf8;
  ASSERT_TRUE(kvtest::ReadBytes(caseDir + "input.sim", cp932));
  ASSERT_TRUE(kv::Cp932ToUtf8(cp932, utf8));
  for (const std::string& sima : {utf8, "\xEF\xBB\xBF" + utf8}) {
    kv::RunResult r;
    std::string work = RunCase(caseDir, r, &sima);
    for (const std::string& name : kvtest::ListDir(caseDir + "expected")) {
      std::string actual, expected;
      EXPECT_TRUE(kvtest::ReadBytes(work + name, actual)) << name << " was not written";
      kvtest::ReadBytes(caseDir + "expected/" + name, expected);
      EXPECT_TRUE(actual == expected) << GetParam() << "/" << name << (sima == utf8 ? "" : " (with a byte-order mark)");
    }
  }
}

std::vector<std::string> Cases() {
  return kvtest::ListDir(kvtest::SourceDir() + "/tests/golden/cases");
}

std::string CaseName(const ::testing::TestParamInfo<std::string>& info) {
  std::string n = info.param;
  for (char& c : n)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  return n;
}

INSTANTIATE_TEST_SUITE_P(Cases, GoldenRun, ::testing::ValuesIn(Cases()), CaseName);
INSTANTIATE_TEST_SUITE_P(Cases, GoldenRunUtf8, ::testing::ValuesIn(Cases()), CaseName);

}  // namespace
