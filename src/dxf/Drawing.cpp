#include "dxf/Drawing.h"

#include <exception>
#include <optional>
#include <thread>
#include <vector>

#include "area/ParcelArea.h"
#include "dxf/Anchor.h"
#include "dxf/Assembly.h"
#include "dxf/Groups.h"
#include "dxf/Labels.h"
#include "dxf/PointMarker.h"
#include "dxf/Polyline.h"
#include "text/Errors.h"
#include "text/Fields.h"
#include "text/File.h"
#include "text/Literals.h"
#include "text/WorkFiles.h"

namespace kv {

namespace {

class DrawingOutput : public RunOutput {
 public:
  DrawingOutput(const ConversionOptions& opt, bool lines2D, HandleCounter& handles)
      : opt_(opt),
        out_(opt.OutputName),
        form_(ChoosePolylineForm(lines2D, opt.GroupLevel1)),
        target_{opt, handles, body_, groups1_, groups2_} {
    if (opt.GroupLevel1) groups_.emplace(opt.GroupLevel2);
  }
  // The body, the group record files and the drawing being put together are
  // working files of the run: they go when it ends (their writers remove
  // them), the outputs unless they were put in place.
  ~DrawingOutput() override {
    if (bodyRemoval_.joinable()) bodyRemoval_.join();
  }

  void Files(std::vector<std::string>& names) const override {
    names.push_back(out_);
    names.push_back(ChangeExtension(out_, PathTail(".gr1")));
    names.push_back(ChangeExtension(out_, PathTail(".gr2")));
  }
  void Begin() override;
  void Point(const PointRecord& p) override;
  void Block(const BlockRecord& b) override;
  void Finish() override;
  // The group record files first, then the drawing, then the folder: once
  // the drawing has replaced an older one, every file of its own has. The
  // drawing's rename puts the run's result in place: nothing after it may
  // stop the run (a folder that cannot be flushed then is flushed by the
  // system in its time). The flush is tried twice, so that a passing
  // failure (memory short for a moment) does not leave it undone.
  void Commit() override {
    const std::string folder = FolderOf(out_);
    // The body's removal is flushed with the folder too.
    if (bodyRemoval_.joinable()) bodyRemoval_.join();
    groups1_.Commit();
    groups2_.Commit();
    drawing_.Commit();
    if (!kv::Files().SyncFolder(folder)) kv::Files().SyncFolder(folder);
  }

 private:
  // The polyline of `b` as far as it is read: opened at its first vertex,
  // then each vertex not written yet, with the bulge of the arc side that
  // ends there. Points read inside a block are drawn after the vertices
  // before them, so that handles follow the file's lines.
  void DrawVertices(const BlockRecord& b);
  // The lot number (and the area under it) at the parcel's label anchor.
  void DrawLotLabels(const BlockRecord& b);
  // A lot label joins its block's group when its polyline opened one.
  void JoinParcel(uint64_t label) {
    if (groups_ && parcelGroup_ && label) groups_->AddToParcelGroup(label);
  }
  // Puts the drawing together with groups on: the header, the body, and the
  // footer with the groups.
  void AssembleWithGroups();
  // The body is all in the drawing: it is removed on a thread of its own,
  // beside the rest of the end (the system frees its pages meanwhile); where
  // no thread can be had, here. Left to the end of the run when even that fails.
  void RemoveBody() noexcept;

