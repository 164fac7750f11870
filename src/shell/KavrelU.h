// The main window TKavrelF: every control under its real name with its place,
// caption, items and hint, and the handlers of the window's events.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "cadlink/Picks.h"
#include "dxf/DxfLines.h"
#include "options/ConversionOptions.h"
#include "platform/Controls.h"
#include "shell/ControlValues.h"

namespace kv {

// The application's title: taskbar and message boxes.
inline constexpr std::string_view kApplicationTitle = "Kavrel";
// The help document, looked for in the current working folder, then in the
// folder of the program.
inline constexpr std::string_view kHelpDocument = "Kavrel.PDF";
inline constexpr int kFormClientWidth = 627, kFormClientHeight = 529;
// Pending messages are let through at most this often during a run.
inline constexpr int kProcessMessagesEveryMs = 20;

// What the window reaches outside itself; tests replace these.
struct FormServices {
  std::function<std::string()> settingsFolder;
  std::function<bool(const std::string&)> fileExists;
  std::function<bool(const std::string&)> openDocument;
  // The folder of the running program, ending in a separator.
  std::function<std::string()> executableFolder;
  // The CAD link's part; those left unset the form binds to `cadLink` (the
  // program's TheCadLink() when null).
  // The hand-off of a written drawing to a running CAD, which shows its own
  // messages; the run does not look at its outcome.
  std::function<void(const std::string& outputName)> handOffDrawing;
  // The origin and rotation picks of the two pick buttons: the fields to
  // fill, or nothing. `surveyAxes` is asked once the CAD has answered.
  std::function<std::optional<OriginFields>()> pickOrigin;
  std::function<RotationResult(const std::function<bool()>& surveyAxes)> pickRotation;
  // A pick or a hand-off waits for the CAD: a run or a pick does nothing then.
  std::function<bool()> cadBusy;
  CadLink* cadLink = nullptr;
};
// The platform's services (the CAD link's part left to the form).
FormServices DefaultFormServices();

// The form: caption, client size and fonts.
FormDef KavrelFormDef();

class TKavrelF {
 public:
  // Creates every control on `ui` (made from KavrelFormDef) and binds the
  // handlers. The creator then calls FormCreate, as the window's creation does.
  explicit TKavrelF(FormUi& ui, FormServices services = DefaultFormServices());
  TKavrelF(const TKavrelF&) = delete;
  TKavrelF& operator=(const TKavrelF&) = delete;

  // Event handlers.
  void FormCreate();
  void bStoreNameClick();
  void Button1Click();
  void Button2Click();
  void CuteButton1Click();
  void CuteButton3Click();
  void CuteButton4Click();
  void bKavrelClick();

  // Every control's state as a record, and back: each control that holds a
  // value is bound to its field of the same name (the lists in KavrelU.cpp).
  ControlValues ReadControls() const;
  void WriteControls(const ControlValues& c);

  const std::string& SettingsFolderPath() const { return settingsFolder_; }
  const HandleCounter& Handles() const { return handles_; }
  const ConversionOptions& Options() const { return options_; }
  bool Running() const { return running_; }

  // Top row.
  TButton bStoreName;
  TCheckBox cDXFext1, cDXFext2;
  TButton Button2, bKavrel;
  TEdit eSimaName;
  // 地番（画地名） with 筆（画地） in its lower part.
  TGroupBox GroupBox1, GroupBox5;
  TRadioButton rChiban1, rChiban2;
  TEdit eChibanSize, eChibanStyle, eChibanGaso;
  TRadioButton rFude1, rFude2;
  TCheckBox c2D;
  TEdit eFudeGaso;
  // 筆界点 with 筆界（画地）点名称 and Ｚ座標値 inside.
  TGroupBox GroupBox6, GroupBox8, GroupBox9;
  TRadioButton rTen1, rTen2;
  TEdit eTenSize, eTenGaso;
  TRadioButton rTN1, RadioButton16;
  TComboBox cTNIchi1, cTNIchi2;
  TEdit eTNSize, eTNHanare, eTNStyle, eTenMeGaso;
  TRadioButton rZ1, rZ2;
  TComboBox rZIchi1, rZIchi2;
  TEdit rZSize, rZHanare, rZStyle, rZGaso;
  // 座標変換系, 入力単位, 作図単位.
  TGroupBox GroupBox7, GroupBox2, GroupBox3;
  TRadioButton rSokuKei, rSuuKei;
  TButton CuteButton1, CuteButton2, CuteButton3, CuteButton4;
  TEdit eXInOrg, eYInOrg, eZInOrg, eXout, eYout, eZout, eAngleDo;
  TComboBox cScale;
  TRadioButton rInmm, rInm, rOutmm, rOutm;
  // 面積値.
  TGroupBox GroupBox4;
  TRadioButton RadioButton1, RadioButton2;
  TComboBox CCoordRound, CCalcRound, CMensekiRound;
  TEdit eGap;
  TCheckBox CheckBox1;
  // Output name and status.
  TButton Button1;
  TCheckBox cOut;
  TEdit outName;
  TStatusBar StatusBar1;

 private:
  void CreateControls();
  void RunCommand();
  void CloseIfAsked();

  FormUi& ui_;
  FormServices services_;
  std::string settingsFolder_;
  HandleCounter handles_;
  ConversionOptions options_;
  std::string openDialogName_, saveDialogName_;
  bool running_ = false;
  bool closeWhenIdle_ = false;
};

}  // namespace kv
