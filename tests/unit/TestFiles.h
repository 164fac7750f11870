// Helpers of the tests: the source tree's fixtures, temporary folders, whole
// files as bytes, comparison against golden files (rewritten on request), and
// the point book and options of the area table tests.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "area/nMen.h"

namespace kvtest {

// The source tree as a path this process can open (drive Z: under Wine).
std::string SourceDir();
// A new empty folder under the system's temporary folder, ending in '/'.
std::string MakeTempDir(const std::string& tag);
bool ReadBytes(const std::string& path, std::string& out);
// The bytes of a file; "" when it cannot be read.
std::string BytesOf(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);
std::vector<std::string> ListDir(const std::string& dir);  // names, sorted
// Compares `actual` with the golden file; with KAVREL_UPDATE_GOLDEN=1 in the
// environment rewrites it instead. Returns an explanation on a mismatch.
std::string CompareWithGolden(const std::string& goldenPath, const std::string& actual);

// UTF-8 source text to code page 932 bytes (a test failure when impossible).
std::string Sjis(const std::string& utf8);
// Lines in UTF-8, each ended with CR LF, as code page 932.
std::string FileOf(std::initializer_list<const char*> lines);

// A point table as the conversion pass would answer from it for the area
// table. Coordinates are given in drawing axes with their numbers of decimals.
struct PointBook {
  std::map<int32_t, kv::AreaPoint> points;
  void Add(int32_t number, long double x, long double y, int decimals = 3, std::string_view name = {}) {
    kv::AreaPoint& p = points[number];
    p = kv::AreaPoint{x, y, decimals, decimals};
    p.SetName(name);
  }
  kv::PointLookup Lookup() const {
    return [this](int32_t number) -> const kv::AreaPoint* {
      const auto it = points.find(number);
      return it == points.end() ? nullptr : &it->second;
    };
  }
  // Adds the parcel's vertices, in the given order, to the block.
  void Feed(kv::Block& block, std::initializer_list<int32_t> numbers) const {
    for (int32_t n : numbers) block.vertices.push_back({n, points.at(n).x, points.at(n).y});
  }
};

// The options of an area table run: drawing axes are table axes unless survey axes.
inline kv::ConversionOptions AreaOptions(int coord, int calc, int area, bool survey = false,
                                         bool suffix = true) {
  kv::ConversionOptions o;
  o.ShowArea = true;
  o.SurveyAxes = survey;
  o.CoordRounding = coord;
  o.CalcRounding = calc;
  o.AreaRounding = area;
  o.AreaUnitSuffix = suffix;
  return o;
}

}  // namespace kvtest
