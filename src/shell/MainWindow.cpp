#include "shell/MainWindow.h"

#include <array>
#include <chrono>
#include <exception>

#include "cadlink/CadLink.h"
#include "platform/Shell.h"
#include "shell/Run.h"
#include "shell/Settings.h"
#include "text/Errors.h"
#include "text/File.h"
#include "text/Literals.h"

namespace kv {

WindowServices DefaultWindowServices() {
  WindowServices s;
  s.settingsFolder = [] { return SettingsFolder(); };
  s.fileExists = [](const std::string& p) { return FileExists(p); };
  s.openDocument = [](const std::string& p) { return OpenDocument(p); };
  s.executableFolder = [] { return ExecutableFolder(); };
  return s;
}

FormDef MainWindowDef() {
  FormDef f;
  f.caption = std::string(lit::kUiFormCaption);
  f.clientWidth = kWindowClientWidth;
  f.clientHeight = kWindowClientHeight;
  f.font = std::string(lit::kUiFontGothic);
  f.secondFont = std::string(lit::kUiFontMincho);
  f.fontPoints = 9;
  return f;
}

MainWindow::MainWindow(FormUi& ui, WindowServices services) : ui_(ui), services_(std::move(services)) {
  WindowServices defaults = DefaultWindowServices();
  if (!services_.settingsFolder) services_.settingsFolder = defaults.settingsFolder;
  if (!services_.fileExists) services_.fileExists = defaults.fileExists;
  if (!services_.openDocument) services_.openDocument = defaults.openDocument;
  if (!services_.executableFolder) services_.executableFolder = defaults.executableFolder;
  CadLink* link = services_.cadLink ? services_.cadLink : &TheCadLink();
  if (!services_.handOffDrawing) {
    services_.handOffDrawing = [this, link](const std::string& outputName) {
      HandOffDrawing(*link, options_, outputName,
                     [this](const std::string& text) { ui_.ShowMessage(text, MessageKind::Notice); });
    };
  }
  if (!services_.pickOrigin) services_.pickOrigin = [link] { return PickOrigin(*link); };
  if (!services_.pickRotation) {
    services_.pickRotation = [link](const std::function<bool()>& surveyAxes) {
      return PickRotation(*link, surveyAxes);
    };
  }
  if (!services_.cadBusy) services_.cadBusy = [link] { return CadBusy(*link); };
  CreateControls();
}

namespace {

std::string S(std::string_view v) { return std::string(v); }

// Adds controls to one parent (the form or a group box), places relative to
// the form's client area.
struct Builder {
  FormUi& ui;
  int parent = -1;

