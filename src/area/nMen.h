// The area table (面計表): the area of a block's parcel by the coordinate method
// with arc segments, its report section, and the table's writer for a run.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "area/Rounding.h"
#include "options/Block.h"
#include "options/ConversionOptions.h"
#include "text/LineWriter.h"

namespace kv {

// A boundary point as the point table holds it: drawing coordinates with the
// decimals of their texts, and the name as stored (untrimmed, cut to 61
// bytes). All zero is a point at 0, 0 without a name.
struct AreaPoint {
  long double x = 0, y = 0;
  int32_t decimalsX = 0, decimalsY = 0;
  uint8_t nameLength = 0;
  char name[61] = {};

  std::string_view Name() const { return {name, nameLength}; }
  void SetName(std::string_view s);
};
// The conversion pass answers with the entry of a point number (1..999,999),
// null when it has none. A parcel's section is computed after its points are
// taken: an entry given out stays as it is until the sections handed over so
// far are written (AreaTableWriter::WriteHandedOver).
using PointLookup = std::function<const AreaPoint*(int32_t number)>;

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
  bool operator==(const AreaColumnWidths&) const = default;
};

// Stops the run (RunStopped, with a message naming the box) when the area is
// shown and one of the three digit boxes has no valid selection.
void CheckAreaOptions(const ConversionOptions& options);

// Adds an arc side to the block's arcs, unless it is radius 0 or shorter than
// its half chord (or not finite): such a side is straight, for the area too.
void AddParcelArc(Block& block, int32_t from, int32_t to, long double radius,
                  long double halfChord, long double angle);

// What the area of a parcel is computed from, taken from the point table when
// its block ends: the ring of its vertices (closed by a copy of the first
// unless the last repeats it), its arc sides, and the entries of each arc's
// two ends, in the order of the arcs.
// The points by reference (null: a point at 0, 0 without a name).
struct ParcelInput {
  std::vector<const AreaPoint*> ring;
  std::vector<BlockArc> arcs;
  std::vector<const AreaPoint*> arcEnds;  // from, to of arcs[0], then of arcs[1], ...
};
ParcelInput TakeParcelInput(const Block& block, const PointLookup& lookup);
// Appends the block's ring, then its arcs' ends, to `points`: a ParcelInput's
// two lists, one after the other.
void AppendParcelPoints(const Block& block, const PointLookup& lookup, std::vector<const AreaPoint*>& points);
// The lists of a ParcelInput, or parts of longer lists, as the computation reads them.
struct ParcelView {
  std::span<const AreaPoint* const> ring;
  std::span<const BlockArc> arcs;
  std::span<const AreaPoint* const> arcEnds;
  ParcelView(std::span<const AreaPoint* const> ringPoints, std::span<const BlockArc> arcSides,
             std::span<const AreaPoint* const> arcEndPoints)
      : ring(ringPoints), arcs(arcSides), arcEnds(arcEndPoints) {}
  // Not explicit: a ParcelInput serves wherever its view does.
  ParcelView(const ParcelInput& input) : ring(input.ring), arcs(input.arcs), arcEnds(input.arcEnds) {}
};

// The area table file of one run, open from the start of the run to its end,
// with the column widths its sections share. Sections are computed and written
// by a worker thread of the writer's own, in the order they are handed over,
// while the run goes on; the area text the drawing needs is computed at once.
class SectionLayout;  // the lines of the sections, laid out
struct AreaSection;

class AreaTableWriter {
 public:
  AreaTableWriter();
  AreaTableWriter(const AreaTableWriter&) = delete;
  AreaTableWriter& operator=(const AreaTableWriter&) = delete;
  // Stops the worker; sections not yet written are dropped.
  ~AreaTableWriter();
  // Creates the file empty. Stops the run on failure.
  void Create(const std::string& path);
  // Widens the name column to `bytes` (the byte length of an accepted point's
  // name), for the sections handed over from now on.
  void WidenNameWidth(int bytes);
  // Hands over the parcel of `block` (its points taken now through `lookup`)
  // for its section, and returns its area text: the machine area, untrimmed,
  // with "㎡" appended when AreaUnitSuffix is on. `line` is the SIMA line the
  // parcel ends at: FailedLine() names it when its section cannot be written.
  // A section that could not be written before stops the run here.
  std::string WriteParcel(const Block& block, const std::string& key, const ConversionOptions& options,
                          const PointLookup& lookup, int64_t line = 0);
  // Hands the parcels not handed over yet to the worker, without waiting for
  // their sections: at the end of the reading, so that they are written while
  // the run goes on. Too few points for a thread are left to Wait().
  // A section that could not be written before stops the run here.
  void HandOverRest();
  // Waits until every section handed over is written, then stops the run
  // with the first failure, if any.
  void Wait();
  // Writes every parcel handed over so far, so that the points they were
  // taken from may change. Throws nothing: a section that could not be
  // written stops the run at the next WriteParcel (or at Wait or Close).
  void WriteHandedOver();
  // Waits as Wait() does and throws nothing: for a run that stops anyway.
  // Then Failure() holds the first failure (empty when there was none) and
  // FailedLine() the line of its parcel.
  void Settle();
  std::exception_ptr Failure() const { return failure_; }
  int64_t FailedLine() const { return failedLine_; }
  // Waits, writes out what is buffered and closes. Stops the run on failure.
  void Close();
  const AreaColumnWidths& Widths() {
    Wait();
    return widths_;
  }

