#include "dxf/Polyline.h"

#include <string>


namespace kv {

PolylineForm ChoosePolylineForm(bool lines2D, bool groupLevel1) {
  if (!lines2D) return PolylineForm::Heights3D;
  return groupLevel1 ? PolylineForm::Light2D : PolylineForm::Release12;
}

uint64_t OpenPolyline(DrawTarget& t, HeldPolyline& held, PolylineForm form, bool closed,
                      std::string_view key) {
  const std::string& layer = Repeated(t).parcelLayer;
  LineWriter& out = held.text;
  out.Buffer().clear();
  t.drawn |= kDrawnParcels;
  held.open = true;
  held.countAt = std::string::npos;
  held.vertices = 0;
  uint64_t handle = 0;
  switch (form) {
    case PolylineForm::Light2D:
      // An open line leaves no group record (its group would have no owner),
      // but still gets its handle: a drawing with handles needs one on all.
      handle = WriteEntityHeadTo(out, t, "LWPOLYLINE", layer, "AcDbPolyline", closed ? &t.groups2 : nullptr,
                                 RecordKind::Polyline, key);
      // The number of vertices follows " 90"; it goes in at the close.
      DxfLine(out, " 90");
      held.countAt = out.Buffer().size();
      break;
    case PolylineForm::Release12:
      handle = WriteEntityHeadTo(out, t, "POLYLINE", layer, "AcDb2dPolyline", &t.groups2, RecordKind::Polyline, key);
      DxfPair(out, " 66", "1");
      DxfPair(out, " 10", "0.0");
      DxfPair(out, " 20", "0.0");
      DxfPair(out, " 30", "0.0");
      break;
    case PolylineForm::Heights3D:
      handle = WriteEntityHeadTo(out, t, "POLYLINE", layer, "AcDb3dPolyline", &t.groups2, RecordKind::Polyline, key);
      DxfPair(out, " 66", "1");
      break;
  }
  if (closed) DxfPair(out, " 70", "1");
  // An open LWPOLYLINE says so too in a drawing with its tables: some readers
  // drop one without its flags.
  else if (form == PolylineForm::Light2D && t.options.DrawingTables) DxfPair(out, " 70", "0");
  return handle;
}

void WriteBulge(HeldPolyline& held, long double bulge, bool closingSegment) {
  DxfReal(held.text, " 42", bulge, closingSegment ? 12 : 10, 8);
}

uint64_t WritePolylineVertex(DrawTarget& t, HeldPolyline& held, PolylineForm form, int32_t pointNumber,
                             std::string_view xText, std::string_view yText, std::string_view zText) {
  const std::string& layer = Repeated(t).parcelLayer;
  LineWriter& out = held.text;
  uint64_t handle = 0;
  switch (form) {
    case PolylineForm::Light2D:
      break;
    case PolylineForm::Release12:
      WriteEntityHeadTo(out, t, "VERTEX", layer, "AcDbVertex");
      DxfPair(out, "100", "AcDb2dVertex");
      break;
    case PolylineForm::Heights3D:
      handle = WriteEntityHeadTo(out, t, "VERTEX", layer, "AcDbVertex", &t.groups2, RecordKind::Vertex,
                                 std::to_string(pointNumber));
      DxfPair(out, "100", "AcDb3dPolylineVertex");
      break;
  }
  // Zero written with no decimals is an empty text; readers want a number.
  DxfPair(out, " 10", xText.empty() ? "0" : xText);
  DxfPair(out, " 20", yText.empty() ? "0" : yText);
  if (form == PolylineForm::Heights3D) DxfPair(out, " 30", zText);
  ++held.vertices;
  return handle;
}

void ClosePolyline(DrawTarget& t, HeldPolyline& held, PolylineForm form) {
  LineWriter& out = held.text;
  switch (form) {
    case PolylineForm::Light2D:
      // The LWPOLYLINE ends where the next entity begins.
      break;
    case PolylineForm::Release12:
      DxfPair(out, "  0", "SEQEND");
      break;
    case PolylineForm::Heights3D:
      DxfPair(out, "  0", "SEQEND");
      if (t.options.GroupLevel1) {
        const std::string& handle = NextHandle(t.handles);
        WriteGroupRecord(t.groups2, RecordKind::SeqEnd, handle, {});
        DxfPair(out, "  5", handle);
        // The end of a polyline names its own owner, not the model space.
        DxfPair(out, "330", "31");
        DxfPair(out, "100", "AcDbEntity");
        DxfPair(out, "  8", Repeated(t).parcelLayer);
      }
      break;
  }
  // The whole polyline into the body, with its vertex count in place.
  const std::string_view lines = out.Buffer();
  if (held.countAt == std::string::npos) {
    DxfCopy(t.body, lines);
  } else {
    DxfCopy(t.body, lines.substr(0, held.countAt));
    DxfLine(t.body, std::to_string(held.vertices));
    DxfCopy(t.body, lines.substr(held.countAt));
  }
  out.Buffer().clear();
  held.open = false;
  held.countAt = std::string::npos;
  held.vertices = 0;
}

}  // namespace kv
