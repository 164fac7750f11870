#include <algorithm>
#include <cmath>
#include <iterator>

#include "area/nMen.h"
#include "text/Fields.h"

// The area of one parcel by the coordinate method. Every intermediate value
// is written at its chosen rounding and read back from that text before the
// next step uses it, so the table shows what was computed with.

namespace kv {

namespace {

struct TablePoint {
  long double x = 0, y = 0;
  int decimalsX = 0, decimalsY = 0;
};

// The table is in metres whatever the drawing's unit. A drawing in millimetres
// has its coordinates (and radii) divided by 1000 before anything is rounded;
// a coordinate that came from a SIMA file in millimetres then gains three
// decimals, so that its last digit still counts millimetres, while one that
// came in metres keeps the decimals of its SIMA text.
long double ToMetres(long double drawingValue, const ConversionOptions& o) {
  return o.DrawingUnitMm ? drawingValue / 1000 : drawingValue;
}

// The point in table axes: with survey axes the table X is the drawing y.
TablePoint ToTable(const AreaPoint& p, const ConversionOptions& o) {
  const int more = o.DrawingUnitMm && o.InputUnitMm ? 3 : 0;
  const long double x = ToMetres(p.x, o), y = ToMetres(p.y, o);
  if (o.SurveyAxes) return {y, x, p.decimalsY + more, p.decimalsX + more};
  return {x, y, p.decimalsX + more, p.decimalsY + more};
}

// A point of the input: the point at 0, 0 without a name for none.
const AreaPoint& PointOf(const AreaPoint* p) {
  static const AreaPoint kNone;
  return p ? *p : kNone;
}

bool SameCoordinates(const AreaPoint& a, const AreaPoint& b) {
  return a.x == b.x && a.y == b.y && a.decimalsX == b.decimalsX && a.decimalsY == b.decimalsY;
}

std::string ArcPointName(const AreaPoint& p, int32_t number) {
  return Trim(p.Name()).empty() ? std::to_string(number) : std::string(p.Name());
}

}  // namespace

void AreaPoint::SetName(std::string_view s) {
  nameLength = static_cast<uint8_t>(std::min(s.size(), sizeof name));
  std::copy_n(s.data(), nameLength, name);
}

void AddParcelArc(Block& block, int32_t from, int32_t to, long double radius,
                  long double halfChord, long double angle) {
  // Radius 0, or shorter than half the chord: the side is drawn straight, and
  // it is a straight side of the area as well.
  if (!std::isfinite(radius) || radius == 0 || std::fabs(radius) < halfChord) return;
  block.arcs.push_back({from, to, radius, halfChord, angle});
}

namespace {

// The ring is closed by a copy of the first vertex unless the last repeats it.
void AppendRing(const Block& block, const PointLookup& lookup, std::vector<const AreaPoint*>& points) {
  const std::vector<BlockVertex>& vertices = block.vertices;
  const bool closing = !vertices.empty() && vertices.back().number != vertices.front().number;
  for (const BlockVertex& b : vertices) points.push_back(lookup(b.number));
  if (closing) points.push_back(lookup(vertices.front().number));
}

void AppendArcEnds(const Block& block, const PointLookup& lookup, std::vector<const AreaPoint*>& points) {
  for (const BlockArc& arc : block.arcs) {
    points.push_back(lookup(arc.from));
    points.push_back(lookup(arc.to));
  }
}

}  // namespace

ParcelInput TakeParcelInput(const Block& block, const PointLookup& lookup) {
  ParcelInput input;
  AppendRing(block, lookup, input.ring);
  input.arcs = block.arcs;
  AppendArcEnds(block, lookup, input.arcEnds);
  return input;
}

void AppendParcelPoints(const Block& block, const PointLookup& lookup, std::vector<const AreaPoint*>& points) {
  AppendRing(block, lookup, points);
  AppendArcEnds(block, lookup, points);
}

AreaSection ComputeParcelArea(const Block& block, const std::string& key,
                              const ConversionOptions& options, const PointLookup& lookup) {
  return ComputeParcelArea(TakeParcelInput(block, lookup), key, options, AreaDetail::Full);
}

AreaSection ComputeParcelArea(const ParcelView& input, std::string_view key,
                              const ConversionOptions& options, AreaDetail detail) {
  AreaSection section;
  ComputeParcelArea(input, key, options, detail, section);
  return section;
}

void ComputeParcelArea(const ParcelView& input, std::string_view key, const ConversionOptions& options,
                       AreaDetail detail, AreaSection& section) {
  const int coordRounding = options.CoordRounding;
  const int calc = options.CalcRounding;
  const bool full = detail == AreaDetail::Full;
  section.key.assign(key);
  section.perimeter = 0;
  section.arcs.clear();
  section.subtotal.clear();
  section.total.clear();

  // Coordinates in table axes, rounded for the table: the values read back
  // from their texts, and the texts into the rows (the closing vertex, a copy
  // of the first, has no row of its own).
  const std::span<const AreaPoint* const> points = input.ring;
  const size_t n = points.size();
  const size_t rows = n == 0 ? 0 : n - 1;
  section.rows.resize(full ? rows : 0);  // rows kept from a section before keep their room
  // A vertex of the ring in table axes: its coordinates as rounded for the
  // table, and the decimals of the differences. Most rings are short: theirs
  // fit here without an allocation.
  struct TableVertex {
    long double tableX, tableY;
    int decimalsX, decimalsY;
  };
  TableVertex shortRing[16];
  std::vector<TableVertex> longRing;
  if (n > std::size(shortRing)) longRing.resize(n);
  TableVertex* const v = longRing.empty() ? shortRing : longRing.data();
  for (size_t i = 0; i < n; ++i) {
    // The closing vertex repeats the first: its coordinates round alike.
    if (i == rows && i > 0 && SameCoordinates(PointOf(points[i]), PointOf(points[0]))) {
      v[i] = v[0];
      continue;
    }
    const TablePoint t = ToTable(PointOf(points[i]), options);
    const bool texts = full && i < rows;
    const long double tableX = RoundCoordinate(coordRounding, t.decimalsX, t.x, texts ? &section.rows[i].x : nullptr);
    const long double tableY = RoundCoordinate(coordRounding, t.decimalsY, t.y, texts ? &section.rows[i].y : nullptr);
    v[i] = {tableX, tableY, t.decimalsX, t.decimalsY};
  }

  // One row per vertex but the closing one. The area alone needs only the
  // first double area sum; the second, the rows' texts, lengths and angles
  // are for the table.
  long double s1 = 0, s2 = 0;
  if (!full) {
    for (size_t i = 0; i < rows; ++i) {
      const size_t p = i == 0 ? n - 2 : i - 1;
      const long double dx = RoundCoordinate(coordRounding, v[i].decimalsX, v[i + 1].tableX - v[p].tableX, nullptr);
      s1 += dx * v[i].tableY;
    }
  }
  long double lastX = NAN, lastY = NAN, lastSlope = 0;  // the row before's side forward
  for (size_t i = 0; full && i < rows; ++i) {
    const size_t p = i == 0 ? n - 2 : i - 1;
    const size_t q = i + 1;
    const long double x = v[i].tableX, y = v[i].tableY;
    AreaRow& row = section.rows[i];
    const long double dx = RoundCoordinate(coordRounding, v[i].decimalsX, v[q].tableX - v[p].tableX, &row.dx);
    const long double dy = RoundCoordinate(coordRounding, v[i].decimalsY, v[q].tableY - v[p].tableY, &row.dy);
    const long double p1 = dx * y;
    const long double p2 = x * dy;
    s1 += p1;
    s2 += p2;

    row.name.assign(PointOf(points[i]).Name());
    CalculatedText(calc, p1, row.p1);
    CalculatedText(calc, p2, row.p2);
    row.lengthUnits = std::rint(PointDistance(x, y, v[q].tableX, v[q].tableY) * 1000);
    row.length = row.lengthUnits / 1000;
    section.perimeter += row.length;

    // The side back to the previous vertex is that vertex's side forward,
    // reversed: the same quotient dy / dx, whose arc tangent is kept.
    const long double nextX = v[q].tableX - x, nextY = v[q].tableY - y;
    const long double prevX = v[p].tableX - x, prevY = v[p].tableY - y;
    const long double nextSlope = SlopeAngle(nextX, nextY);
    const bool reversed = prevX == -lastX && prevY == -lastY && prevY != 0;  // no zero of another sign
    const long double prevSlope = reversed ? lastSlope : SlopeAngle(prevX, prevY);
    lastX = nextX, lastY = nextY, lastSlope = nextSlope;
    const long double next = WholeSecondDegrees(DirectionAngle(nextX, nextY, nextSlope), &row.direction);
    const long double prev = WholeSecondDegrees(DirectionAngle(prevX, prevY, prevSlope), nullptr);
    long double beta = next - prev;
    if (beta < 0) beta += 360;
    if (beta >= 360) beta -= 360;
    row.included = ShowAngle(beta);
  }

  // The polygon: double areas, areas, and its machine area.
  long double area;
  if (full) {
    CalculatedText(calc, s1, section.s1);
    CalculatedText(calc, s2, section.s2);
    CalculatedText(calc, std::fabs(s2 / 2), section.a2);
    area = CalculatedText(calc, std::fabs(s1 / 2), section.a1);
  } else {
    section.s1.clear();
    section.s2.clear();
    section.a1.clear();
    section.a2.clear();
    area = CalculatedValue(calc, std::fabs(s1 / 2));
  }
  section.polygonMachineArea = FormatArea(options.AreaRounding, area);
  section.machineArea = section.polygonMachineArea;
  if (input.arcs.empty()) return;

  // Arc sides: a positive radius adds its circular segment, a negative one
  // takes it away, whichever way round the parcel runs.
  long double segments = 0;
  for (size_t k = 0; k < input.arcs.size(); ++k) {
    const BlockArc& arc = input.arcs[k];
    AreaArcRow row;
    const AreaPoint& a = PointOf(input.arcEnds[2 * k]);
    const AreaPoint& b = PointOf(input.arcEnds[2 * k + 1]);
    const TablePoint ta = ToTable(a, options), tb = ToTable(b, options);
    const long double xa = RoundCoordinate(coordRounding, ta.decimalsX, ta.x, nullptr);
    const long double ya = RoundCoordinate(coordRounding, ta.decimalsY, ta.y, nullptr);
    const long double xb = RoundCoordinate(coordRounding, tb.decimalsX, tb.x, nullptr);
    const long double yb = RoundCoordinate(coordRounding, tb.decimalsY, tb.y, nullptr);
    const long double r = ToMetres(arc.radius, options);
    row.radius = r;
    row.chord = std::sqrt((xb - xa) * (xb - xa) + (yb - ya) * (yb - ya));
    // The arc was accepted against its drawn chord; a chord lengthened by the
    // rounding of the table's coordinates past the diameter is a half circle.
    const long double ratio = std::min(row.chord / (2 * std::fabs(r)), 1.0L);
    const long double half = std::asin(ratio);
    const long double ia = 2 * half;
    const long double g = r * r * (ia - std::sin(ia)) / 2;
    row.segment = r >= 0 ? g : -g;
    segments += row.segment;
    if (!full) continue;
    row.startName = ArcPointName(a, arc.from);
    row.endName = ArcPointName(b, arc.to);
    WholeSecondDegrees(ia, &row.centralAngle);
    WholeSecondDegrees(half, &row.halfAngle);
    row.tangent = std::tan(half) * r;
    row.secant = (1 / std::cos(half) - 1) * r;
    row.curve = r * ia;
    row.height = std::cos(half) * r;
    row.segmentText = FormatCalculated(calc, row.segment);
    section.arcs.push_back(std::move(row));
  }
  section.subtotal = FormatCalculated(calc, segments);
  const long double total = TextValue(section.subtotal) + area;
  section.total = FormatArea(calc, total);
  section.machineArea = FormatArea(options.AreaRounding, total);
}

}  // namespace kv
