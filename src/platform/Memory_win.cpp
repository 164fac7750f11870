// Fresh memory on Windows: its pages come on first touch.
#include "text/Memory.h"

namespace kv {

void TakePagesAhead(void*, size_t) noexcept {}

}  // namespace kv
