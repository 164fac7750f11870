// The main window: its controls, created from the table of
// MainWindowControls.h, the ones the handlers and tests reach under their
// names, and the handlers of the window's events.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cadlink/Picks.h"
#include "dxf/DxfLines.h"
#include "options/ConversionOptions.h"
#include "platform/Controls.h"
#include "shell/ControlValues.h"
#include "shell/MainWindowControls.h"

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
  // Opens the document; false when it cannot, with the reason for the user.
  std::function<bool(const std::string&, std::string& reason)> openDocument;
  // The folder of the running program, and the current folder, each ending
  // in a separator.
  std::function<std::string()> executableFolder;
  std::function<std::string()> currentFolder;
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
  // Creates every control of kMainWindowControls on `ui` (made from
  // MainWindowDef) and binds the handlers. The creator then calls
  // WindowCreate, as the window's creation does.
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
  // value is bound to its field of the same name (the table's rows).
  ControlValues ReadControls() const;
  void WriteControls(const ControlValues& c);

  const std::string& SettingsFolderPath() const { return settingsFolder_; }
  const HandleCounter& Handles() const { return handles_; }
  const ConversionOptions& Options() const { return options_; }
  bool Running() const { return running_; }

 private:
  FormUi& ui_;
  WindowServices services_;
  std::vector<int> ids_;  // the controls' ids, row by row of the table

  // The control of the row named `name` (a name the table lacks does not compile).
  template <class T>
  T Bound(ControlName name) const {
    T control;
    control.ui = &ui_;
    control.id = ids_[name.row];
    return control;
  }

 public:
  // The controls that hold a value or have a handler (the labels and the
  // group boxes only in the table).
  // Top row.
  TButton chooseSimaButton = Bound<TButton>("chooseSimaButton");
  TCheckBox groupLevel1Check = Bound<TCheckBox>("groupLevel1Check");
  TCheckBox groupLevel2Check = Bound<TCheckBox>("groupLevel2Check");
  TButton helpButton = Bound<TButton>("helpButton");
  TButton runButton = Bound<TButton>("runButton");
  TEdit simaNameEdit = Bound<TEdit>("simaNameEdit");
  // 地番（画地名） with 筆（画地） in its lower part.
  TRadioButton lotNumbersOnRadio = Bound<TRadioButton>("lotNumbersOnRadio");
  TRadioButton lotNumbersOffRadio = Bound<TRadioButton>("lotNumbersOffRadio");
  TEdit lotSizeEdit = Bound<TEdit>("lotSizeEdit");
  TEdit lotStyleEdit = Bound<TEdit>("lotStyleEdit");
  TEdit lotLayerEdit = Bound<TEdit>("lotLayerEdit");
  TRadioButton parcelLinesOnRadio = Bound<TRadioButton>("parcelLinesOnRadio");
  TRadioButton parcelLinesOffRadio = Bound<TRadioButton>("parcelLinesOffRadio");
  TCheckBox lines2DCheck = Bound<TCheckBox>("lines2DCheck");
  TEdit parcelLayerEdit = Bound<TEdit>("parcelLayerEdit");
  // GIS用ファイル, below it.
  TCheckBox geoJsonCheck = Bound<TCheckBox>("geoJsonCheck");
  TComboBox zoneCombo = Bound<TComboBox>("zoneCombo");
  TCheckBox areaCsvCheck = Bound<TCheckBox>("areaCsvCheck");
  // 筆界点 with 筆界（画地）点名称 and Ｚ座標値 inside.
  TRadioButton pointsOnRadio = Bound<TRadioButton>("pointsOnRadio");
  TRadioButton pointsOffRadio = Bound<TRadioButton>("pointsOffRadio");
  TEdit pointSizeEdit = Bound<TEdit>("pointSizeEdit");
  TEdit pointLayerEdit = Bound<TEdit>("pointLayerEdit");
  TRadioButton namesOnRadio = Bound<TRadioButton>("namesOnRadio");
  TRadioButton namesOffRadio = Bound<TRadioButton>("namesOffRadio");
  TComboBox nameSideCombo = Bound<TComboBox>("nameSideCombo");
  TComboBox nameAlignCombo = Bound<TComboBox>("nameAlignCombo");
  TEdit nameSizeEdit = Bound<TEdit>("nameSizeEdit");
  TEdit nameOffsetEdit = Bound<TEdit>("nameOffsetEdit");
  TEdit nameStyleEdit = Bound<TEdit>("nameStyleEdit");
  TEdit nameLayerEdit = Bound<TEdit>("nameLayerEdit");
  TRadioButton heightsOnRadio = Bound<TRadioButton>("heightsOnRadio");
  TRadioButton heightsOffRadio = Bound<TRadioButton>("heightsOffRadio");
  TComboBox heightSideCombo = Bound<TComboBox>("heightSideCombo");
  TComboBox heightAlignCombo = Bound<TComboBox>("heightAlignCombo");
  TEdit heightSizeEdit = Bound<TEdit>("heightSizeEdit");
  TEdit heightOffsetEdit = Bound<TEdit>("heightOffsetEdit");
  TEdit heightStyleEdit = Bound<TEdit>("heightStyleEdit");
  TEdit heightLayerEdit = Bound<TEdit>("heightLayerEdit");
  // 座標変換系, 入力単位, 作図単位.
  TRadioButton surveyAxesRadio = Bound<TRadioButton>("surveyAxesRadio");
  TRadioButton mathAxesRadio = Bound<TRadioButton>("mathAxesRadio");
  TButton clearTransformButton = Bound<TButton>("clearTransformButton");
  TButton calculateButton = Bound<TButton>("calculateButton");
  TEdit surveyOriginXEdit = Bound<TEdit>("surveyOriginXEdit");
  TEdit surveyOriginYEdit = Bound<TEdit>("surveyOriginYEdit");
  TEdit surveyOriginZEdit = Bound<TEdit>("surveyOriginZEdit");
  TEdit drawingOriginXEdit = Bound<TEdit>("drawingOriginXEdit");
  TEdit drawingOriginYEdit = Bound<TEdit>("drawingOriginYEdit");
  TEdit drawingOriginZEdit = Bound<TEdit>("drawingOriginZEdit");
  TEdit rotationEdit = Bound<TEdit>("rotationEdit");
  TButton pickOriginButton = Bound<TButton>("pickOriginButton");
  TButton pickRotationButton = Bound<TButton>("pickRotationButton");
  TComboBox scaleCombo = Bound<TComboBox>("scaleCombo");
  TRadioButton inputMillimetresRadio = Bound<TRadioButton>("inputMillimetresRadio");
  TRadioButton inputMetresRadio = Bound<TRadioButton>("inputMetresRadio");
  TRadioButton drawingMillimetresRadio = Bound<TRadioButton>("drawingMillimetresRadio");
  TRadioButton drawingMetresRadio = Bound<TRadioButton>("drawingMetresRadio");
  // 面積値.
  TRadioButton showAreaRadio = Bound<TRadioButton>("showAreaRadio");
  TRadioButton hideAreaRadio = Bound<TRadioButton>("hideAreaRadio");
  TComboBox coordRoundingCombo = Bound<TComboBox>("coordRoundingCombo");
  TComboBox calcRoundingCombo = Bound<TComboBox>("calcRoundingCombo");
  TComboBox areaRoundingCombo = Bound<TComboBox>("areaRoundingCombo");
  TEdit areaGapEdit = Bound<TEdit>("areaGapEdit");
  TCheckBox areaUnitCheck = Bound<TCheckBox>("areaUnitCheck");
  TCheckBox tablesCheck = Bound<TCheckBox>("tablesCheck");
  // Output name and status.
  TButton chooseOutputButton = Bound<TButton>("chooseOutputButton");
  TCheckBox useOutputNameCheck = Bound<TCheckBox>("useOutputNameCheck");
  TEdit outputNameEdit = Bound<TEdit>("outputNameEdit");
  TStatusBar statusBar = Bound<TStatusBar>("statusBar");

 private:
  static std::vector<int> CreateControls(FormUi& ui);
  void RunCommand();
  // False when the run would replace a drawing that this window did not
  // write from the same SIMA file since it started, and the user says いいえ.
  bool MayReplace(const ControlValues& c);
  void CloseIfAsked();

  std::string settingsFolder_;
  HandleCounter handles_;
  ConversionOptions options_;
  std::string openDialogName_, saveDialogName_;
  // The drawings this window wrote since it started, each with its SIMA file.
  struct WrittenDrawing {
    std::string drawing, sima;
  };
  std::vector<WrittenDrawing> written_;
  bool running_ = false;
  bool closeWhenIdle_ = false;
};

}  // namespace kv
