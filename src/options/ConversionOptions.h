// Every setting of one conversion run, filled from the window (or the command
// line) before the run and read by the pass, the entity writers and the area table.
#pragma once
#include <string>

namespace kv {

struct ConversionOptions {
  bool GroupLevel1 = true;
  bool GroupLevel2 = false;
  double RotationDeg = 0;
  double InOriginX = 0;
  double InOriginY = 0;
  double OutOriginX = 0;
  double OutOriginY = 0;
  // How the SIMA file's units become the drawing's.
  enum class UnitChange {
    None,                 // the same unit in and out
    MetresToMillimetres,  // m in, mm out: factor 1000
    MillimetresToMetres,  // mm in, m out: factor 0.001
  };
  UnitChange Units = UnitChange::None;
  bool InputUnitMm = false;    // the SIMA file's coordinates and radii are millimetres
  bool DrawingUnitMm = false;  // the drawing is in millimetres (the area table never is)
  bool SurveyAxes = true;
  std::string OutputName;
  // The folder of the two DXF templates, ending in a separator; the run sets
  // it when it is empty (see FindTemplateFolder).
  std::string TemplateFolder;

  bool DrawPoints = true;
  double PointSize = 0.5;
  std::string PointLayer;
  bool DrawPointNames = true;
  int NameSide = 0;   // 0 上, 1 下, 2 左, 3 右, other: unmoved
  int NameAlign = 2;  // 0..7 as the window's list, 8 or other: none
  double NameSize = 1.2;
  double NameOffset = 1.0;
  std::string NameLayer;
  bool DrawParcelLines = true;
  std::string ParcelLayer;
  bool DrawLotNumbers = true;
  double LotSize = 2.0;
  std::string LotLayer;

  bool ShowArea = false;
  int CoordRounding = -1;
  int CalcRounding = -1;
  int AreaRounding = -1;
  bool AreaUnitSuffix = true;
  int AreaGap = 1;
  bool DrawZ = true;
  int ZSide = 1;
  int ZAlign = 4;
  double ZSize = 1.5;
  double ZOffset = 1.0;
  std::string ZLayer;
  std::string NameStyle;
  std::string ZStyle;
  std::string LotStyle;
  // The drawing declares what it uses: its layers with their colours, its
  // text styles with a font for Japanese, the line type (dxf/Tables.h).
  bool DrawingTables = false;

  // How the SIMA file's bytes are read. Not a control of the window, which
  // always detects; the command line's --encoding.
  enum class Encoding { Auto, Cp932, Utf8 };
  Encoding SimaEncoding = Encoding::Auto;

  // The files for maps beside the drawing (geo/MapFiles.h): <name>.geojson,
  // in latitude and longitude from the plane rectangular coordinate system
  // GeoZone, and <name>面積.csv, each block's area.
  bool WriteGeoJson = false;
  int GeoZone = -1;  // 1 to 19 (the zone box's item index: its first item is empty); other: none
  bool WriteAreaCsv = false;
};

}  // namespace kv
