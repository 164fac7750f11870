// Helpers of the tests: the source tree's fixtures, temporary folders, whole
// files as bytes, comparison against golden files (rewritten on request), and
// the point book and options of the area table tests.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "area/AreaTable.h"
#include "area/ParcelArea.h"
#include "output/Records.h"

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

// A block as the reader hands it on at its end, built by hand (PointBook).
struct TestBlock {
  std::vector<kv::BlockVertex> vertices;
  std::vector<kv::BlockArc> arcs;
  kv::BlockKind kind = kv::BlockKind::Parcel;
  std::string key = "1";
  int64_t line = 0;
  kv::BlockRecord Record() const {
    kv::BlockRecord r;
    r.kind = kind;
    r.key = key;
    r.vertexCount = static_cast<int64_t>(vertices.size());
    r.vertices = vertices;
    r.arcs = arcs;
    r.complete = true;
    r.line = line;
    return r;
  }
};

// A point table as the reader keeps it, for the area tests. Coordinates are
// given in drawing axes with their numbers of decimals.
struct PointBook {
  std::map<int32_t, kv::PointEntry> points;
  void Add(int32_t number, long double x, long double y, int decimals = 3, std::string_view name = {}) {
    kv::PointEntry& p = points[number];
    p = kv::PointEntry{};
    p.x = x;
    p.y = y;
    p.decimalsX = p.decimalsY = decimals;
    p.number = number;
    p.SetName(name);
  }
  const kv::PointEntry* Find(int32_t number) const {
    const auto it = points.find(number);
    return it == points.end() ? nullptr : &it->second;
  }
  // Adds the parcel's vertices, in the given order, to the block: each as
  // its point stands in the book.
  template <class Numbers>
  void Feed(TestBlock& block, const Numbers& numbers) const {
    for (int32_t n : numbers) {
      kv::BlockVertex v;
      v.number = n;
      v.point = Find(n);
      v.x = v.point->x;
      v.y = v.point->y;
      v.decimalsX = v.point->decimalsX;
      v.decimalsY = v.point->decimalsY;
      block.vertices.push_back(v);
    }
  }
  void Feed(TestBlock& block, std::initializer_list<int32_t> numbers) const { Feed<>(block, numbers); }
  // An arc side from `from` to `to` that the drawing bends (`defined`) with
  // the signed radius and half chord given.
  void Arc(TestBlock& block, int32_t from, int32_t to, long double radius, long double halfChord,
           bool defined = true) const {
    kv::BlockArc a;
    a.from = from;
    a.to = to;
    a.radius = radius;
    a.halfChord = halfChord;
    a.defined = defined;
    a.fromPoint = Find(from);
    a.toPoint = Find(to);
    block.arcs.push_back(a);
  }
};

// The parcel of `block` as the area table and the drawing take it.
struct TakenParcel {
  std::vector<kv::AreaPoint> ring;
  std::vector<kv::AreaArc> arcs;
  TakenParcel(const TestBlock& block, const kv::ConversionOptions& o) { kv::AppendParcel(block.Record(), o, ring, arcs); }
  kv::ParcelView View() const { return {ring, arcs}; }
};
// The whole section of the parcel of `block`, and its machine area alone.
inline kv::AreaSection Section(const TestBlock& block, std::string_view key, const kv::ConversionOptions& o) {
  return kv::ComputeAreaSection(TakenParcel(block, o).View(), key, o);
}
inline std::string MachineArea(const TestBlock& block, const kv::ConversionOptions& o) {
  return kv::ParcelMachineArea(TakenParcel(block, o).View(), o);
}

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
