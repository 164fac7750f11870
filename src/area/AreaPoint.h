// A boundary point as the area computation reads it: a copy of what the area
// needs of the reader's point entry, owned by whoever computes.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string_view>

#include "output/Records.h"

namespace kv {

// Drawing coordinates with the decimals of their texts, and the name as
// stored (cut to 61 bytes). All zero is a point at 0, 0 without a name: the
// point of a number that has no entry.
struct AreaPoint {
  long double x = 0, y = 0;
  int32_t decimalsX = 0, decimalsY = 0;
  uint8_t nameLength = 0;
  char name[61] = {};

  std::string_view Name() const { return {name, nameLength}; }
  void SetName(std::string_view s) { nameLength = PointEntry::Copy(s, name, sizeof name); }
  // The point an entry holds; a point at 0, 0 without a name for none.
  static AreaPoint Of(const PointEntry* entry) {
    AreaPoint p;
    if (!entry) return p;
    p.x = entry->x;
    p.y = entry->y;
    p.decimalsX = entry->decimalsX;
    p.decimalsY = entry->decimalsY;
    p.nameLength = entry->nameLength;
    std::copy_n(entry->name, sizeof p.name, p.name);
    return p;
  }
};

}  // namespace kv