  const ConversionOptions& opt_;
  const std::string& out_;
  PolylineForm form_;
  LineWriter body_, groups1_, groups2_, drawing_;
  // Every entity goes into the body. A polyline is held until it closes, so
  // the entities of points read while a block is open stand before it: a
  // polyline is never interrupted. Handles and group records are given out
  // in the order of the lines read all the same.
  DrawTarget target_;
  std::optional<DrawingGroups> groups_;  // with groups on
  DrawingExtents extents_;
  HeldPolyline polyline_;
  size_t drawnVertices_ = 0, drawnArcs_ = 0;  // of the block being read
  bool parcelGroup_ = false;  // its polyline opened a group
  std::vector<AreaPoint> areaRing_;  // room for a parcel's area
  std::vector<AreaArc> areaArcs_;
  bool bodyCreated_ = false;  // set by the body's removal once it is done
  std::jthread bodyRemoval_;
};

void DrawingOutput::Begin() {
  // Working files of names no other file has: an existing file is never
  // opened for writing (nor the SIMA file itself).
  body_.CreateWorkFile(out_, out_);
  bodyCreated_ = true;
  groups1_.CreateOutput(ChangeExtension(out_, PathTail(".gr1")), out_);
  groups2_.CreateOutput(ChangeExtension(out_, PathTail(".gr2")), out_);
  DxfPair(body_, "  0", "SECTION");
  DxfPair(body_, "  2", "ENTITIES");
}

void DrawingOutput::Point(const PointRecord& p) {
  if (p.block) DrawVertices(*p.block);
  extents_.Widen(p.x, p.y);
  uint64_t name = 0;
  if (opt_.DrawPointNames) name = WriteNameLabel(target_, p.name, p.x, p.y, p.z, p.number);
  if (groups_ && name) groups_->OpenPointGroup(name, p.name, p.number);
  if (opt_.DrawPoints) {
    const uint64_t marker = WritePointMarker(target_, p.xText, p.yText, p.zText, p.number);
    if (groups_) groups_->PointMarker(marker, p.number, name != 0);
  }
  if (opt_.DrawZ) {
    const uint64_t height = WriteHeightLabel(target_, p.zText, p.x, p.y, p.z, p.number);
    if (groups_ && name && height) groups_->AddToPointGroup(height);
  }
}

void DrawingOutput::DrawVertices(const BlockRecord& b) {
  if (!opt_.DrawParcelLines || drawnVertices_ == b.vertices.size()) return;
  if (!polyline_.open) {
    const uint64_t head = OpenPolyline(target_, polyline_, form_, b.kind == BlockKind::Parcel, b.key);
    parcelGroup_ = groups_ && head;
    if (parcelGroup_) groups_->OpenParcelGroup(head, b.key);
  }
  std::string xText, yText;
  for (size_t i = drawnVertices_; i < b.vertices.size(); ++i) {
    const BlockVertex& v = b.vertices[i];
    for (; drawnArcs_ < b.arcs.size() && !b.arcs[drawnArcs_].closing && b.arcs[drawnArcs_].vertex <= i; ++drawnArcs_) {
      const BlockArc& arc = b.arcs[drawnArcs_];
      if (arc.vertex == i && arc.defined) WriteBulge(polyline_, arc.bulge, false);
    }
    xText = FormatWithDecimals(v.decimalsX, v.x);
    yText = FormatWithDecimals(v.decimalsY, v.y);
    // Heights that are no number never reach a numeric field.
    std::string_view z = v.ZText();
    long double zValue;
    if (z.empty() || !TryParseStrictReal(z, zValue)) z = "0.0";
    const uint64_t vertex = WritePolylineVertex(target_, polyline_, form_, v.number, xText, yText, z);
    if (parcelGroup_ && vertex) groups_->ParcelVertex(v.number);
  }
  drawnVertices_ = b.vertices.size();
}

void DrawingOutput::Block(const BlockRecord& b) {
  DrawVertices(b);
  if (polyline_.open) {
    for (const BlockArc& arc : b.arcs)
      if (arc.closing && arc.defined) WriteBulge(polyline_, arc.bulge, true);
    ClosePolyline(target_, polyline_, form_);
  }
  if (b.complete && opt_.DrawLotNumbers && !b.vertices.empty()) DrawLotLabels(b);
  drawnVertices_ = drawnArcs_ = 0;
  parcelGroup_ = false;
}

void DrawingOutput::DrawLotLabels(const BlockRecord& b) {
  const LabelAnchor anchor = FindLabelAnchor(b.vertices, b.kind == BlockKind::Parcel);
  if (!opt_.ShowArea) {
    JoinParcel(WriteLotLabel(target_, b.key, anchor.x, anchor.y, LabelPlacement::Single));
    return;
  }
  JoinParcel(WriteLotLabel(target_, b.key, anchor.x, anchor.y, LabelPlacement::AboveArea));
  // An open line has no area: its key stays where it stands, alone.
  if (!AreaShownFor(b, opt_)) return;
  // The area under the lot number: the machine area of the area table's
  // section, untrimmed, with "㎡" when asked.
  areaRing_.clear();
  areaArcs_.clear();
  AppendParcel(b, opt_, areaRing_, areaArcs_);
  std::string area = ParcelMachineArea({areaRing_, areaArcs_}, opt_);
  if (opt_.AreaUnitSuffix) area.append(lit::kAreaSquareMetre);
  JoinParcel(WriteLotLabel(target_, area, anchor.x, anchor.y - opt_.AreaGap, LabelPlacement::Area));
}

void DrawingOutput::Finish() {
  groups1_.Close();
  groups2_.Close();
  DxfPair(body_, " 0", "ENDSEC");
  // The drawing is put together under a working name of its own and renamed
  // into place, so a run that stops never leaves a truncated drawing behind.
  if (groups_) {
    AssembleWithGroups();
  } else {
    body_.Flush();
    drawing_.CreateOutput(out_, out_);
    WriteHeader(drawing_, extents_, opt_, target_.handles, target_.drawn);
    AppendBody(body_, drawing_);
  }
  DxfPair(drawing_, " 0", "EOF");
  drawing_.Close();
  RemoveBody();
}

// The footer and its groups written into the file `drawing` writes, from byte
// `at` on, by a thread of its own (or at once, where no thread can be had).
class FooterInPlace {
 public:
  FooterInPlace(const LineWriter& drawing, uint64_t at, const ConversionOptions& opt, HandleCounter& handles,
                DrawingGroups& groups)
      : opt_(opt), handles_(handles), groups_(groups) {
    out_.WriteInto(drawing, at);
    try {
      thread_ = std::thread(&FooterInPlace::Write, this);
    } catch (...) {
      Write();  // no thread to be had: the footer first, as it comes
    }
  }
  ~FooterInPlace() {
    if (thread_.joinable()) thread_.join();
  }
  // Waits for the footer; rethrows what stopped it. The byte after it.
  uint64_t Wait() {
    if (thread_.joinable()) thread_.join();
    if (failure_) std::rethrow_exception(failure_);
    return out_.Written();
  }
  // Done with the drawing's file: before the drawing's writer lets it go.
  void Close() noexcept { out_.CloseQuietly(); }

