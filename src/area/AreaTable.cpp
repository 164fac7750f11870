#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <string_view>

#include "area/AreaTable.h"
#include "text/Errors.h"
#include "text/File.h"
#include "text/FixedPoint.h"
#include "text/LineWriter.h"
#include "text/WorkFiles.h"
#include "text/Literals.h"

// The report section of one parcel: every line with its texts and widths.
// Widths count bytes of code page 932 text; a field never cuts its content.

namespace kv {

namespace {

std::string Cat(std::string_view a, std::string_view b, std::string_view c = {}) {
  std::string s(a);
  s.append(b);
  s.append(c);
  return s;
}

}  // namespace

void CheckAreaOptions(const ConversionOptions& options) {
  if (!options.ShowArea) return;
  const struct {
    int index;
    size_t items;
    std::string_view label;
  } boxes[] = {
      {options.CoordRounding, CoordRoundingItems().size(), lit::kBoxCoordRound},
      {options.CalcRounding, CalcRoundingItems().size(), lit::kBoxCalcRound},
      {options.AreaRounding, AreaRoundingItems().size(), lit::kBoxAreaRound},
  };
  std::string named;
  for (const auto& box : boxes) {
    if (box.index >= 0 && static_cast<size_t>(box.index) < box.items) continue;
    if (!named.empty()) named.append(lit::kListComma);
    named.append(Cat(lit::kQuoteOpen, box.label, lit::kQuoteClose));
  }
  if (!named.empty()) throw RunStopped(named + std::string(lit::kBoxUnselected));
}

void WidenAreaColumns(AreaColumnWidths& widths, const AreaSection& section) {
  auto widen = [](int& width, const std::string& text) { width = std::max(width, static_cast<int>(text.size())); };
  for (const AreaRow& row : section.rows) {
    widen(widths.XWidth, row.x);
    widen(widths.XDiffWidth, row.dx);
    widen(widths.YWidth, row.y);
    widen(widths.YDiffWidth, row.dy);
    widen(widths.XDiffYWidth, row.p1);
    widen(widths.XYDiffWidth, row.p2);
  }
}

namespace {

// A line laid out in place, in room kept from line to line: each field makes
// its room and puts its bytes, without a check of its own per byte.
class LineLayout {
 public:
  void Clear() { size_ = 0; }
  std::string_view View() const { return {buf_.data(), size_}; }
  void Put(std::string_view text) { Copy(Room(text.size()), text); }
  void Put(char c) { *Room(1) = c; }
  void Repeat(char c, size_t count) { std::char_traits<char>::assign(Room(count), count, c); }
  // `text` right-aligned in `width` bytes ("%*s").
  void Pad(std::string_view text, int width) {
    const size_t blanks = static_cast<int>(text.size()) < width ? width - text.size() : 0;
    char* at = Room(blanks + text.size());
    // A field's few blanks are put as one block of the slack's size: the
    // bytes past them are the text's, put next.
    if (blanks <= kSlack) std::memcpy(at, kBlanks, kSlack);
    else std::char_traits<char>::assign(at, blanks, ' ');
    Copy(at + blanks, text);
  }
  void PadInt(int32_t value, int width) {
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    Pad(std::string_view(digits, static_cast<size_t>(end - digits)), width);
  }
  // "%5d%3d%3d". Numbers that fit their fields, as a shown angle's always
  // do, have their digits put straight over the fields' blanks.
  void PadAngle(const ShownAngle& a) {
    if (a.degrees < 0 || a.degrees > 99999 || a.minutes < 0 || a.minutes > 999 || a.seconds < 0 || a.seconds > 999) {
      PadInt(a.degrees, 5);
      PadInt(a.minutes, 3);
      PadInt(a.seconds, 3);
      return;
    }
    char* at = Room(11);
    std::memcpy(at, kBlanks, 16);
    WriteDigitsBackward(at + 5, static_cast<uint32_t>(a.degrees));
    WriteDigitsBackward(at + 8, static_cast<uint32_t>(a.minutes));
    WriteDigitsBackward(at + 11, static_cast<uint32_t>(a.seconds));
  }
  void Fixed(long double value, int width, int decimals) {
    number_.clear();
    AppendFixed(number_, value, width, decimals);
    Put(number_);
  }
  // The same for value = units / 10^decimals with a whole `units`, read
  // from its digits where they hold it.
  void Fixed(long double value, long double units, int width, int decimals) {
    if (!(std::fabs(units) < kWholeUnitsLimit)) return Fixed(value, width, decimals);
    char digits[32];
    Pad(WholeUnitsDigits(units, decimals, digits), width);
  }

