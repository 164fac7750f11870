#include "area/ParcelArea.h"

#include <algorithm>
#include <cmath>
#include <iterator>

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

bool SameCoordinates(const AreaPoint& a, const AreaPoint& b) {
  return a.x == b.x && a.y == b.y && a.decimalsX == b.decimalsX && a.decimalsY == b.decimalsY;
}

std::string ArcPointName(const AreaPoint& p, int32_t number) {
  return Trim(p.Name()).empty() ? std::to_string(number) : std::string(p.Name());
}

// A vertex of the ring in table axes: its coordinates as rounded for the
// table, and the decimals of the differences.
struct TableVertex {
  long double tableX, tableY;
  int decimalsX, decimalsY;
};

// The ring in table axes, rounded for the table. Most rings are short: theirs
// fit here without an allocation.
class TableRing {
 public:
  // `rows`, when given, get each vertex's coordinate texts (the closing
  // vertex, a copy of the first, has no row of its own).
  TableRing(std::span<const AreaPoint> ring, const ConversionOptions& o, std::vector<AreaRow>* rows) {
    const size_t n = ring.size();
    if (n > std::size(short_)) long_.resize(n);
    v_ = long_.empty() ? short_ : long_.data();
    n_ = n;
    const size_t last = Rows();
    for (size_t i = 0; i < n; ++i) {
      // The closing vertex repeats the first: its coordinates round alike.
      if (i == last && i > 0 && SameCoordinates(ring[i], ring[0])) {
        v_[i] = v_[0];
        continue;
      }
      const TablePoint t = ToTable(ring[i], o);
      const bool texts = rows && i < last;
      const long double x = RoundCoordinate(o.CoordRounding, t.decimalsX, t.x, texts ? &(*rows)[i].x : nullptr);
      const long double y = RoundCoordinate(o.CoordRounding, t.decimalsY, t.y, texts ? &(*rows)[i].y : nullptr);
      v_[i] = {x, y, t.decimalsX, t.decimalsY};
    }
  }
  TableRing(const TableRing&) = delete;
  TableRing& operator=(const TableRing&) = delete;
  // One row per vertex but the closing one.
  size_t Rows() const { return n_ == 0 ? 0 : n_ - 1; }
  const TableVertex& operator[](size_t i) const { return v_[i]; }
  // The vertex before row i's, around the ring.
  size_t Before(size_t i) const { return i == 0 ? n_ - 2 : i - 1; }

 private:
  TableVertex short_[16];
  std::vector<TableVertex> long_;
  TableVertex* v_ = short_;
  size_t n_ = 0;
};

// The circular segment of an arc side, with the radius's sign: a positive
// radius adds it, a negative one takes it away, whichever way round the
// parcel runs. `row`, when given, gets the arc's elements.
long double ArcSegment(const AreaArc& arc, const ConversionOptions& o, AreaArcRow* row) {
  const TablePoint ta = ToTable(arc.start, o), tb = ToTable(arc.end, o);
  const int coordRounding = o.CoordRounding;
  const long double xa = RoundCoordinate(coordRounding, ta.decimalsX, ta.x, nullptr);
  const long double ya = RoundCoordinate(coordRounding, ta.decimalsY, ta.y, nullptr);
  const long double xb = RoundCoordinate(coordRounding, tb.decimalsX, tb.x, nullptr);
  const long double yb = RoundCoordinate(coordRounding, tb.decimalsY, tb.y, nullptr);
  const long double r = ToMetres(arc.radius, o);
  const long double chord = std::sqrt((xb - xa) * (xb - xa) + (yb - ya) * (yb - ya));
  // The arc was accepted against its drawn chord; a chord lengthened by the
  // rounding of the table's coordinates past the diameter is a half circle.
  const long double ratio = std::min(chord / (2 * std::fabs(r)), 1.0L);
  const long double half = std::asin(ratio);
  const long double ia = 2 * half;
  const long double g = r * r * (ia - std::sin(ia)) / 2;
  const long double segment = r >= 0 ? g : -g;
  if (!row) return segment;
  row->radius = r;
  row->chord = chord;
  row->segment = segment;
  row->startName = ArcPointName(arc.start, arc.from);
  row->endName = ArcPointName(arc.end, arc.to);
  WholeSecondDegrees(ia, &row->centralAngle);
  WholeSecondDegrees(half, &row->halfAngle);
  row->tangent = std::tan(half) * r;
  row->secant = (1 / std::cos(half) - 1) * r;
  row->curve = r * ia;
  row->height = std::cos(half) * r;
  row->segmentText = FormatCalculated(o.CalcRounding, segment);
  return segment;
}