  int Add(ControlKind kind, std::string name, Place p, std::string_view caption = {},
          std::string_view hint = {}) const {
    ControlDef s;
    s.kind = kind;
    s.name = std::move(name);
    s.parent = parent;
    s.place = p;
    s.caption = S(caption);
    s.hint = S(hint);
    return ui.Add(s);
  }
  template <class T>
  T Make(ControlKind kind, std::string name, Place p, std::string_view caption = {},
         std::string_view hint = {}) const {
    T t;
    t.ui = &ui;
    t.id = Add(kind, std::move(name), p, caption, hint);
    return t;
  }
  TEdit Edit(std::string name, Place p) const { return Make<TEdit>(ControlKind::Edit, std::move(name), p); }
  TRadioButton Radio(std::string name, Place p, std::string_view caption) const {
    return Make<TRadioButton>(ControlKind::RadioButton, std::move(name), p, caption);
  }
  TCheckBox Check(std::string name, Place p, std::string_view caption, std::string_view hint = {}) const {
    return Make<TCheckBox>(ControlKind::CheckBox, std::move(name), p, caption, hint);
  }
  TComboBox Combo(std::string name, Place p) const {
    return Make<TComboBox>(ControlKind::ComboBox, std::move(name), p);
  }
  TGroupBox Group(std::string name, Place p, std::string_view caption) const {
    return Make<TGroupBox>(ControlKind::GroupBox, std::move(name), p, caption);
  }
  void Label(std::string name, Place p, std::string_view caption, bool secondFont = false) const {
    ControlDef s;
    s.kind = ControlKind::Label;
    s.name = std::move(name);
    s.parent = parent;
    s.place = p;
    s.caption = S(caption);
    s.secondFont = secondFont;
    ui.Add(s);
  }
  Builder In(const TGroupBox& g) const { return Builder{ui, g.id}; }
};

// An edit box ("...Edit") with its label before it (and a unit label after
// it). Labels sit 4 pixels lower than the box so that their text lines up with
// the box's.
TEdit LabelledEdit(const Builder& b, std::string name, int labelLeft, int labelWidth, int top,
                   int editWidth, std::string_view label, std::string_view unit = {}) {
  const std::string base = name.substr(0, name.size() - 4);
  b.Label(base + "Label", {labelLeft, top + 4, labelWidth, 12}, label);
  int editLeft = labelLeft + labelWidth + 2;
  if (!unit.empty()) b.Label(base + "Unit", {editLeft + editWidth + 4, top + 4, 18, 12}, unit);
  return b.Edit(std::move(name), {editLeft, top, editWidth, 20});
}

}  // namespace

void MainWindow::CreateControls() {
  using namespace lit;
  const Builder form{ui_};

  chooseSimaButton = form.Make<TButton>(ControlKind::GradientButton, "chooseSimaButton", {8, 6, 121, 26},
                                        kUiStoreName, kUiStoreNameHint);
  groupLevel1Check = form.Check("groupLevel1Check", {144, 8, 113, 17}, kUiGroupLevel1, kUiGroupLevel1Hint);
  groupLevel2Check = form.Check("groupLevel2Check", {280, 8, 113, 17}, kUiGroupLevel2, kUiGroupLevel2Hint);
  helpButton = form.Make<TButton>(ControlKind::Button, "helpButton", {416, 8, 49, 25}, "HELP");
  runButton = form.Make<TButton>(ControlKind::GradientButton, "runButton", {488, 6, 121, 26}, kUiKavrel,
                                 kUiKavrelHint);
  simaNameEdit = form.Edit("simaNameEdit", {8, 32, 609, 20});

  // 地番（画地名）
  lotGroup = form.Group("lotGroup", {8, 56, 161, 209}, kUiLotGroup);
  const Builder lot = form.In(lotGroup);
  lotNumbersOnRadio = lot.Radio("lotNumbersOnRadio", {16, 72, 60, 17}, kUiPresent);
  lotNumbersOffRadio = lot.Radio("lotNumbersOffRadio", {88, 72, 60, 17}, kUiAbsent);
  lotSizeEdit = LabelledEdit(lot, "lotSizeEdit", 16, 58, 93, 64, kUiTextSize, "mm");
  lotStyleEdit = LabelledEdit(lot, "lotStyleEdit", 16, 58, 117, 86, kUiStyleName);
  lotLayerEdit = LabelledEdit(lot, "lotLayerEdit", 16, 58, 141, 86, kUiLayerName);

  // 筆（画地）, in the lower part of the lot group.
  parcelGroup = lot.Group("parcelGroup", {16, 168, 145, 89}, kUiParcelGroup);
  const Builder parcel = form.In(parcelGroup);
  parcelLinesOnRadio = parcel.Radio("parcelLinesOnRadio", {24, 184, 62, 17}, kUiLinesOn);
  parcelLinesOffRadio = parcel.Radio("parcelLinesOffRadio", {88, 184, 64, 17}, kUiLinesOff);
  lines2DCheck = parcel.Check("lines2DCheck", {24, 206, 60, 17}, kUi2DLines);
  parcelLayerEdit = LabelledEdit(parcel, "parcelLayerEdit", 24, 44, 228, 82, kUiLayerName);

  // 筆界点
  pointGroup = form.Group("pointGroup", {176, 56, 177, 425}, kUiPointGroup);
  const Builder point = form.In(pointGroup);
  pointsOnRadio = point.Radio("pointsOnRadio", {184, 72, 76, 17}, kUiPointsOn);
  pointsOffRadio = point.Radio("pointsOffRadio", {264, 72, 76, 17}, kUiPointsOff);
  pointSizeEdit = LabelledEdit(point, "pointSizeEdit", 184, 56, 93, 72, kUiSize, "mm");
  pointLayerEdit = LabelledEdit(point, "pointLayerEdit", 184, 56, 117, 102, kUiLayerName);

  // 筆界（画地）点名称 and Ｚ座標値: the same layout, one below the other.
  struct LabelGroup {
    TRadioButton* on;
    TRadioButton* off;
    TComboBox *side, *align;
    TEdit *size, *offset, *style, *layer;
  };
  auto labelGroup = [&](const TGroupBox& g, int top, const LabelGroup& m, std::string_view onText,
                        std::string_view offText, std::string_view sizeText,
                        std::string_view styleText, std::array<const char*, 8> names) {
    const Builder b = form.In(g);
    *m.on = b.Radio(names[0], {192, top + 16, 72, 17}, onText);
    *m.off = b.Radio(names[1], {266, top + 16, 74, 17}, offText);
    const std::string side = names[2];  // "...SideCombo"
    b.Label(side.substr(0, side.size() - 5) + "Label", {192, top + 40, 28, 12}, kUiPosition);
    *m.side = b.Combo(names[2], {222, top + 36, 48, 20});
    *m.align = b.Combo(names[3], {274, top + 36, 64, 20});
    *m.size = LabelledEdit(b, names[4], 192, 52, top + 60, 68, sizeText, "mm");
    *m.offset = LabelledEdit(b, names[5], 192, 52, top + 84, 68, kUiOffset, "mm");
    *m.style = LabelledEdit(b, names[6], 192, 52, top + 108, 92, styleText);
    *m.layer = LabelledEdit(b, names[7], 192, 52, top + 132, 92, kUiLayerName);
  };
  nameGroup = point.Group("nameGroup", {184, 144, 161, 161}, kUiNameGroup);
  labelGroup(nameGroup, 144,
             {&namesOnRadio, &namesOffRadio, &nameSideCombo, &nameAlignCombo, &nameSizeEdit, &nameOffsetEdit,
              &nameStyleEdit, &nameLayerEdit},
             kUiNamesOn, kUiNamesOff, kUiSize, kUiStyle,
             {"namesOnRadio", "namesOffRadio", "nameSideCombo", "nameAlignCombo", "nameSizeEdit",
              "nameOffsetEdit", "nameStyleEdit", "nameLayerEdit"});
  heightGroup = point.Group("heightGroup", {184, 312, 161, 161}, kUiZGroup);
  labelGroup(heightGroup, 312,
             {&heightsOnRadio, &heightsOffRadio, &heightSideCombo, &heightAlignCombo, &heightSizeEdit,
              &heightOffsetEdit, &heightStyleEdit, &heightLayerEdit},
             kUiZOn, kUiZOff, kUiTextSize, kUiStyleName,
             {"heightsOnRadio", "heightsOffRadio", "heightSideCombo", "heightAlignCombo", "heightSizeEdit",
              "heightOffsetEdit", "heightStyleEdit", "heightLayerEdit"});

  // 座標変換系: two columns of origin fields under their heads.
  transformGroup = form.Group("transformGroup", {360, 56, 257, 185}, kUiTransformGroup);
  const Builder tr = form.In(transformGroup);
  surveyAxesRadio = tr.Radio("surveyAxesRadio", {368, 72, 84, 17}, kUiSurveyAxes);
  mathAxesRadio = tr.Radio("mathAxesRadio", {456, 72, 84, 17}, kUiMathAxes);
  clearTransformButton =
      tr.Make<TButton>(ControlKind::PlainButton, "clearTransformButton", {544, 69, 66, 22}, kUiClearValues);
  tr.Label("surveyOriginHead", {418, 98, 52, 12}, kUiSurveyOrigin);
  calculateButton =
      tr.Make<TButton>(ControlKind::PlainButton, "calculateButton", {474, 93, 40, 20}, kUiCalculate);
  tr.Label("drawingOriginHead", {520, 98, 52, 12}, kUiDrawingOrigin);
  surveyOriginXEdit = LabelledEdit(tr, "surveyOriginXEdit", 368, 48, 118, 90, kUiXCoord);
  surveyOriginYEdit = LabelledEdit(tr, "surveyOriginYEdit", 368, 48, 141, 90, kUiYCoord);
  surveyOriginZEdit = LabelledEdit(tr, "surveyOriginZEdit", 368, 48, 164, 90, kUiZCoord);
  drawingOriginXEdit = tr.Edit("drawingOriginXEdit", {516, 118, 92, 20});
  drawingOriginYEdit = tr.Edit("drawingOriginYEdit", {516, 141, 92, 20});
  drawingOriginZEdit = tr.Edit("drawingOriginZEdit", {516, 164, 92, 20});
  rotationEdit = LabelledEdit(tr, "rotationEdit", 368, 48, 188, 60, kUiRotation);
  tr.Label("rotationUnit", {482, 192, 14, 12}, kUiDegrees);
  pickOriginButton = tr.Make<TButton>(ControlKind::PlainButton, "pickOriginButton", {516, 187, 92, 22},
                                      kUiPickOrigin, kUiPickOriginHint);
  pickRotationButton = tr.Make<TButton>(ControlKind::PlainButton, "pickRotationButton", {368, 212, 96, 22},
                                        kUiPickRotation, kUiPickRotationHint);
  tr.Label("scaleLabel", {502, 216, 28, 12}, "S=1:");
  scaleCombo = tr.Combo("scaleCombo", {530, 212, 78, 20});

  inputUnitGroup = form.Group("inputUnitGroup", {360, 248, 113, 41}, kUiInputUnitGroup);
  inputMillimetresRadio = form.In(inputUnitGroup).Radio("inputMillimetresRadio", {370, 265, 44, 17}, "mm");
  inputMetresRadio = form.In(inputUnitGroup).Radio("inputMetresRadio", {420, 265, 44, 17}, "m");
  drawingUnitGroup = form.Group("drawingUnitGroup", {480, 248, 113, 41}, kUiDrawingUnitGroup);
  drawingMillimetresRadio =
      form.In(drawingUnitGroup).Radio("drawingMillimetresRadio", {490, 265, 44, 17}, "mm");
  drawingMetresRadio = form.In(drawingUnitGroup).Radio("drawingMetresRadio", {540, 265, 44, 17}, "m");

  // 面積値
  areaGroup = form.Group("areaGroup", {360, 296, 257, 185}, kUiAreaGroup);
  const Builder area = form.In(areaGroup);
  showAreaRadio = area.Radio("showAreaRadio", {368, 312, 60, 17}, kUiShowArea);
  hideAreaRadio = area.Radio("hideAreaRadio", {432, 312, 70, 17}, kUiHideArea);
  area.Label("areaSameAsLotNote", {368, 333, 244, 12}, kUiAreaSameAsLot, true);
  area.Label("coordRoundingLabel", {368, 353, 88, 12}, kBoxCoordRound);
  coordRoundingCombo = area.Combo("coordRoundingCombo", {458, 349, 150, 20});
  area.Label("calcRoundingLabel", {368, 377, 88, 12}, kBoxCalcRound);
  calcRoundingCombo = area.Combo("calcRoundingCombo", {458, 373, 150, 20});
  area.Label("areaRoundingLabel", {368, 401, 88, 12}, kBoxAreaRound);
  areaRoundingCombo = area.Combo("areaRoundingCombo", {458, 397, 150, 20});
  area.Label("areaGapLabel", {368, 425, 30, 12}, "Gap");
  areaGapEdit = area.Edit("areaGapEdit", {458, 421, 50, 20});
  area.Label("areaGapUnit", {512, 425, 18, 12}, "mm");
  areaUnitCheck = area.Check("areaUnitCheck", {368, 443, 180, 17}, kUiAreaUnit);
  area.Label("roundingNote", {368, 462, 150, 12}, kUiRoundingNote);

  // Output name and status line.
  chooseOutputButton =
      form.Make<TButton>(ControlKind::Button, "chooseOutputButton", {568, 464, 41, 25}, kUiBrowse);
  useOutputNameCheck = form.Check("useOutputNameCheck", {8, 488, 49, 17}, kUiKeepName);
  outputNameEdit = form.Edit("outputNameEdit", {56, 488, 561, 20});
  statusBar = form.Make<TStatusBar>(ControlKind::StatusBar, "statusBar", {0, 510, 627, 19});

  // The checked buttons, the item lists and the scale's selection as designed.
  WriteControls(DesignTimeControls());

  ui_.OnClick(chooseSimaButton.id, [this] { ChooseSimaClick(); });
  ui_.OnClick(runButton.id, [this] { RunClick(); });
  ui_.OnClick(chooseOutputButton.id, [this] { ChooseOutputClick(); });
  ui_.OnClick(helpButton.id, [this] { HelpClick(); });
  ui_.OnClick(clearTransformButton.id, [this] { ClearTransformClick(); });
  ui_.OnClick(pickRotationButton.id, [this] { PickRotationClick(); });
  ui_.OnClick(pickOriginButton.id, [this] { PickOriginClick(); });
  // A close asked for during a run, or while a pick waits for the CAD, waits
  // for its end.
  ui_.OnCloseQuery([this] {
    if (!running_ && !services_.cadBusy()) return true;
    closeWhenIdle_ = true;
    return false;
  });
}

// --- Controls <-> record ----------------------------------------------------

namespace {

// Every control that holds a value, with its field of ControlValues (of the
// same name): the window's state is read into the record and written back
// through these lists.
using F = MainWindow;
using C = ControlValues;
struct EditField {
  TEdit F::*control;
  std::string C::*field;
};
struct ButtonField {  // check boxes and radio buttons
  TCheckBox F::*control;
  bool C::*field;
};
struct ComboField {
  TComboBox F::*control;
  ComboBox C::*field;
};

const EditField kEditFields[] = {
    {&F::simaNameEdit, &C::simaNameEdit}, {&F::lotSizeEdit, &C::lotSizeEdit},
    {&F::lotStyleEdit, &C::lotStyleEdit}, {&F::lotLayerEdit, &C::lotLayerEdit},
    {&F::parcelLayerEdit, &C::parcelLayerEdit}, {&F::pointSizeEdit, &C::pointSizeEdit},
    {&F::pointLayerEdit, &C::pointLayerEdit}, {&F::nameSizeEdit, &C::nameSizeEdit},
    {&F::nameOffsetEdit, &C::nameOffsetEdit}, {&F::nameStyleEdit, &C::nameStyleEdit},
    {&F::nameLayerEdit, &C::nameLayerEdit}, {&F::heightSizeEdit, &C::heightSizeEdit},
    {&F::heightOffsetEdit, &C::heightOffsetEdit}, {&F::heightStyleEdit, &C::heightStyleEdit},
    {&F::heightLayerEdit, &C::heightLayerEdit}, {&F::surveyOriginXEdit, &C::surveyOriginXEdit},
    {&F::surveyOriginYEdit, &C::surveyOriginYEdit}, {&F::surveyOriginZEdit, &C::surveyOriginZEdit},
    {&F::drawingOriginXEdit, &C::drawingOriginXEdit}, {&F::drawingOriginYEdit, &C::drawingOriginYEdit},
    {&F::drawingOriginZEdit, &C::drawingOriginZEdit}, {&F::rotationEdit, &C::rotationEdit},
    {&F::areaGapEdit, &C::areaGapEdit}, {&F::outputNameEdit, &C::outputNameEdit},
};

const ButtonField kButtonFields[] = {
    {&F::groupLevel1Check, &C::groupLevel1Check}, {&F::groupLevel2Check, &C::groupLevel2Check},
    {&F::lotNumbersOnRadio, &C::lotNumbersOnRadio}, {&F::lotNumbersOffRadio, &C::lotNumbersOffRadio},
    {&F::parcelLinesOnRadio, &C::parcelLinesOnRadio}, {&F::parcelLinesOffRadio, &C::parcelLinesOffRadio},
    {&F::lines2DCheck, &C::lines2DCheck}, {&F::pointsOnRadio, &C::pointsOnRadio},
    {&F::pointsOffRadio, &C::pointsOffRadio}, {&F::namesOnRadio, &C::namesOnRadio},
    {&F::namesOffRadio, &C::namesOffRadio}, {&F::heightsOnRadio, &C::heightsOnRadio},
    {&F::heightsOffRadio, &C::heightsOffRadio}, {&F::surveyAxesRadio, &C::surveyAxesRadio},
    {&F::mathAxesRadio, &C::mathAxesRadio}, {&F::inputMillimetresRadio, &C::inputMillimetresRadio},
    {&F::inputMetresRadio, &C::inputMetresRadio}, {&F::drawingMillimetresRadio, &C::drawingMillimetresRadio},
    {&F::drawingMetresRadio, &C::drawingMetresRadio}, {&F::showAreaRadio, &C::showAreaRadio},
    {&F::hideAreaRadio, &C::hideAreaRadio}, {&F::areaUnitCheck, &C::areaUnitCheck},
    {&F::useOutputNameCheck, &C::useOutputNameCheck},
};

const ComboField kComboFields[] = {
    {&F::nameSideCombo, &C::nameSideCombo}, {&F::nameAlignCombo, &C::nameAlignCombo},
    {&F::heightSideCombo, &C::heightSideCombo}, {&F::heightAlignCombo, &C::heightAlignCombo},
    {&F::scaleCombo, &C::scaleCombo}, {&F::coordRoundingCombo, &C::coordRoundingCombo},
    {&F::calcRoundingCombo, &C::calcRoundingCombo}, {&F::areaRoundingCombo, &C::areaRoundingCombo},
};

ComboBox Get(const TComboBox& box) {
  ComboBox c;
  c.items = box.Items();
  c.itemIndex = box.ItemIndex();
  c.text = box.Text();
  return c;
}

void Put(const TComboBox& box, const ComboBox& v) {
  if (box.Items() != v.items) box.SetItems(v.items);
  box.SetItemIndex(v.itemIndex);
  if (box.Text() != v.text) box.SetText(v.text);
}

}  // namespace

ControlValues MainWindow::ReadControls() const {
  ControlValues c;
  for (const auto& [control, field] : kEditFields) c.*field = (this->*control).Text();
  for (const auto& [control, field] : kButtonFields) c.*field = (this->*control).Checked();
  for (const auto& [control, field] : kComboFields) c.*field = Get(this->*control);
  return c;
}

void MainWindow::WriteControls(const ControlValues& c) {
  for (const auto& [control, field] : kEditFields) (this->*control).SetText(c.*field);
  for (const auto& [control, field] : kComboFields) Put(this->*control, c.*field);
  // The unchecked buttons first, so that checking a radio button is not
  // undone by unchecking its partner.
  for (const auto& [control, field] : kButtonFields)
    if (!(c.*field)) (this->*control).SetChecked(false);
  for (const auto& [control, field] : kButtonFields)
    if (c.*field) (this->*control).SetChecked(true);
}

// --- Handlers ---------------------------------------------------------------

void MainWindow::WindowCreate() {
  settingsFolder_ = services_.settingsFolder();
  CreateFolders(settingsFolder_);  // a failure shows when the first run saves

  ControlValues c = ReadControls();
  c.simaNameEdit.clear();
  FillRoundingCombos(c);
  std::string seed;
  LoadSettings(SettingsFilePath(settingsFolder_), c, seed);
  WriteControls(c);
  handles_.seed = seed;
}

void MainWindow::ChooseSimaClick() {
  std::string name = openDialogName_;
  if (!ui_.OpenFileDialog(".sim", name)) return;
  openDialogName_ = name;
  simaNameEdit.SetText(name);
}

void MainWindow::ChooseOutputClick() {
  std::string name = saveDialogName_;
  if (!ui_.SaveFileDialog(".dxf", name)) return;
  saveDialogName_ = name;
  outputNameEdit.SetText(name);
}

// The help document of the current folder, else the one beside the program
// (a start from a shortcut or from another folder); nothing when neither exists.
void MainWindow::HelpClick() {
  const std::string doc(kHelpDocument);
  if (services_.fileExists(doc)) {
    services_.openDocument(doc);
    return;
  }
  const std::string folder = services_.executableFolder();
  if (folder.empty()) return;
  const std::string besideProgram = folder + doc;
  if (services_.fileExists(besideProgram)) services_.openDocument(besideProgram);
}

void MainWindow::ClearTransformClick() {
  for (const TEdit* e : {&surveyOriginXEdit, &surveyOriginYEdit, &surveyOriginZEdit, &drawingOriginXEdit,
                         &drawingOriginYEdit, &drawingOriginZEdit})
    e->SetText("0.0");
  rotationEdit.SetText("0");
}

// The picks do nothing during a run, nor while another pick waits for the CAD.
void MainWindow::PickRotationClick() {
  if (running_) return;
  RotationResult r = services_.pickRotation([this] { return surveyAxesRadio.Checked(); });
  if (r.kind == RotationResult::Kind::Angle) {
    rotationEdit.SetText(r.text);
  } else if (r.kind == RotationResult::Kind::NotANumber) {
    ui_.ShowMessage(r.text, MessageKind::Error);
  }
  CloseIfAsked();
}

void MainWindow::PickOriginClick() {
  if (running_) return;
  if (std::optional<OriginFields> f = services_.pickOrigin()) {
    drawingOriginXEdit.SetText(f->x);
    drawingOriginYEdit.SetText(f->y);
    drawingOriginZEdit.SetText(f->z);
  }
  CloseIfAsked();
}

void MainWindow::CloseIfAsked() {
  if (!closeWhenIdle_ || running_ || services_.cadBusy()) return;
  closeWhenIdle_ = false;
  ui_.Close();
}

namespace {

// The pass's host in the window: lets pending messages through at most every
// kProcessMessagesEveryMs (after every line would cost seconds on a million
// lines), and shows the pass's notices in message boxes.
class WindowPassHost : public PassHost {
 public:
  explicit WindowPassHost(FormUi& ui) : ui_(ui), next_(Clock::now() + kEvery) {}
  void ProcessMessages() override {
    Clock::time_point now = Clock::now();
    if (now < next_) return;
    ui_.ProcessMessages();
    next_ = Clock::now() + kEvery;
  }
  void ShowMessage(const std::string& cp932Text) override { ui_.ShowMessage(cp932Text, MessageKind::Notice); }

