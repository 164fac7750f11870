#include "sima/Pass.h"

#include <cmath>
#include <exception>
#include <thread>

#include "area/nMen.h"
#include "dxf/Anchor.h"
#include "dxf/Assembly.h"
#include "dxf/Groups.h"
#include "dxf/Labels.h"
#include "dxf/PointMarker.h"
#include "dxf/Polyline.h"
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
enum class BlockKind : int {
  None = 0,      // no block yet
  Parcel = 1,    // D00 of type 1: a closed parcel
  OpenLine = 2,  // D00 of any other type
  Route = 13,    // F00
};

// The state of the block being read.
struct Parcel {
  BlockKind kind = BlockKind::None;
  int32_t number = 0;
  std::string key;
  int vertexCount = 0;
  // Set by D99, cleared by D00 and F00: the B01 and C01 records after a
  // block's end feed nothing, and a D99 there draws nothing.
  bool ended = false;
  // Its in-range vertices and arc sides: the anchor and the area are computed
  // from them. Emptied by D00.
  Block block;
  BlockVertex previous;  // the vertex read last, in range or not
  bool arcPending = false;
  long double arcRadius = 0;
  std::string arcRadiusText;
};

// Removes a working file while the run ends, also on its way out with an
// exception: removing needs memory (the path's conversion), so nothing thrown
// escapes, and a failed allocation is tried once more.
void RemoveWorkFile(const std::string& path) noexcept {
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      RemoveFile(path);
      return;
    } catch (...) {
    }
  }
}

class Pass {
 public:
  Pass(const std::string& outputName, bool lines2D, const ConversionOptions& opt,
       HandleCounter& handles, DiagnosticLists& lists, PassHost& host, bool& written)
      : out_(outputName),
        written_(written),
        opt_(opt),
        lists_(lists),
        host_(host),
        form_(ChoosePolylineForm(lines2D, opt.GroupLevel1)),
        target_{opt, handles, body_, groups1_, groups2_},
        table_(ThePointTable()) {}
  // The entity body is a working file of the run: it goes when the run ends,
  // whether the drawing was written or the run stopped.
  ~Pass() {
    if (bodyRemoval_.joinable()) bodyRemoval_.join();
    body_.CloseQuietly();
    if (bodyCreated_) RemoveWorkFile(body_.Path());
  }

  void Run(LineReader& in, const std::string& simaName);

 private:
  void OnPoint(std::string_view rest);
  void OnVertex(std::string_view rest);
  void OnArc(std::string& rest);
  void OnBlockHeader();
  void OnF00(std::string& rest);
  void OnBlockEnd();
  void DrawBlockEnd();
  void EndOpenPolyline();
  // Applies the pending arc to the segment from the previous vertex to `end`.
  void ApplyArc(const BlockVertex& end, bool closing);
  void Finish(const std::string& simaName);
  // Puts the drawing together with groups on: the header, the body, and the
  // footer with the groups, into `dxf` (`assembling` once it exists).
  void AssembleWithGroups(LineWriter& dxf, bool& assembling);
  // The body is all in the drawing: it is removed on a thread of its own,
  // beside the rest of the end (the system frees its pages meanwhile); where
  // no thread can be had, here. Left to the end of the pass when even that fails.
  void RemoveBody() noexcept;
  // Rethrows `failure`; a stop of the run gains the SIMA line it names.
  [[noreturn]] void StopAtLine(std::exception_ptr failure, const std::string& simaName, int64_t line);
  // Waits for the area table's sections; one that could not be written
  // stops the run at the line of its parcel.
  void StopOnTableFailure(const std::string& simaName);

  const std::string& out_;
  bool& written_;  // set once the drawing stands in its place
  const ConversionOptions& opt_;
  DiagnosticLists& lists_;
  PassHost& host_;
  PolylineForm form_;
  LineWriter body_, groups1_, groups2_;
  std::unique_ptr<PointGroupFeed> feed_;  // with groups on
  uint64_t fed_ = 0;  // the bytes of the first record file the feed was told of
  bool bodyCreated_ = false;  // set by the body's removal once it is done
  std::jthread bodyRemoval_;
  HeldPolyline polyline_;
  // Every entity goes into the body. A polyline is held until it closes, so
  // the entities of points read while a block is open stand before it: a
  // polyline is never interrupted. Handles and group records are given out
  // in the order of the lines read all the same.
  DrawTarget target_;
  PointTable& table_;
  DrawingExtents extents_;
  Parcel parcel_;
  AreaTableWriter areaTable_;
  std::string line_;  // the current line as read
  int64_t lineNo_ = 0;  // a file may hold more than 2^31 lines
  int64_t replaced_ = 0;  // characters of a UTF-8 file written as '?'
};

