// The area table (面計表): the area of a block's parcel by the coordinate method
// with arc segments, its report section, and the table's writer for a run.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "area/Rounding.h"
#include "options/Block.h"
#include "options/ConversionOptions.h"
#include "text/LineWriter.h"

namespace kv {

// A boundary point as the point table holds it: drawing coordinates with the
// decimals of their texts, and the name as stored (untrimmed).
struct AreaPoint {
  long double x = 0;
  long double y = 0;
  int decimalsX = 0;
  int decimalsY = 0;
  std::string name;
};
// The conversion pass answers with the entry of a point number (1..999,999).
using PointLookup = std::function<AreaPoint(int32_t number)>;

// Column widths of the area table in bytes, shared by all sections of a run
// (kept by its writer); they only grow.
struct AreaColumnWidths {
  int NameWidth = 9;
  int XWidth = 6;
  int XDiffWidth = 13;
  int YWidth = 6;
  int YDiffWidth = 13;
  int XDiffYWidth = 20;
  int XYDiffWidth = 20;
};

// Stops the run (RunStopped, with a message naming the box) when the area is
// shown and one of the three digit boxes has no valid selection.
void CheckAreaOptions(const ConversionOptions& options);

// Adds an arc side to the block's arcs, unless it is radius 0 or shorter than
// its half chord (or not finite): such a side is straight, for the area too.
void AddParcelArc(Block& block, int32_t from, int32_t to, long double radius,
                  long double halfChord, long double angle);

// The area table file of one run, open from the start of the run to its end,
// with the column widths its sections share.
class AreaTableWriter {
 public:
  // Creates the file empty. Stops the run on failure.
  void Create(const std::string& path);
  // Widens the name column to `bytes` (the byte length of an accepted point's name).
  void WidenNameWidth(int bytes);
  // Computes the parcel of `block`, appends its section and returns the area
  // text: the machine area, untrimmed, with "㎡" appended when AreaUnitSuffix is on.
  std::string WriteParcel(const Block& block, const std::string& key,
                          const ConversionOptions& options, const PointLookup& lookup);
  // Writes out what is buffered and closes. Stops the run on failure.
  void Close() { file_.Close(); }
  const AreaColumnWidths& Widths() const { return widths_; }

 private:
  LineWriter file_;
  AreaColumnWidths widths_;
};

// --- The computation and the lines, for the writer and tests --------------

struct AreaRow {
  std::string name;  // as stored, untrimmed
  std::string x, dx, y, dy, p1, p2;  // trimmed texts
  ShownAngle direction;
  ShownAngle included;
  long double length = 0;  // three decimals
};

struct AreaArcRow {
  std::string startName, endName;
  long double radius = 0;
  long double chord = 0;
  ShownAngle centralAngle;  // IA
  ShownAngle halfAngle;     // IA/2
  long double tangent = 0, secant = 0, curve = 0, height = 0;  // TL SL CL H
  long double segment = 0;   // G, unrounded, with the radius's sign
  std::string segmentText;   // untrimmed
};

struct AreaSection {
  std::string key;
  std::vector<AreaRow> rows;
  std::string s1, s2;  // double area sums, trimmed
  std::string a1, a2;  // areas, trimmed
  long double perimeter = 0;
  std::string polygonMachineArea;  // untrimmed, without the suffix
  std::vector<AreaArcRow> arcs;
  std::string subtotal;     // untrimmed
  std::string total;        // untrimmed
  std::string machineArea;  // the final machine area, untrimmed, without the suffix
};

// Closes the ring of the block's vertices, rounds their coordinates (taken
// again from the point table) and computes every row, sum, area and arc.
AreaSection ComputeParcelArea(const Block& block, const std::string& key,
                              const ConversionOptions& options, const PointLookup& lookup);
// Widens the six data columns to the longest texts of the section's rows.
void WidenAreaColumns(AreaColumnWidths& widths, const AreaSection& section);
// The lines of one section (without line ends), laid out with `widths`.
std::vector<std::string> AreaSectionLines(const AreaSection& section, const AreaColumnWidths& widths);

}  // namespace kv
