#include "dxf/DxfLines.h"

#include "text/Errors.h"
#include "text/FixedPoint.h"

namespace kv {

const std::string& NextHandle(HandleCounter& counter) {
  const std::string& s = counter.last;
  bool ok = !s.empty() && s.size() <= 8;
  uint32_t v = 0;
  for (char c : s) {
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (d < 0) {
      ok = false;
      break;
    }
    v = v * 16 + static_cast<uint32_t>(d);
  }
  if (!ok) ThrowNotInteger("$" + s);
  ++v;  // past FFFFFFFF the counter wraps to 0
  static const char kHex[] = "0123456789ABCDEF";
  char buf[9];
  int n = 0;
  do {
    buf[8 - n++] = kHex[v & 15];
    v >>= 4;
  } while (v);
  counter.last.assign(buf + 9 - n, n);
  return counter.last;
}

void DxfReal(LineWriter& out, std::string_view code, long double value, int width, int decimals) {
  out.Line(code);
  AppendFixed(out.Buffer(), value, width, decimals);
  out.EndLine();
}

std::string WriteEntityHead(DrawTarget& t, std::string_view type, std::string_view layer,
                            std::string_view subclass, LineWriter* groupFile, char kind,
                            std::string_view recordTail) {
  return WriteEntityHeadTo(t.body, t, type, layer, subclass, groupFile, kind, recordTail);
}

std::string WriteEntityHeadTo(LineWriter& out, DrawTarget& t, std::string_view type,
                              std::string_view layer, std::string_view subclass,
                              LineWriter* groupFile, char kind, std::string_view recordTail) {
  std::string handle;
  DxfPair(out, "  0", type);
  if (t.options.GroupLevel1) {
    handle = NextHandle(t.handles);
    if (groupFile) {
      std::string& b = groupFile->Buffer();
      b.push_back(kind);
      b.push_back(',');
      b.append(handle);
      if (kind != '6') {  // a SEQEND record has no fields after its handle
        b.push_back(',');
        b.append(recordTail);
      }
      groupFile->EndLine();
    }
    DxfPair(out, "  5", handle);
    DxfPair(out, "330", "1F");
    DxfPair(out, "100", "AcDbEntity");
  }
  DxfPair(out, "  8", layer);
  DxfPair(out, "100", subclass);
  return handle;
}

}  // namespace kv
