// The DXF writer seam: every line of a drawing and every group record goes out
// through the functions here into a LineWriter; and the handle counter shared by all writers.
#pragma once
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "options/ConversionOptions.h"
#include "text/LineWriter.h"

namespace kv {

// The last DXF handle given out. It outlives every run by design (the window
// and the command line keep one for the program): runs continue where the
// last one stopped. Its start is the handle seed of the
// settings, read once, by the first run that gives out handles.
struct HandleCounter {
  std::string seed = "111D";  // hexadecimal text, as the settings give it
  bool started = false;       // the seed was read; `last` counts
  uint64_t last = 0;
  std::string text;           // the handle NextHandle gave last, upper-case hexadecimal
  uint64_t textOf = 0;        // the value of `text` (when not empty)
};

// At the start of a run with handles: reads the seed the first time (1 to 16
// hexadecimal digits, below 8000000000000000; anything else stops the run with
// "'$<seed>' は整数ではありません"), then moves the counter past `highestTaken`,
// the highest handle the templates hold. So no handle is ever 0 or one of
// theirs, and the counter cannot run past 64 bits.
void StartHandles(HandleCounter& counter, uint64_t highestTaken);
// Advances the counter by one and returns the new handle: upper-case
// hexadecimal, past FFFFFFFF with more digits. A counter not yet started
// starts from its seed (StartHandles with nothing taken).
const std::string& NextHandle(HandleCounter& counter);
// Passes over `count` handles without giving them out (none is written).
void SkipHandles(HandleCounter& counter, uint64_t count);
// A handle as text, and back (1 to 16 hexadecimal digits, either case).
std::string HandleText(uint64_t handle);
// The same text in the caller's buffer (no string is made): a view of `buf`.
std::string_view HandleText(uint64_t handle, char (&buf)[16]);
bool ParseHandle(std::string_view text, uint64_t& handle);

// --- Writing ----------------------------------------------------------------
// The sink is a LineWriter: a file for runs (Create, CreateWorkFile), memory
// for tests and for a held polyline (LineWriter::InMemory), whose Buffer()
// then holds every byte written. The functions are inline or write into the
// sink's buffer in place: no virtual call per value on the hot path. Nothing
// else writes a DXF line.

// `pieces` appended to `buffer` one after another, its room made once.
inline void AppendPieces(std::string& buffer, std::initializer_list<std::string_view> pieces) {
  const size_t at = buffer.size();
  size_t size = at;
  for (std::string_view piece : pieces) size += piece.size();
  buffer.resize(size);
  char* p = buffer.data() + at;
  for (std::string_view piece : pieces) p = std::copy(piece.begin(), piece.end(), p);
}

// A group code and its value.
inline void DxfPair(LineWriter& out, std::string_view code, std::string_view value) { out.Lines(code, value); }
// A group code, then the value in fixed point (width, decimals), formatted in place.
void DxfReal(LineWriter& out, std::string_view code, long double value, int width, int decimals);
// One line as it is: a line of a template (code and value lines already), or
// the value of a code written earlier (a count known only at the close).
inline void DxfLine(LineWriter& out, std::string_view line) { out.Line(line); }
// Lines written by the functions here into another sink, copied whole.
inline void DxfCopy(LineWriter& out, std::string_view lines) { out.Raw(lines); }

// The kinds of record of the group record files, the first field of each
// record, written as its digit. The first file (.gr1) holds the points', the
// second (.gr2) the parcels': a list of the drawing's grouped entities for
// the user (the groups themselves are kept in memory, dxf/Groups.h).
enum class RecordKind : int {
  NameLabel = 0,    // first file: handle, point number, point name
  Marker = 1,       // first file: handle, point number
  HeightLabel = 2,  // first file: handle, height text, point number
  Polyline = 4,     // second file: handle, block key
  Vertex = 5,       // second file: handle, point number
  SeqEnd = 6,       // second file: handle (nothing after it)
  LotLabel = 7,     // second file: handle, label text
};
// One record: "<kind>,<handle>,<fields>" ("<kind>,<handle>" for a SEQEND).
void WriteGroupRecord(LineWriter& file, RecordKind kind, std::string_view handle,
                      std::string_view fields);

// Texts that the entities of a run repeat: the text sizes and styles, made
// from the options at the first entity that needs them (Repeated()), and the
// coordinate texts of the label before, which the next label of the same
// point mostly shares.
struct RepeatedTexts {
  bool made = false;
  std::string pointSize, nameSize, heightSize, lotSize;  // " 40" values
  std::string nameStyle, heightStyle, lotStyle;          // "  7" values, trimmed
  // "  8" values: the layer names as typed, "0" for a name left empty.
  std::string pointLayer, nameLayer, parcelLayer, lotLayer, heightLayer;
  struct Recent {
    long double value = 0;
    bool valid = false;
    std::string text;
  } x, y, z;
};

// The kinds of entity a drawing holds, as bits of DrawTarget::drawn: each
// kind has its layer (and a label kind its text style), which the drawing's
// tables declare when asked (dxf/Tables.h).
enum DrawnKind : unsigned {
  kDrawnPoints = 1,   // point markers
  kDrawnNames = 2,    // point name labels
  kDrawnParcels = 4,  // parcel lines
  kDrawnLots = 8,     // lot number labels (and the areas under them)
  kDrawnHeights = 16, // height labels
};

// The files the entity writers of one pass write into.
struct DrawTarget {
  const ConversionOptions& options;
  HandleCounter& handles;
  LineWriter& body;
  LineWriter& groups1;  // point entities
  LineWriter& groups2;  // parcel entities
  RepeatedTexts repeated{};  // the options do not change once an entity is written
  unsigned drawn = 0;        // the DrawnKind bits of the entities written
};

// The layer an entity of a layer name as typed goes on: the name itself, or
// "0" for a name left empty (no reader takes an empty name for a layer).
inline std::string_view DrawingLayer(std::string_view typed) { return typed.empty() ? "0" : typed; }

// The target's repeated texts, made at the first call.
const RepeatedTexts& MakeRepeated(DrawTarget& t);
inline const RepeatedTexts& Repeated(DrawTarget& t) { return t.repeated.made ? t.repeated : MakeRepeated(t); }
// value as FormatFixed(value, 6, 3) writes it (a label's position), taken
// from `recent` when it holds the same value, and kept there.
const std::string& PositionText(RepeatedTexts::Recent& recent, long double value);

// The common entity head. With groups on: "  0" type, a new handle (the
// record `recordTail` is appended to `groupFile` as "<kind>,<handle>,<tail>"
// when `groupFile` is given), owner 1F and AcDbEntity; then the layer and the
// subclass marker. Returns the handle when the entity left a group record,
// else 0 (so always with groups off): the entity writers below return the
// same, for the groups of the drawing.
uint64_t WriteEntityHead(DrawTarget& t, std::string_view type, std::string_view layer,
                         std::string_view subclass, LineWriter* groupFile = nullptr,
                         RecordKind kind = {}, std::string_view recordTail = {});
// The same head written into `out` instead of the body (a held polyline).
uint64_t WriteEntityHeadTo(LineWriter& out, DrawTarget& t, std::string_view type,
                           std::string_view layer, std::string_view subclass,
                           LineWriter* groupFile = nullptr, RecordKind kind = {},
                           std::string_view recordTail = {});

}  // namespace kv
