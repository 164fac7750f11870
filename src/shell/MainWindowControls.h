// The main window's controls, one row each, in the order in which they are
// created (the order of the Tab key): name, kind, place, the group box it lies
// in, caption, hint, and the field of ControlValues that holds its value. This
// one table creates the window (MainWindow.cpp), gives the window tests their
// expectations and the Wine test drivers their lookups by name. It is plain
// data (of the platform layer only the control kinds and places), so the
// Windows test programs include it too.
//
// A control's value is kept in the settings file when the settings table
// (SettingsTable.cpp) has a row for its field; its places are pixels of the
// window's client area. Labels sit 4 pixels lower than the box they name, so
// that their text lines up with the box's.
#pragma once
#include <cstddef>
#include <span>
#include <string_view>

#include "platform/Controls.h"
#include "shell/ControlValues.h"
#include "text/Literals.h"

namespace kv {

struct ControlRow {
  std::string_view name;  // what the control does, then its kind (lowerCamelCase)
  ControlKind kind = ControlKind::Label;
  Place place;
  std::string_view parent;   // the group box it lies in, a row before it; empty: the window
  std::string_view caption;  // code page 932
  std::string_view hint;     // tooltip, code page 932; empty: none
  bool secondFont = false;   // a label in the window's second (Mincho) font
  // The field of ControlValues, of the control's name, that holds its value:
  std::string ControlValues::*text = nullptr;  // Edit
  bool ControlValues::*checked = nullptr;      // CheckBox, RadioButton
  ComboBox ControlValues::*combo = nullptr;    // ComboBox
};

namespace control_rows {

using C = ControlValues;
inline constexpr std::string_view kForm{};  // the parent of the top-level controls
inline constexpr bool kSecondFont = true;

constexpr ControlRow Row(ControlKind kind, std::string_view name, Place place, std::string_view parent,
                         std::string_view caption = {}, std::string_view hint = {}) {
  ControlRow r;
  r.name = name;
  r.kind = kind;
  r.place = place;
  r.parent = parent;
  r.caption = caption;
  r.hint = hint;
  return r;
}
constexpr ControlRow Label(std::string_view name, Place place, std::string_view parent,
                           std::string_view caption, bool secondFont = false) {
  ControlRow r = Row(ControlKind::Label, name, place, parent, caption);
  r.secondFont = secondFont;
  return r;
}
constexpr ControlRow Group(std::string_view name, Place place, std::string_view parent,
                           std::string_view caption) {
  return Row(ControlKind::GroupBox, name, place, parent, caption);
}
constexpr ControlRow Button(std::string_view name, Place place, std::string_view parent,
                            std::string_view caption, std::string_view hint = {}) {
  return Row(ControlKind::Button, name, place, parent, caption, hint);
}
constexpr ControlRow GradientButton(std::string_view name, Place place, std::string_view parent,
                                    std::string_view caption, std::string_view hint = {}) {
  return Row(ControlKind::GradientButton, name, place, parent, caption, hint);
}
constexpr ControlRow PlainButton(std::string_view name, Place place, std::string_view parent,
                                 std::string_view caption, std::string_view hint = {}) {
  return Row(ControlKind::PlainButton, name, place, parent, caption, hint);
}
constexpr ControlRow Status(std::string_view name, Place place, std::string_view parent) {
  return Row(ControlKind::StatusBar, name, place, parent);
}
constexpr ControlRow Edit(std::string_view name, std::string C::*text, Place place, std::string_view parent) {
  ControlRow r = Row(ControlKind::Edit, name, place, parent);
  r.text = text;
  return r;
}
constexpr ControlRow Check(std::string_view name, bool C::*checked, Place place, std::string_view parent,
                           std::string_view caption, std::string_view hint = {}) {
  ControlRow r = Row(ControlKind::CheckBox, name, place, parent, caption, hint);
  r.checked = checked;
  return r;
}
constexpr ControlRow Radio(std::string_view name, bool C::*checked, Place place, std::string_view parent,
                           std::string_view caption) {
  ControlRow r = Row(ControlKind::RadioButton, name, place, parent, caption);
  r.checked = checked;
  return r;
}
constexpr ControlRow Combo(std::string_view name, ComboBox C::*combo, Place place, std::string_view parent) {
  ControlRow r = Row(ControlKind::ComboBox, name, place, parent);
  r.combo = combo;
  return r;
}

// A control that holds a value: its name and the field of that name.
#define KV_FIELD(name) #name, &C::name

using namespace lit;

inline constexpr ControlRow kRows[] = {
    // kind(name [and field]),            place                 group box           caption, hint

    // The top row and the SIMA file name.
    GradientButton("chooseSimaButton",    {8, 6, 121, 26},      kForm,              kUiChooseSima,
                                                                                    kUiChooseSimaHint),
    Check(KV_FIELD(groupLevel1Check),     {144, 8, 113, 17},    kForm,              kUiGroupLevel1,
                                                                                    kUiGroupLevel1Hint),
    Check(KV_FIELD(groupLevel2Check),     {280, 8, 113, 17},    kForm,              kUiGroupLevel2,
                                                                                    kUiGroupLevel2Hint),
    Button("helpButton",                  {416, 8, 49, 25},     kForm,              "HELP"),
    GradientButton("runButton",           {488, 6, 121, 26},    kForm,              kUiRun, kUiRunHint),
    Edit(KV_FIELD(simaNameEdit),          {8, 32, 609, 20},     kForm),

    // 地番（画地名）, with 筆（画地） in its lower part.
    Group("lotGroup",                     {8, 56, 161, 209},    kForm,              kUiLotGroup),
    Radio(KV_FIELD(lotNumbersOnRadio),    {16, 72, 60, 17},     "lotGroup",         kUiPresent),
    Radio(KV_FIELD(lotNumbersOffRadio),   {88, 72, 60, 17},     "lotGroup",         kUiAbsent),
    Label("lotSizeLabel",                 {16, 97, 58, 12},     "lotGroup",         kUiTextSize),
    Label("lotSizeUnit",                  {144, 97, 18, 12},    "lotGroup",         "mm"),
    Edit(KV_FIELD(lotSizeEdit),           {76, 93, 64, 20},     "lotGroup"),
    Label("lotStyleLabel",                {16, 121, 58, 12},    "lotGroup",         kUiStyleName),
    Edit(KV_FIELD(lotStyleEdit),          {76, 117, 86, 20},    "lotGroup"),
    Label("lotLayerLabel",                {16, 145, 58, 12},    "lotGroup",         kUiLayerName),
    Edit(KV_FIELD(lotLayerEdit),          {76, 141, 86, 20},    "lotGroup"),
    Group("parcelGroup",                  {16, 168, 145, 89},   "lotGroup",         kUiParcelGroup),
    Radio(KV_FIELD(parcelLinesOnRadio),   {24, 184, 62, 17},    "parcelGroup",      kUiLinesOn),
    Radio(KV_FIELD(parcelLinesOffRadio),  {88, 184, 64, 17},    "parcelGroup",      kUiLinesOff),
    Check(KV_FIELD(lines2DCheck),         {24, 206, 60, 17},    "parcelGroup",      kUi2DLines),
    Label("parcelLayerLabel",             {24, 232, 44, 12},    "parcelGroup",      kUiLayerName),
    Edit(KV_FIELD(parcelLayerEdit),       {70, 228, 82, 20},    "parcelGroup"),

    // GIS用ファイル, below 地番: the files for maps and the zone of the SIMA file.
    Group("mapGroup",                     {8, 272, 161, 89},    kForm,              kUiMapGroup),
    Check(KV_FIELD(geoJsonCheck),         {16, 290, 146, 17},   "mapGroup",         kUiGeoJson,
                                                                                    kUiGeoJsonHint),
    Label("zoneLabel",                    {32, 316, 40, 12},    "mapGroup",         kUiZone),
    Combo(KV_FIELD(zoneCombo),            {76, 312, 64, 20},    "mapGroup"),
    Check(KV_FIELD(areaCsvCheck),         {16, 338, 146, 17},   "mapGroup",         kUiAreaCsv,
                                                                                    kUiAreaCsvHint),

    // 筆界点, with 筆界（画地）点名称 and Ｚ座標値 inside: the same layout, one below the other.
    Group("pointGroup",                   {176, 56, 177, 425},  kForm,              kUiPointGroup),
    Radio(KV_FIELD(pointsOnRadio),        {184, 72, 76, 17},    "pointGroup",       kUiPointsOn),
    Radio(KV_FIELD(pointsOffRadio),       {264, 72, 76, 17},    "pointGroup",       kUiPointsOff),
    Label("pointSizeLabel",               {184, 97, 56, 12},    "pointGroup",       kUiSize),
    Label("pointSizeUnit",                {318, 97, 18, 12},    "pointGroup",       "mm"),
    Edit(KV_FIELD(pointSizeEdit),         {242, 93, 72, 20},    "pointGroup"),
    Label("pointLayerLabel",              {184, 121, 56, 12},   "pointGroup",       kUiLayerName),
    Edit(KV_FIELD(pointLayerEdit),        {242, 117, 102, 20},  "pointGroup"),
    Group("nameGroup",                    {184, 144, 161, 161}, "pointGroup",       kUiNameGroup),
    Radio(KV_FIELD(namesOnRadio),         {192, 160, 72, 17},   "nameGroup",        kUiNamesOn),
    Radio(KV_FIELD(namesOffRadio),        {266, 160, 74, 17},   "nameGroup",        kUiNamesOff),
    Label("nameSideLabel",                {192, 184, 28, 12},   "nameGroup",        kUiPosition),
    Combo(KV_FIELD(nameSideCombo),        {222, 180, 48, 20},   "nameGroup"),
    Combo(KV_FIELD(nameAlignCombo),       {274, 180, 64, 20},   "nameGroup"),
    Label("nameSizeLabel",                {192, 208, 52, 12},   "nameGroup",        kUiSize),
    Label("nameSizeUnit",                 {318, 208, 18, 12},   "nameGroup",        "mm"),
    Edit(KV_FIELD(nameSizeEdit),          {246, 204, 68, 20},   "nameGroup"),
    Label("nameOffsetLabel",              {192, 232, 52, 12},   "nameGroup",        kUiOffset),
    Label("nameOffsetUnit",               {318, 232, 18, 12},   "nameGroup",        "mm"),
    Edit(KV_FIELD(nameOffsetEdit),        {246, 228, 68, 20},   "nameGroup"),
    Label("nameStyleLabel",               {192, 256, 52, 12},   "nameGroup",        kUiStyle),
    Edit(KV_FIELD(nameStyleEdit),         {246, 252, 92, 20},   "nameGroup"),
    Label("nameLayerLabel",               {192, 280, 52, 12},   "nameGroup",        kUiLayerName),
    Edit(KV_FIELD(nameLayerEdit),         {246, 276, 92, 20},   "nameGroup"),
    Group("heightGroup",                  {184, 312, 161, 161}, "pointGroup",       kUiZGroup),
    Radio(KV_FIELD(heightsOnRadio),       {192, 328, 72, 17},   "heightGroup",      kUiZOn),
    Radio(KV_FIELD(heightsOffRadio),      {266, 328, 74, 17},   "heightGroup",      kUiZOff),
    Label("heightSideLabel",              {192, 352, 28, 12},   "heightGroup",      kUiPosition),
    Combo(KV_FIELD(heightSideCombo),      {222, 348, 48, 20},   "heightGroup"),
    Combo(KV_FIELD(heightAlignCombo),     {274, 348, 64, 20},   "heightGroup"),
    Label("heightSizeLabel",              {192, 376, 52, 12},   "heightGroup",      kUiTextSize),
    Label("heightSizeUnit",               {318, 376, 18, 12},   "heightGroup",      "mm"),
    Edit(KV_FIELD(heightSizeEdit),        {246, 372, 68, 20},   "heightGroup"),
    Label("heightOffsetLabel",            {192, 400, 52, 12},   "heightGroup",      kUiOffset),
    Label("heightOffsetUnit",             {318, 400, 18, 12},   "heightGroup",      "mm"),
    Edit(KV_FIELD(heightOffsetEdit),      {246, 396, 68, 20},   "heightGroup"),
    Label("heightStyleLabel",             {192, 424, 52, 12},   "heightGroup",      kUiStyleName),
    Edit(KV_FIELD(heightStyleEdit),       {246, 420, 92, 20},   "heightGroup"),
    Label("heightLayerLabel",             {192, 448, 52, 12},   "heightGroup",      kUiLayerName),
    Edit(KV_FIELD(heightLayerEdit),       {246, 444, 92, 20},   "heightGroup"),

    // 座標変換系: two columns of origin fields under their heads.
    Group("transformGroup",               {360, 56, 257, 185},  kForm,              kUiTransformGroup),
    Radio(KV_FIELD(surveyAxesRadio),      {368, 72, 84, 17},    "transformGroup",   kUiSurveyAxes),
    Radio(KV_FIELD(mathAxesRadio),        {456, 72, 84, 17},    "transformGroup",   kUiMathAxes),
    PlainButton("clearTransformButton",   {544, 69, 66, 22},    "transformGroup",   kUiClearValues),
    Label("surveyOriginHead",             {418, 98, 52, 12},    "transformGroup",   kUiSurveyOrigin),
    PlainButton("calculateButton",        {474, 93, 40, 20},    "transformGroup",   kUiCalculate),
    Label("drawingOriginHead",            {520, 98, 52, 12},    "transformGroup",   kUiDrawingOrigin),
    Label("surveyOriginXLabel",           {368, 122, 48, 12},   "transformGroup",   kUiXCoord),
    Edit(KV_FIELD(surveyOriginXEdit),     {418, 118, 90, 20},   "transformGroup"),
    Label("surveyOriginYLabel",           {368, 145, 48, 12},   "transformGroup",   kUiYCoord),
    Edit(KV_FIELD(surveyOriginYEdit),     {418, 141, 90, 20},   "transformGroup"),
    Label("surveyOriginZLabel",           {368, 168, 48, 12},   "transformGroup",   kUiZCoord),
    Edit(KV_FIELD(surveyOriginZEdit),     {418, 164, 90, 20},   "transformGroup"),
    Edit(KV_FIELD(drawingOriginXEdit),    {516, 118, 92, 20},   "transformGroup"),
    Edit(KV_FIELD(drawingOriginYEdit),    {516, 141, 92, 20},   "transformGroup"),
    Edit(KV_FIELD(drawingOriginZEdit),    {516, 164, 92, 20},   "transformGroup"),
    Label("rotationLabel",                {368, 192, 48, 12},   "transformGroup",   kUiRotation),
    Edit(KV_FIELD(rotationEdit),          {418, 188, 60, 20},   "transformGroup"),
    Label("rotationUnit",                 {482, 192, 14, 12},   "transformGroup",   kUiDegrees),
    PlainButton("pickOriginButton",       {516, 187, 92, 22},   "transformGroup",   kUiPickOrigin,
                                                                                    kUiPickOriginHint),
    PlainButton("pickRotationButton",     {368, 212, 96, 22},   "transformGroup",   kUiPickRotation,
                                                                                    kUiPickRotationHint),
    Label("scaleLabel",                   {502, 216, 28, 12},   "transformGroup",   "S=1:"),
    Combo(KV_FIELD(scaleCombo),           {530, 212, 78, 20},   "transformGroup"),

    // 入力単位, 作図単位.
    Group("inputUnitGroup",               {360, 248, 113, 41},  kForm,              kUiInputUnitGroup),
    Radio(KV_FIELD(inputMillimetresRadio),{370, 265, 44, 17},   "inputUnitGroup",   "mm"),
    Radio(KV_FIELD(inputMetresRadio),     {420, 265, 44, 17},   "inputUnitGroup",   "m"),
    Group("drawingUnitGroup",             {480, 248, 113, 41},  kForm,              kUiDrawingUnitGroup),
    Radio(KV_FIELD(drawingMillimetresRadio),{490, 265, 44, 17},   "drawingUnitGroup","mm"),
    Radio(KV_FIELD(drawingMetresRadio),   {540, 265, 44, 17},   "drawingUnitGroup", "m"),

    // 面積値.
    Group("areaGroup",                    {360, 296, 257, 185}, kForm,              kUiAreaGroup),
    Radio(KV_FIELD(showAreaRadio),        {368, 312, 60, 17},   "areaGroup",        kUiShowArea),
    Radio(KV_FIELD(hideAreaRadio),        {432, 312, 70, 17},   "areaGroup",        kUiHideArea),
    Label("areaSameAsLotNote",            {368, 333, 244, 12},  "areaGroup",        kUiAreaSameAsLot,
                                                                                    kSecondFont),
    Label("coordRoundingLabel",           {368, 353, 88, 12},   "areaGroup",        kBoxCoordRound),
    Combo(KV_FIELD(coordRoundingCombo),   {458, 349, 150, 20},  "areaGroup"),
    Label("calcRoundingLabel",            {368, 377, 88, 12},   "areaGroup",        kBoxCalcRound),
    Combo(KV_FIELD(calcRoundingCombo),    {458, 373, 150, 20},  "areaGroup"),
    Label("areaRoundingLabel",            {368, 401, 88, 12},   "areaGroup",        kBoxAreaRound),
    Combo(KV_FIELD(areaRoundingCombo),    {458, 397, 150, 20},  "areaGroup"),
    Label("areaGapLabel",                 {368, 425, 30, 12},   "areaGroup",        "Gap"),
    Edit(KV_FIELD(areaGapEdit),           {458, 421, 50, 20},   "areaGroup"),
    Label("areaGapUnit",                  {512, 425, 18, 12},   "areaGroup",        "mm"),
    Check(KV_FIELD(areaUnitCheck),        {368, 443, 180, 17},  "areaGroup",        kUiAreaUnit),
    Label("roundingNote",                 {368, 462, 150, 12},  "areaGroup",        kUiRoundingNote),

    // The drawing's own tables, at the foot of the left column.
    Check(KV_FIELD(tablesCheck),          {8, 372, 161, 17},    kForm,              kUiTables, kUiTablesHint),

    // The output name and the status line.
    Button("chooseOutputButton",          {568, 464, 41, 25},   kForm,              kUiBrowse),
    Check(KV_FIELD(useOutputNameCheck),   {8, 488, 49, 17},     kForm,              kUiKeepName),
    Edit(KV_FIELD(outputNameEdit),        {56, 488, 561, 20},   kForm),
    Status("statusBar",                   {0, 510, 627, 19},    kForm),
};

#undef KV_FIELD

}  // namespace control_rows

inline constexpr std::span<const ControlRow> kMainWindowControls{control_rows::kRows};

// The row of the control named `name`; kMainWindowControls.size() when there is none.
constexpr std::size_t FindControlRow(std::string_view name) {
  std::size_t row = 0;
  while (row < kMainWindowControls.size() && kMainWindowControls[row].name != name) ++row;
  return row;
}

// A control's row, named in the source: a name the table does not have does
// not compile.
struct ControlName {
  consteval ControlName(const char* name) : row(FindControlRow(name)) {
    if (row == kMainWindowControls.size()) throw "kMainWindowControls has no control of this name";
  }
  std::size_t row;
};

// The table's own rules: every name once, and every parent a group box of a
// row before.
consteval bool ControlRowsAreSound() {
  for (std::size_t row = 0; row < kMainWindowControls.size(); ++row) {
    const ControlRow& r = kMainWindowControls[row];
    if (FindControlRow(r.name) != row) return false;
    if (r.parent.empty()) continue;
    const std::size_t parent = FindControlRow(r.parent);
    if (parent >= row || kMainWindowControls[parent].kind != ControlKind::GroupBox) return false;
  }
  return true;
}
static_assert(ControlRowsAreSound(), "a control's name twice, or a parent that is no group box before it");

}  // namespace kv
