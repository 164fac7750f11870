#include "sima/Pass.h"

#include <exception>
#include <vector>

#include "sima/Diagnostics.h"
#include "sima/PointTable.h"
#include "sima/Transform.h"
#include "text/Errors.h"
#include "text/Fields.h"
#include "text/File.h"
#include "text/LineReader.h"
#include "text/Literals.h"

namespace kv {

namespace {

std::string Str(std::string_view a, std::string_view b) {
  std::string s(a);
  s += b;
  return s;
}

bool SameIgnoringLeadingZeros(std::string_view a, std::string_view b) {
  while (!a.empty() && a.front() == '0') a.remove_prefix(1);
  while (!b.empty() && b.front() == '0') b.remove_prefix(1);
  return a == b;
}

// The text of `s` before its n-th ',' counted from the end (1: last).
size_t NthCommaFromEnd(const std::string& s, int n) {
  size_t pos = std::string::npos;
  for (size_t i = s.size(); i-- > 0;)
    if (s[i] == ',' && --n == 0) return i;
  return pos;
}

// The kind of the block being read; its number is written into error 2004.
enum class ReadKind : int {
  None = 0,      // no block yet
  Parcel = 1,    // D00 of type 1: a closed parcel
  OpenLine = 2,  // D00 of any other type
  Route = 13,    // F00
};

// The state of the block being read.
struct Parcel {
  ReadKind kind = ReadKind::None;
  int32_t number = 0;
  std::string key;
  int64_t vertexCount = 0;
  // Set by D99, cleared by D00 and F00: the B01 and C01 records after a
  // block's end feed nothing, and a D99 there draws nothing.
  bool ended = false;
  // Its in-range vertices and its arc sides, emptied by D00.
  std::vector<BlockVertex> vertices;
  std::vector<BlockArc> arcs;
  // The B01 read last, in range or not: its number and the coordinates it
  // was drawn at (those of the vertex before for a number out of range).
  int32_t previousNumber = 0;
  const PointEntry* previousPoint = nullptr;
  long double previousX = 0, previousY = 0;
  bool arcPending = false;
  long double arcRadius = 0;
  std::string arcRadiusText;

  bool Drawn() const { return kind == ReadKind::Parcel || kind == ReadKind::OpenLine; }
};

class Pass {
 public:
  Pass(const ConversionOptions& opt, std::span<RunOutput* const> outputs, PassHost& host, bool& written)
      : written_(written), opt_(opt), outputs_(outputs), host_(host), table_(ThePointTable()) {}

  void Run(LineReader& in, const std::string& simaName);

 private:
  void OnPoint(std::string_view rest);
  // The point's entry in the table, as the record gives it.
  void Define(const PointRecord& r);
  void OnVertex(std::string_view rest);
  void OnArc(std::string& rest);
  void OnBlockHeader();
  void OnF00(std::string& rest);
  void OnBlockEnd();
  // Hands the block being read to the outputs, unless it has ended already.
  void EndBlock(bool complete);
  // The pending arc applied to the side from the previous vertex to the vertex
  // `end` (the first one for the closing side).
  void AddArc(const BlockVertex& end, size_t vertex, bool closing);
  void Report(Diagnostic code, std::string_view t1, std::string_view t2, std::string_view t3);
  // The block as far as read, for the outputs.
  const BlockRecord& Record(bool complete);
  void Finish(const std::string& simaName);
  // Rethrows `failure`; a stop of the run gains the SIMA line it names.
  [[noreturn]] void StopAtLine(std::exception_ptr failure, const std::string& simaName, int64_t line);
  // Waits for the work the outputs do behind the reading; the first that
  // failed stops the run at its line.
  void StopOnLateFailure(const std::string& simaName);

