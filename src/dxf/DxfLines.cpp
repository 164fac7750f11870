/*
 * Holds the handle arithmetic and the lowest DXF writers: hexadecimal handles parsed and printed,
 * a counter seeded once from its settings text and then advanced by one, fixed-point values, group
 * records and the common entity head. NextHandle keeps the text of the last handle, so that most
 * steps are a string increment rather than a new conversion. WriteEntityHeadTo takes a handle only
 * with GroupLevel1 on, and it writes the group record before the entity lines. MakeRepeated fills
 * a target's sizes, styles and layers once for all entities.
 */
#include "dxf/DxfLines.h"

#include "dxf/Tables.h"
#include "text/Errors.h"
#include "text/Fields.h"
#include "text/FixedPoint.h"

namespace kv {

bool ParseHandle(std::string_view text, uint64_t& handle) {
  // Sixteen hex digits is the most a uint64_t holds, so the loop cannot overflow; "1F" gives
  // 1*16+15 = 31.
  if (text.empty() || text.size() > 16) return false;
  handle = 0;
  for (char c : text) {
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (d < 0) return false;
    handle = handle * 16 + static_cast<uint64_t>(d);
  }
  return true;
}

std::string_view HandleText(uint64_t handle, char (&buf)[16]) {
  static const char kHex[] = "0123456789ABCDEF";
  size_t n = 0;
  // A do-while so that 0 still yields "0"; digits fill buf from its end, e.g. 0x1F puts 'F' at 15
  // and '1' at 14 and returns the two bytes from buf+14.
  do {
    buf[15 - n++] = kHex[handle & 15];
    handle >>= 4;
  } while (handle);
  return std::string_view(buf + 16 - n, n);
}

std::string HandleText(uint64_t handle) {
  char buf[16];
  return std::string(HandleText(handle, buf));
}

void StartHandles(HandleCounter& counter, uint64_t highestTaken) {
  if (!counter.started) {
    uint64_t seed;
    // A seed at or above 2^63 is refused, leaving half the range for counting up.
    if (!ParseHandle(counter.seed, seed) || seed >= (uint64_t{1} << 63)) ThrowNotInteger("$" + counter.seed);
    counter.last = seed;
    counter.started = true;
  }
  // The counter only ever moves up: past the templates' handles, never back to the seed.
  if (counter.last < highestTaken) counter.last = highestTaken;
}

// Adds one to upper-case hexadecimal text without leading zeros.
static void IncrementHex(std::string& text) {
  // Walks from the last digit, turning each 'F' into '0' until a digit can grow: "1FF" becomes
  // "200".
  for (size_t i = text.size(); i-- > 0;) {
    char& c = text[i];
    if (c == 'F') {
      c = '0';  // and carry
    } else {
      c = c == '9' ? 'A' : static_cast<char>(c + 1);
      return;
    }
  }
  // Every digit carried: "FFF" becomes "1000".
  text.insert(text.begin(), '1');
}

// Handles mostly follow one another: the text of the last one, plus one.
const std::string& NextHandle(HandleCounter& counter) {
  if (!counter.started) StartHandles(counter, 0);
  // The cached text serves only if it belongs to the current `last`; after SkipHandles or a raise
  // in StartHandles, textOf differs and the text is rebuilt from the number.
  if (!counter.text.empty() && counter.textOf == counter.last && counter.last != UINT64_MAX) {
    IncrementHex(counter.text);
  } else {
    char buf[16];
    counter.text.assign(HandleText(counter.last + 1, buf));
  }
  counter.textOf = ++counter.last;
  return counter.text;
}

void SkipHandles(HandleCounter& counter, uint64_t count) {
  if (!counter.started) StartHandles(counter, 0);
  counter.last += count;
}

void DxfReal(LineWriter& out, std::string_view code, long double value, int width, int decimals) {
  out.Line(code);
  AppendFixed(out.Buffer(), value, width, decimals);
  out.EndLine();
}

const RepeatedTexts& MakeRepeated(DrawTarget& t) {
  RepeatedTexts& r = t.repeated;
  const ConversionOptions& o = t.options;
  r.pointSize = FormatFixed(o.PointSize, 5, 1);
  r.nameSize = FormatFixed(o.NameSize, 4, 1);
  r.heightSize = FormatFixed(o.ZSize, 4, 1);
  r.lotSize = FormatFixed(o.LotSize, 4, 1);
  r.nameStyle = Trim(o.NameStyle);
  r.heightStyle = Trim(o.ZStyle);
  r.lotStyle = Trim(o.LotStyle);
  r.pointLayer = DrawingLayer(o.PointLayer);
  r.nameLayer = DrawingLayer(o.NameLayer);
  r.parcelLayer = DrawingLayer(o.ParcelLayer);
  r.lotLayer = DrawingLayer(o.LotLayer);
  r.heightLayer = DrawingLayer(o.ZLayer);
  if (o.DrawingTables) SpellAsDeclared(r);
  r.made = true;
  return r;
}

const std::string& PositionText(RepeatedTexts::Recent& recent, long double value) {
  // Equal values write the same text (a zero of either sign as "0.000").
  if (!recent.valid || !(recent.value == value)) {
    recent.text.clear();
    AppendFixed(recent.text, value, 6, 3);
    recent.value = value;
    recent.valid = true;
  }
  return recent.text;
}

void WriteGroupRecord(LineWriter& file, RecordKind kind, std::string_view handle,
                      std::string_view fields) {
  // Laid out in the file's buffer at once.
  const char head[2] = {static_cast<char>('0' + static_cast<int>(kind)), ','};
  // A SEQEND record carries no fields, and so has no trailing comma.
  if (kind == RecordKind::SeqEnd) AppendPieces(file.Buffer(), {{head, 2}, handle});
  else AppendPieces(file.Buffer(), {{head, 2}, handle, ",", fields});
  file.EndLine();
}

uint64_t WriteEntityHead(DrawTarget& t, std::string_view type, std::string_view layer,
                         std::string_view subclass, LineWriter* groupFile, RecordKind kind,
                         std::string_view recordTail) {
  return WriteEntityHeadTo(t.body, t, type, layer, subclass, groupFile, kind, recordTail);
}

uint64_t WriteEntityHeadTo(LineWriter& out, DrawTarget& t, std::string_view type,
                           std::string_view layer, std::string_view subclass,
                           LineWriter* groupFile, RecordKind kind, std::string_view recordTail) {
  // With groups off, no handle is given out, no owner is written and no record is made, so 0 comes
  // back.
  if (!t.options.GroupLevel1) {
    DxfPair(out, "  0", type);
    DxfPair(out, "  8", layer);
    DxfPair(out, "100", subclass);
    return 0;
  }
  const std::string& handle = NextHandle(t.handles);
  if (groupFile) WriteGroupRecord(*groupFile, kind, handle, recordTail);
  // The type, the handle, the owner (1F) and the entity subclass, the layer
  // and the subclass marker: laid out in the sink's buffer at once.
  constexpr std::string_view kType = "  0\r\n", kHandle = "\r\n  5\r\n",
                             kOwner = "\r\n330\r\n1F\r\n100\r\nAcDbEntity\r\n  8\r\n", kSubclass = "\r\n100\r\n";
  AppendPieces(out.Buffer(), {kType, type, kHandle, handle, kOwner, layer, kSubclass, subclass});
  out.EndLine();
  // `last` is the handle NextHandle just gave, returned only when a group record names it.
  return groupFile ? t.handles.last : 0;
}

}  // namespace kv