 private:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kEvery{kProcessMessagesEveryMs};
  FormUi& ui_;
  Clock::time_point next_;
};

}  // namespace

void MainWindow::RunClick() {
  // One run at a time: a press during a run (its messages are let through),
  // or while a pick waits for the CAD, does nothing.
  if (running_ || services_.cadBusy()) return;
  running_ = true;
  try {
    RunCommand();
  } catch (...) {
    // The run catches its own; what is left (saving the settings, the
    // window's steps): a stopping message, memory that ran out, anything else.
    ui_.ShowMessage(CurrentStopText(), MessageKind::Error);
  }
  running_ = false;
  CloseIfAsked();
}

void MainWindow::RunCommand() {
  ControlValues c = ReadControls();
  RunResult result;
  // No SIMA file name, or "保存" ticked without a name: nothing is touched.
  if (!CheckRunnable(c, result)) {
    ui_.ShowMessage(result.message, MessageKind::Notice);
    return;
  }
  // Outputs that would overwrite the SIMA file, the settings or one another:
  // refused before the settings are saved.
  const std::string settingsFile = SettingsFilePath(settingsFolder_);
  if (c.useOutputNameCheck && !CheckFiles(c.outputNameEdit, c.simaNameEdit, settingsFile, result)) {
    ui_.ShowMessage(result.message, MessageKind::Error);
    return;
  }
  try {
    SaveSettings(settingsFile, c);
  } catch (const RunStopped& e) {
    ui_.ShowMessage(e.what(), MessageKind::Error);
    return;
  }
  statusBar.SetText(S(lit::kRunning));
  ui_.ProcessMessages();

  WindowPassHost host(ui_);
  result = RunProper(c, settingsFolder_, settingsFile, options_, handles_, host);
  outputNameEdit.SetText(c.outputNameEdit);  // the generated name, when one was made

  switch (result.kind) {
    case RunResult::Kind::Refused:
    case RunResult::Kind::Stopped:
    case RunResult::Kind::FilesRefused:
      // The run stopped: its message, and the status line keeps "実行中".
      ui_.ShowMessage(result.message, MessageKind::Error);
      return;
    case RunResult::Kind::PassFailed:
      // The SIMA file and why it cannot be opened, then "DXFの作成に失敗しました".
      ui_.ShowMessage(result.message, MessageKind::Notice);
      break;
    case RunResult::Kind::Written:
      services_.handOffDrawing(result.outputName);
      break;
  }
  statusBar.SetText(S(lit::kFinished));
}

}  // namespace kv
