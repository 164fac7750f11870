// Random SIMA files, built from the record kinds with odd values (huge,
// empty, blank, negative, NaN-looking, out of range), converted in every
// drawing mode: no crash, and every drawing written is well formed — lines in
// code/value pairs, group codes as right-aligned integers, numbers that are
// numbers (no "nan", "inf", empty text or "-0" from our own writing).
#include <gtest/gtest.h>

#include <random>

#include "TestFiles.h"
#include "cli/CommandLine.h"

namespace {

// Values put in numeric fields: plain numbers, empty and blank text, letters, a trailing unit,
// magnitudes near the double limit, a value past the 32-bit signed range, "-0", "nan" and "inf".
const char* const kNumbers[] = {"0",     "1",      "-1",    "10.5",  "999999", "1000000", "",
                                " ",     "abc",    "1e308", "-1e308", "0.000", ".5",     "-0",
                                "1e-30", "12.5m",  "2147483648", "nan", "inf",  "25.000", "-25.000",
                                "0.001", "123456789.123456789"};
// Names include empty and blank text, a comma that splits the field in two, and a plus sign.
const char* const kNames[] = {"K1", "", " ", "\x92\x6E\x94\xD4", "a+b", "A,B", "\x83\x5C"};

// Draws an index uniformly from 0 to n-1, so n must be at least 1.
std::string Pick(std::mt19937& rng, const char* const* list, size_t n) {
  return list[std::uniform_int_distribution<size_t>(0, n - 1)(rng)];
}

// Builds 1 to 60 lines, each of one of 12 kinds. Picks 0-1 write A01, 2-4 write B01, and 5-11 one
// kind each. Case 9 is an A01 with its number field random and a field fewer. Case 10 starts the
// line with a name instead of a record kind. The default writes D00 with an extra name and a
// trailing comma.
std::string RandomSima(std::mt19937& rng) {
  auto num = [&] { return Pick(rng, kNumbers, std::size(kNumbers)); };
  auto name = [&] { return Pick(rng, kNames, std::size(kNames)); };
  auto small = [&] { return std::to_string(std::uniform_int_distribution<int>(1, 12)(rng)); };
  std::string s;
  int lines = std::uniform_int_distribution<int>(1, 60)(rng);
  for (int i = 0; i < lines; ++i) {
    switch (std::uniform_int_distribution<int>(0, 11)(rng)) {
      case 0:
      case 1:
        s += "A01," + small() + "," + name() + "," + num() + "," + num() + "," + num();
        break;
      case 2:
      case 3:
      case 4:
        s += "B01," + small() + "," + name();
        break;
      case 5:
        s += "C01," + std::string(rng() % 2 ? "0" : "-1") + "," + num();
        break;
      case 6:
        s += "D00," + small() + "," + name() + "," + num();
        break;
      case 7:
        s += "D99";
        break;
      case 8:
        s += "F00," + small() + ",x";
        break;
      case 9:
        s += "A01," + num() + ",P," + num() + "," + num();
        break;
      case 10:
        s += Pick(rng, kNames, std::size(kNames)) + "," + num();
        break;
      default:
        s += "D00," + small() + "," + name() + "," + name() + ",1,";
        break;
    }
    // Seven lines in eight end in CR LF; the rest end in a bare LF or a bare CR, half each.
    s += rng() % 8 ? "\r\n" : (rng() % 2 ? "\n" : "\r");
  }
  return s;
}

// Empty when the drawing is well formed, else what is wrong.
std::string CheckDrawing(const std::string& dxf) {
  // Lines are split only at CR LF; the first lone CR or LF ends the check at once.
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i + 1 < dxf.size(); ++i) {
    if (dxf[i] == '\r' && dxf[i + 1] == '\n') {
      lines.push_back(dxf.substr(start, i - start));
      start = i + 2;
      ++i;
    } else if (dxf[i] == '\n' || dxf[i] == '\r') {
      return "a bare line end at byte " + std::to_string(i);
    }
  }
  // For example "0\r\nEOF" leaves start at 3 against a size of 6, since the last line has no CR
  // LF.
  if (start != dxf.size()) return "the file does not end with CR LF";
  // Lines must pair up as a group code and its value.
  if (lines.size() % 2) return "odd number of lines";
  if (lines.size() < 2 || lines[lines.size() - 1] != "EOF") return "no EOF";
  for (size_t i = 0; i < lines.size(); i += 2) {
    const std::string& code = lines[i];
    // A group code is optional leading spaces and then digits only; an all-blank line fails.
    size_t k = code.find_first_not_of(' ');
    if (k == std::string::npos || code.find_first_not_of("0123456789", k) != std::string::npos)
      return "line " + std::to_string(i + 1) + " is no group code: '" + code + "'";
    int c = std::stoi(code);
    const std::string& v = lines[i + 1];
    // Only the values of codes 10-59, 70-79 and 90-99 are checked as numbers; the values of other
    // codes may hold any text.
    bool numeric = (c >= 10 && c <= 59) || (c >= 70 && c <= 79) || (c >= 90 && c <= 99);
    if (numeric) {
      // Leading spaces are dropped, so an all-blank value becomes empty and is reported.
      std::string t = v.substr(v.find_first_not_of(' ') == std::string::npos ? v.size() : v.find_first_not_of(' '));
      if (t.empty()) return "empty number at line " + std::to_string(i + 2);
      // Heights are copied as read, so they may carry an exponent or "-0".
      const char* allowed = c == 30 ? "+-.0123456789eE" : "-.0123456789";
      if (t.find_first_not_of(allowed) != std::string::npos)
        return "not a number at line " + std::to_string(i + 2) + ": '" + v + "'";
      // "-0.000" fails, since past the sign it holds only '.' and '0'. "-0.001" passes.
      if (c != 30 && t[0] == '-' && t.find_first_not_of("-.0") == std::string::npos)
        return "negative zero at line " + std::to_string(i + 2);
    }
  }
  return "";
}