 private:
  // Room for `bytes` more, with kSlack bytes to spare after them.
  static constexpr size_t kSlack = 32;
  static constexpr char kBlanks[kSlack + 1] = "                                ";
  char* Room(size_t bytes) {
    if (buf_.size() - size_ < bytes + kSlack) Grow(bytes + kSlack);
    char* at = buf_.data() + size_;
    size_ += bytes;
    return at;
  }
  void Grow(size_t bytes) { buf_.resize(std::max(2 * buf_.size(), size_ + bytes)); }
  // The short texts of the fields are copied in a few moves of their own,
  // each within the text.
  static void Copy(char* to, std::string_view text) {
    const char* from = text.data();
    const size_t n = text.size();
    if (n >= 8 && n <= 16) {
      std::memcpy(to, from, 8);
      std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4 && n < 8) {
      std::memcpy(to, from, 4);
      std::memcpy(to + n - 4, from + n - 4, 4);
    } else {
      std::char_traits<char>::copy(to, from, n);
    }
  }
  std::string buf_;
  size_t size_ = 0;
  std::string number_;
};

}  // namespace

// The lines of the sections of one table, laid out in the room of one line;
// the column titles are laid out again only when the widths have changed.
class SectionLayout {
 public:
  // The lines of `s`, each handed to `emit` as a view valid only during the call.
  template <class Out>
  void Emit(const AreaSection& s, const AreaColumnWidths& w, Out&& emit);

 private:
  const std::string& ColumnTitles(const AreaColumnWidths& w);
  template <class Out>
  void EmitRows(const AreaSection& s, const AreaColumnWidths& w, Out& emit);
  template <class Out>
  void EmitPolygon(const AreaSection& s, const AreaColumnWidths& w, Out& emit);
  template <class Out>
  void EmitArcs(const AreaSection& s, const AreaColumnWidths& w, Out& emit);
  template <class Out>
  void Rule(Out& emit, size_t lead, size_t dashes);
  template <class Out>
  void MachineArea(Out& emit, const std::string& area);