 private:
  void Write() noexcept {
    try {
      WriteFooterAndGroups(out_, opt_, handles_, groups_);
      out_.Close();
    } catch (...) {
      failure_ = std::current_exception();
    }
  }
  const ConversionOptions& opt_;
  HandleCounter& handles_;
  DrawingGroups& groups_;
  LineWriter out_;
  std::exception_ptr failure_;
  std::thread thread_;
};

void DrawingOutput::AssembleWithGroups() {
  // The header comes first. The footer and its groups then go to their place
  // in the drawing, after the entities' room, while the entities are copied
  // in. The header names the handle after the groups': the footer passes over
  // 1000 handles and gives one to each group, so it is known before them.
  const uint64_t entities = body_.Written();
  body_.Flush();
  HandleCounter afterGroups = target_.handles;
  SkipHandles(afterGroups, 1000 + groups_->Count());
  HandleCounter afterHeader = afterGroups;
  drawing_.CreateOutput(out_, out_);
  WriteHeader(drawing_, extents_, opt_, afterHeader, target_.drawn);
  drawing_.Flush();
  const uint64_t footerAt = drawing_.Written() + entities;
  FooterInPlace footer(drawing_, footerAt, opt_, target_.handles, *groups_);
  try {
    drawing_.AppendFrom(body_, 0, entities);
  } catch (...) {
    // What fails here counts only after what failed in the footer, which the
    // drawing comes after.
    footer.Wait();
    throw;
  }
  // The entities are in the drawing, which is all a drawing put together
  // again below takes them from: the body goes while the footer is written.
  RemoveBody();
  const uint64_t footerEnd = footer.Wait();
  if (target_.handles.last == afterGroups.last) {
    target_.handles = afterHeader;
    drawing_.MoveTo(footerEnd);
    return;
  }
  // A footer template that gives out handles otherwise (no "$A2", or more
  // than one): the drawing is put together again, the header written after
  // the groups, the entities and the footer taken from the first drawing
  // (removed when `first` goes).
  footer.Close();
  drawing_.Flush();
  LineWriter first = std::move(drawing_);
  drawing_.CreateOutput(out_, out_);
  WriteHeader(drawing_, extents_, opt_, target_.handles, target_.drawn);
  drawing_.AppendFrom(first, footerAt - entities, entities);
  drawing_.AppendFrom(first, footerAt, footerEnd - footerAt);
}

void DrawingOutput::RemoveBody() noexcept {
  if (bodyRemoval_.joinable() || !bodyCreated_) return;  // under way, or done
  auto remove = [this]() noexcept {
    body_.Discard();
    bodyCreated_ = false;
  };
  try {
    bodyRemoval_ = std::jthread(remove);
  } catch (...) {
    remove();  // no thread to be had
  }
}

}  // namespace

std::unique_ptr<RunOutput> MakeDrawingOutput(const ConversionOptions& options, bool lines2D, HandleCounter& handles) {
  return std::make_unique<DrawingOutput>(options, lines2D, handles);
}

}  // namespace kv
