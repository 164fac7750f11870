#include "shell/SettingsTable.h"

#include "shell/Settings.h"
#include "text/Literals.h"

namespace kv {

namespace {

using C = ControlValues;
using O = ConversionOptions;
using Kind = SettingDef::Kind;

using Rule = TextOption::Rule;

constexpr TextOption Convert(Rule rule) {
  TextOption t;
  t.rule = rule;
  return t;
}
constexpr TextOption AsTyped(std::string O::*f) {
  TextOption t = Convert(Rule::AsTyped);
  t.text = f;
  return t;
}
constexpr TextOption StrictReal(double O::*f) {
  TextOption t = Convert(Rule::StrictReal);
  t.real = f;
  return t;
}
constexpr TextOption LenientReal(double O::*f) {
  TextOption t = Convert(Rule::LenientReal);
  t.real = f;
  return t;
}
constexpr TextOption IntegerOr1(int O::*f) {
  TextOption t = Convert(Rule::IntegerOr1);
  t.integer = f;
  return t;
}

constexpr SettingDef Kept(Kind kind, std::string_view section, std::string_view key) {
  SettingDef s;
  s.kind = kind;
  s.section = section;
  s.key = key;
  return s;
}

constexpr SettingDef Edit(std::string_view section, std::string_view key, std::string_view first,
                          std::string C::*edit, TextOption option = {}) {
  SettingDef s = Kept(Kind::Edit, section, key);
  s.firstText = first;
  s.edit = edit;
  s.fromText = option;
  return s;
}

constexpr SettingDef ComboText(std::string_view section, std::string_view key, std::string_view first,
                               ComboBox C::*combo) {
  SettingDef s = Kept(Kind::ComboText, section, key);
  s.firstText = first;
  s.combo = combo;
  return s;
}

constexpr SettingDef Index(std::string_view section, std::string_view key, int first, ComboBox C::*combo,
                           int O::*option) {
  SettingDef s = Kept(Kind::ComboIndex, section, key);
  s.firstValue = first;
  s.combo = combo;
  s.itemIndex = option;
  return s;
}

constexpr SettingDef Pair(std::string_view section, std::string_view key, bool first, bool C::*button,
                          bool C::*partner, bool O::*option) {
  SettingDef s = Kept(Kind::RadioPair, section, key);
  s.firstValue = first ? 1 : 0;
  s.button = button;
  s.partner = partner;
  s.flag = option;
  return s;
}

constexpr SettingDef Check(std::string_view section, std::string_view key, bool first, bool C::*box,
                           bool O::*option = nullptr) {
  SettingDef s = Kept(Kind::CheckBox, section, key);
  s.firstValue = first ? 1 : 0;
  s.button = box;
  s.flag = option;
  return s;
}

constexpr SettingDef Seed(std::string_view section, std::string_view key, std::string_view first) {
  SettingDef s = Kept(Kind::HandleSeed, section, key);
  s.firstText = first;
  return s;
}

using namespace lit;

// Not kept, and so not here: the SIMA file name (emptied at start), the group
// levels, "2D線", the axes and the two units. They start as the window is
// designed, with the states given in ControlValues (ControlValues.h).
constexpr SettingDef kKept[] = {
    // section, key                      first start    control                      option
    Pair(kSecPoint, kKeyOnOff,           true,          &C::rTen1, &C::rTen2,        &O::DrawPoints),
    Edit(kSecPoint, kKeySize,            "0.5",         &C::eTenSize,                StrictReal(&O::PointSize)),
    Edit(kSecPoint, kKeyLayer,           kSecPoint,     &C::eTenGaso,                AsTyped(&O::PointLayer)),

    Pair(kSecPointName, kKeyOnOff,       true,          &C::rTN1, &C::RadioButton16, &O::DrawPointNames),
    Index(kSecPointName, kKeyShape1,     0,             &C::cTNIchi1,                &O::NameSide),
    Index(kSecPointName, kKeyShape2,     2,             &C::cTNIchi2,                &O::NameAlign),
    Edit(kSecPointName, kKeySize,        "1.2",         &C::eTNSize,                 StrictReal(&O::NameSize)),
    Edit(kSecPointName, kKeyOffset,      "1.0",         &C::eTNHanare,               StrictReal(&O::NameOffset)),
    Edit(kSecPointName, kKeyStyle,       "Standard",    &C::eTNStyle,                AsTyped(&O::NameStyle)),
    Edit(kSecPointName, kKeyLayer,       kSecPointName, &C::eTenMeGaso,              AsTyped(&O::NameLayer)),

    Pair(kSecParcel, kKeyOnOff,          true,          &C::rFude1, &C::rFude2,      &O::DrawParcelLines),
    Edit(kSecParcel, kKeyLayer,          kLayerParcel,  &C::eFudeGaso,               AsTyped(&O::ParcelLayer)),

    Pair(kSecLot, kKeyOnOff,             true,          &C::rChiban1, &C::rChiban2,  &O::DrawLotNumbers),
    Edit(kSecLot, kKeySize,              "2.0",         &C::eChibanSize,             StrictReal(&O::LotSize)),
    Edit(kSecLot, kKeyStyle,             "Standard",    &C::eChibanStyle,            AsTyped(&O::LotStyle)),
    Edit(kSecLot, kKeyLayer,             kSecLot,       &C::eChibanGaso,             AsTyped(&O::LotLayer)),

    Pair(kSecZ, kKeyOnOff,               true,          &C::rZ1, &C::rZ2,            &O::DrawZ),
    Index(kSecZ, kKeyShape1,             1,             &C::rZIchi1,                 &O::ZSide),
    Index(kSecZ, kKeyShape2,             4,             &C::rZIchi2,                 &O::ZAlign),
    Edit(kSecZ, kKeySize,                "1.5",         &C::rZSize,                  StrictReal(&O::ZSize)),
    Edit(kSecZ, kKeyOffset,              "1.0",         &C::rZHanare,                StrictReal(&O::ZOffset)),
    Edit(kSecZ, kKeyStyle,               "Standard",    &C::rZStyle,                 AsTyped(&O::ZStyle)),
    Edit(kSecZ, kKeyLayer,               kSecZ,         &C::rZGaso,                  AsTyped(&O::ZLayer)),

    Edit(kSecFrom, "X",                  "0.0",         &C::eXInOrg,                 LenientReal(&O::InOriginX)),
    Edit(kSecFrom, "Y",                  "0.0",         &C::eYInOrg,                 LenientReal(&O::InOriginY)),
    Edit(kSecFrom, "Z",                  "0.0",         &C::eZInOrg),
    Edit(kSecFrom, kKeyAngle,            "0.0",         &C::eAngleDo,                LenientReal(&O::RotationDeg)),
    Edit(kSecTo, "X",                    "0.0",         &C::eXout,                   LenientReal(&O::OutOriginX)),
    Edit(kSecTo, "Y",                    "0.0",         &C::eYout,                   LenientReal(&O::OutOriginY)),
    Edit(kSecTo, "Z",                    "0.0",         &C::eZout),
    ComboText(kSecTo, kKeyScale,         "1",           &C::cScale),
    Seed(kSecHandle, kKeyHex,            kDefaultHandleSeed),
    Check(kSecTo, kKeyAttach,            false,         &C::cOut),
    Edit(kSecTo, kKeyName,               "",            &C::outName),

    // The area pair and the rounding boxes: the texts of the three boxes are
    // written before their indexes, the two sections interleaved.
    Pair(kSecArea, kKeyShow,             false,         &C::RadioButton1, &C::RadioButton2, &O::ShowArea),
    ComboText(kSecArea, kKeyCoordRound,  "",            &C::CCoordRound),
    ComboText(kSecCalc, kKeyCoordRound,  "",            &C::CCalcRound),
    ComboText(kSecArea, kKeyAreaValue,   "",            &C::CMensekiRound),
    Check(kSecArea, kKeyUnitShow,        true,          &C::CheckBox1,               &O::AreaUnitSuffix),
    Index(kSecArea, kKeyCoordRoundIndex, -1,            &C::CCoordRound,             &O::CoordRounding),
    Index(kSecCalc, kKeyCoordRoundIndex, -1,            &C::CCalcRound,              &O::CalcRounding),
    Index(kSecArea, kKeyAreaValueIndex,  -1,            &C::CMensekiRound,           &O::AreaRounding),
    Edit(kSecArea, kKeyGap,              "1",           &C::eGap,                    IntegerOr1(&O::AreaGap)),
};

}  // namespace

std::span<const SettingDef> KeptSettings() { return kKept; }

}  // namespace kv