  bool& written_;  // set once the outputs are committed
  const ConversionOptions& opt_;
  std::span<RunOutput* const> outputs_;
  PassHost& host_;
  PointTable& table_;
  Parcel parcel_;
  BlockRecord record_;
  PointRecord point_;
  std::string xText_, yText_;  // a point's drawing coordinates
  std::string line_;  // the current line as read
  int64_t lineNo_ = 0;  // a file may hold more than 2^31 lines
  int64_t errors_ = 0, warnings_ = 0;
  int64_t replaced_ = 0;  // characters of a UTF-8 file written as '?'
};

void Pass::Run(LineReader& in, const std::string& simaName) {
  table_.ClearStatus();
  lineNo_ = 0;
  parcel_.arcPending = false;

  for (RunOutput* o : outputs_) o->Begin();
  std::string rest;
  try {
    while (in.Next(line_)) {
      ++lineNo_;
      if (StopRequested()) ThrowStopRequested();
      host_.ProcessMessages();
      if ((lineNo_ & 0xFFFF) == 0) host_.Progress(in.BytesRead(), in.Size());
      std::string_view fields = line_;
      const std::string_view code = NextField(fields);
      if (code == "A01") {
        OnPoint(fields);
      } else if (code == "B01") {
        OnVertex(fields);
      } else {
        rest.assign(fields);
        if (code == "C01") {
          // In an F00 block (a route) its fields are route data, a radius
          // first: it is not read.
          if (parcel_.kind != ReadKind::Route) OnArc(rest);
        } else if (code == "D00") {
          OnBlockHeader();
        } else if (code == "D99") {
          OnBlockEnd();
        } else if (code == "F00") {
          OnF00(rest);
        } else if (code == "A00" || code == "A99" || code == "F99" || code == "G00" || code == "Z00") {
          // Accepted; nothing in the drawing depends on them.
        } else {
          Report(Diagnostic::Unsupported, Str(lit::kUnsupported, code), rest, "");
        }
      }
    }
  } catch (...) {
    // Outputs work behind the reading: what failed there comes from an
    // earlier line than whatever stops the run now, and stopped it first.
    StopOnLateFailure(simaName);
    StopAtLine(std::current_exception(), simaName, lineNo_);
  }
  in.Close();
  host_.Progress(in.Size(), in.Size());
  replaced_ = in.Replaced();
  Finish(simaName);
}

void Pass::StopAtLine(std::exception_ptr failure, const std::string& simaName, int64_t line) {
  try {
    std::rethrow_exception(failure);
  } catch (const RunStopped& e) {
    // A run stopped by a line says which: "（<file name> <n>行目）".
    std::string where = Str(lit::kStoppedAtOpen, PathText(FileNameOf(simaName)));
    where += ' ';
    where += std::to_string(line);
    where += lit::kStoppedAtLineTail;
    throw RunStopped(std::string(e.what()) + '\r' + where);
  }
}

void Pass::StopOnLateFailure(const std::string& simaName) {
  LateFailure first;
  for (RunOutput* o : outputs_) {
    const LateFailure late = o->Settle();
    if (late.failure && !first.failure) first = late;
  }
  if (first.failure) StopAtLine(first.failure, simaName, first.line);
}

void Pass::Report(Diagnostic code, std::string_view t1, std::string_view t2, std::string_view t3) {
  if (InfoOf(code).warning) ++warnings_;
  else ++errors_;
  const DiagnosticRecord d{code, lineNo_, t1, t2, t3};
  for (RunOutput* o : outputs_) o->Report(d);
}

const BlockRecord& Pass::Record(bool complete) {
  const Parcel& b = parcel_;
  record_.kind = b.kind == ReadKind::Parcel ? BlockKind::Parcel : BlockKind::OpenLine;
  record_.number = b.number;
  record_.key = b.key;
  record_.vertexCount = b.vertexCount;
  record_.vertices = b.vertices;
  record_.arcs = b.arcs;
  record_.complete = complete;
  record_.line = lineNo_;
  return record_;
}

void Pass::OnPoint(std::string_view rest) {
  int32_t number = ParseStrictInt(TrimmedView(NextField(rest)));
  const std::string_view name = TrimmedView(NextField(rest));
  if (!PointTable::InRange(number)) {
    Report(Diagnostic::NumberOutOfRange, Str(lit::kPointNumber, std::to_string(number)), Str(lit::kPointName, name),
           "");
    return;
  }
  const std::string_view xRaw = NextField(rest);
  const std::string_view yRaw = NextField(rest);
  const std::string_view simaZ = TrimmedView(NextField(rest));
  const std::string_view zText = simaZ.empty() ? std::string_view("0.0") : simaZ;
  if (xRaw.empty() || yRaw.empty()) {
    Report(Diagnostic::EmptyCoordinate, line_, "", "");
    table_.At(number).status = PointStatus::NoCoordinates;
    return;
  }

  PointRecord& r = point_;
  TransformCoordinates(opt_, xRaw, yRaw, xText_, yText_, &r.simaXValue, &r.simaYValue);
  int decX = 0, decY = 0;
  const long double x = ParseRealWithDecimals(xText_, decX);
  const long double y = ParseRealWithDecimals(yText_, decY);
  const long double z = ParseRealLenient(zText);
  if (!SameIgnoringLeadingZeros(FormatWithDecimals(decX, x), TrimmedView(xText_)) ||
      !SameIgnoringLeadingZeros(FormatWithDecimals(decY, y), TrimmedView(yText_))) {
    Report(Diagnostic::CoordinateDigits, line_, lit::kCoordError, Str(xRaw, Str(":", yRaw)));
  }

  r.number = number;
  r.name = name;
  r.simaX = xRaw;
  r.simaY = yRaw;
  r.zText = zText;
  r.simaZ = simaZ;
  r.z = z;
  r.xText = xText_;
  r.yText = yText_;
  r.x = x;
  r.y = y;
  r.decimalsX = decX;
  r.decimalsY = decY;
  r.line = lineNo_;
  Define(r);
  const Parcel& b = parcel_;
  r.block = b.Drawn() && !b.ended && !b.vertices.empty() ? &Record(false) : nullptr;
  for (RunOutput* o : outputs_) o->Point(r);
}

void Pass::Define(const PointRecord& r) {
  SurveyPoint& p = table_.At(r.number);
  p.status = PointStatus::Defined;
  p.x = r.x;
  p.y = r.y;
  p.z = r.z;
  p.SetName(r.name);
  p.number = r.number;
  p.line = r.line;
  p.decimalsX = r.decimalsX;
  p.decimalsY = r.decimalsY;
  p.SetZText(r.zText);
}

void Pass::OnVertex(std::string_view rest) {
  Parcel& b = parcel_;
  ++b.vertexCount;
  int32_t number = ParseStrictInt(NextField(rest));
  const std::string_view name = NextField(rest);
  if (!PointTable::InRange(number)) {
    Report(Diagnostic::NumberOutOfRange, Str(lit::kVertexNumber, std::to_string(number)), Str(lit::kPointName, name),
           "");
    b.arcPending = false;
    b.previousNumber = number;
    b.previousPoint = nullptr;
    return;
  }

  SurveyPoint& p = table_.At(number);
  if (p.status == PointStatus::Undefined) {
    Report(Diagnostic::UndefinedPoint, Str(lit::kPointNumber, std::to_string(number)), Str(lit::kPointName, name),
           "");
  }
  const PointStatus remembered = p.status;
  p.status = PointStatus::Vertex;

  if (b.Drawn() && !b.ended) {
    BlockVertex v;
    v.number = number;
    v.x = p.x;
    v.y = p.y;
    v.decimalsX = p.decimalsX;
    v.decimalsY = p.decimalsY;
    v.zTextLength = PointEntry::Copy(p.ZText(), v.zText, sizeof v.zText);
    v.point = &p;
    // An arc left over from before the block's first vertex has no side to bend.
    if (b.vertices.empty()) b.arcPending = false;
    if (b.kind == ReadKind::Parcel && b.arcPending) AddArc(v, b.vertices.size(), false);
    b.vertices.push_back(v);
  } else if (b.kind == ReadKind::Route) {
    p.status = remembered;
  }
  b.arcPending = false;
  b.previousNumber = number;
  b.previousPoint = &p;
  b.previousX = p.x;
  b.previousY = p.y;
}

void Pass::AddArc(const BlockVertex& end, size_t vertex, bool closing) {
  Parcel& b = parcel_;
  b.arcPending = false;
  // The radius is in the SIMA file's unit; it meets the drawing's coordinates
  // in the drawing's unit.
  BlockArc arc;
  arc.from = b.previousNumber;
  arc.to = end.number;
  arc.vertex = vertex;
  arc.closing = closing;
  arc.simaRadius = b.arcRadius;
  arc.radius = b.arcRadius * UnitFactor(opt_);
  const ArcGeometry g = ComputeArc(b.previousX, b.previousY, end.x, end.y, arc.radius);
  arc.defined = g.defined;
  arc.halfChord = g.halfChord;
  arc.angle = g.angle;
  arc.bulge = g.bulge;
  arc.fromPoint = b.previousPoint;
  arc.toPoint = end.point;
  // A side that cannot bend is reported where the drawing would bend it:
  // while parcel lines are drawn.
  if (!arc.defined && opt_.DrawParcelLines) {
    Report(Diagnostic::BadArc, lit::kBadArcRadius, Str(lit::kRadius, b.arcRadiusText),
           Str(lit::kPointNumber, std::to_string(arc.from) + "-" + std::to_string(arc.to)));
  }
  b.arcs.push_back(arc);
}

void Pass::OnArc(std::string& rest) {
  int32_t flag = ParseStrictInt(SplitField(rest));
  std::string radiusText = SplitField(rest);
  long double radius;
  if (!TryParseStrictReal(radiusText, radius)) ThrowNotReal(radiusText);
  parcel_.arcPending = flag >= 0;
  parcel_.arcRadius = radius;
  parcel_.arcRadiusText = radiusText;
}

void Pass::EndBlock(bool complete) {
  Parcel& b = parcel_;
  if (!b.Drawn() || b.ended) return;
  b.ended = true;
  const BlockRecord& record = Record(complete);
  for (RunOutput* o : outputs_) o->Block(record);
}

void Pass::OnBlockHeader() {
  std::string rest = line_;
  SplitField(rest);
  int32_t number = ParseStrictInt(SplitField(rest));
  ParcelHeader h = SplitParcelHeader(line_);
  if (h.typeWasBad) Report(Diagnostic::BadBlockType, line_, "", "");
  // A block never closed by D99 still ends here.
  EndBlock(false);
  parcel_.number = number;
  parcel_.key = h.key;
  parcel_.kind = h.type == 1 ? ReadKind::Parcel : ReadKind::OpenLine;
  parcel_.vertexCount = 0;
  parcel_.ended = false;
  parcel_.vertices.clear();
  parcel_.arcs.clear();
}

void Pass::OnF00(std::string& rest) {
  ParseStrictInt(SplitField(rest));
  EndBlock(false);
  parcel_.kind = ReadKind::Route;
  parcel_.vertexCount = 0;
  parcel_.ended = false;
}

void Pass::OnBlockEnd() {
  Parcel& b = parcel_;
  if (b.vertexCount == 0) {
    Report(Diagnostic::EmptyBlock, Str(lit::kParcelNumber, std::to_string(b.number)), Str(lit::kParcelKey, b.key),
           std::to_string(static_cast<int>(b.kind)));
  }
  // A D99 after the block's own, before the next D00 or F00, ends nothing;
  // its list messages (2004, 2006, 2012) stay.
  if (!b.Drawn()) {
    b.ended = true;  // F00 blocks get their check only
    return;
  }
  if (b.vertexCount < 2) {
    EndBlock(false);
    return;
  }
  if (!b.ended) {
    // The closing side, from the last vertex back to the first, bends when an arc is pending.
    if (b.arcPending && !b.vertices.empty()) AddArc(b.vertices.front(), 0, true);
    EndBlock(true);
  }
  if (b.key.empty()) {
    Report(Diagnostic::NoParcelKey, Str(lit::kParcelNumber, std::to_string(b.number)),
           Str(lit::kVertexCount, std::to_string(b.vertexCount)), "0");
  }
  if (b.key.find('+') != std::string::npos) Report(Diagnostic::PlusInKey, b.key, "", "0");
}

void Pass::Finish(const std::string& simaName) {
  // A block the input leaves open ends with it. Every output then finishes
  // (each may still work on what came before while the next finishes); only
  // once all have, they put their files in place. A failure of work behind
  // the reading comes first, as if that work had been done at once.
  try {
    EndBlock(false);
    for (RunOutput* o : outputs_) o->EndOfInput();
    for (RunOutput* o : outputs_) o->Finish();
  } catch (...) {
    StopOnLateFailure(simaName);
    throw;
  }
  // The notice is made before the outputs take their places: once they have,
  // nothing is left that may fail, and the run counts as written whatever
  // happens after.
  std::string notice;
  if (errors_ > 0 || warnings_ > 0) notice = Str(lit::kErrorsFound1, Str("\r", lit::kErrorsFound2));
  if (replaced_ > 0) {
    if (!notice.empty()) notice += '\r';
    notice += Str(lit::kReplacedHead, Str(std::to_string(replaced_), lit::kReplacedTail));
  }
  // The first output chosen (the drawing) is put in place last: once it has
  // replaced an older one, every file of its run has.
  for (auto o = outputs_.rbegin(); o != outputs_.rend(); ++o) (*o)->Commit();
  written_ = true;
  host_.ProcessMessages();
  if (!notice.empty()) host_.ShowMessage(notice);
}

}  // namespace

ParcelHeader SplitParcelHeader(const std::string& line) {
  ParcelHeader h;
  std::string rest = line;
  SplitField(rest);  // the record code
  ParseStrictInt(SplitField(rest));
  const std::string afterNumber = rest;

  // Every field up to the last ',' joins the key (empty ones before the
  // first non-empty one dropped); the text after it is the type.
  std::string key;
  size_t from = 0, comma;
  while ((comma = rest.find(',', from)) != std::string::npos) {
    if (!key.empty()) key += ',';
    key.append(rest, from, comma - from);
    from = comma + 1;
  }
  rest.erase(0, from);
  if (rest.empty()) {
    rest = afterNumber;
    key = SplitField(rest);
  }
  h.type = ParseIntOr(SplitField(rest), -1);
  if (h.type == -1) {
    h.typeWasBad = true;
    h.type = 1;
    key.clear();
    const std::string& s = afterNumber;
    size_t last = NthCommaFromEnd(s, 1);
    if (last == std::string::npos) {
      // No type field at all: the whole rest is the key, and it is an open line.
      key = s;
      h.type = 2;
    } else if (last != 0) {
      size_t before = NthCommaFromEnd(s, 2);
      if (before == std::string::npos) {
        h.type = ParseIntOr(s.substr(0, last), 2);
      } else {
        key = s.substr(0, before);
        h.type = ParseIntOr(s.substr(before + 1, last - before - 1), 2);
      }
    }
  }
  h.key = Trim(key);
  if (h.type != 1) h.type = 2;
  return h;
}

void ConversionPass(LineReader& sima, const std::string& simaName, const ConversionOptions& options,
                    std::span<RunOutput* const> outputs, PassHost& host, bool& written) {
  written = false;
  Pass pass(options, outputs, host, written);
  pass.Run(sima, simaName);
}

TextEncoding SimaEncoding(const ConversionOptions& options) {
  using Encoding = ConversionOptions::Encoding;
  return options.SimaEncoding == Encoding::Cp932  ? TextEncoding::Cp932
         : options.SimaEncoding == Encoding::Utf8 ? TextEncoding::Utf8
                                                  : TextEncoding::Detect;
}

}  // namespace kv
