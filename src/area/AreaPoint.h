// A boundary point as the area computation reads it: drawing coordinates with
// the decimals of their texts, and its name. The name is a view: of the
// reader's entry while a block is handed on, of the area table's own copy
// once the table keeps the parcel (TextStore).
#pragma once
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "output/Records.h"

namespace kv {

// All zero is a point at 0, 0 without a name: the point of a number that has
// no entry.
struct AreaPoint {
  long double x = 0, y = 0;
  int32_t decimalsX = 0, decimalsY = 0;
  std::string_view name;  // as stored (untrimmed, cut to 61 bytes)

  std::string_view Name() const { return name; }
  // The point an entry holds (its name a view of the entry's); a point at
  // 0, 0 without a name for none.
  static AreaPoint Of(const PointEntry* entry) {
    if (!entry) return {};
    return {entry->x, entry->y, entry->decimalsX, entry->decimalsY, entry->Name()};
  }
};

// Texts kept in blocks that never move, so that views of them hold until the
// store is cleared: a text is copied once, and no text is made or freed each.
class TextStore {
 public:
  // A copy of `text` in the store.
  std::string_view Keep(std::string_view text) {
    if (text.empty()) return {};
    if (blocks_.empty() || blocks_[current_].size - used_ < text.size()) NextBlock(text.size());
    char* at = blocks_[current_].bytes.get() + used_;
    std::copy(text.begin(), text.end(), at);
    used_ += text.size();
    return {at, text.size()};
  }
  // Empties the store, keeping its blocks for the next texts.
  void Clear() {
    current_ = 0;
    used_ = 0;
  }

 private:
  static constexpr size_t kBlock = 1 << 16;
  struct Block {
    std::unique_ptr<char[]> bytes;
    size_t size;
  };
  // The next block with room for `bytes`: one kept from before, or a new one.
  void NextBlock(size_t bytes) {
    used_ = 0;
    while (!blocks_.empty() && current_ + 1 < blocks_.size()) {
      if (blocks_[++current_].size >= bytes) return;
    }
    const size_t size = std::max(bytes, kBlock);
    blocks_.push_back({std::make_unique<char[]>(size), size});
    current_ = blocks_.size() - 1;
  }
  std::vector<Block> blocks_;
  size_t current_ = 0, used_ = 0;
};

}  // namespace kv
