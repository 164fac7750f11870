// The area table (面計表) of a run: the report section of every parcel, laid
// out with column widths its sections share, written by a worker thread of
// its own while the run goes on; and the table as an output of the run.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "area/ParcelArea.h"
#include "options/ConversionOptions.h"
#include "output/Output.h"
#include "text/LineWriter.h"

namespace kv {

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

// Widens the six data columns to the longest texts of the section's rows.
void WidenAreaColumns(AreaColumnWidths& widths, const AreaSection& section);
// The lines of one section (without line ends), laid out with `widths`.
std::vector<std::string> AreaSectionLines(const AreaSection& section, const AreaColumnWidths& widths);

// The table's file name for a drawing `outputName`: "<name>面計表.txt".
std::string AreaTableName(const std::string& outputName);

// The area table as an output of a run: a section for every whole block
// with vertices while lot numbers are drawn with their areas (an empty table
// otherwise).
std::unique_ptr<RunOutput> MakeAreaTableOutput(const ConversionOptions& options);

// The area table file of one run, open from the start of the run to its end,
// with the column widths its sections share. Sections are computed and written
// by a worker thread of the writer's own, in the order they are handed over,
// while the run goes on. The writer owns what it computes from: a parcel's
// points are copied when it is handed over.
class SectionLayout;  // the lines of the sections, laid out

class AreaTableWriter {
 public:
  // `behindPoints`: from how many points handed over and not yet written on
  // the run computes the sections of its next batch itself (tests set 0: always).
  explicit AreaTableWriter(size_t behindPoints = 2 * kBatchPoints);
  AreaTableWriter(const AreaTableWriter&) = delete;
  AreaTableWriter& operator=(const AreaTableWriter&) = delete;
  // Stops the worker; sections not yet written are dropped.
  ~AreaTableWriter();
  // Creates the file empty: `path` itself, or with a drawing named, the
  // output `path` of its run (a working file, put in place by Commit).
  // Stops the run on failure.
  void Create(const std::string& path, const std::string& drawing = {});
  // Widens the name column to `bytes` (the byte length of an accepted point's
  // name), for the sections handed over from now on.
  void WidenNameWidth(int bytes);
  // Hands over the parcel of `block`, at its end, for its section (its
  // points and arcs as AppendParcel takes them, copied now). The block's
  // line is the one FailedLine() names when its section cannot be written.
  // A section that could not be written before stops the run here.
  void WriteParcel(const BlockRecord& block, const ConversionOptions& options);
  // Hands the parcels not handed over yet to the worker, without waiting for
  // their sections: at the end of the reading, so that they are written while
  // the run goes on. Too few points for a thread are left to Wait().
  // A section that could not be written before stops the run here.
  void HandOverRest();
  // Waits until every section handed over is written, then stops the run
  // with the first failure, if any.
  void Wait();
  // Waits as Wait() does and throws nothing: for a run that stops anyway.
  // Then Failure() holds the first failure (empty when there was none) and
  // FailedLine() the line of its parcel.
  void Settle();
  std::exception_ptr Failure() const { return failure_; }
  int64_t FailedLine() const { return failedLine_; }
  // Waits, writes out what is buffered and closes (an output on stable
  // storage). Stops the run on failure.
  void Close();
  // Puts the output in place (after Close). Stops the run on failure.
  void Commit();
  const AreaColumnWidths& Widths() {
    Wait();
    return widths_;
  }

 private:
  // The parcels handed over at a time, packed one after the other: their
  // keys in one text, their rings in one list (with their points' names in a
  // store of their own), their arcs in another. The run
  // fills a batch, the worker reads it and empties it, and the run fills it
  // again: no list is made or freed a parcel.
  struct Batch {
    struct Parcel {
      size_t key = 0, keyLength = 0;  // in `keys`
      size_t ring = 0, ringSize = 0;  // in `ring`
      size_t arcs = 0, arcCount = 0;  // in `arcs`
      const ConversionOptions* options = nullptr;
      int nameWidth = 0;
      int64_t line = 0;
    };
    std::vector<Parcel> parcels;
    std::string keys;
    std::vector<AreaPoint> ring;
    std::vector<AreaArc> arcs;
    TextStore names;  // the points' names
    // The sections of the first `computed` parcels, computed by the run
    // while the worker was behind (the worker lays them out).
    std::vector<AreaSection> sections;
    size_t computed = 0;

    void Add(const BlockRecord& block, const ConversionOptions& options, int nameWidth);
    // Computes the sections of its parcels; one that fails is left to the
    // worker, which says at which line it failed.
    void Compute() noexcept;
    ParcelView View(const Parcel& p) const;
    std::string_view Key(const Parcel& p) const { return std::string_view(keys).substr(p.key, p.keyLength); }
    // Emptied for the next parcels, keeping the room of its lists (not of an
    // unusually long parcel's).
    void Empty() noexcept;
  };
  static std::unique_ptr<Batch> NewBatch();
  void WriteSection(const Batch& batch, size_t parcel);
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
  // takes an emptied one to fill. When the worker is behind, the run computes
  // the batch's sections first. Rethrows a failure of the worker.
  void HandOver();
  void Work();
  void StopWorker();

  LineWriter file_;
  AreaColumnWidths widths_;  // the worker's, while it runs
  std::unique_ptr<SectionLayout> layout_;  // the worker's, while it runs
  std::unique_ptr<AreaSection> section_;   // the worker's: each section computed into it
  int nameWidth_ = AreaColumnWidths{}.NameWidth;
  // Batches are handed over at about kBatchPoints points (or one parcel of
  // any size): a thousand wake-ups a million points. They wait for the worker
  // up to kMaxHandedPoints points, so that the pass goes on while the worker
  // catches up; the pass waits beyond that. At most about 2 * kMaxHandedPoints
  // + kBatchPoints points are held at a time (filling, handed over, being
  // written), or one parcel of any size, in a dozen batches or so.
  static constexpr size_t kBatchPoints = 1 << 12;
  static constexpr size_t kMaxHandedPoints = 1 << 15;
  // The points handed over that the worker has not written yet; from
  // `behindPoints_` on, the run computes the sections of its next batch itself.
  std::atomic<size_t> unwritten_{0};
  size_t behindPoints_;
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

}  // namespace kv
