// One chosen allocation of a program made to fail: the replacements of the
// program's operator new and delete, and the switch that arms them. Include
// this header in exactly one source file of a program (it defines them).
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace kvtest {

// Counts down while armed; -1: not armed. Atomic: the area table's worker
// thread allocates as well.
inline std::atomic<long> gAllocsLeft{-1};
inline std::atomic<bool> gAllocFailed{false};

// From now on, allocation `n` (1 for the next) fails; n <= 0 fails none.
inline void FailAllocation(long n) {
  gAllocFailed = false;
  gAllocsLeft = n > 0 ? n : -1;
}
inline void FailNoAllocation() { gAllocsLeft = -1; }
// True once the chosen allocation has failed.
inline bool AllocationFailed() { return gAllocFailed; }

namespace detail {
// True for the one allocation chosen to fail.
inline bool ChosenToFail() {
  long left = gAllocsLeft.load();
  while (left > 0 && !gAllocsLeft.compare_exchange_weak(left, left - 1)) {
  }
  if (left != 1) return false;
  gAllocFailed = true;
  return true;
}

// Every allocation goes through malloc (which the address sanitizer watches).
inline void* Allocate(std::size_t n, bool nothrow) {
  if (ChosenToFail()) {
    if (nothrow) return nullptr;
    throw std::bad_alloc();
  }
  void* p = std::malloc(n ? n : 1);
  if (!p && !nothrow) throw std::bad_alloc();
  return p;
}
}  // namespace detail

}  // namespace kvtest

void* operator new(std::size_t n) { return kvtest::detail::Allocate(n, false); }
void* operator new[](std::size_t n) { return kvtest::detail::Allocate(n, false); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return kvtest::detail::Allocate(n, true); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return kvtest::detail::Allocate(n, true); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

#ifndef _WIN32
// Over-aligned allocations too (posix_memalign memory is freed by free).
namespace kvtest::detail {
inline void* AllocateAligned(std::size_t n, std::align_val_t a, bool nothrow) {
  if (ChosenToFail()) {
    if (nothrow) return nullptr;
    throw std::bad_alloc();
  }
  void* p = nullptr;
  const std::size_t align = static_cast<std::size_t>(a) > sizeof(void*) ? static_cast<std::size_t>(a) : sizeof(void*);
  if (posix_memalign(&p, align, n ? n : 1) != 0) p = nullptr;
  if (!p && !nothrow) throw std::bad_alloc();
  return p;
}
}  // namespace kvtest::detail

void* operator new(std::size_t n, std::align_val_t a) { return kvtest::detail::AllocateAligned(n, a, false); }
void* operator new[](std::size_t n, std::align_val_t a) { return kvtest::detail::AllocateAligned(n, a, false); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return kvtest::detail::AllocateAligned(n, a, true);
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return kvtest::detail::AllocateAligned(n, a, true);
}
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
#endif
