// What the SIMA reader hands to the outputs of a run: each boundary point as
// it is read, each block at its end, and each problem found in the data.
// Plain records; the views and pointers in them hold for the call they come with.
#pragma once
#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>

namespace kv {

// A boundary point as the reader keeps it in its point table, addressed by
// its number: what a block reads of it. All zero is a point at 0, 0 without
// a name. Trivially copyable: the table's pages are zeroed memory.
struct PointEntry {
  long double x = 0, y = 0;  // drawing coordinates
  long double z = 0;         // the height text's value (0 when it is none)
  int32_t decimalsX = 0, decimalsY = 0;  // of the drawing coordinate texts
  int32_t number = 0;
  int64_t line = 0;  // of its A01 record
  uint8_t nameLength = 0;
  char name[61] = {};  // as read, trimmed, cut to 61 bytes
  uint8_t zTextLength = 0;
  char zText[12] = {};  // as read, trimmed, cut to 12 bytes

  std::string_view Name() const { return {name, nameLength}; }
  std::string_view ZText() const { return {zText, zTextLength}; }
  void SetName(std::string_view s) { nameLength = Copy(s, name, sizeof name); }
  void SetZText(std::string_view s) { zTextLength = Copy(s, zText, sizeof zText); }
  // `s` cut to `room` bytes into `to`; its length. An empty text may come without data.
  static uint8_t Copy(std::string_view s, char* to, size_t room) {
    const size_t n = std::min(s.size(), room);
    std::copy_n(s.data(), n, to);
    return static_cast<uint8_t>(n);
  }
};

struct BlockRecord;

// One A01 record with coordinates: the point as read and as transformed.
struct PointRecord {
  int32_t number = 0;
  std::string_view name;          // trimmed, as long as read
  std::string_view simaX, simaY;  // the X and Y fields as read (untrimmed)
  long double simaXValue = 0, simaYValue = 0;  // their values in the SIMA file's unit (0 for a text that is none)
  std::string_view zText;         // trimmed; "0.0" for an empty field
  std::string_view simaZ;         // the height field as read, trimmed (empty for an empty field)
  long double z = 0;              // its value (0 for a text that is none)
  std::string_view xText, yText;  // the drawing coordinates as the transformation writes them
  long double x = 0, y = 0;       // their values
  int32_t decimalsX = 0, decimalsY = 0;
  int64_t line = 0;
  // The block being read when the point came, as far as it is read (its
  // vertices and arcs so far); null when no block has a vertex yet. A
  // drawing that gives out handles in the order of the file's lines needs it.
  const BlockRecord* block = nullptr;
};

// A vertex of a block: a B01 record whose point number is in range.
struct BlockVertex {
  int32_t number = 0;
  // The point when the vertex was read: its drawing coordinates with their
  // decimals, and its height text.
  long double x = 0, y = 0;
  int32_t decimalsX = 0, decimalsY = 0;
  uint8_t zTextLength = 0;
  char zText[12] = {};
  // The point's entry. Read at the block's end it gives the point as the
  // file defines it then: a point defined anew after the vertex has its new values.
  const PointEntry* point = nullptr;

  std::string_view ZText() const { return {zText, zTextLength}; }
};

// A side of a closed parcel bent into a circular arc by a C01 record (or the
// closing side, from the last vertex back to the first, of a parcel or an
// open line), whether or not the radius can span the side.
struct BlockArc {
  int32_t from = 0, to = 0;  // the point numbers of its ends as the B01 records give them
  size_t vertex = 0;         // the index of the vertex it ends at (0 for the closing side)
  bool closing = false;      // the closing side, drawn after the last vertex
  bool defined = false;      // false: radius 0, or shorter than half the side: the side stays straight
  long double simaRadius = 0;  // as read, in the SIMA file's unit; the sign gives the side
  long double radius = 0;    // in the drawing's unit
  long double halfChord = 0, angle = 0;  // half the side's length, the central angle (radians)
  long double bulge = 0;
  // The entries of its ends at the block's end; null for a number without one.
  const PointEntry* fromPoint = nullptr;
  const PointEntry* toPoint = nullptr;
};

enum class BlockKind : int {
  Parcel = 1,    // D00 of type 1: a closed parcel
  OpenLine = 2,  // D00 of any other type
};

// A block (D00 to its D99) as read.
struct BlockRecord {
  BlockKind kind = BlockKind::Parcel;
  int32_t number = 0;    // the D00 block number
  std::string_view key;  // the parcel key (lot name), trimmed
  int64_t vertexCount = 0;  // its B01 records, also those whose number is out of range
  std::span<const BlockVertex> vertices;  // in file order
  std::span<const BlockArc> arcs;         // in file order
  // Ended by its own D99 with two or more B01 records: the block is whole and
  // gets its lot number. A block that ends otherwise (a D99 after one B01, a
  // new block or the file's end before any D99) only ends.
  bool complete = false;
  int64_t line = 0;  // of its end
};

// The codes of the error and warning lists. Each is an error or a warning
// for good (sima/Diagnostics.cpp says which and what it means).
// 2008 (a full table of group members) cannot happen: that table grows.
enum class Diagnostic : int {
  EmptyCoordinate = 2001,   // A01 whose X or Y text is empty
  BadBlockType = 2003,      // D00 whose type is not an integer
  EmptyBlock = 2004,        // D99 of a block with no vertex
  UndefinedPoint = 2005,    // B01 naming a point no A01 defined
  NoParcelKey = 2006,       // D99 of a parcel whose key is empty
  Unsupported = 2007,       // a record code the program does not read
  CoordinateDigits = 2009,  // A01 whose coordinates do not survive their re-writing
  BadArc = 2010,            // an arc side whose radius cannot span its chord
  PlusInKey = 2012,         // D99 of a parcel whose key holds "+" (a warning)
  NumberOutOfRange = 2015,  // A01 or B01 point number outside 1 to 999,999
};

// One problem found in the data, with the SIMA line it was found at.
struct DiagnosticRecord {
  Diagnostic code = Diagnostic::Unsupported;
  int64_t line = 0;
  std::string_view text1, text2, text3;
};

}  // namespace kv
