// The boundary points of the program, addressed directly by point number
// (1 to 999,999). Pages are allocated on first use, so memory follows the
// points a run uses; entries outlive a run (only their status is cleared).
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "output/Records.h"

namespace kv {

// What the run knows of a point; cleared to Undefined at the start of a run.
enum class PointStatus : int16_t {
  Undefined = 0,      // no A01 line of this run defined it
  Defined = 1,        // its A01 line gave coordinates
  Vertex = 2,         // used as a vertex of a block
  NoCoordinates = 4,  // its A01 line had an empty X or Y
};

// An entry of the table: the point as the outputs read it, and its status.
struct SurveyPoint : PointEntry {
  PointStatus status = PointStatus::Undefined;
};

class PointTable {
 public:
  static constexpr int32_t kMaxNumber = 999999;
  static bool InRange(int32_t n) { return n >= 1 && n <= kMaxNumber; }

  // The entry of an in-range number; created (zeroed) on first use.
  SurveyPoint& At(int32_t number);
  // nullptr when the entry was never created (an undefined point at 0, 0).
  const SurveyPoint* Find(int32_t number) const;
  // Sets every status to 0, keeps the other fields.
  void ClearStatus();
  size_t PagesInUse() const;

 private:
  static constexpr int32_t kPageBits = 10;
  static constexpr int32_t kPageSize = 1 << kPageBits;
  using Page = std::array<SurveyPoint, kPageSize>;
  // Pages come zeroed (an all-zero entry is an undefined point).
  struct FreePage {
    void operator()(Page* p) const;
  };
  std::vector<std::unique_ptr<Page, FreePage>> pages_;
  // Calls of At() for each page, counted up to kBusyPage: a page used that
  // often has its next page taken whole when it comes.
  static constexpr uint16_t kBusyPage = kPageSize * 3 / 4;
  std::vector<uint16_t> uses_;
  // 1 for a page handed out by At() since the last ClearStatus: the clear of
  // a run after a large one walks the pages its predecessor used only.
  std::vector<uint8_t> used_;
};

// The one table of the program. It outlives every run by design: a run clears
// the statuses only, and a point a run leaves undefined keeps its last values.
PointTable& ThePointTable();

}  // namespace kv
