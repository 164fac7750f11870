/*
 * Builds the main window's controls on a FormUi, binds the click and close handlers, and moves the
 * window's state to and from a ControlValues record. The constructor first fills each service left
 * unset, from the platform defaults or from the CAD link. It then calls CreateControls, which
 * places every control and writes the design-time values. FormCreate then loads the saved settings
 * into the controls. A run goes from bKavrelClick to RunCommand: it reads the record, checks names
 * and files, saves the settings and runs the conversion under a host that lets window messages
 * through. The flags running_ and closeWhenIdle_ are shared by the handlers, so a close asked for
 * during a run or a CAD wait happens in CloseIfAsked at its end.
 */
#include "shell/KavrelU.h"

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

// Only the plain platform services are set here; handOffDrawing, pickOrigin, pickRotation and
// cadBusy stay empty so the constructor can bind them to whichever CadLink it chooses.
FormServices DefaultFormServices() {
  FormServices s;
  s.settingsFolder = [] { return SettingsFolder(); };
  s.fileExists = [](const std::string& p) { return FileExists(p); };
  s.openDocument = [](const std::string& p) { return OpenDocument(p); };
  s.executableFolder = [] { return ExecutableFolder(); };
  return s;
}

FormDef KavrelFormDef() {
  FormDef f;
  f.caption = std::string(lit::kUiFormCaption);
  f.clientWidth = kFormClientWidth;
  f.clientHeight = kFormClientHeight;
  f.font = std::string(lit::kUiFontGothic);
  f.secondFont = std::string(lit::kUiFontMincho);
  f.fontPoints = 9;
  return f;
}

// The empty services are filled before CreateControls runs, so every handler bound there finds a
// callable in each entry.
TKavrelF::TKavrelF(FormUi& ui, FormServices services) : ui_(ui), services_(std::move(services)) {
  FormServices defaults = DefaultFormServices();
  if (!services_.settingsFolder) services_.settingsFolder = defaults.settingsFolder;
  if (!services_.fileExists) services_.fileExists = defaults.fileExists;
  if (!services_.openDocument) services_.openDocument = defaults.openDocument;
  if (!services_.executableFolder) services_.executableFolder = defaults.executableFolder;
  // The link is captured as a pointer by the lambdas below, so the CadLink it points to must
  // outlive the form.
  CadLink* link = services_.cadLink ? services_.cadLink : &TheCadLink();
  if (!services_.handOffDrawing) {
    // This goes through `this`, so options_ is read when a drawing is handed off, not when the
    // form is built; the link's notices appear as Notice message boxes.
    services_.handOffDrawing = [this, link](const std::string& outputName) {
      HandOffDrawing(*link, options_, outputName,
                     [this](const std::string& text) { ui_.ShowMessage(text, MessageKind::Notice); });
    };
  }
  if (!services_.pickOrigin) services_.pickOrigin = [link] { return PickOrigin(*link); };
  if (!services_.pickRotation) {
    services_.pickRotation = [link](const std::function<bool()>& surveyAxes) { return PickRotation(*link, surveyAxes); };
  }
  if (!services_.cadBusy) services_.cadBusy = [link] { return CadBusy(*link); };
  CreateControls();
}

namespace {

// Copies a view into an owned string, as ControlDef's fields need.
std::string S(std::string_view v) { return std::string(v); }

// Adds controls to one parent (the form or a group box), places relative to
// the form's client area.
struct Builder {
  FormUi& ui;
  // -1 is the parent the form-level Builder uses; In() makes Builders whose parent is a group
  // box's id.
  int parent = -1;

