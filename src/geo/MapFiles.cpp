#include "geo/MapFiles.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <span>
#include <system_error>
#include <thread>
#include <vector>

#include "area/ParcelArea.h"
#include "area/Rounding.h"
#include "geo/JsonText.h"
#include "geo/ParcelShape.h"
#include "geo/PlaneRectangular.h"
#include "text/Errors.h"
#include "text/Fields.h"
#include "text/File.h"
#include "text/LineWriter.h"
#include "text/Literals.h"
#include "text/WorkFiles.h"

// What a map wants is the data, not the drawing: every point and every block
// whatever the drawing's switches say, in the survey's own coordinates (the
// drawing's origins, rotation and scale are not applied), arcs drawn as
// points along them. The reading only copies what it hands over; a worker
// of the output's own projects, shapes and writes, in the file's order.

namespace kv {

std::string GeoJsonName(const std::string& outputName) { return ChangeExtension(outputName, ".geojson"); }

std::string AreaCsvName(const std::string& outputName) {
  return ChangeExtension(outputName, PathTail(lit::kAreaCsvSuffix));
}

std::string MapOptionsProblem(const ConversionOptions& options) {
  if (options.WriteGeoJson && !IsPlaneZone(options.GeoZone)) return std::string(lit::kNoZone);
  return {};
}

namespace {

// The points and blocks of a run handed to the map's writer, copied as they
// come, in their order: a batch. Texts are kept in one text, numbers in
// lists of their own; nothing is made or freed an item once the lists have
// their room.
struct MapBatch {
  struct Text {
    uint32_t at = 0, size = 0;
  };
  struct PointItem {
    int32_t number = 0;
    PlanePoint plane;
    Text name, height, x, y;
  };
  struct ArcItem {
    int32_t from = 0, to = 0;
    uint32_t vertex = 0;
    bool closing = false, defined = false, counterClockwise = false;
    long double radius = 0;  // as read, in the SIMA file's unit
  };
  struct BlockItem {
    BlockKind kind = BlockKind::Parcel;
    int32_t number = 0;
    int64_t vertexCount = 0;
    bool shown = false;  // the area table has a section for it
    Text key;
    uint32_t vertices = 0, vertexItems = 0;  // in `vertexNumbers`
    uint32_t arcs = 0, arcItems = 0;          // in `arcs`
    uint32_t ring = 0, ringSize = 0;          // in `areaRing`, when shown
    uint32_t areaArcs = 0, areaArcCount = 0;  // in `areaArcs`, when shown
  };
  struct Item {
    bool block = false;
    uint32_t index = 0;  // in `points` or `blocks`
    int64_t line = 0;
  };
  std::vector<Item> items;
  std::vector<PointItem> points;
  std::vector<BlockItem> blocks;
  std::vector<int32_t> vertexNumbers;
  std::vector<ArcItem> arcs;
  std::vector<AreaPoint> areaRing;  // the area table's points (without names)
  std::vector<AreaArc> areaArcs;
  std::string texts;

  // How much the batch holds, to hand it over by.
  size_t Weight() const { return items.size() + vertexNumbers.size() + areaRing.size(); }
  Text Keep(std::string_view text) {
    const Text t{static_cast<uint32_t>(texts.size()), static_cast<uint32_t>(text.size())};
    texts.append(text);
    return t;
  }
  std::string_view View(Text t) const { return std::string_view(texts).substr(t.at, t.size); }