// The total of the polygon's area and the arcs' segments: the segments'
// subtotal at the calculation's rounding, read back and added; then the
// machine area. `subtotal` and `total` get their texts when given.
std::string MachineArea(long double polygonArea, long double segments, const ConversionOptions& o,
                        std::string* subtotal, std::string* total) {
  const std::string sub = FormatCalculated(o.CalcRounding, segments);
  const long double sum = TextValue(sub) + polygonArea;
  if (total) *total = FormatArea(o.CalcRounding, sum);
  if (subtotal) *subtotal = sub;
  return FormatArea(o.AreaRounding, sum);
}

}  // namespace

void AppendParcel(const BlockRecord& block, const ConversionOptions& options, std::vector<AreaPoint>& ring,
                  std::vector<AreaArc>& arcs) {
  const std::span<const BlockVertex> vertices = block.vertices;
  for (const BlockVertex& v : vertices) ring.push_back(AreaPoint::Of(v.point));
  if (!vertices.empty() && vertices.back().number != vertices.front().number)
    ring.push_back(AreaPoint::Of(vertices.front().point));
  // Radius 0, or shorter than half the chord: the side is drawn straight, and
  // it is a straight side of the area as well; with parcel lines not drawn,
  // every side is.
  if (!options.DrawParcelLines) return;
  for (const BlockArc& arc : block.arcs) {
    const long double r = arc.radius;
    if (!arc.defined || !std::isfinite(r) || r == 0 || std::fabs(r) < arc.halfChord) continue;
    arcs.push_back({arc.from, arc.to, r, AreaPoint::Of(arc.fromPoint), AreaPoint::Of(arc.toPoint)});
  }
}

long double ParcelAreaBeforeDisplay(const ParcelView& parcel, const ConversionOptions& options) {
  // The area alone needs only the first double area sum.
  const TableRing v(parcel.ring, options, nullptr);
  long double s1 = 0;
  for (size_t i = 0; i < v.Rows(); ++i) {
    const size_t p = v.Before(i);
    const long double dx = RoundCoordinate(options.CoordRounding, v[i].decimalsX, v[i + 1].tableX - v[p].tableX, nullptr);
    s1 += dx * v[i].tableY;
  }
  const long double area = CalculatedValue(options.CalcRounding, std::fabs(s1 / 2));
  if (parcel.arcs.empty()) return area;
  long double segments = 0;
  for (const AreaArc& arc : parcel.arcs) segments += ArcSegment(arc, options, nullptr);
  // MachineArea's sum: the subtotal's text read back, plus the polygon's area.
  return TextValue(FormatCalculated(options.CalcRounding, segments)) + area;
}

std::string ParcelMachineArea(const ParcelView& parcel, const ConversionOptions& options) {
  return FormatArea(options.AreaRounding, ParcelAreaBeforeDisplay(parcel, options));
}

AreaSection ComputeAreaSection(const ParcelView& parcel, std::string_view key, const ConversionOptions& options) {
  AreaSection section;
  ComputeAreaSection(parcel, key, options, section);
  return section;
}

void ComputeAreaSection(const ParcelView& parcel, std::string_view key, const ConversionOptions& options,
                        AreaSection& section) {
  const int coordRounding = options.CoordRounding;
  const int calc = options.CalcRounding;
  section.key.assign(key);
  section.perimeter = 0;
  section.arcs.clear();
  section.subtotal.clear();
  section.total.clear();
  // Rows kept from a section before keep their room.
  section.rows.resize(parcel.ring.empty() ? 0 : parcel.ring.size() - 1);
  const TableRing v(parcel.ring, options, &section.rows);

  long double s1 = 0, s2 = 0;
  long double lastX = NAN, lastY = NAN, lastSlope = 0;  // the row before's side forward
  for (size_t i = 0; i < v.Rows(); ++i) {
    const size_t p = v.Before(i);
    const size_t q = i + 1;
    const long double x = v[i].tableX, y = v[i].tableY;
    AreaRow& row = section.rows[i];
    const long double dx = RoundCoordinate(coordRounding, v[i].decimalsX, v[q].tableX - v[p].tableX, &row.dx);
    const long double dy = RoundCoordinate(coordRounding, v[i].decimalsY, v[q].tableY - v[p].tableY, &row.dy);
    const long double p1 = dx * y;
    const long double p2 = x * dy;
    s1 += p1;
    s2 += p2;

    row.name.assign(parcel.ring[i].Name());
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
  CalculatedText(calc, s1, section.s1);
  CalculatedText(calc, s2, section.s2);
  CalculatedText(calc, std::fabs(s2 / 2), section.a2);
  const long double area = CalculatedText(calc, std::fabs(s1 / 2), section.a1);
  section.polygonMachineArea = FormatArea(options.AreaRounding, area);
  section.machineArea = section.polygonMachineArea;
  if (parcel.arcs.empty()) return;

  long double segments = 0;
  for (const AreaArc& arc : parcel.arcs) {
    AreaArcRow& row = section.arcs.emplace_back();
    segments += ArcSegment(arc, options, &row);
  }
  section.machineArea = MachineArea(area, segments, options, &section.subtotal, &section.total);
}

}  // namespace kv