  // Returns the id FormUi gives the new control; Make stores it so handlers and value lists can
  // address the control later.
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
  // T needs public `ui` and `id` members; the returned wrapper keeps a pointer to `ui`, so it must
  // not outlive the FormUi.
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
  TComboBox Combo(std::string name, Place p) const { return Make<TComboBox>(ControlKind::ComboBox, std::move(name), p); }
  TGroupBox Group(std::string name, Place p, std::string_view caption) const {
    return Make<TGroupBox>(ControlKind::GroupBox, std::move(name), p, caption);
  }
  // Labels return nothing: no handler or value list ever addresses them, only their name and
  // place.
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
  // Only the group's id is used, so form.In(g) and any other Builder's In(g) give the same parent.
  Builder In(const TGroupBox& g) const { return Builder{ui, g.id}; }
};

// An edit box with its label before it (and a unit label after it). Labels
// sit 4 pixels lower than the box so that their text lines up with the box's.
TEdit LabelledEdit(const Builder& b, std::string name, int labelLeft, int labelWidth, int top,
                   int editWidth, std::string_view label, std::string_view unit = {}) {
  // Example: eChibanSize (left 16, label width 58, top 93, edit 64) gives the label at (16, 97,
  // 58, 12), the edit at left 16+58+2 = 76 and the "mm" label at 76+64+4 = 144, top 97.
  b.Label(name + "Label", {labelLeft, top + 4, labelWidth, 12}, label);
  int editLeft = labelLeft + labelWidth + 2;
  if (!unit.empty()) b.Label(name + "Unit", {editLeft + editWidth + 4, top + 4, 18, 12}, unit);
  return b.Edit(std::move(name), {editLeft, top, editWidth, 20});
}

}  // namespace