TEST(Robustness, RandomInputsGiveWellFormedDrawings) {
  // The fixed seed makes every round, and any failing input, repeatable.
  std::mt19937 rng(20261216);
  std::string dir = kvtest::MakeTempDir("robust");
  // An empty settings file runs each conversion with the defaults.
  kvtest::WriteBytes(dir + "off.ini", "");
  const char* modes[][4] = {{"--group-level", "0", "--lines", "2d"},
                            {"--group-level", "0", "--lines", "3d"},
                            {"--group-level", "1", "--lines", "2d"},
                            {"--group-level", "2", "--lines", "3d"}};
  int written = 0, stopped = 0;
  for (int round = 0; round < 200; ++round) {
    std::string sima = RandomSima(rng);
    kvtest::WriteBytes(dir + "in.sim", sima);
    for (auto& m : modes) {
      std::vector<std::string> args{"convert", dir + "in.sim", "-o", dir + "out.dxf", "--settings",
                                    dir + "off.ini", m[0], m[1], m[2], m[3]};
      kv::ConvertRequest req;
      std::string error;
      ASSERT_EQ(kv::ParseCommandLine(args, req, error), kv::ParseOutcome::Convert);
      kv::HandleCounter handles;
      kv::ConversionOptions opt;
      kv::PassHost host;
      // With the previous round's drawing gone, the file read below is this run's own.
      std::remove((dir + "out.dxf").c_str());
      kv::RunResult r = kv::RunConvert(req, handles, host, opt);
      if (r.kind != kv::RunResult::Kind::Written) {
        // Any outcome besides written must be a stop. The input is printed so a failure can be
        // reproduced.
        ASSERT_EQ(r.kind, kv::RunResult::Kind::Stopped) << sima;
        ++stopped;
        continue;
      }
      ++written;
      std::string dxf;
      ASSERT_TRUE(kvtest::ReadBytes(dir + "out.dxf", dxf));
      std::string problem = CheckDrawing(dxf);
      ASSERT_EQ(problem, "") << "input:\n" << sima;
    }
  }
  EXPECT_GT(written, 50);  // the cases reach the drawing, not only the stops
  EXPECT_GT(stopped, 10);
}

}  // namespace
