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

}  // namespace
