// DXF output primitives: one value per line (CR LF), fixed group-code texts,
// reals in fixed-point layout, and the handle counter shared by all writers.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "options/ConversionOptions.h"
#include "text/LineWriter.h"

namespace kv {

// The last handle given out, as upper-case hexadecimal text without prefix.
// It lives as long as the program; runs continue where the last one stopped.
struct HandleCounter {
  std::string last = "111D";
};

// Advances the counter by one and returns the new handle. A counter text that
// is not hexadecimal stops the run ("'$...' は整数ではありません").
const std::string& NextHandle(HandleCounter& counter);

inline void DxfPair(LineWriter& out, std::string_view code, std::string_view value) {
  out.Line(code);
  out.Line(value);
}
// Group code, then the value in fixed-point (width, decimals).
void DxfReal(LineWriter& out, std::string_view code, long double value, int width, int decimals);

// The files the entity writers of one pass write into.
struct DrawTarget {
  const ConversionOptions& options;
  HandleCounter& handles;
  LineWriter& body;
  LineWriter& groups1;  // point entities
  LineWriter& groups2;  // parcel entities
};

// The common entity head. With groups on: "  0" type, a new handle (the
// record `recordTail` is appended to `groupFile` as "<kind>,<handle>,<tail>"
// when `groupFile` is given), owner 1F and AcDbEntity; then the layer and the
// subclass marker. Returns the handle ("" with groups off).
std::string WriteEntityHead(DrawTarget& t, std::string_view type, std::string_view layer,
                            std::string_view subclass, LineWriter* groupFile = nullptr,
                            char kind = 0, std::string_view recordTail = {});
// The same head written into `out` instead of the body (a held polyline).
std::string WriteEntityHeadTo(LineWriter& out, DrawTarget& t, std::string_view type,
                              std::string_view layer, std::string_view subclass,
                              LineWriter* groupFile = nullptr, char kind = 0,
                              std::string_view recordTail = {});

}  // namespace kv
