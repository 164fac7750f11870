// The main window: every control, named for what it does, with its place,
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
inline constexpr int kWindowClientWidth = 627, kWindowClientHeight = 529;
// Pending messages are let through at most this often during a run.
inline constexpr int kProcessMessagesEveryMs = 20;

// What the window reaches outside itself; tests replace these.
struct WindowServices {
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
WindowServices DefaultWindowServices();

// The form: caption, client size and fonts.
FormDef MainWindowDef();

class MainWindow {
 public:
  // Creates every control on `ui` (made from MainWindowDef) and binds the
  // handlers. The creator then calls WindowCreate, as the window's creation
  // does.
  explicit MainWindow(FormUi& ui, WindowServices services = DefaultWindowServices());
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Event handlers.
  void WindowCreate();
  void ChooseSimaClick();
  void ChooseOutputClick();
  void HelpClick();
  void ClearTransformClick();
  void PickRotationClick();
  void PickOriginClick();
  void RunClick();

  // Every control's state as a record, and back: each control that holds a
  // value is bound to its field of the same name (the lists in MainWindow.cpp).
  ControlValues ReadControls() const;
  void WriteControls(const ControlValues& c);

  const std::string& SettingsFolderPath() const { return settingsFolder_; }
  const HandleCounter& Handles() const { return handles_; }
  const ConversionOptions& Options() const { return options_; }
  bool Running() const { return running_; }

  // Top row.
  TButton chooseSimaButton;
  TCheckBox groupLevel1Check, groupLevel2Check;
  TButton helpButton, runButton;
  TEdit simaNameEdit;
  // 地番（画地名） with 筆（画地） in its lower part.
  TGroupBox lotGroup, parcelGroup;
  TRadioButton lotNumbersOnRadio, lotNumbersOffRadio;
  TEdit lotSizeEdit, lotStyleEdit, lotLayerEdit;
  TRadioButton parcelLinesOnRadio, parcelLinesOffRadio;
  TCheckBox lines2DCheck;
  TEdit parcelLayerEdit;
  // 筆界点 with 筆界（画地）点名称 and Ｚ座標値 inside.
  TGroupBox pointGroup, nameGroup, heightGroup;
  TRadioButton pointsOnRadio, pointsOffRadio;
  TEdit pointSizeEdit, pointLayerEdit;
  TRadioButton namesOnRadio, namesOffRadio;
  TComboBox nameSideCombo, nameAlignCombo;
  TEdit nameSizeEdit, nameOffsetEdit, nameStyleEdit, nameLayerEdit;
  TRadioButton heightsOnRadio, heightsOffRadio;
  TComboBox heightSideCombo, heightAlignCombo;
  TEdit heightSizeEdit, heightOffsetEdit, heightStyleEdit, heightLayerEdit;
  // 座標変換系, 入力単位, 作図単位.
  TGroupBox transformGroup, inputUnitGroup, drawingUnitGroup;
  TRadioButton surveyAxesRadio, mathAxesRadio;
  TButton clearTransformButton, calculateButton, pickRotationButton, pickOriginButton;
  TEdit surveyOriginXEdit, surveyOriginYEdit, surveyOriginZEdit;
  TEdit drawingOriginXEdit, drawingOriginYEdit, drawingOriginZEdit, rotationEdit;
  TComboBox scaleCombo;
  TRadioButton inputMillimetresRadio, inputMetresRadio, drawingMillimetresRadio, drawingMetresRadio;
  // 面積値.
  TGroupBox areaGroup;
  TRadioButton showAreaRadio, hideAreaRadio;
  TComboBox coordRoundingCombo, calcRoundingCombo, areaRoundingCombo;
  TEdit areaGapEdit;
  TCheckBox areaUnitCheck;
  // Output name and status.
  TButton chooseOutputButton;
  TCheckBox useOutputNameCheck;
  TEdit outputNameEdit;
  TStatusBar statusBar;

 private:
  void CreateControls();
  void RunCommand();
  void CloseIfAsked();

  FormUi& ui_;
  WindowServices services_;
  std::string settingsFolder_;
  HandleCounter handles_;
  ConversionOptions options_;
  std::string openDialogName_, saveDialogName_;
  bool running_ = false;
  bool closeWhenIdle_ = false;
};

}  // namespace kv