void TKavrelF::CreateControls() {
  using namespace lit;
  // Places are always form-relative, even for controls inside a group box, so nested Builders
  // differ only in the parent id.
  const Builder form{ui_};

  bStoreName = form.Make<TButton>(ControlKind::GradientButton, "bStoreName", {8, 6, 121, 26},
                                  kUiStoreName, kUiStoreNameHint);
  cDXFext1 = form.Check("cDXFext1", {144, 8, 113, 17}, kUiGroupLevel1, kUiGroupLevel1Hint);
  cDXFext2 = form.Check("cDXFext2", {280, 8, 113, 17}, kUiGroupLevel2, kUiGroupLevel2Hint);
  Button2 = form.Make<TButton>(ControlKind::Button, "Button2", {416, 8, 49, 25}, "HELP");
  bKavrel = form.Make<TButton>(ControlKind::GradientButton, "bKavrel", {488, 6, 121, 26}, kUiKavrel,
                               kUiKavrelHint);
  eSimaName = form.Edit("eSimaName", {8, 32, 609, 20});

  // 地番（画地名）
  GroupBox1 = form.Group("GroupBox1", {8, 56, 161, 209}, kUiLotGroup);
  // Controls of the lot group go under GroupBox1's id.
  const Builder lot = form.In(GroupBox1);
  rChiban1 = lot.Radio("rChiban1", {16, 72, 60, 17}, kUiPresent);
  rChiban2 = lot.Radio("rChiban2", {88, 72, 60, 17}, kUiAbsent);
  eChibanSize = LabelledEdit(lot, "eChibanSize", 16, 58, 93, 64, kUiTextSize, "mm");
  eChibanStyle = LabelledEdit(lot, "eChibanStyle", 16, 58, 117, 86, kUiStyleName);
  eChibanGaso = LabelledEdit(lot, "eChibanGaso", 16, 58, 141, 86, kUiLayerName);

  // 筆（画地）, in the lower part of the lot group.
  GroupBox5 = lot.Group("GroupBox5", {16, 168, 145, 89}, kUiParcelGroup);
  // GroupBox5 was added with GroupBox1 as its parent; its own controls go under GroupBox5's id.
  const Builder parcel = form.In(GroupBox5);
  rFude1 = parcel.Radio("rFude1", {24, 184, 62, 17}, kUiLinesOn);
  rFude2 = parcel.Radio("rFude2", {88, 184, 64, 17}, kUiLinesOff);
  c2D = parcel.Check("c2D", {24, 206, 60, 17}, kUi2DLines);
  eFudeGaso = LabelledEdit(parcel, "eFudeGaso", 24, 44, 228, 82, kUiLayerName);

  // 筆界点
  GroupBox6 = form.Group("GroupBox6", {176, 56, 177, 425}, kUiPointGroup);
  // GroupBox6 holds the point controls and, below them, the two label groups GroupBox8 and
  // GroupBox9.
  const Builder point = form.In(GroupBox6);
  rTen1 = point.Radio("rTen1", {184, 72, 76, 17}, kUiPointsOn);
  rTen2 = point.Radio("rTen2", {264, 72, 76, 17}, kUiPointsOff);
  eTenSize = LabelledEdit(point, "eTenSize", 184, 56, 93, 72, kUiSize, "mm");
  eTenGaso = LabelledEdit(point, "eTenGaso", 184, 56, 117, 102, kUiLayerName);

  // 筆界（画地）点名称 and Ｚ座標値: the same layout, one below the other.
  struct LabelGroup {
    TRadioButton* on;
    TRadioButton* off;
    TComboBox *side, *align;
    TEdit *size, *offset, *style, *layer;
  };
  // `names` follows the order of LabelGroup's fields (on, off, side, align, size, offset, style,
  // layer), and each name must be the control's member name so it matches the value lists. `top`
  // is the group's top; for example GroupBox8 at 144 puts the radios at 160, the position combos
  // at 180, the size edit at 204 and the layer edit at 276.
  auto labelGroup = [&](const TGroupBox& g, int top, const LabelGroup& m, std::string_view onText,
                        std::string_view offText, std::string_view sizeText,
                        std::string_view styleText, std::array<const char*, 8> names) {
    // Each call makes its own Builder for the group passed in.
    const Builder b = form.In(g);
    *m.on = b.Radio(names[0], {192, top + 16, 72, 17}, onText);
    *m.off = b.Radio(names[1], {266, top + 16, 74, 17}, offText);
    // The position label takes its name from the first combo, for example "cTNIchi1Label".
    b.Label(std::string(names[2]) + "Label", {192, top + 40, 28, 12}, kUiPosition);
    *m.side = b.Combo(names[2], {222, top + 36, 48, 20});
    *m.align = b.Combo(names[3], {274, top + 36, 64, 20});
    *m.size = LabelledEdit(b, names[4], 192, 52, top + 60, 68, sizeText, "mm");
    *m.offset = LabelledEdit(b, names[5], 192, 52, top + 84, 68, kUiOffset, "mm");
    *m.style = LabelledEdit(b, names[6], 192, 52, top + 108, 92, styleText);
    *m.layer = LabelledEdit(b, names[7], 192, 52, top + 132, 92, kUiLayerName);
  };
  // GroupBox8 and GroupBox9 are children of GroupBox6.
  GroupBox8 = point.Group("GroupBox8", {184, 144, 161, 161}, kUiNameGroup);
  labelGroup(GroupBox8, 144,
             {&rTN1, &RadioButton16, &cTNIchi1, &cTNIchi2, &eTNSize, &eTNHanare, &eTNStyle, &eTenMeGaso},
             kUiNamesOn, kUiNamesOff, kUiSize, kUiStyle,
             {"rTN1", "RadioButton16", "cTNIchi1", "cTNIchi2", "eTNSize", "eTNHanare", "eTNStyle",
              "eTenMeGaso"});
  GroupBox9 = point.Group("GroupBox9", {184, 312, 161, 161}, kUiZGroup);
  // The Ｚ group's combos and edits carry the rZ prefix, as their member names in the header do.
  labelGroup(GroupBox9, 312, {&rZ1, &rZ2, &rZIchi1, &rZIchi2, &rZSize, &rZHanare, &rZStyle, &rZGaso},
             kUiZOn, kUiZOff, kUiTextSize, kUiStyleName,
             {"rZ1", "rZ2", "rZIchi1", "rZIchi2", "rZSize", "rZHanare", "rZStyle", "rZGaso"});

  // 座標変換系: two columns of origin fields under their heads.
  GroupBox7 = form.Group("GroupBox7", {360, 56, 257, 185}, kUiTransformGroup);
  const Builder tr = form.In(GroupBox7);
  rSokuKei = tr.Radio("rSokuKei", {368, 72, 84, 17}, kUiSurveyAxes);
  rSuuKei = tr.Radio("rSuuKei", {456, 72, 84, 17}, kUiMathAxes);
  // Clears the origin and rotation fields (CuteButton1Click).
  CuteButton1 = tr.Make<TButton>(ControlKind::PlainButton, "CuteButton1", {544, 69, 66, 22}, kUiClearValues);
  tr.Label("SurveyOriginHead", {418, 98, 52, 12}, kUiSurveyOrigin);
  CuteButton2 = tr.Make<TButton>(ControlKind::PlainButton, "CuteButton2", {474, 93, 40, 20}, kUiCalculate);
  tr.Label("DrawingOriginHead", {520, 98, 52, 12}, kUiDrawingOrigin);
  // The survey-origin column: a label and an edit per axis; the drawing-origin edits beside them
  // have no labels of their own and share the row heads.
  eXInOrg = LabelledEdit(tr, "eXInOrg", 368, 48, 118, 90, kUiXCoord);
  eYInOrg = LabelledEdit(tr, "eYInOrg", 368, 48, 141, 90, kUiYCoord);
  eZInOrg = LabelledEdit(tr, "eZInOrg", 368, 48, 164, 90, kUiZCoord);
  eXout = tr.Edit("eXout", {516, 118, 92, 20});
  eYout = tr.Edit("eYout", {516, 141, 92, 20});
  eZout = tr.Edit("eZout", {516, 164, 92, 20});
  eAngleDo = LabelledEdit(tr, "eAngleDo", 368, 48, 188, 60, kUiRotation);
  // The degrees label is placed by hand, 14 pixels wide, at the left LabelledEdit would give it
  // (368+48+2+60+4 = 482).
  tr.Label("eAngleDoUnit", {482, 192, 14, 12}, kUiDegrees);
  CuteButton4 = tr.Make<TButton>(ControlKind::PlainButton, "CuteButton4", {516, 187, 92, 22}, kUiPickOrigin,
                                 kUiPickOriginHint);
  CuteButton3 = tr.Make<TButton>(ControlKind::PlainButton, "CuteButton3", {368, 212, 96, 22},
                                 kUiPickRotation, kUiPickRotationHint);
  tr.Label("cScaleLabel", {502, 216, 28, 12}, "S=1:");
  cScale = tr.Combo("cScale", {530, 212, 78, 20});

  GroupBox2 = form.Group("GroupBox2", {360, 248, 113, 41}, kUiInputUnitGroup);
  // Each In() call makes a temporary Builder; both radios of a unit group share the group's id, so
  // checking one affects only its partner.
  rInmm = form.In(GroupBox2).Radio("rInmm", {370, 265, 44, 17}, "mm");
  rInm = form.In(GroupBox2).Radio("rInm", {420, 265, 44, 17}, "m");
  GroupBox3 = form.Group("GroupBox3", {480, 248, 113, 41}, kUiDrawingUnitGroup);
  rOutmm = form.In(GroupBox3).Radio("rOutmm", {490, 265, 44, 17}, "mm");
  rOutm = form.In(GroupBox3).Radio("rOutm", {540, 265, 44, 17}, "m");

  // 面積値
  GroupBox4 = form.Group("GroupBox4", {360, 296, 257, 185}, kUiAreaGroup);
  const Builder area = form.In(GroupBox4);
  RadioButton1 = area.Radio("RadioButton1", {368, 312, 60, 17}, kUiShowArea);
  RadioButton2 = area.Radio("RadioButton2", {432, 312, 70, 17}, kUiHideArea);
  area.Label("AreaSameAsLot", {368, 333, 244, 12}, kUiAreaSameAsLot, true);
  area.Label("CCoordRoundLabel", {368, 353, 88, 12}, kBoxCoordRound);
  CCoordRound = area.Combo("CCoordRound", {458, 349, 150, 20});
  area.Label("CCalcRoundLabel", {368, 377, 88, 12}, kBoxCalcRound);
  CCalcRound = area.Combo("CCalcRound", {458, 373, 150, 20});
  area.Label("CMensekiRoundLabel", {368, 401, 88, 12}, kBoxAreaRound);
  CMensekiRound = area.Combo("CMensekiRound", {458, 397, 150, 20});
  area.Label("eGapLabel", {368, 425, 30, 12}, "Gap");
  eGap = area.Edit("eGap", {458, 421, 50, 20});
  area.Label("eGapUnit", {512, 425, 18, 12}, "mm");
  CheckBox1 = area.Check("CheckBox1", {368, 443, 180, 17}, kUiAreaUnit);
  area.Label("RoundingNote", {368, 462, 150, 12}, kUiRoundingNote);

  // Output name and status line.
  Button1 = form.Make<TButton>(ControlKind::Button, "Button1", {568, 464, 41, 25}, kUiBrowse);
  cOut = form.Check("cOut", {8, 488, 49, 17}, kUiKeepName);
  outName = form.Edit("outName", {56, 488, 561, 20});
  // The status bar spans the whole client width (kFormClientWidth is 627) just above its bottom
  // (510 + 19 = 529).
  StatusBar1 = form.Make<TStatusBar>(ControlKind::StatusBar, "StatusBar1", {0, 510, 627, 19});

  // The checked buttons, the item lists and the scale's selection as designed.
  WriteControls(DesignTimeControls());

  // Handlers are bound last, so writing the design-time values above fires none of them.
  ui_.OnClick(bStoreName.id, [this] { bStoreNameClick(); });
  ui_.OnClick(bKavrel.id, [this] { bKavrelClick(); });
  ui_.OnClick(Button1.id, [this] { Button1Click(); });
  ui_.OnClick(Button2.id, [this] { Button2Click(); });
  ui_.OnClick(CuteButton1.id, [this] { CuteButton1Click(); });
  ui_.OnClick(CuteButton3.id, [this] { CuteButton3Click(); });
  ui_.OnClick(CuteButton4.id, [this] { CuteButton4Click(); });
  // A close asked for during a run, or while a pick waits for the CAD, waits
  // for its end.
  ui_.OnCloseQuery([this] {
    // True lets the window close; otherwise the request is kept in closeWhenIdle_ and carried out
    // by CloseIfAsked.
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
using F = TKavrelF;
using C = ControlValues;
// Pairs of member pointers: one to the form's control, one to the record's field.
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

// A control missing from these lists is neither read by ReadControls nor written by WriteControls,
// so it is not saved or restored through the record.
const EditField kEditFields[] = {
    {&F::eSimaName, &C::eSimaName},     {&F::eChibanSize, &C::eChibanSize}, {&F::eChibanStyle, &C::eChibanStyle},
    {&F::eChibanGaso, &C::eChibanGaso}, {&F::eFudeGaso, &C::eFudeGaso},     {&F::eTenSize, &C::eTenSize},
    {&F::eTenGaso, &C::eTenGaso},       {&F::eTNSize, &C::eTNSize},         {&F::eTNHanare, &C::eTNHanare},
    {&F::eTNStyle, &C::eTNStyle},       {&F::eTenMeGaso, &C::eTenMeGaso},   {&F::rZSize, &C::rZSize},
    {&F::rZHanare, &C::rZHanare},       {&F::rZStyle, &C::rZStyle},         {&F::rZGaso, &C::rZGaso},
    {&F::eXInOrg, &C::eXInOrg},         {&F::eYInOrg, &C::eYInOrg},         {&F::eZInOrg, &C::eZInOrg},
    {&F::eXout, &C::eXout},             {&F::eYout, &C::eYout},             {&F::eZout, &C::eZout},
    {&F::eAngleDo, &C::eAngleDo},       {&F::eGap, &C::eGap},               {&F::outName, &C::outName},
};

const ButtonField kButtonFields[] = {
    {&F::cDXFext1, &C::cDXFext1},         {&F::cDXFext2, &C::cDXFext2},
    {&F::rChiban1, &C::rChiban1},         {&F::rChiban2, &C::rChiban2},
    {&F::rFude1, &C::rFude1},             {&F::rFude2, &C::rFude2},
    {&F::c2D, &C::c2D},
    {&F::rTen1, &C::rTen1},               {&F::rTen2, &C::rTen2},
    {&F::rTN1, &C::rTN1},                 {&F::RadioButton16, &C::RadioButton16},
    {&F::rZ1, &C::rZ1},                   {&F::rZ2, &C::rZ2},
    {&F::rSokuKei, &C::rSokuKei},         {&F::rSuuKei, &C::rSuuKei},
    {&F::rInmm, &C::rInmm},               {&F::rInm, &C::rInm},
    {&F::rOutmm, &C::rOutmm},             {&F::rOutm, &C::rOutm},
    {&F::RadioButton1, &C::RadioButton1}, {&F::RadioButton2, &C::RadioButton2},
    {&F::CheckBox1, &C::CheckBox1},
    {&F::cOut, &C::cOut},
};

const ComboField kComboFields[] = {
    {&F::cTNIchi1, &C::cTNIchi1},     {&F::cTNIchi2, &C::cTNIchi2},     {&F::rZIchi1, &C::rZIchi1},
    {&F::rZIchi2, &C::rZIchi2},       {&F::cScale, &C::cScale},         {&F::CCoordRound, &C::CCoordRound},
    {&F::CCalcRound, &C::CCalcRound}, {&F::CMensekiRound, &C::CMensekiRound},
};

// Copies the items, the selected index and the shown text, so a typed text that is not in the list
// is kept too.
ComboBox Get(const TComboBox& box) {
  ComboBox c;
  c.items = box.Items();
  c.itemIndex = box.ItemIndex();
  c.text = box.Text();
  return c;
}

// Items are replaced before the index so the index refers to the new list; items and text are set
// only when they differ from what the box holds.
void Put(const TComboBox& box, const ComboBox& v) {
  if (box.Items() != v.items) box.SetItems(v.items);
  box.SetItemIndex(v.itemIndex);
  if (box.Text() != v.text) box.SetText(v.text);
}

}  // namespace

// Each field is filled from its control; fields with no entry in the lists keep ControlValues'
// default.
ControlValues TKavrelF::ReadControls() const {
  ControlValues c;
  for (const auto& [control, field] : kEditFields) c.*field = (this->*control).Text();
  for (const auto& [control, field] : kButtonFields) c.*field = (this->*control).Checked();
  for (const auto& [control, field] : kComboFields) c.*field = Get(this->*control);
  return c;
}

// Edits and combos first, then the buttons in two passes.
void TKavrelF::WriteControls(const ControlValues& c) {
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

void TKavrelF::FormCreate() {
  // The folder is fetched once here; every later run and save uses this path.
  settingsFolder_ = services_.settingsFolder();
  CreateFolders(settingsFolder_);  // a failure shows when the first run saves

  // LoadSettings works on this record in place, so any field it does not set keeps the design-time
  // value; the SIMA name is always emptied at start.
  ControlValues c = ReadControls();
  c.eSimaName.clear();
  FillRoundingCombos(c);
  std::string seed;
  LoadSettings(SettingsFilePath(settingsFolder_), c, seed);
  WriteControls(c);
  // The seed read from the settings goes into handles_, which each run hands to RunProper.
  handles_.seed = seed;
}

void TKavrelF::bStoreNameClick() {
  // The dialog starts from the last name chosen in it, not from the edit box; a cancel leaves both
  // unchanged.
  std::string name = openDialogName_;
  if (!ui_.OpenFileDialog(".sim", name)) return;
  openDialogName_ = name;
  eSimaName.SetText(name);
}

void TKavrelF::Button1Click() {
  std::string name = saveDialogName_;
  if (!ui_.SaveFileDialog(".dxf", name)) return;
  saveDialogName_ = name;
  outName.SetText(name);
}

// The help document of the current folder, else the one beside the program
// (a start from a shortcut or from another folder); nothing when neither exists.
void TKavrelF::Button2Click() {
  // A relative name, so the first test is against the current working folder.
  const std::string doc(kHelpDocument);
  if (services_.fileExists(doc)) {
    services_.openDocument(doc);
    return;
  }
  const std::string folder = services_.executableFolder();
  // With no program folder there is no second place to look.
  if (folder.empty()) return;
  // executableFolder ends in a separator, so plain concatenation gives a full path.
  const std::string besideProgram = folder + doc;
  if (services_.fileExists(besideProgram)) services_.openDocument(besideProgram);
}

void TKavrelF::CuteButton1Click() {
  // Coordinates get "0.0" and the rotation angle "0".
  for (const TEdit* e : {&eXInOrg, &eYInOrg, &eZInOrg, &eXout, &eYout, &eZout}) e->SetText("0.0");
  eAngleDo.SetText("0");
}

// The picks do nothing during a run, nor while another pick waits for the CAD.
void TKavrelF::CuteButton3Click() {
  if (running_) return;
  // The callback reads rSokuKei only when the CAD has answered, so a change made while waiting is
  // the one that counts.
  RotationResult r = services_.pickRotation([this] { return rSokuKei.Checked(); });
  // A pick with any other outcome leaves the field and shows nothing.
  if (r.kind == RotationResult::Kind::Angle) {
    eAngleDo.SetText(r.text);
  } else if (r.kind == RotationResult::Kind::NotANumber) {
    ui_.ShowMessage(r.text, MessageKind::Error);
  }
  // A close may have been asked for while the pick waited, through the close query.
  CloseIfAsked();
}

void TKavrelF::CuteButton4Click() {
  if (running_) return;
  // An empty result leaves the three drawing-origin fields as they were.
  if (std::optional<OriginFields> f = services_.pickOrigin()) {
    eXout.SetText(f->x);
    eYout.SetText(f->y);
    eZout.SetText(f->z);
  }
  CloseIfAsked();
}

void TKavrelF::CloseIfAsked() {
  // The flag is cleared before Close, so a later call does not close a second time.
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
  // The first let-through comes only after one full interval from construction.
  explicit WindowPassHost(FormUi& ui) : ui_(ui), next_(Clock::now() + kEvery) {}
  void ProcessMessages() override {
    Clock::time_point now = Clock::now();
    // For example, with 20 ms, calls within 20 ms of the last let-through return at once.
    if (now < next_) return;
    ui_.ProcessMessages();
    // The next time is measured after the messages were handled, so their handling time does not
    // eat into the interval.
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

void TKavrelF::bKavrelClick() {
  // One run at a time: a press during a run (its messages are let through),
  // or while a pick waits for the CAD, does nothing.
  if (running_ || services_.cadBusy()) return;
  // running_ is reset after the catch, and every exception is caught, so no exit from RunCommand
  // leaves the form marked as running.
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

void TKavrelF::RunCommand() {
  // The record is read once; the run uses these values even if the controls change while messages
  // are let through.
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
  // The output files are checked only when cOut is ticked.
  if (c.cOut && !CheckFiles(c.outName, c.eSimaName, settingsFile, result)) {
    ui_.ShowMessage(result.message, MessageKind::Error);
    return;
  }
  try {
    // A RunStopped from saving ends the run here; other exceptions reach bKavrelClick.
    SaveSettings(settingsFile, c);
  } catch (const RunStopped& e) {
    ui_.ShowMessage(e.what(), MessageKind::Error);
    return;
  }
  // The status text is shown and messages are let through once before the long pass starts.
  StatusBar1.SetText(S(lit::kRunning));
  ui_.ProcessMessages();

  WindowPassHost host(ui_);
  // c is passed to the run, which may put a generated output name into it.
  result = RunProper(c, settingsFolder_, settingsFile, options_, handles_, host);
  outName.SetText(c.outName);  // the generated name, when one was made

  // Only the PassFailed and Written cases reach the finished status; the refused and stopped cases
  // return first.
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
      // The drawing is handed to the CAD only when one was written, and then the status line shows
      // it finished.
      services_.handOffDrawing(result.outputName);
      break;
  }
  StatusBar1.SetText(S(lit::kFinished));
}

}  // namespace kv
