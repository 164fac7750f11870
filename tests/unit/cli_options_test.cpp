// The command line's flags land on the run's options, over the settings file,
// without any window controls in between.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestFiles.h"
#include "cli/CommandLine.h"

namespace {

using Units = kv::ConversionOptions::UnitChange;

struct FlagCase {
  const char* name;
  std::vector<std::string> flags;
  bool group1, group2, survey;
  Units units;
  bool tables = false;
};

const FlagCase kFlagCases[] = {
    {"SettingsAlone", {}, true, false, true, Units::None},
    {"GroupLevel0MathAxes", {"--group-level", "0", "--axes", "math"}, false, false, false, Units::None},
    {"GroupLevel2", {"--group-level", "2"}, true, true, true, Units::None},
    {"MillimetresDrawnInMetres", {"--input-unit", "mm"}, true, false, true, Units::MillimetresToMetres},
    {"MetresDrawnInMillimetres", {"--drawing-unit", "mm"}, true, false, true, Units::MetresToMillimetres},
    {"MillimetresBoth", {"--input-unit", "mm", "--drawing-unit", "mm"}, true, false, true, Units::None},
    {"Tables", {"--tables", "--group-level", "0"}, false, false, true, Units::None, true},
};

class FlagsOnOptions : public ::testing::TestWithParam<FlagCase> {};

TEST_P(FlagsOnOptions, AreTheOptionsTheRunUsed) {
  const FlagCase& c = GetParam();
  const std::string dir = kvtest::MakeTempDir("flags");
  kvtest::WriteBytes(dir + "in.sim", "A01,1,P1,1.000,2.000,3.0\r\n");
  // An empty settings file gives the first-start values; the flags, where given, win.
  kvtest::WriteBytes(dir + "settings.ini", "");
  std::vector<std::string> words = {"convert", dir + "in.sim", "-o", dir + "out.dxf", "--settings",
                                    dir + "settings.ini"};
  words.insert(words.end(), c.flags.begin(), c.flags.end());
  kv::ConvertRequest req;
  std::string error;
  ASSERT_EQ(kv::ParseCommandLine(words, req, error), kv::ParseOutcome::Convert) << error;
  kv::HandleCounter handles;
  kv::PassHost host;
  kv::ConversionOptions opt;
  const kv::RunResult r = kv::RunConvert(req, handles, host, opt);
  ASSERT_EQ(r.kind, kv::RunResult::Kind::Written) << r.message;
  EXPECT_EQ(opt.GroupLevel1, c.group1);
  EXPECT_EQ(opt.GroupLevel2, c.group2);
  EXPECT_EQ(opt.SurveyAxes, c.survey);
  EXPECT_EQ(opt.Units, c.units);
  EXPECT_EQ(opt.DrawingTables, c.tables);
  EXPECT_EQ(opt.OutputName, dir + "out.dxf");
}

INSTANTIATE_TEST_SUITE_P(Cases, FlagsOnOptions, ::testing::ValuesIn(kFlagCases),
                         [](const auto& info) { return std::string(info.param.name); });

// "--" ends the options: what follows is the SIMA file's name, whatever it
// starts with; one name only.
TEST(CommandLine, TwoDashesEndTheOptions) {
  struct Case {
    std::vector<std::string> words;
    kv::ParseOutcome outcome;
    std::string sima;
  };
  const Case cases[] = {
      {{"convert", "--", "-x.sim"}, kv::ParseOutcome::Convert, "-x.sim"},
      {{"convert", "-o", "a.dxf", "--", "--help"}, kv::ParseOutcome::Convert, "--help"},
      {{"convert", "--", "--"}, kv::ParseOutcome::Convert, "--"},
      {{"convert", "--", "a.sim", "b.sim"}, kv::ParseOutcome::UsageError, ""},
      {{"convert", "a.sim", "--", "b.sim"}, kv::ParseOutcome::UsageError, ""},
      {{"convert", "-x.sim"}, kv::ParseOutcome::UsageError, ""},
      {{"convert", "--"}, kv::ParseOutcome::UsageError, ""},
  };
  for (const Case& c : cases) {
    kv::ConvertRequest req;
    std::string error;
    EXPECT_EQ(kv::ParseCommandLine(c.words, req, error), c.outcome) << testing::PrintToString(c.words);
    if (c.outcome == kv::ParseOutcome::Convert) {
      EXPECT_EQ(req.simaFile, c.sima);
    }
  }
}

// --areas C,K,A: C decimals of the coordinates (item C + 1 of 座標値表示桁数,
// "read" its item 0), K of the calculation and A of the areas (items K and A
// of 面積値計算桁数 and 面積値表示桁数), areas shown; "off" hides them.
TEST(AreasFlag, ChoosesTheThreeDigitBoxes) {
  const struct {
    const char* value;
    bool ok;
    int show, coord, calc, area;
  } cases[] = {
      {"3,6,2", true, 1, 4, 6, 2},        {"read,0,8", true, 1, 0, 0, 8},
      {"0,0,0", true, 1, 1, 0, 0},        {"off", true, 0, -1, -1, -1},
      {"3,6", false, 0, 0, 0, 0},         {"3,6,2,1", false, 0, 0, 0, 0},
      {"9,6,2", false, 0, 0, 0, 0},       {"3,6,x", false, 0, 0, 0, 0},
      {"3,,2", false, 0, 0, 0, 0},        {"read,read,2", false, 0, 0, 0, 0},
      {"", false, 0, 0, 0, 0},            {"-1,6,2", false, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    kv::ConvertRequest req;
    std::string error;
    const kv::ParseOutcome outcome = kv::ParseCommandLine({"convert", "a.sim", "--areas", c.value}, req, error);
    EXPECT_EQ(outcome, c.ok ? kv::ParseOutcome::Convert : kv::ParseOutcome::UsageError) << c.value;
    if (!c.ok) continue;
    EXPECT_EQ(req.showArea, c.show) << c.value;
    EXPECT_EQ(req.coordRounding, c.coord) << c.value;
    EXPECT_EQ(req.calcRounding, c.calc) << c.value;
    EXPECT_EQ(req.areaRounding, c.area) << c.value;
  }
}

// The example converted with --areas 3,6,2 and no settings file at all gives
// the drawing and area table of its own settings file (areas shown with
// those digits); --areas off over those settings gives an empty table.
TEST(AreasFlag, NeedsNoSettingsFile) {
  const std::string dir = kvtest::MakeTempDir("areas");
  const std::string sample = kvtest::SourceDir() + "/examples/sample.sim";
  kvtest::WriteBytes(dir + "empty.ini", "");
  auto convert = [&](const std::string& out, std::vector<std::string> flags) {
    std::vector<std::string> words = {"convert", sample, "-o", dir + out};
    words.insert(words.end(), flags.begin(), flags.end());
    kv::ConvertRequest req;
    std::string error;
    EXPECT_EQ(kv::ParseCommandLine(words, req, error), kv::ParseOutcome::Convert) << error;
    kv::HandleCounter handles;
    kv::PassHost host;
    kv::ConversionOptions opt;
    const kv::RunResult r = kv::RunConvert(req, handles, host, opt);
    EXPECT_EQ(r.kind, kv::RunResult::Kind::Written) << r.message;
  };
  convert("settings.dxf", {"--settings", kvtest::SourceDir() + "/examples/sample.ini"});
  convert("flag.dxf", {"--settings", dir + "empty.ini", "--areas", "3,6,2"});
  convert("off.dxf", {"--settings", kvtest::SourceDir() + "/examples/sample.ini", "--areas", "off"});
  const std::string table = kvtest::BytesOf(dir + "settings面計表.txt");
  EXPECT_NE(table, "");
  EXPECT_EQ(kvtest::BytesOf(dir + "flag面計表.txt"), table);
  EXPECT_EQ(kvtest::BytesOf(dir + "flag.dxf"), kvtest::BytesOf(dir + "settings.dxf"));
  EXPECT_EQ(kvtest::BytesOf(dir + "off面計表.txt"), "");
}

}  // namespace