  void AddPoint(const PointRecord& p, PlanePoint plane) {
    items.push_back({false, static_cast<uint32_t>(points.size()), p.line});
    points.push_back({p.number, plane, Keep(p.name), Keep(p.simaZ), Keep(TrimmedView(p.simaX)),
                      Keep(TrimmedView(p.simaY))});
  }
  void AddBlock(const BlockRecord& b, const ConversionOptions& options) {
    BlockItem block;
    block.kind = b.kind;
    block.number = b.number;
    block.vertexCount = b.vertexCount;
    block.key = Keep(b.key);
    block.vertices = static_cast<uint32_t>(vertexNumbers.size());
    for (const BlockVertex& v : b.vertices) vertexNumbers.push_back(v.number);
    block.vertexItems = static_cast<uint32_t>(b.vertices.size());
    block.arcs = static_cast<uint32_t>(arcs.size());
    for (const BlockArc& a : b.arcs)
      arcs.push_back({a.from, a.to, static_cast<uint32_t>(a.vertex), a.closing, a.defined, a.bulge > 0, a.simaRadius});
    block.arcItems = static_cast<uint32_t>(b.arcs.size());
    // The area table's number needs the points as the block's end gives
    // them; their names are the reader's and are not kept.
    block.shown = AreaShownFor(b, options);
    if (block.shown) {
      block.ring = static_cast<uint32_t>(areaRing.size());
      block.areaArcs = static_cast<uint32_t>(areaArcs.size());
      AppendParcel(b, options, areaRing, areaArcs);
      for (size_t i = block.ring; i < areaRing.size(); ++i) areaRing[i].name = {};
      for (size_t i = block.areaArcs; i < areaArcs.size(); ++i) areaArcs[i].start.name = areaArcs[i].end.name = {};
      block.ringSize = static_cast<uint32_t>(areaRing.size() - block.ring);
      block.areaArcCount = static_cast<uint32_t>(areaArcs.size() - block.areaArcs);
    }
    items.push_back({true, static_cast<uint32_t>(blocks.size()), b.line});
    blocks.push_back(block);
  }
  // Emptied for the next points and blocks, keeping the room of its lists
  // (not of an unusually long block's).
  void Empty() noexcept {
    constexpr size_t kKept = 1 << 16;
    if (vertexNumbers.capacity() > kKept) vertexNumbers = {};
    if (arcs.capacity() > kKept) arcs = {};
    if (areaRing.capacity() > kKept) areaRing = {};
    if (areaArcs.capacity() > kKept) areaArcs = {};
    if (texts.capacity() > 64 * kKept) texts = {};
    items.clear();
    points.clear();
    blocks.clear();
    vertexNumbers.clear();
    arcs.clear();
    areaRing.clear();
    areaArcs.clear();
    texts.clear();
  }
};

// The points of the run as the map reads them, by number: where each lies
// in the plane and on the earth, as last defined. 32 bytes a number, in
// pages of 4096 numbers made as they are first used.
class MapPoints {
 public:
  struct Entry {
    PlanePoint plane{NAN, NAN};  // NaN: no A01 defined the number
    double latitude = 0, longitude = 0;
  };
  const Entry* Find(int32_t number) const {
    const size_t page = static_cast<uint32_t>(number) >> kPageBits;
    if (number < 0 || page >= pages_.size() || !pages_[page]) return nullptr;
    const Entry& e = pages_[page][number & (kPageSize - 1)];
    return std::isnan(e.plane.x) ? nullptr : &e;
  }
  Entry& At(int32_t number) {
    const size_t page = static_cast<uint32_t>(number) >> kPageBits;
    if (page >= pages_.size()) pages_.resize(page + 1);
    if (!pages_[page]) pages_[page] = std::make_unique<Entry[]>(kPageSize);
    return pages_[page][number & (kPageSize - 1)];
  }