 private:
  // The parcels handed over at a time, packed one after the other: their
  // keys in one text, their points (ring, then arc ends) in one list, their
  // arcs in another. The run fills a batch, the worker reads it and empties
  // it, and the run fills it again: no list is made or freed a parcel.
  struct Batch {
    struct Parcel {
      size_t key = 0, keyLength = 0;    // in `keys`
      size_t points = 0, ringSize = 0;  // in `points`: the ring, then 2 * arcCount arc ends
      size_t arcs = 0, arcCount = 0;    // in `arcs`
      const ConversionOptions* options = nullptr;
      int nameWidth = 0;
      int64_t line = 0;
    };
    std::vector<Parcel> parcels;
    std::string keys;
    std::vector<const AreaPoint*> points;
    std::vector<BlockArc> arcs;

    const Parcel& Add(const Block& block, std::string_view key, const ConversionOptions& options,
                      const PointLookup& lookup, int nameWidth, int64_t line);
    ParcelView View(const Parcel& p) const;
    std::string_view Key(const Parcel& p) const { return std::string_view(keys).substr(p.key, p.keyLength); }
    // Emptied for the next parcels, keeping the room of its lists (not of an
    // unusually long parcel's).
    void Empty() noexcept;
  };
  void WriteSection(const Batch& batch, const Batch::Parcel& parcel);
  // Writes the sections of `batch` in order, unless a section failed before,
  // up to the first that fails: its failure and line.
  struct Outcome {
    std::exception_ptr failure;
    int64_t line = 0;
  };
  Outcome WriteSections(const Batch& batch, bool failedBefore);
  // Keeps the first failure of all (under the lock while the worker runs).
  void Keep(const Outcome& outcome);
  // Hands the filled batch to the worker (started on first need), once the
  // worker has taken the batches before down to kMaxHandedPoints points, and
  // takes an emptied one to fill. Rethrows a failure of the worker.
  void HandOver();
  void Work();
  void StopWorker();

  LineWriter file_;
  AreaColumnWidths widths_;  // the worker's, while it runs
  std::unique_ptr<SectionLayout> layout_;  // the worker's, while it runs
  std::unique_ptr<AreaSection> section_;   // the worker's: each section computed into it
  std::unique_ptr<AreaSection> areaOnly_;  // the run's: each area text computed into it
  int nameWidth_ = AreaColumnWidths{}.NameWidth;
  // Batches are handed over at about kBatchPoints points (or one parcel of
  // any size): a thousand wake-ups a million points. They wait for the worker
  // up to kMaxHandedPoints points, so that the pass goes on while the worker
  // catches up; the pass waits beyond that. At most about 2 * kMaxHandedPoints
  // + kBatchPoints points are held at a time (filling, handed over, being
  // written), or one parcel of any size, in a dozen batches or so.
  static constexpr size_t kBatchPoints = 1 << 12;
  static constexpr size_t kMaxHandedPoints = 1 << 15;
  std::unique_ptr<Batch> filling_;  // the run's own: parcels not yet handed over
  std::vector<std::unique_ptr<Batch>> returned_;  // under the lock: written by the worker, emptied
  std::mutex mutex_;
  std::condition_variable handedOver_, taken_;
  std::vector<std::unique_ptr<Batch>> handed_;  // waiting for the worker, in order
  size_t handedPoints_ = 0;
  bool working_ = false;     // the worker writes a batch
  bool stopping_ = false;
  // The first section that could not be written: its failure and the line of
  // its parcel. Written by whichever thread writes sections, read once the
  // worker is idle.
  std::exception_ptr failure_;
  int64_t failedLine_ = 0;
  std::thread worker_;
  bool threadless_ = false;  // no thread could be started: sections are written at once
};

// --- The computation and the lines, for the writer and tests --------------

struct AreaRow {
  std::string name;  // as stored, untrimmed
  std::string x, dx, y, dy, p1, p2;  // trimmed texts
  ShownAngle direction;
  ShownAngle included;
  long double length = 0;  // three decimals
  long double lengthUnits = 0;  // the same, a whole number of 0.001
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

// Rounds the ring's coordinates and computes every row, sum, area and arc
// (Full), or only what the machine areas need, without the rows, the arcs'
// rows and the texts s1, s2, a1 and a2 (AreaOnly): the same areas, for the
// drawing's area text.
enum class AreaDetail { Full, AreaOnly };
AreaSection ComputeParcelArea(const ParcelView& input, std::string_view key,
                              const ConversionOptions& options, AreaDetail detail);
// The same into `section`, every field set anew: the room of the rows of a
// section computed before is used again.
void ComputeParcelArea(const ParcelView& input, std::string_view key, const ConversionOptions& options,
                       AreaDetail detail, AreaSection& section);
// The same, Full, for the block's points taken through `lookup`.
AreaSection ComputeParcelArea(const Block& block, const std::string& key,
                              const ConversionOptions& options, const PointLookup& lookup);
// Widens the six data columns to the longest texts of the section's rows.
void WidenAreaColumns(AreaColumnWidths& widths, const AreaSection& section);
// The lines of one section (without line ends), laid out with `widths`.
std::vector<std::string> AreaSectionLines(const AreaSection& section, const AreaColumnWidths& widths);

}  // namespace kv
