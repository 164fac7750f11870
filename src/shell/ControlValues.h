// The state of the main window's controls that the settings file and the run
// read, field by field under the controls' own names, and the radio pair rule.
#pragma once
#include <string>

#include "platform/ComboBox.h"

namespace kv {

// Checks or unchecks one radio button of a pair. Checking it unchecks the
// other button; unchecking it leaves the other button as it is.
void SetRadio(bool& button, bool& partner, bool checked);

// Radio buttons come in pairs: the first button's flag is what the settings
// file and the run read; the second button's flag is kept so that "neither
// checked" (the area pair at first start) can be shown.
// The initial values below are the window's design-time states, declared here
// only: the window is created with them (DesignTimeControls). The control the
// settings file does not keep (simaNameEdit) shows them at every start; the
// kept ones are then loaded over them (the table of SettingsTable.h), and a
// key missing from the file gives the design's state.
struct ControlValues {
  // Top row.
  std::string simaNameEdit;
  bool groupLevel1Check = true;   // グループレベル１
  bool groupLevel2Check = false;  // グループレベル２

  // 地番（画地名）
  bool lotNumbersOnRadio = true, lotNumbersOffRadio = false;
  std::string lotSizeEdit, lotStyleEdit, lotLayerEdit;

  // 筆（画地）
  bool parcelLinesOnRadio = true, parcelLinesOffRadio = false;
  bool lines2DCheck = true;
  std::string parcelLayerEdit;

  // 筆界点
  bool pointsOnRadio = true, pointsOffRadio = false;
  std::string pointSizeEdit, pointLayerEdit;

  // 筆界（画地）点名称
  bool namesOnRadio = true, namesOffRadio = false;
  ComboBox nameSideCombo, nameAlignCombo;
  std::string nameSizeEdit, nameOffsetEdit, nameStyleEdit, nameLayerEdit;

  // Ｚ座標値
  bool heightsOnRadio = true, heightsOffRadio = false;
  ComboBox heightSideCombo, heightAlignCombo;
  std::string heightSizeEdit, heightOffsetEdit, heightStyleEdit, heightLayerEdit;

  // 座標変換系
  bool surveyAxesRadio = true, mathAxesRadio = false;
  std::string surveyOriginXEdit, surveyOriginYEdit, surveyOriginZEdit;
  std::string drawingOriginXEdit, drawingOriginYEdit, drawingOriginZEdit;
  std::string rotationEdit;
  ComboBox scaleCombo;

  // 入力単位, 作図単位
  bool inputMillimetresRadio = false, inputMetresRadio = true;
  bool drawingMillimetresRadio = false, drawingMetresRadio = true;

  // 面積値
  bool showAreaRadio = true, hideAreaRadio = false;
  ComboBox coordRoundingCombo, calcRoundingCombo, areaRoundingCombo;
  std::string areaGapEdit;
  bool areaUnitCheck = false;  // 面積値後ろの単位(㎡)付

  // GIS用ファイル: the GeoJSON file with the zone of the SIMA file's
  // coordinates (items: an empty one, then 1系 to 19系), the area CSV.
  bool geoJsonCheck = false;
  ComboBox zoneCombo;
  bool areaCsvCheck = false;

  // Output name.
  bool useOutputNameCheck = false;  // 保存
  std::string outputNameEdit;

  // The drawing's own layers, colours and text styles.
  bool tablesCheck = false;  // 画層の色と書体を図面に

  bool operator==(const ControlValues&) const = default;
};

// The controls as the window is designed, before anything is loaded: the pair
// buttons and check boxes as drawn, the item lists of the position boxes and
// of the scale box (its first item selected), empty edit texts and empty
// rounding boxes.
ControlValues DesignTimeControls();

// Clears the three rounding boxes (items, selection and text, as clearing a
// combo box does) and fills their lists: ten items in coordRoundingCombo, nine
// in calcRoundingCombo and areaRoundingCombo.
void FillRoundingCombos(ControlValues& c);

}  // namespace kv