void Pass::Run(LineReader& in, const std::string& simaName) {
  table_.ClearStatus();
  // The body's name is one no other file has: an existing file is never
  // opened for writing (nor the SIMA file itself).
  body_.CreateWorkFile(out_ + ".body-", ".tmp");
  bodyCreated_ = true;
  groups1_.Create(ChangeExtension(out_, ".gr1"));
  groups2_.Create(ChangeExtension(out_, ".gr2"));
  // The point groups are read from the first record file as it is written.
  if (opt_.GroupLevel1) feed_ = std::make_unique<PointGroupFeed>(groups1_.Path(), opt_, in.Size());
  fed_ = 0;
  areaTable_.Create(ChangeExtension(out_, std::string(lit::kAreaTableSuffix)));
  DxfPair(body_, "  0", "SECTION");
  DxfPair(body_, "  2", "ENTITIES");
  lineNo_ = 0;
  lists_.errorCount = lists_.warningCount = 0;

  extents_ = DrawingExtents{};
  parcel_.arcPending = false;

  std::string rest;
  try {
    while (in.Next(line_)) {
      ++lineNo_;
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
          if (parcel_.kind != BlockKind::Route) OnArc(rest);
        } else if (code == "D00") {
          OnBlockHeader();
        } else if (code == "D99") {
          OnBlockEnd();
        } else if (code == "F00") {
          OnF00(rest);
        } else if (code == "A00" || code == "A99" || code == "F99" || code == "G00" || code == "Z00") {
          // Accepted; nothing in the drawing depends on them.
        } else {
          Report(lists_, Diagnostic::Unsupported, lineNo_, Str(lit::kUnsupported, code), rest, "");
        }
      }
      if (feed_ && groups1_.Flushed() != fed_) feed_->Written(fed_ = groups1_.Flushed());
    }
    areaTable_.HandOverRest();
  } catch (...) {
    // The area table's sections are written behind the reading: a section
    // that could not be written comes from an earlier line than whatever
    // stops the run now, and stopped it first.
    StopOnTableFailure(simaName);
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
    std::string where = Str(lit::kStoppedAtOpen, FileNameOf(simaName));
    where += ' ';
    where += std::to_string(line);
    where += lit::kStoppedAtLineTail;
    throw RunStopped(std::string(e.what()) + '\r' + where);
  }
}

void Pass::StopOnTableFailure(const std::string& simaName) {
  areaTable_.Settle();
  if (areaTable_.Failure()) StopAtLine(areaTable_.Failure(), simaName, areaTable_.FailedLine());
}

void Pass::OnPoint(std::string_view rest) {
  int32_t number = ParseStrictInt(TrimmedView(NextField(rest)));
  const std::string_view name = TrimmedView(NextField(rest));
  if (!PointTable::InRange(number)) {
    Report(lists_, Diagnostic::NumberOutOfRange, lineNo_, Str(lit::kPointNumber, std::to_string(number)),
           Str(lit::kPointName, name), "");
    return;
  }
  const std::string_view xRaw = NextField(rest);
  const std::string_view yRaw = NextField(rest);
  std::string_view zText = TrimmedView(NextField(rest));
  if (zText.empty()) zText = "0.0";
  if (xRaw.empty() || yRaw.empty()) {
    Report(lists_, Diagnostic::EmptyCoordinate, lineNo_, line_, "", "");
    table_.At(number).status = PointStatus::NoCoordinates;
    return;
  }

  std::string xText, yText;
  TransformCoordinates(opt_, xRaw, yRaw, xText, yText);
  int decX = 0, decY = 0;
  long double x = ParseRealWithDecimals(xText, decX);
  long double y = ParseRealWithDecimals(yText, decY);
  long double z = ParseRealLenient(zText);
  if (!SameIgnoringLeadingZeros(FormatWithDecimals(decX, x), TrimmedView(xText)) ||
      !SameIgnoringLeadingZeros(FormatWithDecimals(decY, y), TrimmedView(yText))) {
    Report(lists_, Diagnostic::CoordinateDigits, lineNo_, line_, lit::kCoordError, Str(xRaw, Str(":", yRaw)));
  }
  areaTable_.WidenNameWidth(static_cast<int>(name.size()));
  extents_.Widen(x, y);

  if (opt_.DrawPointNames) WriteNameLabel(target_, name, x, y, z, number);
  if (opt_.DrawPoints) WritePointMarker(target_, xText, yText, zText, number);

  SurveyPoint& p = table_.At(number);
  // The area table takes the points of a parcel as they stand: a point a
  // block used (since marked without coordinates or not) is defined anew
  // only once the sections handed over are written.
  if (p.status == PointStatus::Vertex || p.status == PointStatus::NoCoordinates) areaTable_.WriteHandedOver();
  p.status = PointStatus::Defined;
  p.x = x;
  p.y = y;
  p.z = z;
  p.SetName(name);
  p.number = number;
  p.lineNo = lineNo_;
  p.decimalsX = decX;
  p.decimalsY = decY;
  p.SetZText(zText);

  if (opt_.DrawZ) WriteHeightLabel(target_, zText, x, y, z, number);
}

