#include "shell/Settings.h"

#include "shell/IniFile.h"
#include "text/Errors.h"
#include "text/Literals.h"

namespace kv {

std::string SettingsFilePath(const std::string& settingsFolder) {
  return settingsFolder + std::string(kSettingsFileName);
}

namespace {

// The loading steps, one per key type: each puts the value into its control.
struct Loader {
  const IniText& ini;

  void Text(std::string_view sec, std::string_view key, std::string_view def, std::string& edit) const {
    edit = IniReadString(ini, sec, key, def);
  }
  void Pair(std::string_view sec, std::string_view key, bool def, bool& first, bool& second) const {
    SetRadio(first, second, IniReadBool(ini, sec, key, def));
  }
  void Check(std::string_view sec, std::string_view key, bool def, bool& box) const {
    box = IniReadBool(ini, sec, key, def);
  }
  void Index(std::string_view sec, std::string_view key, int def, ComboBox& combo) const {
    SelectComboIndex(combo, IniReadInt(ini, sec, key, def));
  }
};

}  // namespace

void LoadSettings(const std::string& path, ControlValues& c, std::string& handleSeed) {
  LoadSettings(ReadIniFile(path), c, handleSeed);
}

void LoadSettings(const IniText& ini, ControlValues& c, std::string& handleSeed) {
  using namespace lit;
  const Loader in{ini};

  in.Pair(kSecPoint, kKeyOnOff, true, c.rTen1, c.rTen2);
  in.Text(kSecPoint, kKeySize, "0.5", c.eTenSize);
  in.Text(kSecPoint, kKeyLayer, kSecPoint, c.eTenGaso);

  in.Pair(kSecPointName, kKeyOnOff, true, c.rTN1, c.RadioButton16);
  in.Index(kSecPointName, kKeyShape1, 0, c.cTNIchi1);
  in.Index(kSecPointName, kKeyShape2, 2, c.cTNIchi2);
  in.Text(kSecPointName, kKeySize, "1.2", c.eTNSize);
  in.Text(kSecPointName, kKeyOffset, "1.0", c.eTNHanare);
  in.Text(kSecPointName, kKeyStyle, "Standard", c.eTNStyle);
  in.Text(kSecPointName, kKeyLayer, kSecPointName, c.eTenMeGaso);

  in.Pair(kSecParcel, kKeyOnOff, true, c.rFude1, c.rFude2);
  in.Text(kSecParcel, kKeyLayer, kLayerParcel, c.eFudeGaso);

  in.Pair(kSecLot, kKeyOnOff, true, c.rChiban1, c.rChiban2);
  in.Text(kSecLot, kKeySize, "2.0", c.eChibanSize);
  in.Text(kSecLot, kKeyStyle, "Standard", c.eChibanStyle);
  in.Text(kSecLot, kKeyLayer, kSecLot, c.eChibanGaso);

  in.Pair(kSecZ, kKeyOnOff, true, c.rZ1, c.rZ2);
  in.Index(kSecZ, kKeyShape1, 1, c.rZIchi1);
  in.Index(kSecZ, kKeyShape2, 4, c.rZIchi2);
  in.Text(kSecZ, kKeySize, "1.5", c.rZSize);
  in.Text(kSecZ, kKeyOffset, "1.0", c.rZHanare);
  in.Text(kSecZ, kKeyStyle, "Standard", c.rZStyle);
  in.Text(kSecZ, kKeyLayer, kSecZ, c.rZGaso);

  in.Text(kSecFrom, "X", "0.0", c.eXInOrg);
  in.Text(kSecFrom, "Y", "0.0", c.eYInOrg);
  in.Text(kSecFrom, "Z", "0.0", c.eZInOrg);
  in.Text(kSecFrom, kKeyAngle, "0.0", c.eAngleDo);
  in.Text(kSecTo, "X", "0.0", c.eXout);
  in.Text(kSecTo, "Y", "0.0", c.eYout);
  in.Text(kSecTo, "Z", "0.0", c.eZout);
  in.Text(kSecTo, kKeyScale, "1", c.cScale.text);

  in.Text(kSecHandle, kKeyHex, kDefaultHandleSeed, handleSeed);

  in.Check(kSecTo, kKeyAttach, false, c.cOut);
  in.Text(kSecTo, kKeyName, "", c.outName);

  in.Pair(kSecArea, kKeyShow, false, c.RadioButton1, c.RadioButton2);
  in.Text(kSecArea, kKeyCoordRound, "", c.CCoordRound.text);
  in.Text(kSecCalc, kKeyCoordRound, "", c.CCalcRound.text);
  in.Text(kSecArea, kKeyAreaValue, "", c.CMensekiRound.text);
  in.Check(kSecArea, kKeyUnitShow, true, c.CheckBox1);
  in.Index(kSecArea, kKeyCoordRoundIndex, -1, c.CCoordRound);
  in.Index(kSecCalc, kKeyCoordRoundIndex, -1, c.CCalcRound);
  in.Index(kSecArea, kKeyAreaValueIndex, -1, c.CMensekiRound);
  in.Text(kSecArea, kKeyGap, "1", c.eGap);
}

void SaveSettings(const std::string& path, const ControlValues& c) {
  using namespace lit;
  IniText ini;
  if (!ReadIniFileForUpdate(path, ini)) throw RunStopped(path + std::string(kCannotWriteTail));

  auto text = [&](std::string_view sec, std::string_view key, const std::string& v) {
    IniWriteString(ini, sec, key, v);
  };
  auto flag = [&](std::string_view sec, std::string_view key, bool v) { IniWriteBool(ini, sec, key, v); };
  auto index = [&](std::string_view sec, std::string_view key, const ComboBox& b) {
    IniWriteInt(ini, sec, key, b.itemIndex);
  };

  flag(kSecPoint, kKeyOnOff, c.rTen1);
  text(kSecPoint, kKeySize, c.eTenSize);
  text(kSecPoint, kKeyLayer, c.eTenGaso);

  flag(kSecPointName, kKeyOnOff, c.rTN1);
  index(kSecPointName, kKeyShape1, c.cTNIchi1);
  index(kSecPointName, kKeyShape2, c.cTNIchi2);
  text(kSecPointName, kKeySize, c.eTNSize);
  text(kSecPointName, kKeyOffset, c.eTNHanare);
  text(kSecPointName, kKeyStyle, c.eTNStyle);
  text(kSecPointName, kKeyLayer, c.eTenMeGaso);

  flag(kSecParcel, kKeyOnOff, c.rFude1);
  text(kSecParcel, kKeyLayer, c.eFudeGaso);

  flag(kSecLot, kKeyOnOff, c.rChiban1);
  text(kSecLot, kKeySize, c.eChibanSize);
  text(kSecLot, kKeyStyle, c.eChibanStyle);
  text(kSecLot, kKeyLayer, c.eChibanGaso);

  flag(kSecZ, kKeyOnOff, c.rZ1);
  index(kSecZ, kKeyShape1, c.rZIchi1);
  index(kSecZ, kKeyShape2, c.rZIchi2);
  text(kSecZ, kKeySize, c.rZSize);
  text(kSecZ, kKeyOffset, c.rZHanare);
  text(kSecZ, kKeyStyle, c.rZStyle);
  text(kSecZ, kKeyLayer, c.rZGaso);

  text(kSecFrom, "X", c.eXInOrg);
  text(kSecFrom, "Y", c.eYInOrg);
  text(kSecFrom, "Z", c.eZInOrg);
  text(kSecFrom, kKeyAngle, c.eAngleDo);

  text(kSecTo, "X", c.eXout);
  text(kSecTo, "Y", c.eYout);
  text(kSecTo, "Z", c.eZout);
  text(kSecTo, kKeyScale, c.cScale.text);
  flag(kSecTo, kKeyAttach, c.cOut);
  text(kSecTo, kKeyName, c.outName);

  flag(kSecArea, kKeyShow, c.RadioButton1);
  text(kSecArea, kKeyCoordRound, c.CCoordRound.text);
  text(kSecCalc, kKeyCoordRound, c.CCalcRound.text);
  text(kSecArea, kKeyAreaValue, c.CMensekiRound.text);
  flag(kSecArea, kKeyUnitShow, c.CheckBox1);
  index(kSecArea, kKeyCoordRoundIndex, c.CCoordRound);
  index(kSecCalc, kKeyCoordRoundIndex, c.CCalcRound);
  index(kSecArea, kKeyAreaValueIndex, c.CMensekiRound);
  text(kSecArea, kKeyGap, c.eGap);

  if (!WriteIniFile(path, ini)) throw RunStopped(path + std::string(kCannotWriteTail));
}

}  // namespace kv
