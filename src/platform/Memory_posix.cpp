// Fresh memory on Linux: anonymous mappings, whose pages are zero;
// madvise(MADV_POPULATE_WRITE), since Linux 5.14, gives them at once.
#include <sys/mman.h>

#include "text/Memory.h"

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace kv {

void* TakeZeroedPages(size_t bytes, bool now) noexcept {
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  // An older kernel refuses (EINVAL): the pages then come on first touch.
  if (now) madvise(p, bytes, MADV_POPULATE_WRITE);
  return p;
}

void ReturnPages(void* start, size_t bytes) noexcept {
  if (start) munmap(start, bytes);
}

}  // namespace kv