 private:
  static constexpr int kPageBits = 12;
  static constexpr int32_t kPageSize = 1 << kPageBits;
  std::vector<std::unique_ptr<Entry[]>> pages_;
};

// A point of a block's outline: in the plane and on the earth.
struct MapVertex {
  PlanePoint plane;
  double latitude = 0, longitude = 0;
};

// A position as written: longitude and latitude in units of 10^-9 degree.
struct Position {
  int64_t longitude = 0, latitude = 0;
  bool operator==(const Position&) const = default;
};

// Twice the signed area of a closed ring of positions, counter-clockwise
// positive, exact for rings of a few degrees.
long double TwiceArea(const std::vector<Position>& ring) {
  if (ring.size() < 4) return 0;
  const int64_t ox = ring[0].longitude, oy = ring[0].latitude;
  long double sum = 0;
  for (size_t i = 1; i + 1 < ring.size(); ++i) {
    const long double x1 = ring[i].longitude - ox, y1 = ring[i].latitude - oy;
    const long double x2 = ring[i + 1].longitude - ox, y2 = ring[i + 1].latitude - oy;
    sum += x1 * y2 - x2 * y1;
  }
  return sum;
}

void AppendPositions(std::string& out, const std::vector<Position>& positions, bool reversed) {
  out.push_back('[');
  const size_t n = positions.size();
  for (size_t k = 0; k < n; ++k) {
    const Position& p = positions[reversed ? n - 1 - k : k];
    AppendPosition(out, p.longitude, p.latitude, k > 0);
  }
  out.push_back(']');
}

// A field of the CSV file: quoted when it holds a comma, a quote or a line end.
void AppendCsvField(std::string& out, std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    out.append(text);
    return;
  }
  out.push_back('"');
  for (char c : text) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

constexpr std::string_view kSquareMetreUtf8 = "\xE3\x8E\xA1";  // ㎡

// A parcel's area as the files write it: the area table's number (an
// extended real, written so that it reads back as the very number), or the
// unrounded one (a double, whose digits are all it means); none for an open line.
struct BlockArea {
  enum class Kind { None, Table, Exact } kind = Kind::None;
  long double table = 0;
  double exact = 0;
  void AppendTo(std::string& out) const {
    if (kind == Kind::Table) AppendNumber(out, table);
    else if (kind == Kind::Exact) AppendNumber(out, exact);
  }
};

// Below this, twice a parcel's area in square metres (as drawn, with its
// arcs) is no area: the parcel is a line.
constexpr long double kNoArea = 2e-6L;

// Writes the map files from the batches, item by item in the file's order:
// the files and the points as the map reads them are its own.
class MapWriter {
 public:
  explicit MapWriter(const ConversionOptions& opt)
      : opt_(opt), unit_(opt.InputUnitMm ? 1000.0L : 1.0L), zone_(opt.GeoZone) {}

  void Begin();
  // Every item of `batch`; `line` names the item being written when it fails.
  void Write(const MapBatch& batch, int64_t& line);
  // The files' ends; closes them.
  void End();
  // Puts the files in place, then flushes their folder.
  void Commit();

 private:
  void Point(const MapBatch& batch, const MapBatch::PointItem& p);
  void Block(const MapBatch& batch, const MapBatch::BlockItem& b);
  MapVertex Locate(PlanePoint p) const {
    const LatLon g = PlaneToLatLon(zone_, p.y, p.x);
    return {p, g.latitude, g.longitude};
  }
  // The outline of `b` as drawn: its vertices that are defined points, with
  // the points along its arc sides (the closing one too for a parcel); the
  // vertices alone in `ring_` and its drawn arc sides in `sides_`.
  void Outline(const MapBatch& batch, const MapBatch::BlockItem& b);
  void AddArc(const MapVertex& from, const MapVertex& to, const MapBatch::ArcItem& arc);
  // The outline as written positions (repeats after one another dropped),
  // closed for a parcel.
  void Positions(bool closed);
  void WriteGeometry(std::string& out, bool parcel);
  void WriteBlockFeature(const MapBatch& batch, const MapBatch::BlockItem& b, const BlockArea& area,
                         const std::string* areaText);
  void WriteCsvRow(const MapBatch& batch, const MapBatch::BlockItem& b, const BlockArea& area,
                   const std::string* areaText);
  // The next feature's place in the file.
  std::string& NextFeature() {
    geo_.Raw(features_++ == 0 ? std::string_view() : std::string_view(",\n"));
    return geo_.Buffer();
  }

