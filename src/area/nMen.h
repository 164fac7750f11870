// The area table (面計表): the per-parcel vertex and arc lists, the area of a
// parcel by the coordinate method with arc segments, and its report section.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "area/Rounding.h"
#include "options/ConversionOptions.h"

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

// Column widths of the area table in bytes, shared by all sections of a run;
// they only grow.
struct AreaColumnWidths {
  int NameWidth = 9;
  int XWidth = 6;
  int XDiffWidth = 13;
  int YWidth = 6;
  int YDiffWidth = 13;
  int XDiffYWidth = 20;
  int XYDiffWidth = 20;
};

// One vertex of the current parcel in table axes (table X is the north axis
// with survey axes on: the drawing y; otherwise the drawing x).
struct ParcelVertex {
  int32_t number = 0;
  long double tableX = 0;
  long double tableY = 0;
};

// One arc side of the current parcel; the sign of the radius gives its side.
struct ParcelArc {
  int32_t from = 0;
  int32_t to = 0;
  long double radius = 0;
  long double halfChord = 0;
  long double angle = 0;
};

// The process-wide state of the area table: one instance, reset by the pass.
struct AreaState {
  std::vector<ParcelVertex> vertices;  // ParcelVertexList
  std::vector<ParcelArc> arcs;         // ParcelArcList
  AreaColumnWidths widths;
};
AreaState& TheAreaState();

// --- Calls of the conversion pass -------------------------------------------

// Stops the run (RunStopped, with a message naming the box) when the area is
// shown and one of the three digit boxes has no valid selection.
void CheckAreaOptions(const ConversionOptions& options);

// At the start of a run: the widths back to their start values.
void ResetAreaColumnWidths();
// Widens NameWidth to `bytes` (the byte length of an accepted point's name).
void WidenNameWidth(int bytes);

// At each block header: both lists emptied.
void ResetParcelArea();
// Each vertex of a closed parcel or open line, in file order.
void AddParcelVertex(int32_t number, long double x, long double y, const ConversionOptions& options);
// Each arc side while parcel lines are drawn. An arc of radius 0 or shorter
// than its half chord (or not finite) is a straight side and is not kept.
void AddParcelArc(int32_t from, int32_t to, long double radius, long double halfChord, long double angle);

// Computes the current parcel, appends its section to the area table file
// (opened for appending and closed again) and returns the area text: the
// machine area, untrimmed, with "㎡" appended when AreaUnitSuffix is on.
std::string WriteAreaTable(const std::string& areaFilePath, const std::string& key,
                           const ConversionOptions& options, const PointLookup& lookup);

// --- The computation and the lines, for WriteAreaTable and tests -----------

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

// Closes the ring of the current vertex list, rounds its coordinates (taken
// again from the point table) and computes every row, sum, area and arc.
AreaSection ComputeParcelArea(const std::string& key, const ConversionOptions& options,
                              const PointLookup& lookup);
// Widens the six data columns to the longest texts of the section's rows.
void WidenAreaColumns(AreaColumnWidths& widths, const AreaSection& section);
// The lines of one section (without line ends), laid out with `widths`.
std::vector<std::string> AreaSectionLines(const AreaSection& section, const AreaColumnWidths& widths);

}  // namespace kv
