#include "dxf/Polyline.h"

namespace kv {

PolylineForm ChoosePolylineForm(bool lines2D, bool groupLevel1) {
  if (!lines2D) return PolylineForm::Heights3D;
  return groupLevel1 ? PolylineForm::Light2D : PolylineForm::Release12;
}

ArcGeometry ComputeArc(long double, long double, long double, long double, long double) { return {}; }
void OpenPolyline(DrawTarget&, PolylineForm, int, std::string_view) {}
void WriteBulge(DrawTarget&, long double, bool) {}
void WritePolylineVertex(DrawTarget&, PolylineForm, int32_t, std::string_view, std::string_view,
                         std::string_view) {}
void ClosePolyline(DrawTarget&, PolylineForm) {}

}  // namespace kv