  LineLayout line_;
  std::string titles_;
  AreaColumnWidths titleWidths_;
  bool titled_ = false;
};

const std::string& SectionLayout::ColumnTitles(const AreaColumnWidths& w) {
  if (titled_ && titleWidths_ == w) return titles_;
  LineLayout& line = line_;
  line.Clear();
  line.Pad(lit::kAreaPointNumber, 4);
  line.Put(' ');
  line.Pad(Cat(" ", lit::kAreaPointName, " "), w.NameWidth + 2);
  line.Put(' ');
  line.Pad(lit::kAreaXCoord, w.XWidth);
  line.Put(' ');
  line.Pad("X(i+1)-X(i-1)", w.XDiffWidth);
  line.Put(' ');
  line.Pad(lit::kAreaYCoord, w.YWidth);
  line.Put(' ');
  line.Pad("Y(i+1)-Y(i-1)", w.YDiffWidth);
  line.Put(' ');
  line.Pad("X(i+1)-X(i-1) * Y(i)", w.XDiffYWidth);
  line.Put(' ');
  line.Pad("X(i) * Y(i+1)-Y(i-1)", w.XYDiffWidth);
  line.Put(' ');
  line.Pad(lit::kAreaDirection, 9);
  line.Put("  ");
  line.Pad(lit::kAreaIncluded, 9);
  line.Put(' ');
  line.Pad(lit::kAreaSideLength, 9);
  titles_.assign(line.View());
  titleWidths_ = w;
  titled_ = true;
  return titles_;
}

namespace {

const std::string kDoubleTitle = Cat(lit::kAreaDouble, " ");
const std::string kAreaTitle = Cat("  ", lit::kAreaArea, " ");
const std::string kArcAreaTitle = Cat(" ", lit::kAreaArea, " ");
const std::string kArcStartTitle = Cat(" ", lit::kAreaArcStart, " ");
const std::string kArcEndTitle = Cat(" ", lit::kAreaArcEnd, " ");
const std::string kSubtotalTitle = Cat(lit::kAreaSegmentSubtotal, " ");

}  // namespace

template <class Out>
void SectionLayout::Rule(Out& emit, size_t lead, size_t dashes) {
  line_.Clear();
  line_.Repeat(' ', lead);
  line_.Repeat('-', dashes);
  emit(line_.View());
}

// "機械面積" and its area, and the rule under it.
template <class Out>
void SectionLayout::MachineArea(Out& emit, const std::string& area) {
  LineLayout& line = line_;
  line.Clear();
  line.Repeat(' ', 28);
  line.Put(lit::kAreaMachine);
  line.Put(area);
  line.Put(' ');
  line.Put(lit::kAreaSquareMetre);
  line.Put(' ');
  emit(line.View());
  Rule(emit, 27, 29);
}

template <class Out>
void SectionLayout::Emit(const AreaSection& s, const AreaColumnWidths& w, Out&& emit) {
  LineLayout& line = line_;
  line.Clear();
  line.Put(lit::kAreaLot);
  line.Put("   [ ");
  line.Put(s.key);
  line.Put(" ]");
  emit(line.View());
  Rule(emit, 0, 69);
  emit(std::string_view(ColumnTitles(w)));
  EmitRows(s, w, emit);
  EmitPolygon(s, w, emit);
  if (!s.arcs.empty()) EmitArcs(s, w, emit);
}

template <class Out>
void SectionLayout::EmitRows(const AreaSection& s, const AreaColumnWidths& w, Out& emit) {
  LineLayout& line = line_;
  int number = 0;
  for (const AreaRow& row : s.rows) {
    line.Clear();
    line.PadInt(++number, 4);
    line.Put(" [");
    line.Pad(row.name, w.NameWidth);
    line.Put("] ");
    line.Pad(row.x, w.XWidth);
    line.Put(' ');
    line.Pad(row.dx, w.XDiffWidth);
    line.Put(' ');
    line.Pad(row.y, w.YWidth);
    line.Put(' ');
    line.Pad(row.dy, w.YDiffWidth);
    line.Put(' ');
    line.Pad(row.p1, w.XDiffYWidth);
    line.Put(' ');
    line.Pad(row.p2, w.XYDiffWidth);
    line.PadAngle(row.direction);
    line.PadAngle(row.included);
    line.Fixed(row.length, row.lengthUnits, 9, 3);
    emit(line.View());
  }
}

// The double area sums, the areas and the polygon's machine area.
template <class Out>
void SectionLayout::EmitPolygon(const AreaSection& s, const AreaColumnWidths& w, Out& emit) {
  LineLayout& line = line_;
  // The sums end where the rows' product columns begin.
  const int lead = w.NameWidth + w.XWidth + w.XDiffWidth + w.YWidth + w.YDiffWidth + 11;
  line.Clear();
  line.Pad(kDoubleTitle, lead);
  line.Put(' ');
  line.Pad(s.s1, w.XDiffYWidth);
  line.Put(' ');
  line.Pad(s.s2, w.XYDiffWidth);
  line.Repeat(' ', 22);
  line.Fixed(s.perimeter, 9, 3);
  emit(line.View());

  line.Clear();
  line.Pad(kAreaTitle, lead);
  line.Put(' ');
  line.Pad(s.a1, w.XDiffYWidth);
  line.Put(' ');
  line.Pad(s.a2, w.XYDiffWidth);
  emit(line.View());

  Rule(emit, 0, 56);
  MachineArea(emit, s.polygonMachineArea);
}

// The arc sides, their segments' subtotal and the parcel's machine area.
template <class Out>
void SectionLayout::EmitArcs(const AreaSection& s, const AreaColumnWidths& w, Out& emit) {
  LineLayout& line = line_;
  line.Clear();
  line.Pad(kArcStartTitle, w.NameWidth + 2);
  line.Pad(kArcEndTitle, w.NameWidth + 2);
  line.Repeat(' ', 5);
  line.Put(lit::kAreaArcColumns);
  line.Pad(kArcAreaTitle, w.XDiffYWidth + 2);
  emit(line.View());

  for (const AreaArcRow& arc : s.arcs) {
    line.Clear();
    line.Put('[');
    line.Pad(arc.startName, w.NameWidth);
    line.Put("] [");
    line.Pad(arc.endName, w.NameWidth);
    line.Put("] ");
    line.Fixed(arc.radius, 8, 3);
    line.Put("  ");
    line.Fixed(arc.chord, 9, 3);
    line.Put(' ');
    line.PadAngle(arc.centralAngle);
    line.Put(' ');
    line.PadAngle(arc.halfAngle);
    for (long double value : {arc.tangent, arc.secant, arc.curve, arc.height}) {
      line.Put(' ');
      line.Fixed(value, 9, 3);
    }
    line.Put(' ');
    line.Pad(arc.segmentText, w.XDiffYWidth);
    emit(line.View());
  }

  line.Clear();
  line.Pad(kSubtotalTitle, 2 * w.NameWidth + 89);
  line.Put(' ');
  line.Pad(s.subtotal, w.XDiffYWidth);
  emit(line.View());

  Rule(emit, 0, 56);
  line.Clear();
  line.Repeat(' ', 36);
  line.Put(s.total);
  emit(line.View());
  MachineArea(emit, s.machineArea);
  Rule(emit, 0, 70);
}

std::vector<std::string> AreaSectionLines(const AreaSection& s, const AreaColumnWidths& w) {
  std::vector<std::string> lines;
  lines.reserve(s.rows.size() + s.arcs.size() + 16);
  SectionLayout().Emit(s, w, [&lines](std::string_view line) { lines.emplace_back(line); });
  return lines;
}

AreaTableWriter::AreaTableWriter(size_t behindPoints)
    : layout_(std::make_unique<SectionLayout>()),
      section_(std::make_unique<AreaSection>()),
      behindPoints_(behindPoints) {}

void AreaTableWriter::Create(const std::string& path, const std::string& drawing) {
  if (drawing.empty()) file_.Create(path);
  else file_.CreateOutput(path, drawing);
  widths_ = AreaColumnWidths{};
  nameWidth_ = widths_.NameWidth;
}

void AreaTableWriter::WidenNameWidth(int bytes) { nameWidth_ = std::max(nameWidth_, bytes); }

std::unique_ptr<AreaTableWriter::Batch> AreaTableWriter::NewBatch() {
  auto batch = std::make_unique<Batch>();
  // Handed over once it holds kBatchPoints points: room for that and the
  // parcel that ends it, mostly, taken at once.
  batch->ring.reserve(kBatchPoints + kBatchPoints / 4);
  return batch;
}

void AreaTableWriter::Batch::Add(const BlockRecord& block, const ConversionOptions& options, int nameWidth) {
  Parcel p;
  p.key = keys.size();
  p.keyLength = block.key.size();
  p.ring = ring.size();
  p.arcs = arcs.size();
  p.options = &options;
  p.nameWidth = nameWidth;
  p.line = block.line;
  keys.append(block.key);
  AppendParcel(block, options, ring, arcs);
  p.ringSize = ring.size() - p.ring;
  p.arcCount = arcs.size() - p.arcs;
  // The names are the reader's until copied here.
  for (size_t i = p.ring; i < ring.size(); ++i) ring[i].name = names.Keep(ring[i].name);
  for (size_t i = p.arcs; i < arcs.size(); ++i) {
    arcs[i].start.name = names.Keep(arcs[i].start.name);
    arcs[i].end.name = names.Keep(arcs[i].end.name);
  }
  parcels.push_back(p);
}

ParcelView AreaTableWriter::Batch::View(const Parcel& p) const {
  return {std::span<const AreaPoint>(ring).subspan(p.ring, p.ringSize),
          std::span<const AreaArc>(arcs).subspan(p.arcs, p.arcCount)};
}

// A parcel of more rows or arcs than this keeps no room for the next in the
// worker's section; nor does a batch with such a parcel keep its room.
constexpr size_t kKeptPoints = 1 << 12;

void AreaTableWriter::Batch::Empty() noexcept {
  // A batch holds about kBatchPoints points, and one parcel more at most;
  // the room of one that held an unusually long parcel (or key) goes.
  constexpr size_t kKeptRoom = 2 * (kBatchPoints + kKeptPoints);
  if (ring.capacity() > kKeptRoom) {
    ring = {};
    names = {};
  }
  if (arcs.capacity() > kKeptPoints) arcs = {};
  if (keys.capacity() > 16 * kKeptRoom) keys = {};
  // Computed sections keep their room for the next batch's, unless there
  // are more of them than a batch mostly holds.
  for (size_t i = 0; i < computed; ++i)
    if (sections[i].rows.size() > kKeptPoints || sections[i].arcs.size() > kKeptPoints) sections[i] = AreaSection();
  if (sections.size() > kBatchPoints / 2) sections = {};
  computed = 0;
  parcels.clear();
  keys.clear();
  ring.clear();
  arcs.clear();
  names.Clear();
}

void AreaTableWriter::WriteParcel(const BlockRecord& block, const ConversionOptions& options) {
  if (!filling_) filling_ = NewBatch();
  Batch& batch = *filling_;
  batch.Add(block, options, nameWidth_);
  if (threadless_) {
    // Written at once; the batch holds no more than this parcel.
    struct Emptied {
      Batch& batch;
      ~Emptied() { batch.Empty(); }
    } emptied{batch};
    WriteSection(batch, batch.parcels.size() - 1);
    return;
  }
  if (batch.ring.size() >= kBatchPoints) HandOver();
}

void AreaTableWriter::Batch::Compute() noexcept {
  try {
    sections.resize(parcels.size());
  } catch (...) {
    return;  // no room: the worker computes them all
  }
  for (size_t i = computed; i < parcels.size(); ++i) {
    const Parcel& p = parcels[i];
    try {
      ComputeAreaSection(View(p), Key(p), *p.options, sections[i]);
    } catch (...) {
      return;
    }
    computed = i + 1;
  }
}

void AreaTableWriter::WriteSection(const Batch& batch, size_t i) {
  const Batch::Parcel& parcel = batch.parcels[i];
  AreaSection& own = *section_;
  if (i >= batch.computed) ComputeAreaSection(batch.View(parcel), batch.Key(parcel), *parcel.options, own);
  const AreaSection& section = i < batch.computed ? batch.sections[i] : own;
  widths_.NameWidth = std::max(widths_.NameWidth, parcel.nameWidth);
  WidenAreaColumns(widths_, section);
  layout_->Emit(section, widths_, [this](std::string_view line) { file_.Line(line); });
  if (own.rows.size() > kKeptPoints || own.arcs.size() > kKeptPoints) own = AreaSection();
}

AreaTableWriter::Outcome AreaTableWriter::WriteSections(const Batch& batch, bool failedBefore) {
  if (failedBefore) return {};
  for (size_t i = 0; i < batch.parcels.size(); ++i) {
    try {
      WriteSection(batch, i);
    } catch (...) {
      return {std::current_exception(), batch.parcels[i].line};
    }
  }
  return {};
}

void AreaTableWriter::Keep(const Outcome& outcome) {
  if (outcome.failure && !failure_) {
    failure_ = outcome.failure;
    failedLine_ = outcome.line;
  }
}

void AreaTableWriter::HandOver() {
  if (!worker_.joinable()) {
    try {
      worker_ = std::thread(&AreaTableWriter::Work, this);
    } catch (const std::system_error&) {
      // No thread to be had: the sections are written as they come.
      threadless_ = true;
      Keep(WriteSections(*filling_, static_cast<bool>(failure_)));
      filling_->Empty();
      if (failure_) std::rethrow_exception(failure_);
      return;
    }
  }
  const size_t points = filling_->ring.size();
  // The worker has more than this batch's worth to write before it: the run
  // computes the batch's sections itself, rather than leave them all to it.
  if (unwritten_.load(std::memory_order_relaxed) >= behindPoints_) filling_->Compute();
  std::unique_ptr<Batch> next;
  {
    std::unique_lock lock(mutex_);
    taken_.wait(lock, [&] { return handed_.empty() || handedPoints_ + points <= kMaxHandedPoints; });
    if (failure_) std::rethrow_exception(failure_);
    handed_.push_back(std::move(filling_));
    handedPoints_ += points;
    unwritten_ += points;
    if (!returned_.empty()) {
      next = std::move(returned_.back());
      returned_.pop_back();
    }
  }
  handedOver_.notify_one();
  filling_ = next ? std::move(next) : NewBatch();
}

void AreaTableWriter::HandOverRest() {
  if (threadless_ || !filling_ || filling_->parcels.empty()) return;
  if (worker_.joinable() || filling_->ring.size() >= kBatchPoints / 8) HandOver();
}

// The worker: takes what was handed over, all of it at a time, and writes
// the sections in order. After a failure it drops the rest; the run stops
// with it.
void AreaTableWriter::Work() {
  std::vector<std::unique_ptr<Batch>> batches;
  std::unique_lock lock(mutex_);
  for (;;) {
    handedOver_.wait(lock, [&] { return stopping_ || !handed_.empty(); });
    if (stopping_) return;
    batches.swap(handed_);
    handedPoints_ = 0;
    working_ = true;
    const bool failed = static_cast<bool>(failure_);
    lock.unlock();
    taken_.notify_all();
    Outcome outcome;
    for (const std::unique_ptr<Batch>& batch : batches) {
      if (!outcome.failure) outcome = WriteSections(*batch, failed);
      unwritten_ -= batch->ring.size();
    }
    for (const std::unique_ptr<Batch>& batch : batches) batch->Empty();
    lock.lock();
    Keep(outcome);
    // The emptied batches go back to the run; when no room can be had for
    // them they are dropped.
    try {
      for (std::unique_ptr<Batch>& batch : batches) returned_.push_back(std::move(batch));
    } catch (...) {
    }
    batches.clear();
    working_ = false;
    taken_.notify_all();
  }
}

void AreaTableWriter::Settle() {
  if (worker_.joinable()) {
    std::unique_lock lock(mutex_);
    taken_.wait(lock, [&] { return handed_.empty() && !working_; });
  }
  // The worker is idle: what was not handed over yet is written here.
  if (filling_) {
    Keep(WriteSections(*filling_, static_cast<bool>(failure_)));
    filling_->Empty();
  }
}

void AreaTableWriter::Wait() {
  Settle();
  if (failure_) std::rethrow_exception(failure_);
}

void AreaTableWriter::StopWorker() {
  if (!worker_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  handedOver_.notify_one();
  worker_.join();
}

void AreaTableWriter::Close() {
  Wait();
  StopWorker();
  file_.Close();
}

void AreaTableWriter::Commit() { file_.Commit(); }

AreaTableWriter::~AreaTableWriter() { StopWorker(); }

std::string AreaTableName(const std::string& outputName) {
  return ChangeExtension(outputName, PathTail(lit::kAreaTableSuffix));
}

namespace {

class AreaTableOutput : public RunOutput {
 public:
  // A table that would stay empty (areas not shown) is not written when the
  // file system can hold no file of its name: no older table can be there.
  explicit AreaTableOutput(const ConversionOptions& options)
      : options_(options),
        name_(AreaTableName(options.OutputName)),
        written_((options.DrawLotNumbers && options.ShowArea) || kv::Files().NameFits(name_)) {}
  void Files(std::vector<std::string>& names) const override {
    if (written_) names.push_back(name_);
  }
  void Begin() override {
    if (written_) table_.Create(name_, options_.OutputName);
  }
  void Point(const PointRecord& p) override { table_.WidenNameWidth(static_cast<int>(p.name.size())); }
  void Block(const BlockRecord& b) override {
    if (AreaShownFor(b, options_)) table_.WriteParcel(b, options_);
  }
  void EndOfInput() override { table_.HandOverRest(); }
  void Finish() override { table_.Close(); }
  void Commit() override {
    if (!written_) return;
    table_.Commit();
    SyncFolderOf(name_);
  }
  LateFailure Settle() noexcept override {
    table_.Settle();
    return {table_.Failure(), table_.FailedLine()};
  }

 private:
  const ConversionOptions& options_;
  const std::string name_;
  const bool written_;
  AreaTableWriter table_;
};

}  // namespace

std::unique_ptr<RunOutput> MakeAreaTableOutput(const ConversionOptions& options) {
  return std::make_unique<AreaTableOutput>(options);
}

}  // namespace kv
