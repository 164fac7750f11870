// Fresh memory from the system. Its pages are given on first touch, one
// fault each; where the system can give a whole range at once, that costs a
// fraction of the faults (about a third on the virtual machines this program
// is timed on).
#pragma once
#include <cstddef>

namespace kv {

// Has the system give the pages of `bytes` bytes from `start` now, as if each
// had been written: for memory about to be filled. Its contents stay as they
// are. Does nothing where the system cannot, or for pages only partly inside.
void TakePagesAhead(void* start, size_t bytes) noexcept;

}  // namespace kv
