// Fresh memory on Linux: madvise(MADV_POPULATE_WRITE), since Linux 5.14.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#include "text/Memory.h"

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace kv {

void TakePagesAhead(void* start, size_t bytes) noexcept {
  static const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  if (page == 0 || page == static_cast<uintptr_t>(-1)) return;
  const auto from = (reinterpret_cast<uintptr_t>(start) + page - 1) / page * page;
  const auto to = (reinterpret_cast<uintptr_t>(start) + bytes) / page * page;
  // An older kernel refuses (EINVAL): the pages then come on first touch.
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
}

}  // namespace kv
