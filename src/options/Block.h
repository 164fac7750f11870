// The block being read, as the conversion pass keeps it: its vertices in file
// order and its arc sides. The label anchor and the parcel area are computed from it.
#pragma once
#include <cstdint>
#include <vector>

namespace kv {

struct BlockVertex {
  int32_t number = 0;        // the point number
  long double x = 0, y = 0;  // drawing coordinates, as the point table holds them
};

// An arc side from one vertex to the next; the sign of the radius gives its side.
struct BlockArc {
  int32_t from = 0, to = 0;
  long double radius = 0;  // drawing unit
  long double halfChord = 0;
  long double angle = 0;  // central angle, radians
};

struct Block {
  std::vector<BlockVertex> vertices;  // of a closed parcel or an open line
  std::vector<BlockArc> arcs;         // kept while parcel lines are drawn
};

}  // namespace kv