  const ConversionOptions& opt_;
  const long double unit_;  // SIMA units to the metre
  const int zone_;
  LineWriter geo_, csv_;  // their working files removed unless put in place
  int64_t features_ = 0;
  MapPoints points_;
  // Room for a block, kept from block to block.
  std::vector<MapVertex> outline_;
  std::vector<PlanePoint> ring_, arcPoints_, drawn_;
  std::vector<AreaSide> sides_;
  std::vector<Position> positions_;
  std::string row_, areaText_;
};

void MapWriter::Begin() {
  if (opt_.WriteGeoJson) {
    geo_.CreateOutput(GeoJsonName(opt_.OutputName), opt_.OutputName);
    geo_.Raw("{\"type\":\"FeatureCollection\",\"features\":[\n");
  }
  if (opt_.WriteAreaCsv) {
    csv_.CreateOutput(AreaCsvName(opt_.OutputName), opt_.OutputName);
    csv_.Line("key,name,kind,vertices,area_m2,area_text");
  }
}

void MapWriter::Write(const MapBatch& batch, int64_t& line) {
  for (const MapBatch::Item& item : batch.items) {
    line = item.line;
    if (item.block) Block(batch, batch.blocks[item.index]);
    else Point(batch, batch.points[item.index]);
  }
}

void MapWriter::Point(const MapBatch& batch, const MapBatch::PointItem& p) {
  MapPoints::Entry& e = points_.At(p.number);
  e.plane = p.plane;
  if (!opt_.WriteGeoJson) return;
  const LatLon g = PlaneToLatLon(zone_, e.plane.y, e.plane.x);
  e.latitude = g.latitude;
  e.longitude = g.longitude;

  std::string& out = NextFeature();
  out.append("{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":");
  AppendPosition(out, DegreeUnits(e.longitude), DegreeUnits(e.latitude), false);
  out.append("},\"properties\":{\"number\":");
  AppendInteger(out, p.number);
  out.append(",\"name\":");
  AppendJsonString(out, batch.View(p.name));
  out.append(",\"height\":");
  // The height as the file writes it (the unit setting is the plane
  // coordinates', as the drawing has it): its own text when JSON reads it as
  // it is, else its value.
  const std::string_view heightText = batch.View(p.height);
  long double height;
  if (IsJsonNumberText(heightText)) out.append(heightText);
  else if (!heightText.empty() && TryParseStrictReal(heightText, height)) AppendNumber(out, height);
  else out.append("null");
  out.append(",\"x\":");
  AppendJsonString(out, batch.View(p.x));
  out.append(",\"y\":");
  AppendJsonString(out, batch.View(p.y));
  out.append("}}");
}

void MapWriter::AddArc(const MapVertex& from, const MapVertex& to, const MapBatch::ArcItem& arc) {
  const double radius = static_cast<double>(arc.radius / unit_);
  sides_.push_back({from.plane, to.plane, radius});
  if (!opt_.WriteGeoJson) return;
  arcPoints_.clear();
  AppendArcPoints(from.plane, to.plane, radius, arc.counterClockwise, kArcTolerance, arcPoints_);
  const size_t n = arcPoints_.size();
  if (n == 0) return;
  // Every few points one is projected, no two of them farther apart than a
  // short span; those between are placed by the span they lie on. Point j
  // of the arc: 0 its start, n + 1 its end.
  const PlanePoint first = arcPoints_[0];
  const double spacing = std::hypot(first.x - from.plane.x, first.y - from.plane.y);
  const size_t every = spacing > 0 && spacing < kShortSpan ? static_cast<size_t>(kShortSpan / spacing) : 1;
  MapVertex a = from;
  for (size_t ja = 0; ja < n + 1;) {
    const size_t jb = std::min(ja + every, n + 1);
    const MapVertex b = jb == n + 1 ? to : Locate(arcPoints_[jb - 1]);
    if (jb > ja + 1) {
      const ShortSpan span(a.plane.y, a.plane.x, {a.latitude, a.longitude}, b.plane.y, b.plane.x,
                           {b.latitude, b.longitude});
      for (size_t j = ja + 1; j < jb; ++j) {
        const PlanePoint p = arcPoints_[j - 1];
        const LatLon g = span.At(p.y, p.x);
        outline_.push_back({p, g.latitude, g.longitude});
      }
    }
    if (jb != n + 1) outline_.push_back(b);
    a = b;
    ja = jb;
  }
}

void MapWriter::Outline(const MapBatch& batch, const MapBatch::BlockItem& b) {
  outline_.clear();
  ring_.clear();
  sides_.clear();
  const std::span<const int32_t> vertices(batch.vertexNumbers.data() + b.vertices, b.vertexItems);
  const std::span<const MapBatch::ArcItem> arcs(batch.arcs.data() + b.arcs, b.arcItems);
  size_t arcAt = 0;
  size_t last = SIZE_MAX;  // the vertex put last, when one was
  size_t first = SIZE_MAX;
  MapVertex lastVertex, firstVertex;
  for (size_t i = 0; i < vertices.size(); ++i) {
    // The arc side that ends at this vertex, bent as the drawing bends it.
    const MapBatch::ArcItem* bend = nullptr;
    for (; arcAt < arcs.size() && !arcs[arcAt].closing && arcs[arcAt].vertex <= i; ++arcAt)
      if (arcs[arcAt].vertex == i && arcs[arcAt].defined) bend = &arcs[arcAt];
    const MapPoints::Entry* e = points_.Find(vertices[i]);
    if (!e) continue;  // a point no A01 defined has no place
    const MapVertex v{e->plane, e->latitude, e->longitude};
    if (bend && last + 1 == i) AddArc(lastVertex, v, *bend);
    outline_.push_back(v);
    ring_.push_back(v.plane);
    if (first == SIZE_MAX) first = i, firstVertex = v;
    last = i;
    lastVertex = v;
  }
  if (b.kind != BlockKind::Parcel || first != 0 || last + 1 != vertices.size() || last == first) return;
  for (size_t a = arcAt; a < arcs.size(); ++a)
    if (arcs[a].closing && arcs[a].defined) AddArc(lastVertex, firstVertex, arcs[a]);
}

void MapWriter::Positions(bool closed) {
  positions_.clear();
  for (const MapVertex& v : outline_) {
    const Position p{DegreeUnits(v.longitude), DegreeUnits(v.latitude)};
    if (positions_.empty() || !(positions_.back() == p)) positions_.push_back(p);
  }
  if (closed && positions_.size() > 1 && !(positions_.back() == positions_.front()))
    positions_.push_back(positions_.front());
}

void MapWriter::WriteGeometry(std::string& out, bool parcel) {
  Positions(parcel);
  if (positions_.empty()) {
    out.append("null");
    return;
  }
  // A parcel that encloses an area is a polygon, its ring counter-clockwise;
  // one that does not (fewer than three distinct points, or all on a line)
  // is the line it is drawn as, and so is an open line.
  bool encloses = false;
  if (parcel) {
    drawn_.clear();
    for (const MapVertex& v : outline_) drawn_.push_back(v.plane);
    encloses = std::fabs(TwiceSignedArea(drawn_)) > kNoArea;
  }
  const long double twiceArea = encloses ? TwiceArea(positions_) : 0;
  if (twiceArea != 0) {
    out.append("{\"type\":\"Polygon\",\"coordinates\":[");
    AppendPositions(out, positions_, twiceArea < 0);
    out.append("]}");
    return;
  }
  if (positions_.size() == 1) positions_.push_back(positions_.front());
  out.append("{\"type\":\"LineString\",\"coordinates\":");
  AppendPositions(out, positions_, false);
  out.push_back('}');
}

void MapWriter::WriteBlockFeature(const MapBatch& batch, const MapBatch::BlockItem& b, const BlockArea& area,
                                  const std::string* areaText) {
  std::string& out = NextFeature();
  out.append("{\"type\":\"Feature\",\"geometry\":");
  WriteGeometry(out, b.kind == BlockKind::Parcel);
  out.append(",\"properties\":{\"key\":");
  AppendInteger(out, b.number);
  out.append(",\"name\":");
  AppendJsonString(out, batch.View(b.key));
  out.append(",\"kind\":");
  AppendInteger(out, static_cast<int>(b.kind));
  out.append(",\"vertices\":");
  AppendInteger(out, b.vertexCount);
  out.append(",\"area_m2\":");
  if (area.kind == BlockArea::Kind::None) out.append("null");
  else area.AppendTo(out);
  out.append(",\"area_text\":");
  if (areaText) {
    out.push_back('"');
    out.append(*areaText);  // digits, a sign and a point
    if (opt_.AreaUnitSuffix) out.append(kSquareMetreUtf8);
    out.push_back('"');
  } else {
    out.append("null");
  }
  out.append(",\"arcs\":[");
  const std::span<const MapBatch::ArcItem> arcs(batch.arcs.data() + b.arcs, b.arcItems);
  for (size_t i = 0; i < arcs.size(); ++i) {
    out.append(i ? ",{\"from\":" : "{\"from\":");
    AppendInteger(out, arcs[i].from);
    out.append(",\"to\":");
    AppendInteger(out, arcs[i].to);
    out.append(",\"radius\":");
    AppendNumber(out, arcs[i].radius / unit_);
    out.push_back('}');
  }
  out.append("]}}");
}

void MapWriter::WriteCsvRow(const MapBatch& batch, const MapBatch::BlockItem& b, const BlockArea& area,
                            const std::string* areaText) {
  std::string& row = row_;
  row.clear();
  AppendInteger(row, b.number);
  row.push_back(',');
  AppendCsvField(row, batch.View(b.key));
  row.push_back(',');
  AppendInteger(row, static_cast<int>(b.kind));
  row.push_back(',');
  AppendInteger(row, b.vertexCount);
  row.push_back(',');
  area.AppendTo(row);
  row.push_back(',');
  if (areaText) row.append(*areaText);
  csv_.Line(row);
}

void MapWriter::Block(const MapBatch& batch, const MapBatch::BlockItem& b) {
  Outline(batch, b);
  // The area: with areas shown, the number the area table shows rounded;
  // otherwise the same computation, unrounded, from the SIMA coordinates.
  BlockArea area;
  long double tableArea = 0;
  if (b.shown) {
    const ParcelView view{std::span<const AreaPoint>(batch.areaRing).subspan(b.ring, b.ringSize),
                          std::span<const AreaArc>(batch.areaArcs).subspan(b.areaArcs, b.areaArcCount)};
    tableArea = ParcelAreaBeforeDisplay(view, opt_);
    areaText_ = TrimmedView(FormatArea(opt_.AreaRounding, tableArea));
  }
  if (b.kind == BlockKind::Parcel) {
    if (b.shown) area = {BlockArea::Kind::Table, tableArea, 0};
    else area = {BlockArea::Kind::Exact, 0, static_cast<double>(ParcelAreaExact(ring_, sides_))};
  }
  const std::string* textOut = b.shown ? &areaText_ : nullptr;
  if (opt_.WriteGeoJson) WriteBlockFeature(batch, b, area, textOut);
  if (opt_.WriteAreaCsv) WriteCsvRow(batch, b, area, textOut);
}

void MapWriter::End() {
  if (opt_.WriteGeoJson) {
    geo_.Raw(features_ ? "\n]}\n" : "]}\n");
    geo_.Close();
  }
  if (opt_.WriteAreaCsv) csv_.Close();
}

void MapWriter::Commit() {
  if (!opt_.WriteGeoJson && !opt_.WriteAreaCsv) return;
  if (opt_.WriteGeoJson) geo_.Commit();
  if (opt_.WriteAreaCsv) csv_.Commit();
  SyncFolderOf(opt_.OutputName);
}

// The map files as an output of the run: the reading fills a batch; once it
// holds enough it is handed to the worker, which writes the batches in order
// while the reading goes on, and gives them back emptied to be filled again.
class MapOutput : public RunOutput {
 public:
  explicit MapOutput(const ConversionOptions& opt) : opt_(opt), unit_(opt.InputUnitMm ? 1000.0L : 1.0L), writer_(opt) {}
  ~MapOutput() override {
    StopWorker();
  }

  void Files(std::vector<std::string>& names) const override {
    if (opt_.WriteGeoJson) names.push_back(GeoJsonName(opt_.OutputName));
    if (opt_.WriteAreaCsv) names.push_back(AreaCsvName(opt_.OutputName));
  }
  void Begin() override {
    writer_.Begin();
    filling_ = std::make_unique<MapBatch>();
  }
  void Point(const PointRecord& p) override {
    // The point's plane coordinates in metres: the axes say which SIMA field
    // is the northing.
    const double x = static_cast<double>(p.simaXValue / unit_), y = static_cast<double>(p.simaYValue / unit_);
    filling_->AddPoint(p, opt_.SurveyAxes ? PlanePoint{y, x} : PlanePoint{x, y});
    if (filling_->Weight() >= kBatchWeight) HandOver();
  }
  void Block(const BlockRecord& b) override {
    filling_->AddBlock(b, opt_);
    if (filling_->Weight() >= kBatchWeight) HandOver();
  }
  // The rest goes to the worker, which writes it while the other outputs finish.
  void EndOfInput() override { HandOver(); }
  void Finish() override {
    HandOver();
    const LateFailure late = Settle();
    if (late.failure) std::rethrow_exception(late.failure);
    StopWorker();
    writer_.End();
  }
  void Commit() override { writer_.Commit(); }
  LateFailure Settle() noexcept override {
    std::unique_lock lock(mutex_);
    taken_.wait(lock, [&] { return handed_.empty() && !working_; });
    return {failure_, failedLine_};
  }

 private:
  // A batch is handed over at about kBatchWeight items and vertices; the
  // reading waits while the worker has more than kMaxHanded before it.
  static constexpr size_t kBatchWeight = 1 << 12;
  static constexpr size_t kMaxHanded = 1 << 15;

  // Writes `batch`: its failure, if any, with the line of the item that failed.
  struct Outcome {
    std::exception_ptr failure;
    int64_t line = 0;
  };
  Outcome WriteBatch(const MapBatch& batch) {
    Outcome outcome;
    try {
      writer_.Write(batch, outcome.line);
    } catch (...) {
      outcome.failure = std::current_exception();
    }
    return outcome;
  }
  // Keeps the first failure of all (under the lock while the worker runs).
  void Keep(const Outcome& outcome) {
    if (outcome.failure && !failure_) {
      failure_ = outcome.failure;
      failedLine_ = outcome.line;
    }
  }
  // Hands the filled batch to the worker (started on first need) and takes
  // an emptied one to fill; rethrows a failure of the worker. Where no
  // thread can be had, the batch is written at once.
  void HandOver();
  void Work();
  void StopWorker() noexcept;

  const ConversionOptions& opt_;
  const long double unit_;
  MapWriter writer_;  // the worker's while it runs
  std::unique_ptr<MapBatch> filling_;
  std::mutex mutex_;
  std::condition_variable handedOver_, taken_;
  // Under the lock: the batches waiting for the worker, in order, and those
  // it has emptied.
  std::vector<std::unique_ptr<MapBatch>> handed_, returned_;
  size_t handedWeight_ = 0;
  bool working_ = false, stopping_ = false;
  // The first failure and the SIMA line of its item (under the lock while
  // the worker runs).
  std::exception_ptr failure_;
  int64_t failedLine_ = 0;
  std::thread worker_;
  bool threadless_ = false;
};

void MapOutput::HandOver() {
  if (!filling_ || filling_->items.empty()) return;
  if (!threadless_ && !worker_.joinable()) {
    try {
      worker_ = std::thread(&MapOutput::Work, this);
    } catch (const std::system_error&) {
      threadless_ = true;
    }
  }
  if (threadless_) {
    if (!failure_) Keep(WriteBatch(*filling_));
    filling_->Empty();
    if (failure_) std::rethrow_exception(failure_);
    return;
  }
  const size_t weight = filling_->Weight();
  std::unique_ptr<MapBatch> next;
  {
    std::unique_lock lock(mutex_);
    taken_.wait(lock, [&] { return handed_.empty() || handedWeight_ + weight <= kMaxHanded; });
    if (failure_) std::rethrow_exception(failure_);
    handed_.push_back(std::move(filling_));
    handedWeight_ += weight;
    if (!returned_.empty()) {
      next = std::move(returned_.back());
      returned_.pop_back();
    }
  }
  handedOver_.notify_one();
  filling_ = next ? std::move(next) : std::make_unique<MapBatch>();
}

void MapOutput::Work() {
  std::vector<std::unique_ptr<MapBatch>> batches;
  std::unique_lock lock(mutex_);
  for (;;) {
    handedOver_.wait(lock, [&] { return stopping_ || !handed_.empty(); });
    if (stopping_) return;
    batches.swap(handed_);
    handedWeight_ = 0;
    working_ = true;
    // After a failure the rest is dropped: the run stops with it.
    bool failed = static_cast<bool>(failure_);
    lock.unlock();
    taken_.notify_all();
    Outcome outcome;
    for (const std::unique_ptr<MapBatch>& batch : batches) {
      if (!failed) {
        outcome = WriteBatch(*batch);
        failed = static_cast<bool>(outcome.failure);
      }
      batch->Empty();
    }
    lock.lock();
    Keep(outcome);
    // The emptied batches go back to the reading; when no room can be had
    // for them they are dropped.
    try {
      for (std::unique_ptr<MapBatch>& batch : batches) returned_.push_back(std::move(batch));
    } catch (...) {
    }
    batches.clear();
    working_ = false;
    taken_.notify_all();
  }
}

void MapOutput::StopWorker() noexcept {
  if (!worker_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  handedOver_.notify_one();
  worker_.join();
}

}  // namespace

std::unique_ptr<RunOutput> MakeMapOutput(const ConversionOptions& options) {
  if (!options.WriteGeoJson && !options.WriteAreaCsv) return nullptr;
  return std::make_unique<MapOutput>(options);
}

}  // namespace kv
