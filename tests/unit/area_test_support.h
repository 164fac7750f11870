// Fixtures of the area table tests: a small point table, code page 932 texts
// written readably, temporary folders and the golden file comparison.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>

#include "area/nMen.h"
#include "platform/CodePage.h"
#include "TestFiles.h"
#include "text/Fields.h"

namespace areatest {

// UTF-8 test text as the program holds it (code page 932 bytes).
using kvtest::Sjis;

// A point table as the conversion pass would answer from it. Coordinates are
// given in drawing axes with their numbers of decimals.
struct PointBook {
  std::map<int32_t, kv::AreaPoint> points;
  void Add(int32_t number, long double x, long double y, int decimals = 3, std::string name = {}) {
    points[number] = kv::AreaPoint{x, y, decimals, decimals, std::move(name)};
  }
  kv::PointLookup Lookup() const {
    return [this](int32_t number) {
      const auto it = points.find(number);
      return it == points.end() ? kv::AreaPoint{} : it->second;
    };
  }
  // Feeds the parcel's vertices, in the given order, into the area lists.
  void Feed(std::initializer_list<int32_t> numbers, const kv::ConversionOptions& options) const {
    for (int32_t n : numbers) kv::AddParcelVertex(n, points.at(n).x, points.at(n).y, options);
  }
};

// The options of a table run: drawing axes are table axes unless survey axes.
inline kv::ConversionOptions Options(int coord, int calc, int area, bool survey = false, bool suffix = true) {
  kv::ConversionOptions o;
  o.ShowArea = true;
  o.SurveyAxes = survey;
  o.CoordRounding = coord;
  o.CalcRounding = calc;
  o.AreaRounding = area;
  o.AreaUnitSuffix = suffix;
  return o;
}

// A fresh folder under the system's temporary folder, removed afterwards.
class TempFolder {
 public:
  TempFolder() {
    static int serial = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("kavrel_area_" + std::to_string(std::random_device{}()) + "_" + std::to_string(++serial));
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

inline std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::filesystem::path SourceDir() {
  if (const char* env = std::getenv("KAVREL_SOURCE_DIR"); env && *env) return env;
  return KAVREL_SOURCE_DIR;
}

// Compares `actual` with tests/golden/area/<name> byte for byte; with
// KAVREL_UPDATE_GOLDEN=1 in the environment the golden file is rewritten.
inline void ExpectGolden(const std::string& name, const std::string& actual) {
  const std::filesystem::path path = SourceDir() / "tests" / "golden" / "area" / name;
  ASSERT_FALSE(actual.empty()) << name << ": nothing was written";
  if (const char* update = std::getenv("KAVREL_UPDATE_GOLDEN"); update && std::string(update) == "1") {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << actual;
    return;
  }
  ASSERT_TRUE(std::filesystem::exists(path)) << "missing golden file " << path.string();
  const std::string expected = ReadBytes(path);
  if (expected == actual) return;
  // Name the first line that differs.
  std::istringstream e(expected), a(actual);
  std::string el, al;
  int line = 0;
  while (true) {
    const bool me = static_cast<bool>(std::getline(e, el)), ma = static_cast<bool>(std::getline(a, al));
    ++line;
    if (!me && !ma) break;
    if (el != al || me != ma) {
      ADD_FAILURE() << name << " differs at line " << line << "\n expected: " << el << "\n   actual: " << al;
      return;
    }
  }
  ADD_FAILURE() << name << " differs";
}

}  // namespace areatest
