// Layer "0" for the entities whose layer name is left empty.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dxf/Labels.h"
#include "dxf/PointMarker.h"
#include "dxf/Polyline.h"
#include "dxf_test_support.h"

namespace {

// The lines of `text` as a list, CR LF taken off.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> l;
  for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
    l.push_back(text.substr(at, end - at));
  return l;
}

// An empty layer name puts every entity on layer "0", with or without groups:
// no reader takes an empty name for a layer.
TEST(EntityLayers, AnEmptyLayerNameIsLayer0) {
  for (bool groups : {false, true}) {
    kvtest::CapturedDrawing d;
    d.options.GroupLevel1 = groups;
    d.options.NameStyle = d.options.ZStyle = d.options.LotStyle = "Standard";
    kv::WritePointMarker(d.target, "1.0", "2.0", "3.0", 1);
    kv::WriteNameLabel(d.target, "P1", 1, 2, 3, 1);
    kv::WriteHeightLabel(d.target, "3.0", 1, 2, 3, 1);
    kv::WriteLotLabel(d.target, "7", 1, 2, kv::LabelPlacement::Single);
    for (kv::PolylineForm form : {kv::PolylineForm::Light2D, kv::PolylineForm::Release12,
                                  kv::PolylineForm::Heights3D}) {
      kv::HeldPolyline held;
      kv::OpenPolyline(d.target, held, form, true, "7");
      kv::WritePolylineVertex(d.target, held, form, 1, "1.0", "2.0", "3.0");
      kv::ClosePolyline(d.target, held, form);
    }
    d.Finish();
    const std::vector<std::string> l = LinesOf(d.bodyText);
    size_t layers = 0;
    for (size_t i = 0; i + 1 < l.size(); i += 2) {
      if (l[i] != "  8") continue;
      ++layers;
      EXPECT_EQ(l[i + 1], "0") << "line " << i + 2 << (groups ? " with groups" : "");
    }
    EXPECT_EQ(layers, groups ? 10u : 9u);  // the 3D SEQEND carries its layer with groups only
  }
}

}  // namespace
