// Whole runs of "kavrel convert" over the cases in tests/golden/cases: each
// case folder holds input.sim, an optional settings.ini and an "args" file
// (the command line after "convert", without file names); every file the run
// writes and its outcome (result.txt) are compared byte for byte with the
// case's expected/ folder. KAVREL_UPDATE_GOLDEN=1 rewrites them. A UTF-8 copy
// of every input must give the very same files.
#include <gtest/gtest.h>

#include <sstream>

#include "TestFiles.h"
#include "platform/CodePage.h"
#include "cli/CommandLine.h"

namespace {

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

std::string Outcome(const kv::RunResult& r) {
  const char* kinds[] = {"refused", "stopped", "pass-failed", "written", "files-refused"};
  return std::string(kinds[static_cast<int>(r.kind)]) + "\r\n" + r.message + "\r\nerrors " +
         std::to_string(r.errorCount) + ", warnings " + std::to_string(r.warningCount) + "\r\n";
}

// Runs one case into a fresh folder (with `sima` in place of its input when
// given); returns the folder.
std::string RunCase(const std::string& caseDir, kv::RunResult& result, const std::string* sima = nullptr) {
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

  kv::ConvertRequest req;
  std::string error;
  EXPECT_EQ(kv::ParseCommandLine(words, req, error), kv::ParseOutcome::Convert) << error;
  kv::HandleCounter handles;
  kv::ConversionOptions opt;
  kv::PassHost host;
  result = kv::RunConvert(req, handles, host, opt);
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
