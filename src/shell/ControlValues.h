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
// only: the window is created with them (DesignTimeControls). The controls the
// settings file does not keep (eSimaName, cDXFext1, cDXFext2, c2D, rSokuKei and
// rSuuKei, the four unit buttons) show them at every start; the kept ones are
// then loaded over them (the table of SettingsTable.h).
struct ControlValues {
  // Top row.
  std::string eSimaName;
  bool cDXFext1 = true;   // グループレベル１
  bool cDXFext2 = false;  // グループレベル２

  // 地番（画地名）
  bool rChiban1 = true, rChiban2 = false;
  std::string eChibanSize, eChibanStyle, eChibanGaso;

  // 筆（画地）
  bool rFude1 = true, rFude2 = false;
  bool c2D = true;
  std::string eFudeGaso;

  // 筆界点
  bool rTen1 = true, rTen2 = false;
  std::string eTenSize, eTenGaso;

  // 筆界（画地）点名称
  bool rTN1 = true, RadioButton16 = false;
  ComboBox cTNIchi1, cTNIchi2;
  std::string eTNSize, eTNHanare, eTNStyle, eTenMeGaso;

  // Ｚ座標値
  bool rZ1 = true, rZ2 = false;
  ComboBox rZIchi1, rZIchi2;
  std::string rZSize, rZHanare, rZStyle, rZGaso;

  // 座標変換系
  bool rSokuKei = true, rSuuKei = false;
  std::string eXInOrg, eYInOrg, eZInOrg;
  std::string eXout, eYout, eZout;
  std::string eAngleDo;
  ComboBox cScale;

  // 入力単位, 作図単位
  bool rInmm = false, rInm = true;
  bool rOutmm = false, rOutm = true;

  // 面積値
  bool RadioButton1 = true, RadioButton2 = false;
  ComboBox CCoordRound, CCalcRound, CMensekiRound;
  std::string eGap;
  bool CheckBox1 = false;  // 面積値後ろの単位(㎡)付

  // Output name.
  bool cOut = false;  // 保存
  std::string outName;

  bool operator==(const ControlValues&) const = default;
};

// The controls as the window is designed, before anything is loaded: the pair
// buttons and check boxes as drawn, the item lists of the position boxes and
// of the scale box (its first item selected), empty edit texts and empty
// rounding boxes.
ControlValues DesignTimeControls();

// Clears the three rounding boxes (items, selection and text, as clearing a
// combo box does) and fills their lists: ten items in CCoordRound, nine in
// CCalcRound and CMensekiRound.
void FillRoundingCombos(ControlValues& c);

}  // namespace kv