void Pass::OnVertex(std::string_view rest) {
  Parcel& b = parcel_;
  ++b.vertexCount;
  int32_t number = ParseStrictInt(NextField(rest));
  const std::string_view name = NextField(rest);
  BlockVertex v{number, b.previous.x, b.previous.y};
  if (!PointTable::InRange(number)) {
    Report(lists_, Diagnostic::NumberOutOfRange, lineNo_, Str(lit::kVertexNumber, std::to_string(number)),
           Str(lit::kPointName, name), "");
    b.arcPending = false;
    b.previous = v;
    return;
  }

  SurveyPoint& p = table_.At(number);
  v.x = p.x;
  v.y = p.y;
  if (p.status == PointStatus::Undefined) {
    Report(lists_, Diagnostic::UndefinedPoint, lineNo_, Str(lit::kPointNumber, std::to_string(number)),
           Str(lit::kPointName, name), "");
  }
  const PointStatus remembered = p.status;
  p.status = PointStatus::Vertex;

  if ((b.kind == BlockKind::Parcel || b.kind == BlockKind::OpenLine) && !b.ended) {
    if (b.block.vertices.empty()) {
      // The block's first in-range vertex. An arc left over from before the
      // block has no segment to bend.
      b.arcPending = false;
      if (opt_.DrawParcelLines) OpenPolyline(target_, polyline_, form_, b.kind == BlockKind::Parcel, b.key);
    }
    if (b.kind == BlockKind::Parcel && b.arcPending && opt_.DrawParcelLines && polyline_.open) ApplyArc(v, false);
    if (opt_.DrawParcelLines && polyline_.open) {
      std::string xText = FormatWithDecimals(p.decimalsX, p.x);
      std::string yText = FormatWithDecimals(p.decimalsY, p.y);
      // Heights that are no number never reach a numeric field.
      std::string_view z = p.ZText();
      long double zValue;
      if (z.empty() || !TryParseStrictReal(z, zValue)) z = "0.0";
      WritePolylineVertex(target_, polyline_, form_, number, xText, yText, z);
    }
    b.block.vertices.push_back(v);
  } else if (b.kind == BlockKind::Route) {
    p.status = remembered;
  }
  b.arcPending = false;
  b.previous = v;
}

