// Reads a drawing with dxflib and prints what it found, one line each, the
// fields separated by tabs (names are printed as their bytes, unchanged):
//   LTYPE   <name>
//   LAYER   <name> <colour index> <line type>
//   STYLE   <name> <font file> <big font file>
//   ENTITY  <kind> <layer> [<text style>]
// Usage: read_dxflib DRAWING.dxf. Exit status 0 when dxflib read the file,
// 1 when it could not.
#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>

#include <cstdio>
#include <string>

namespace {

class Listing : public DL_CreationAdapter {
 public:
  void addLinetype(const DL_LinetypeData& d) override { std::printf("LTYPE\t%s\n", d.name.c_str()); }
  void addLayer(const DL_LayerData& d) override {
    const DL_Attributes a = getAttributes();
    std::printf("LAYER\t%s\t%d\t%s\n", d.name.c_str(), a.getColor(), a.getLinetype().c_str());
  }
  void addTextStyle(const DL_StyleData& d) override {
    std::printf("STYLE\t%s\t%s\t%s\n", d.name.c_str(), d.primaryFontFile.c_str(), d.bigFontFile.c_str());
  }
  void addCircle(const DL_CircleData&) override { Entity("CIRCLE"); }
  void addPolyline(const DL_PolylineData&) override { Entity("POLYLINE"); }
  void addText(const DL_TextData& d) override { Entity("TEXT", d.style); }

 private:
  void Entity(const char* kind, const std::string& style = {}) {
    std::printf("ENTITY\t%s\t%s", kind, getAttributes().getLayer().c_str());
    if (!style.empty()) std::printf("\t%s", style.c_str());
    std::printf("\n");
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: read_dxflib DRAWING.dxf\n");
    return 2;
  }
  Listing listing;
  DL_Dxf dxf;
  if (!dxf.in(argv[1], &listing)) {
    std::fprintf(stderr, "dxflib could not read %s\n", argv[1]);
    return 1;
  }
  return 0;
}
