// Fresh memory on Windows: committed pages are zero, given on first touch.
#include <windows.h>

#include "text/Memory.h"

namespace kv {

void* TakeZeroedPages(size_t bytes, bool) noexcept {
  return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void ReturnPages(void* start, size_t) noexcept {
  if (start) VirtualFree(start, 0, MEM_RELEASE);
}

}  // namespace kv
