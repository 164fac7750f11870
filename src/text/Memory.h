// Fresh memory from the system, for large tables of the program's own. Its
// pages are given on first touch, one fault each; where the system can give a
// whole range at once, that costs a fraction of the faults (about a third on
// the virtual machines this program is timed on).
#pragma once
#include <cstddef>

namespace kv {

// `bytes` bytes of zeroed memory, aligned for any type; nullptr when the
// system has none. With `now`, its pages are given at once, as if each had
// been written (where the system cannot, they come on first touch).
void* TakeZeroedPages(size_t bytes, bool now) noexcept;
// Gives back what TakeZeroedPages gave, with the same size.
void ReturnPages(void* start, size_t bytes) noexcept;

}  // namespace kv
