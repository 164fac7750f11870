/*
 * Builds, at compile time, the one table of every setting the settings file keeps, using small
 * constexpr builders, and hands it out in load order through KeptSettings. Each setting builder
 * starts from Kept, which fills kind, section and key, and then sets only the first-start value
 * and the member pointers its kind uses; every other pointer stays null. The TextOption builders
 * choose an edit box's conversion rule and set the single ConversionOptions member that rule
 * writes. The table reaches controls and options only through pointers to members, so the code
 * that loads, saves and gathers settings applies them to whatever ControlValues and
 * ConversionOptions objects it holds.
 */
#include "shell/SettingsTable.h"

#include "shell/Settings.h"
#include "text/Literals.h"

namespace kv {

namespace {

using C = ControlValues;
using O = ConversionOptions;
using Kind = SettingDef::Kind;

using Rule = TextOption::Rule;

// Sets only the rule and leaves all three member pointers null. The named builders below each add
// the one pointer their rule reads, so a rule and its target cannot be mismatched.
constexpr TextOption Convert(Rule rule) {
  TextOption t;
  t.rule = rule;
  return t;
}
// The edit box's text goes into a string option with no conversion, as with the layer and style
// names.
constexpr TextOption AsTyped(std::string O::*f) {
  TextOption t = Convert(Rule::AsTyped);
  t.text = f;
  return t;
}
// Same target type as LenientReal, and differs only in the rule: text that is not a real number
// stops the run, as with the point, name, lot and height sizes.
constexpr TextOption StrictReal(double O::*f) {
  TextOption t = Convert(Rule::StrictReal);
  t.real = f;
  return t;
}
// Takes the number the text begins with, or 0 when there is none. The origin coordinates and the
// rotation angle use this rule, so a stray suffix does not stop the run.
constexpr TextOption LenientReal(double O::*f) {
  TextOption t = Convert(Rule::LenientReal);
  t.real = f;
  return t;
}
// Used only by the area gap, whose first-start text "1" is also the value of an empty box.
constexpr TextOption IntegerOr1(int O::*f) {
  TextOption t = Convert(Rule::IntegerOr1);
  t.integer = f;
  return t;
}

// Common base for every kind. Since only kind, section and key are filled, firstText stays empty,
// firstValue stays 0 and every pointer stays null unless a builder sets it.
constexpr SettingDef Kept(Kind kind, std::string_view section, std::string_view key) {
  SettingDef s;
  s.kind = kind;
  s.section = section;
  s.key = key;
  return s;
}

// With the option left at its default {}, the rule is None and the text is kept but feeds no
// option. The Z origins and the output name are stored this way.
constexpr SettingDef Edit(std::string_view section, std::string_view key, std::string_view first,
                          std::string C::*edit, TextOption option = {}) {
  SettingDef s = Kept(Kind::Edit, section, key);
  s.firstText = first;
  s.edit = edit;
  s.fromText = option;
  return s;
}

// Keeps the text of the combo's edit field and feeds no option. The three rounding combos start
// from "" and also appear as Index entries, so the same combo is stored once as text and once as
// an index.
constexpr SettingDef ComboText(std::string_view section, std::string_view key, std::string_view first,
                               ComboBox C::*combo) {
  SettingDef s = Kept(Kind::ComboText, section, key);
  s.firstText = first;
  s.combo = combo;
  return s;
}

// firstValue is the item index used when the key is missing; -1 is allowed and reaches the option
// unchanged, as with the rounding and zone combos.
constexpr SettingDef Index(std::string_view section, std::string_view key, int first, ComboBox C::*combo,
                           int O::*option) {
  SettingDef s = Kept(Kind::ComboIndex, section, key);
  s.firstValue = first;
  s.combo = combo;
  s.itemIndex = option;
  return s;
}

// button is the button whose state is written; partner is the other button of the pair. option may
// be nullptr, as for the axes and the two unit pairs, and then the pair feeds no option.
constexpr SettingDef Pair(std::string_view section, std::string_view key, bool first, bool C::*button,
                          bool C::*partner, bool O::*option) {
  SettingDef s = Kept(Kind::RadioPair, section, key);
  // The boolean is stored as 1 or 0 because firstValue is shared with the integer kinds; for
  // example, true for the points pair becomes 1.
  s.firstValue = first ? 1 : 0;
  s.button = button;
  s.partner = partner;
  s.flag = option;
  return s;
}

// The option defaults to nullptr, so boxes such as the 2D lines and the group levels are kept
// without feeding an option.
constexpr SettingDef Check(std::string_view section, std::string_view key, bool first, bool C::*box,
                           bool O::*option = nullptr) {
  SettingDef s = Kept(Kind::CheckBox, section, key);
  s.firstValue = first ? 1 : 0;
  s.button = box;
  s.flag = option;
  return s;
}

// The handle seed has no control and no option, so every pointer stays null and only its
// first-start text is set.
constexpr SettingDef Seed(std::string_view section, std::string_view key, std::string_view first) {
  SettingDef s = Kept(Kind::HandleSeed, section, key);
  s.firstText = first;
  return s;
}

using namespace lit;

// Not kept, and so not here: the SIMA file name (emptied at start). The group
// levels, "2D線", the axes and the two units are kept under keys of their
// own, whose first-start values are the window's design (ControlValues.h), so
// a file without them starts as the window is designed. Each of the three
// pairs is kept by the button not checked at design, so that loading
// "unchecked" leaves the partner checked as designed; the run reads them from
// the controls (GatherOptions), not through this table.
constexpr SettingDef kKept[] = {
    // section, key                      first start    control                 option
    Pair(kSecPoint, kKeyOnOff,           true,          &C::pointsOnRadio, &C::pointsOffRadio,
                                                                                &O::DrawPoints),
    Edit(kSecPoint, kKeySize,            "0.5",         &C::pointSizeEdit,      StrictReal(&O::PointSize)),
    Edit(kSecPoint, kKeyLayer,           kSecPoint,     &C::pointLayerEdit,     AsTyped(&O::PointLayer)),

    Pair(kSecPointName, kKeyOnOff,       true,          &C::namesOnRadio, &C::namesOffRadio,
                                                                                &O::DrawPointNames),
    Index(kSecPointName, kKeyShape1,     0,             &C::nameSideCombo,      &O::NameSide),
    Index(kSecPointName, kKeyShape2,     2,             &C::nameAlignCombo,     &O::NameAlign),
    Edit(kSecPointName, kKeySize,        "1.2",         &C::nameSizeEdit,       StrictReal(&O::NameSize)),
    Edit(kSecPointName, kKeyOffset,      "1.0",         &C::nameOffsetEdit,     StrictReal(&O::NameOffset)),
    Edit(kSecPointName, kKeyStyle,       "Standard",    &C::nameStyleEdit,      AsTyped(&O::NameStyle)),
    Edit(kSecPointName, kKeyLayer,       kSecPointName, &C::nameLayerEdit,      AsTyped(&O::NameLayer)),

    Pair(kSecParcel, kKeyOnOff,          true,          &C::parcelLinesOnRadio, &C::parcelLinesOffRadio,
                                                                                &O::DrawParcelLines),
    Edit(kSecParcel, kKeyLayer,          kLayerParcel,  &C::parcelLayerEdit,    AsTyped(&O::ParcelLayer)),
    Check(kSecParcel, kKey2DLines,       true,          &C::lines2DCheck),

    Pair(kSecLot, kKeyOnOff,             true,          &C::lotNumbersOnRadio, &C::lotNumbersOffRadio,
                                                                                &O::DrawLotNumbers),
    Edit(kSecLot, kKeySize,              "2.0",         &C::lotSizeEdit,        StrictReal(&O::LotSize)),
    Edit(kSecLot, kKeyStyle,             "Standard",    &C::lotStyleEdit,       AsTyped(&O::LotStyle)),
    Edit(kSecLot, kKeyLayer,             kSecLot,       &C::lotLayerEdit,       AsTyped(&O::LotLayer)),

    Pair(kSecZ, kKeyOnOff,               true,          &C::heightsOnRadio, &C::heightsOffRadio,
                                                                                &O::DrawZ),
    Index(kSecZ, kKeyShape1,             1,             &C::heightSideCombo,    &O::ZSide),
    Index(kSecZ, kKeyShape2,             4,             &C::heightAlignCombo,   &O::ZAlign),
    Edit(kSecZ, kKeySize,                "1.5",         &C::heightSizeEdit,     StrictReal(&O::ZSize)),
    Edit(kSecZ, kKeyOffset,              "1.0",         &C::heightOffsetEdit,   StrictReal(&O::ZOffset)),
    Edit(kSecZ, kKeyStyle,               "Standard",    &C::heightStyleEdit,    AsTyped(&O::ZStyle)),
    Edit(kSecZ, kKeyLayer,               kSecZ,         &C::heightLayerEdit,    AsTyped(&O::ZLayer)),

    Edit(kSecFrom, "X",                  "0.0",         &C::surveyOriginXEdit,  LenientReal(&O::InOriginX)),
    Edit(kSecFrom, "Y",                  "0.0",         &C::surveyOriginYEdit,  LenientReal(&O::InOriginY)),
    Edit(kSecFrom, "Z",                  "0.0",         &C::surveyOriginZEdit),
    Edit(kSecFrom, kKeyAngle,            "0.0",         &C::rotationEdit,       LenientReal(&O::RotationDeg)),
    Pair(kSecFrom, kKeyMathAxes,         false,         &C::mathAxesRadio, &C::surveyAxesRadio, nullptr),
    Pair(kSecFrom, kKeyUnitMm,           false,         &C::inputMillimetresRadio, &C::inputMetresRadio,
                                                                                nullptr),
    Edit(kSecTo, "X",                    "0.0",         &C::drawingOriginXEdit, LenientReal(&O::OutOriginX)),
    Edit(kSecTo, "Y",                    "0.0",         &C::drawingOriginYEdit, LenientReal(&O::OutOriginY)),
    Edit(kSecTo, "Z",                    "0.0",         &C::drawingOriginZEdit),
    ComboText(kSecTo, kKeyScale,         "1",           &C::scaleCombo),
    Seed(kSecHandle, kKeyHex,            kDefaultHandleSeed),
    Check(kSecTo, kKeyTables,            false,         &C::tablesCheck,        &O::DrawingTables),
    Check(kSecTo, kKeyAttach,            false,         &C::useOutputNameCheck),
    Edit(kSecTo, kKeyName,               "",            &C::outputNameEdit),
    Pair(kSecTo, kKeyUnitMm,             false,         &C::drawingMillimetresRadio, &C::drawingMetresRadio,
                                                                                nullptr),
    Check(kSecGroup, kKeyLevel1,         true,          &C::groupLevel1Check),
    Check(kSecGroup, kKeyLevel2,         false,         &C::groupLevel2Check),

    // The area pair and the rounding boxes: the texts of the three boxes are
    // written before their indexes, the two sections interleaved.
    Pair(kSecArea, kKeyShow,             false,         &C::showAreaRadio, &C::hideAreaRadio,
                                                                                &O::ShowArea),
    ComboText(kSecArea, kKeyCoordRound,  "",            &C::coordRoundingCombo),
    ComboText(kSecCalc, kKeyCoordRound,  "",            &C::calcRoundingCombo),
    ComboText(kSecArea, kKeyAreaValue,   "",            &C::areaRoundingCombo),
    Check(kSecArea, kKeyUnitShow,        true,          &C::areaUnitCheck,      &O::AreaUnitSuffix),
    Index(kSecArea, kKeyCoordRoundIndex, -1,            &C::coordRoundingCombo, &O::CoordRounding),
    Index(kSecCalc, kKeyCoordRoundIndex, -1,            &C::calcRoundingCombo,  &O::CalcRounding),
    Index(kSecArea, kKeyAreaValueIndex,  -1,            &C::areaRoundingCombo,  &O::AreaRounding),
    Edit(kSecArea, kKeyGap,              "1",           &C::areaGapEdit,        IntegerOr1(&O::AreaGap)),

    // The files for maps, in a section of their own: a file without it
    // starts with both off and no zone. The zone box's first item is empty,
    // so its index is the zone's number.
    Check(kSecMap, kKeyGeoJson,          false,         &C::geoJsonCheck,       &O::WriteGeoJson),
    Index(kSecMap, kKeyZone,             -1,            &C::zoneCombo,          &O::GeoZone),
    Check(kSecMap, kKeyAreaCsv,          false,         &C::areaCsvCheck,       &O::WriteAreaCsv),
};

}  // namespace

// The array has static storage, so the returned span stays valid for the whole program and covers
// every entry in declaration order.
std::span<const SettingDef> KeptSettings() { return kKept; }

}  // namespace kv
