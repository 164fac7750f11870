#include "sima/PointTable.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <type_traits>

#include "text/Memory.h"

namespace kv {

static_assert(std::is_trivially_copyable_v<SurveyPoint> && std::is_trivially_destructible_v<SurveyPoint>,
              "pages are zeroed memory and freed without destructors");
static_assert(sizeof(SurveyPoint) <= 160, "an entry's size counts for every point of a run");

void PointTable::FreePage::operator()(Page* p) const { ReturnPages(p, sizeof(Page)); }

SurveyPoint& PointTable::At(int32_t number) {
  size_t page = static_cast<size_t>(number) >> kPageBits;
  if (page >= pages_.size()) {
    // The counts and marks first: a failed allocation of any leaves the pages
    // no longer than their counts and marks.
    uses_.resize(page + 1);
    used_.resize(page + 1);
    pages_.resize(page + 1);
  }
  if (!pages_[page]) {
    // Numbers mostly run on: after a page much used, the next one is taken
    // whole at once rather than a fault at a time. That memory is at most a
    // page for every kBusyPage uses (lines read).
    void* block = TakeZeroedPages(sizeof(Page), page > 0 && uses_[page - 1] >= kBusyPage);
    if (!block) throw std::bad_alloc();
    pages_[page].reset(static_cast<Page*>(block));
  }
  if (uses_[page] < kBusyPage) ++uses_[page];
  used_[page] = 1;
  return (*pages_[page])[static_cast<size_t>(number) & (kPageSize - 1)];
}

const SurveyPoint* PointTable::Find(int32_t number) const {
  size_t page = static_cast<size_t>(number) >> kPageBits;
  if (number < 0 || page >= pages_.size() || !pages_[page]) return nullptr;
  return &(*pages_[page])[static_cast<size_t>(number) & (kPageSize - 1)];
}

void PointTable::ClearStatus() {
  // Only a page used since the last clear holds a status to clear.
  for (size_t page = 0; page < pages_.size(); ++page) {
    if (!used_[page] || !pages_[page]) continue;
    for (SurveyPoint& e : *pages_[page]) e.status = PointStatus::Undefined;
    used_[page] = 0;
  }
}

size_t PointTable::PagesInUse() const {
  return static_cast<size_t>(std::count_if(pages_.begin(), pages_.end(), [](auto& p) { return p != nullptr; }));
}

PointTable& ThePointTable() {
  static PointTable table;
  return table;
}

}  // namespace kv
