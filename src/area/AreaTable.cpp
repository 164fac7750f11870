#include <algorithm>
#include <charconv>
#include <iterator>
#include <string>
#include <system_error>
#include <string_view>

#include "area/nMen.h"
#include "text/Errors.h"
#include "text/FixedPoint.h"
#include "text/LineWriter.h"
#include "text/Literals.h"

// The report section of one parcel: every line with its texts and widths.
// Widths count bytes of code page 932 text; a field never cuts its content.

namespace kv {

namespace {

// `text` right-aligned in `width` bytes ("%*s").
void Pad(std::string& out, std::string_view text, int width) {
  if (static_cast<int>(text.size()) < width) out.append(width - text.size(), ' ');
  out.append(text);
}

void PadInt(std::string& out, int32_t value, int width) {
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  Pad(out, std::string_view(digits, static_cast<size_t>(end - digits)), width);
}

// "%5d%3d%3d"
void PadAngle(std::string& out, const ShownAngle& a) {
  PadInt(out, a.degrees, 5);
  PadInt(out, a.minutes, 3);
  PadInt(out, a.seconds, 3);
}

std::string Cat(std::string_view a, std::string_view b, std::string_view c = {}) {
  std::string s(a);
  s.append(b);
  s.append(c);
  return s;
}

template <class Emit>
void MachineAreaLines(Emit& emit, std::string& line, const std::string& machineArea) {
  line.assign(28, ' ');
  line += lit::kAreaMachine;
  line += machineArea;
  line += ' ';
  line += lit::kAreaSquareMetre;
  line += ' ';
  emit(line);
  line.assign(27, ' ');
  line.append(29, '-');
  emit(line);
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

// The lines of one section, each handed to `emit` as a view valid only
// during the call.
template <class Emit>
void EmitSectionLines(const AreaSection& s, const AreaColumnWidths& w, Emit&& emit) {
  std::string line = Cat(lit::kAreaLot, "   [ ", s.key);
  line += " ]";
  emit(line);
  line.assign(69, '-');
  emit(line);

  line.clear();
  Pad(line, lit::kAreaPointNumber, 4);
  line += ' ';
  Pad(line, Cat(" ", lit::kAreaPointName, " "), w.NameWidth + 2);
  line += ' ';
  Pad(line, lit::kAreaXCoord, w.XWidth);
  line += ' ';
  Pad(line, "X(i+1)-X(i-1)", w.XDiffWidth);
  line += ' ';
  Pad(line, lit::kAreaYCoord, w.YWidth);
  line += ' ';
  Pad(line, "Y(i+1)-Y(i-1)", w.YDiffWidth);
  line += ' ';
  Pad(line, "X(i+1)-X(i-1) * Y(i)", w.XDiffYWidth);
  line += ' ';
  Pad(line, "X(i) * Y(i+1)-Y(i-1)", w.XYDiffWidth);
  line += ' ';
  Pad(line, lit::kAreaDirection, 9);
  line += "  ";
  Pad(line, lit::kAreaIncluded, 9);
  line += ' ';
  Pad(line, lit::kAreaSideLength, 9);
  emit(line);

  int number = 0;
  for (const AreaRow& row : s.rows) {
    line.clear();
    PadInt(line, ++number, 4);
    line += " [";
    Pad(line, row.name, w.NameWidth);
    line += "] ";
    Pad(line, row.x, w.XWidth);
    line += ' ';
    Pad(line, row.dx, w.XDiffWidth);
    line += ' ';
    Pad(line, row.y, w.YWidth);
    line += ' ';
    Pad(line, row.dy, w.YDiffWidth);
    line += ' ';
    Pad(line, row.p1, w.XDiffYWidth);
    line += ' ';
    Pad(line, row.p2, w.XYDiffWidth);
    PadAngle(line, row.direction);
    PadAngle(line, row.included);
    AppendFixed(line, row.length, 9, 3);
    emit(line);
  }

  // The sums end where the rows' product columns begin.
  const int lead = w.NameWidth + w.XWidth + w.XDiffWidth + w.YWidth + w.YDiffWidth + 11;
  line.clear();
  Pad(line, Cat(lit::kAreaDouble, " "), lead);
  line += ' ';
  Pad(line, s.s1, w.XDiffYWidth);
  line += ' ';
  Pad(line, s.s2, w.XYDiffWidth);
  line.append(22, ' ');
  AppendFixed(line, s.perimeter, 9, 3);
  emit(line);

  line.clear();
  Pad(line, Cat("  ", lit::kAreaArea, " "), lead);
  line += ' ';
  Pad(line, s.a1, w.XDiffYWidth);
  line += ' ';
  Pad(line, s.a2, w.XYDiffWidth);
  emit(line);

  line.assign(56, '-');
  emit(line);
  MachineAreaLines(emit, line, s.polygonMachineArea);
  if (s.arcs.empty()) return;

  line.clear();
  Pad(line, Cat(" ", lit::kAreaArcStart, " "), w.NameWidth + 2);
  Pad(line, Cat(" ", lit::kAreaArcEnd, " "), w.NameWidth + 2);
  line.append(5, ' ');
  line += lit::kAreaArcColumns;
  Pad(line, Cat(" ", lit::kAreaArea, " "), w.XDiffYWidth + 2);
  emit(line);

  for (const AreaArcRow& arc : s.arcs) {
    line.clear();
    line += '[';
    Pad(line, arc.startName, w.NameWidth);
    line += "] [";
    Pad(line, arc.endName, w.NameWidth);
    line += "] ";
    AppendFixed(line, arc.radius, 8, 3);
    line += "  ";
    AppendFixed(line, arc.chord, 9, 3);
    line += ' ';
    PadAngle(line, arc.centralAngle);
    line += ' ';
    PadAngle(line, arc.halfAngle);
    for (long double value : {arc.tangent, arc.secant, arc.curve, arc.height}) {
      line += ' ';
      AppendFixed(line, value, 9, 3);
    }
    line += ' ';
    Pad(line, arc.segmentText, w.XDiffYWidth);
    emit(line);
  }

  line.clear();
  Pad(line, Cat(lit::kAreaSegmentSubtotal, " "), 2 * w.NameWidth + 89);
  line += ' ';
  Pad(line, s.subtotal, w.XDiffYWidth);
  emit(line);

  line.assign(56, '-');
  emit(line);
  line.assign(36, ' ');
  line += s.total;
  emit(line);
  MachineAreaLines(emit, line, s.machineArea);
  line.assign(70, '-');
  emit(line);
}

}  // namespace

std::vector<std::string> AreaSectionLines(const AreaSection& s, const AreaColumnWidths& w) {
  std::vector<std::string> lines;
  lines.reserve(s.rows.size() + s.arcs.size() + 16);
  EmitSectionLines(s, w, [&lines](std::string_view line) { lines.emplace_back(line); });
  return lines;
}

void AreaTableWriter::Create(const std::string& path) {
  file_.Create(path);
  widths_ = AreaColumnWidths{};
  nameWidth_ = widths_.NameWidth;
}

void AreaTableWriter::WidenNameWidth(int bytes) { nameWidth_ = std::max(nameWidth_, bytes); }

std::string AreaTableWriter::WriteParcel(const Block& block, const std::string& key,
                                         const ConversionOptions& options, const PointLookup& lookup,
                                         int64_t line) {
  Job job{key, TakeParcelInput(block, lookup), &options, nameWidth_, line};
  std::string areaText = ComputeParcelArea(job.input, key, options, AreaDetail::AreaOnly).machineArea;
  if (options.AreaUnitSuffix) areaText.append(lit::kAreaSquareMetre);
  if (threadless_) {
    WriteSection(job);
    return areaText;
  }
  pendingPoints_ += job.input.ring.size() + job.input.arcEnds.size();
  pending_.push_back(std::move(job));
  if (pendingPoints_ >= kBatchPoints) HandOver();
  return areaText;
}

void AreaTableWriter::WriteSection(const Job& job) {
  const AreaSection section = ComputeParcelArea(job.input, job.key, *job.options, AreaDetail::Full);
  widths_.NameWidth = std::max(widths_.NameWidth, job.nameWidth);
  WidenAreaColumns(widths_, section);
  EmitSectionLines(section, widths_, [this](std::string_view line) { file_.Line(line); });
}

AreaTableWriter::Outcome AreaTableWriter::WriteSections(std::vector<Job>& jobs, bool failedBefore) {
  Outcome outcome;
  if (!failedBefore) {
    for (const Job& job : jobs) {
      try {
        WriteSection(job);
      } catch (...) {
        outcome = {std::current_exception(), job.line};
        break;
      }
    }
  }
  jobs.clear();
  return outcome;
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
      Keep(WriteSections(pending_, static_cast<bool>(failure_)));
      pendingPoints_ = 0;
      if (failure_) std::rethrow_exception(failure_);
      return;
    }
  }
  {
    std::unique_lock lock(mutex_);
    taken_.wait(lock, [&] { return handed_.empty() || handedPoints_ + pendingPoints_ <= kMaxHandedPoints; });
    if (failure_) std::rethrow_exception(failure_);
    if (handed_.empty()) {
      handed_.swap(pending_);  // pending_ takes the emptied vector back
    } else {
      handed_.insert(handed_.end(), std::make_move_iterator(pending_.begin()),
                     std::make_move_iterator(pending_.end()));
      pending_.clear();
    }
    handedPoints_ += pendingPoints_;
  }
  pendingPoints_ = 0;
  handedOver_.notify_one();
}

void AreaTableWriter::HandOverRest() {
  if (threadless_ || pending_.empty()) return;
  if (worker_.joinable() || pendingPoints_ >= kBatchPoints / 8) HandOver();
}

// The worker: takes what was handed over, all of it at a time, and writes
// the sections in order. After a failure it drops the rest; the run stops
// with it.
void AreaTableWriter::Work() {
  std::vector<Job> batch;
  std::unique_lock lock(mutex_);
  for (;;) {
    handedOver_.wait(lock, [&] { return stopping_ || !handed_.empty(); });
    if (stopping_) return;
    batch.swap(handed_);
    handedPoints_ = 0;
    working_ = true;
    const bool failedBefore = static_cast<bool>(failure_);
    lock.unlock();
    taken_.notify_all();
    const Outcome outcome = WriteSections(batch, failedBefore);
    lock.lock();
    Keep(outcome);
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
  Keep(WriteSections(pending_, static_cast<bool>(failure_)));
  pendingPoints_ = 0;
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

AreaTableWriter::~AreaTableWriter() { StopWorker(); }

}  // namespace kv