void Pass::ApplyArc(const BlockVertex& end, bool closing) {
  Parcel& b = parcel_;
  // The radius is in the SIMA file's unit; it meets the drawing's coordinates
  // in the drawing's unit.
  const long double radius = b.arcRadius * UnitFactor(opt_);
  ArcGeometry arc = ComputeArc(b.previous.x, b.previous.y, end.x, end.y, radius);
  b.arcPending = false;
  if (!arc.defined) {
    Report(lists_, Diagnostic::BadArc, lineNo_, lit::kBadArcRadius, Str(lit::kRadius, b.arcRadiusText),
           Str(lit::kPointNumber, std::to_string(b.previous.number) + "-" + std::to_string(end.number)));
    return;
  }
  WriteBulge(polyline_, arc.bulge, closing);
  AddParcelArc(b.block, b.previous.number, end.number, radius, arc.halfChord, arc.angle);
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

void Pass::EndOpenPolyline() {
  if (polyline_.open) ClosePolyline(target_, polyline_, form_);
}

void Pass::OnBlockHeader() {
  std::string rest = line_;
  SplitField(rest);
  int32_t number = ParseStrictInt(SplitField(rest));
  ParcelHeader h = SplitParcelHeader(line_);
  if (h.typeWasBad) Report(lists_, Diagnostic::BadBlockType, lineNo_, line_, "", "");
  // A block never closed by D99 still ends its polyline here.
  EndOpenPolyline();
  parcel_.number = number;
  parcel_.key = h.key;
  parcel_.kind = h.type == 1 ? BlockKind::Parcel : BlockKind::OpenLine;
  parcel_.vertexCount = 0;
  parcel_.ended = false;
  parcel_.block.vertices.clear();
  parcel_.block.arcs.clear();
}

void Pass::OnF00(std::string& rest) {
  ParseStrictInt(SplitField(rest));
  EndOpenPolyline();
  parcel_.kind = BlockKind::Route;
  parcel_.vertexCount = 0;
  parcel_.ended = false;
}

// The end of the block being read: the close of its polyline, its lot
// labels and its area section.
void Pass::DrawBlockEnd() {
  Parcel& b = parcel_;
  const std::vector<BlockVertex>& vertices = b.block.vertices;
  if (b.arcPending && opt_.DrawParcelLines && polyline_.open && !vertices.empty())
    ApplyArc(vertices.front(), true);
  if (opt_.DrawParcelLines) EndOpenPolyline();

  if (opt_.DrawLotNumbers && !vertices.empty()) {
    const LabelAnchor anchor = FindLabelAnchor(vertices, b.kind == BlockKind::Parcel);
    if (!opt_.ShowArea) {
      WriteLotLabel(target_, b.key, anchor.x, anchor.y, LabelPlacement::Single);
    } else {
      WriteLotLabel(target_, b.key, anchor.x, anchor.y, LabelPlacement::AboveArea);
      std::string area = areaTable_.WriteParcel(b.block, b.key, opt_, [this](int32_t n) -> const AreaPoint* {
        return PointTable::InRange(n) ? table_.Find(n) : nullptr;
      }, lineNo_);
      WriteLotLabel(target_, area, anchor.x, anchor.y - opt_.AreaGap, LabelPlacement::Area);
    }
  }
}

void Pass::OnBlockEnd() {
  Parcel& b = parcel_;
  if (b.vertexCount == 0) {
    Report(lists_, Diagnostic::EmptyBlock, lineNo_, Str(lit::kParcelNumber, std::to_string(b.number)),
           Str(lit::kParcelKey, b.key), std::to_string(static_cast<int>(b.kind)));
  }
  // A D99 after the block's own, before the next D00 or F00, draws nothing
  // and computes no area; its list messages (2004, 2006, 2012) stay.
  const bool open = !b.ended;
  b.ended = true;
  if (b.kind != BlockKind::Parcel && b.kind != BlockKind::OpenLine) return;  // F00 blocks get their check only
  if (b.vertexCount == 1) {
    if (opt_.DrawParcelLines) EndOpenPolyline();
    return;
  }
  if (b.vertexCount < 2) return;
  if (open) DrawBlockEnd();
  if (b.key.empty()) {
    Report(lists_, Diagnostic::NoParcelKey, lineNo_, Str(lit::kParcelNumber, std::to_string(b.number)),
           Str(lit::kVertexCount, std::to_string(b.vertexCount)), "0");
  }
  if (b.key.find('+') != std::string::npos) Report(lists_, Diagnostic::PlusInKey, lineNo_, b.key, "", "0");
}

void Pass::AssembleWithGroups(LineWriter& dxf, bool& assembling) {
  // The header comes first. The footer and its groups then go to their place
  // in the drawing, after the entities' room, written by a thread of their
  // own while the entities are copied in. The header names the handle after
  // the groups': the footer passes over 1000 handles and gives one to each
  // group record that opens a group, so it is known before them.
  const uint64_t entities = body_.Written();
  body_.Close();
  HandleCounter afterGroups = target_.handles;
  SkipHandles(afterGroups, 1000 + target_.groupRecords);
  HandleCounter afterHeader = afterGroups;
  dxf.CreateWorkFile(out_ + ".part-", ".tmp");
  assembling = true;
  WriteHeader(dxf, extents_, opt_, afterHeader);
  dxf.Flush();
  const uint64_t footerAt = dxf.Written() + entities;
  LineWriter footerOut;
  footerOut.OpenAt(dxf.Path(), footerAt);
  std::exception_ptr footerFailure;
  auto footer = [&]() noexcept {
    try {
      WriteFooterAndGroups(footerOut, out_, opt_, target_.handles, feed_.get());
      footerOut.Close();
    } catch (...) {
      footerFailure = std::current_exception();
    }
  };
  std::thread thread;
  try {
    thread = std::thread(footer);
  } catch (...) {
    footer();  // no thread to be had: the footer first, as it comes
  }
  // What fails here counts only after what failed in the footer, which the
  // drawing comes after.
  auto waitForFooter = [&] {
    if (thread.joinable()) thread.join();
    if (footerFailure) std::rethrow_exception(footerFailure);
  };
  try {
    dxf.AppendFile(body_.Path(), 0, entities);
  } catch (...) {
    waitForFooter();
    throw;
  }
  // The entities are in the drawing, which is all a drawing put together
  // again below takes them from: the body goes while the footer is written.
  RemoveBody();
  waitForFooter();
  const uint64_t footerEnd = footerOut.Written();
  if (target_.handles.last == afterGroups.last) {
    target_.handles = afterHeader;
    dxf.MoveTo(footerEnd);
    return;
  }
  // A footer template that gives out handles otherwise (no "$A2", or more
  // than one): the drawing is put together again, the header written after
  // the groups, the entities and the footer taken from the first drawing.
  const std::string first = dxf.Path();
  try {
    dxf.CreateWorkFile(out_ + ".part-", ".tmp");
    WriteHeader(dxf, extents_, opt_, target_.handles);
    dxf.AppendFile(first, footerAt - entities, entities);
    dxf.AppendFile(first, footerAt, footerEnd - footerAt);
  } catch (...) {
    RemoveWorkFile(first);
    throw;
  }
  RemoveWorkFile(first);
}

void Pass::RemoveBody() noexcept {
  if (bodyRemoval_.joinable() || !bodyCreated_) return;  // under way, or done
  auto remove = [this]() noexcept {
    try {
      RemoveFile(body_.Path());
      bodyCreated_ = false;
    } catch (...) {
    }
  };
  try {
    bodyRemoval_ = std::jthread(remove);
  } catch (...) {
    remove();  // no thread to be had
  }
}

void Pass::Finish(const std::string& simaName) {
  // The area table's last sections are still being written while the
  // footer and the drawing are put together. Its outcome is taken first all
  // the same, as if it had been closed before anything here was done: a
  // section that could not be written stops the run at its line, then a
  // table that cannot be closed, and only then what failed here.
  LineWriter dxf;
  bool assembling = false;
  try {
    EndOpenPolyline();
    groups1_.Close();
    if (feed_) feed_->Closed(groups1_.Flushed());
    groups2_.Close();
    DxfPair(body_, " 0", "ENDSEC");
    // The drawing is assembled under a working name of its own and renamed
    // into place, so a run that stops never leaves a truncated drawing behind.
    if (opt_.GroupLevel1) {
      AssembleWithGroups(dxf, assembling);
    } else {
      body_.Close();
      dxf.CreateWorkFile(out_ + ".part-", ".tmp");
      assembling = true;
      WriteHeader(dxf, extents_, opt_, target_.handles);
      AppendBody(body_.Path(), dxf);
    }
    DxfPair(dxf, " 0", "EOF");
    dxf.Close();
  } catch (...) {
    if (assembling) {
      dxf.CloseQuietly();
      RemoveWorkFile(dxf.Path());
    }
    StopOnTableFailure(simaName);
    areaTable_.Close();
    throw;
  }
  const std::string& temp = dxf.Path();
  RemoveBody();
  try {
    StopOnTableFailure(simaName);
    areaTable_.Close();
  } catch (...) {
    RemoveWorkFile(temp);
    throw;
  }
  // The notice and the lists are done before the drawing takes its place:
  // once it is renamed nothing is left that may fail, and the run counts as
  // written whatever happens after.
  std::string notice;
  try {
    if (lists_.errorCount > 0 || lists_.warningCount > 0)
      notice = Str(lit::kErrorsFound1, Str("\r", lit::kErrorsFound2));
    if (replaced_ > 0) {
      if (!notice.empty()) notice += '\r';
      notice += Str(lit::kReplacedHead, Str(std::to_string(replaced_), lit::kReplacedTail));
    }
    lists_.Close();
    if (!RenameFile(temp, out_)) ThrowCannotWrite(out_);
  } catch (...) {
    RemoveWorkFile(temp);
    throw;
  }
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

void ConversionPass(LineReader& sima, const std::string& simaName, const std::string& outputName,
                    bool lines2D, const ConversionOptions& options, HandleCounter& handles,
                    DiagnosticLists& lists, PassHost& host, bool& written) {
  written = false;
  Pass pass(outputName, lines2D, options, handles, lists, host, written);
  pass.Run(sima, simaName);
}

TextEncoding SimaEncoding(const ConversionOptions& options) {
  using Encoding = ConversionOptions::Encoding;
  return options.SimaEncoding == Encoding::Cp932  ? TextEncoding::Cp932
         : options.SimaEncoding == Encoding::Utf8 ? TextEncoding::Utf8
                                                  : TextEncoding::Detect;
}

}  // namespace kv
