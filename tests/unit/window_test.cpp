// The main window driven headless: its controls and their places, the start
// with and without a settings file, the save at each run, "値クリア", the
// dialogs and the run button's outcomes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "platform/CodePage.h"
#include "platform/ControlsHeadless.h"
#include "shell/MainWindow.h"
#include "shell/Settings.h"
#include "shell/SettingsTable.h"
#include "text/File.h"

namespace kv {

// Places in the messages of failed checks.
void PrintTo(const Place& p, std::ostream* os) {
  *os << p.left << "," << p.top << " " << p.width << "x" << p.height;
}

namespace {

using kvtest::FileOf;
using kvtest::Sjis;

std::string Read(const std::string& path) {
  std::string s;
  kvtest::ReadBytes(path, s);
  return s;
}

bool Exists(const std::string& path) { return FileExists(path); }

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A settings folder whose parents do not exist yet.
    base_ = kvtest::MakeTempDir("window");
    folder_ = base_ + "AppData/Kavrel/";
    WindowServices s;
    s.settingsFolder = [this] { return folder_; };
    s.fileExists = [this](const std::string& p) {
      return (helpExists_ && p == "Kavrel.PDF") || (helpBesideProgram_ && p == kProgramFolder + "Kavrel.PDF");
    };
    s.executableFolder = [] { return kProgramFolder; };
    s.currentFolder = [] { return kCurrentFolder; };
    s.openDocument = [this](const std::string& p, std::string& reason) {
      opened_.push_back(p);
      reason = openFailure_;
      return openFailure_.empty();
    };
    s.handOffDrawing = [this](const std::string& name) { handedOff_.push_back(name); };
    form_ = std::make_unique<MainWindow>(ui_, s);
  }

  std::string SettingsFile() const { return folder_ + "Kavrel.Ini"; }
  std::string Sample() const { return kvtest::SourceDir() + "/examples/sample.sim"; }
  int Id(std::string_view name) const { return ui_.Find(name); }
  std::vector<std::string> Messages() const {
    std::vector<std::string> m;
    for (auto& msg : ui_.messages) m.push_back(msg.text);
    return m;
  }

  HeadlessForm ui_{MainWindowDef()};
  std::unique_ptr<MainWindow> form_;
  std::string base_, folder_;
  bool helpExists_ = false, helpBesideProgram_ = false;
  inline static const std::string kProgramFolder = "C:\\Program Files\\Kavrel\\";
  inline static const std::string kCurrentFolder = "C:\\Users\\sokuryo\\";
  std::string openFailure_;  // the viewer's failure; empty: the document opens
  std::vector<std::string> opened_, handedOff_;
};

// --- The controls ------------------------------------------------------------

// The window as defined, typed here apart from the table of controls: the
// top-level controls' places, captions and hints, and the groups' nesting.
TEST_F(WindowTest, TopLevelControlsHaveTheirPlacesCaptionsAndHints) {
  EXPECT_EQ(ui_.Form().caption, Sjis("SIMAデータをAUTOOCADで展開する"));
  EXPECT_EQ(ui_.Form().clientWidth, 627);
  EXPECT_EQ(ui_.Form().clientHeight, 529);
  EXPECT_EQ(ui_.Form().font, Sjis("ＭＳ Ｐゴシック"));
  struct Row {
    const char* name;
    ControlKind kind;
    Place place;
    const char* caption;
    const char* hint;
  };
  const Row rows[] = {
      {"chooseSimaButton", ControlKind::GradientButton, {8, 6, 121, 26}, "SIMAファイルの指定",
       "ＳＩＭＡファイルの指定。指定のみ"},
      {"groupLevel1Check", ControlKind::CheckBox, {144, 8, 113, 17}, "グループレベル１",
       "筆界点と点名および筆界線と地番をグループ化します"},
      {"groupLevel2Check", ControlKind::CheckBox, {280, 8, 113, 17}, "グループレベル２",
       "筆界点と点名および筆界線と筆界点と地番をグループ化します"},
      {"helpButton", ControlKind::Button, {416, 8, 49, 25}, "HELP", ""},
      {"runButton", ControlKind::GradientButton, {488, 6, 121, 26}, "SIMAデータの登録",
       "SIMAデータのACADへの登録"},
      {"simaNameEdit", ControlKind::Edit, {8, 32, 609, 20}, "", ""},
      {"lotGroup", ControlKind::GroupBox, {8, 56, 161, 209}, "地番（画地名）", ""},
      {"parcelGroup", ControlKind::GroupBox, {16, 168, 145, 89}, "筆（画地）", ""},
      {"pointGroup", ControlKind::GroupBox, {176, 56, 177, 425}, "筆界点", ""},
      {"nameGroup", ControlKind::GroupBox, {184, 144, 161, 161}, "筆界（画地）点名称", ""},
      {"heightGroup", ControlKind::GroupBox, {184, 312, 161, 161}, "Ｚ座標値", ""},
      {"transformGroup", ControlKind::GroupBox, {360, 56, 257, 185}, "座標変換系", ""},
      {"inputUnitGroup", ControlKind::GroupBox, {360, 248, 113, 41}, "入力単位", ""},
      {"drawingUnitGroup", ControlKind::GroupBox, {480, 248, 113, 41}, "作図単位", ""},
      {"areaGroup", ControlKind::GroupBox, {360, 296, 257, 185}, "面積値", ""},
      {"chooseOutputButton", ControlKind::Button, {568, 464, 41, 25}, "参照", ""},
      {"useOutputNameCheck", ControlKind::CheckBox, {8, 488, 49, 17}, "保存", ""},
      {"tablesCheck", ControlKind::CheckBox, {8, 372, 161, 17}, "画層の色と書体を図面に",
       "画層とその色、文字スタイルとフォントを図面に書き込みます。CAD連携のないCADやビューアでも色分けと日本語が出ます"},
      {"outputNameEdit", ControlKind::Edit, {56, 488, 561, 20}, "", ""},
      {"statusBar", ControlKind::StatusBar, {0, 510, 627, 19}, "", ""},
      {"clearTransformButton", ControlKind::PlainButton, {}, "値クリア", ""},
      {"calculateButton", ControlKind::PlainButton, {}, "計算", ""},
      {"pickRotationButton", ControlKind::PlainButton, {}, "回転角度取得", "ACAD2点指示で回転角度を取得"},
      {"pickOriginButton", ControlKind::PlainButton, {}, "図上取得", "ACADから図上原点を取得"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    int id = Id(r.name);
    ASSERT_GE(id, 0);
    const ControlDef& s = ui_.DefOf(id);
    EXPECT_EQ(s.kind, r.kind);
    if (r.place.width) {
      EXPECT_EQ(s.place, r.place);
    }
    EXPECT_EQ(s.caption, Sjis(r.caption));
    EXPECT_EQ(s.hint, Sjis(r.hint));
  }
  // Nested groups, and the pairs' parents that make them exclusive.
  EXPECT_EQ(ui_.DefOf(Id("parcelGroup")).parent, Id("lotGroup"));
  EXPECT_EQ(ui_.DefOf(Id("nameGroup")).parent, Id("pointGroup"));
  EXPECT_EQ(ui_.DefOf(Id("heightGroup")).parent, Id("pointGroup"));
  EXPECT_EQ(ui_.DefOf(Id("parcelLinesOnRadio")).parent, Id("parcelGroup"));
  EXPECT_EQ(ui_.DefOf(Id("inputMillimetresRadio")).parent, Id("inputUnitGroup"));
  EXPECT_EQ(ui_.DefOf(Id("drawingMetresRadio")).parent, Id("drawingUnitGroup"));
  EXPECT_TRUE(ui_.DefOf(Id("areaSameAsLotNote")).secondFont);
}

// The window creates the controls of its table and no others, in the table's
// order, each with the table's kind, place, group, caption and hint.
TEST_F(WindowTest, EveryControlIsCreatedAsTheTableSays) {
  ASSERT_EQ(ui_.Count(), static_cast<int>(kMainWindowControls.size()));
  for (const ControlRow& row : kMainWindowControls) {
    SCOPED_TRACE(std::string(row.name));
    const int id = Id(row.name);
    ASSERT_GE(id, 0);
    EXPECT_EQ(id, static_cast<int>(FindControlRow(row.name)));
    const ControlDef& d = ui_.DefOf(id);
    EXPECT_EQ(d.kind, row.kind);
    EXPECT_EQ(d.place, row.place);
    EXPECT_EQ(d.parent, row.parent.empty() ? -1 : Id(row.parent));
    EXPECT_EQ(d.caption, row.caption);
    EXPECT_EQ(d.hint, row.hint);
    EXPECT_EQ(d.secondFont, row.secondFont);
  }
}

// The settings table keeps a control's value by its field: every kept setting
// is shown by exactly one control, and the controls whose value the file does
// not keep are the ones ControlValues names so.
TEST(WindowControlsTest, EveryKeptSettingLivesInOneControl) {
  std::set<std::string_view> kept;
  auto shownOnce = [&](auto field, auto ControlRow::*column, const SettingDef& s) {
    if (!field) return;
    int controls = 0;
    for (const ControlRow& row : kMainWindowControls)
      if (row.*column == field) ++controls, kept.insert(row.name);
    EXPECT_EQ(controls, 1) << s.section << " " << s.key;
  };
  for (const SettingDef& s : KeptSettings()) {
    shownOnce(s.edit, &ControlRow::text, s);
    shownOnce(s.combo, &ControlRow::combo, s);
    shownOnce(s.button, &ControlRow::checked, s);
    shownOnce(s.partner, &ControlRow::checked, s);
  }
  std::vector<std::string_view> notKept;
  for (const ControlRow& row : kMainWindowControls)
    if ((row.text || row.checked || row.combo) && !kept.count(row.name)) notKept.push_back(row.name);
  EXPECT_EQ(notKept, (std::vector<std::string_view>{"simaNameEdit"}));
}

// Every control placed inside a group box lies inside its frame (below its
// caption line), and no two of them overlap.
TEST_F(WindowTest, ControlsInsideGroupsFitAndDoNotOverlap) {
  auto inside = [](const Place& in, const Place& out) {
    return in.left > out.left && in.top >= out.top + 12 && in.left + in.width < out.left + out.width &&
           in.top + in.height < out.top + out.height;
  };
  auto overlap = [](const Place& a, const Place& b) {
    return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
           b.top < a.top + a.height;
  };
  std::vector<int> leaves;
  for (int id = 0; id < ui_.Count(); ++id) {
    const ControlDef& s = ui_.DefOf(id);
    if (s.parent < 0) continue;
    EXPECT_TRUE(inside(s.place, ui_.DefOf(s.parent).place)) << s.name << " in " << ui_.DefOf(s.parent).name;
    if (s.kind != ControlKind::GroupBox) leaves.push_back(id);
  }
  for (size_t i = 0; i < leaves.size(); ++i)
    for (size_t j = i + 1; j < leaves.size(); ++j)
      EXPECT_FALSE(overlap(ui_.DefOf(leaves[i]).place, ui_.DefOf(leaves[j]).place))
          << ui_.DefOf(leaves[i]).name << " and " << ui_.DefOf(leaves[j]).name;
  // Labels keep clear of every top-level control too (chooseOutputButton sits on the
  // frame of 面積値 by design, but on nothing inside it).
  for (int leaf : leaves)
    for (const char* top : {"chooseOutputButton", "outputNameEdit", "useOutputNameCheck", "simaNameEdit"})
      EXPECT_FALSE(overlap(ui_.DefOf(leaf).place, ui_.DefOf(Id(top)).place)) << ui_.DefOf(leaf).name;
}

// --- Start ---------------------------------------------------------------------

TEST_F(WindowTest, FirstStartShowsTheDefaultsAndCreatesTheFolder) {
  form_->simaNameEdit.SetText("left over");
  form_->WindowCreate();

  EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::u8path(folder_)));
  EXPECT_FALSE(Exists(SettingsFile()));  // written only by a run
  EXPECT_EQ(form_->SettingsFolderPath(), folder_);
  EXPECT_EQ(form_->Handles().seed, "111D");

  MainWindow& f = *form_;
  EXPECT_EQ(f.simaNameEdit.Text(), "");
  const std::pair<const TEdit*, const char*> texts[] = {
      {&f.pointSizeEdit, "0.5"},      {&f.nameSizeEdit, "1.2"},         {&f.lotSizeEdit, "2.0"},
      {&f.heightSizeEdit, "1.5"},     {&f.nameOffsetEdit, "1.0"},       {&f.heightOffsetEdit, "1.0"},
      {&f.nameStyleEdit, "Standard"}, {&f.heightStyleEdit, "Standard"}, {&f.lotStyleEdit, "Standard"},
      {&f.pointLayerEdit, "筆界点"},  {&f.nameLayerEdit, "筆界点名"},   {&f.parcelLayerEdit, "筆"},
      {&f.lotLayerEdit, "地番"},      {&f.heightLayerEdit, "Z値"},      {&f.surveyOriginXEdit, "0.0"},
      {&f.surveyOriginYEdit, "0.0"},  {&f.surveyOriginZEdit, "0.0"},    {&f.drawingOriginXEdit, "0.0"},
      {&f.drawingOriginYEdit, "0.0"}, {&f.drawingOriginZEdit, "0.0"},   {&f.rotationEdit, "0.0"},
      {&f.scaleCombo, "1"},           {&f.areaGapEdit, "1"},            {&f.outputNameEdit, ""},
      {&f.statusBar, ""},
  };
  for (auto& [edit, text] : texts) EXPECT_EQ(edit->Text(), Sjis(text)) << ui_.DefOf(edit->id).name;

  EXPECT_EQ(f.nameSideCombo.Text(), Sjis("上"));
  EXPECT_EQ(f.nameAlignCombo.Text(), Sjis("左下"));
  EXPECT_EQ(f.heightSideCombo.Text(), Sjis("下"));
  EXPECT_EQ(f.heightAlignCombo.Text(), Sjis("左上"));
  EXPECT_EQ(f.nameAlignCombo.ItemIndex(), 2);
  EXPECT_EQ(f.heightAlignCombo.ItemIndex(), 4);
  for (const TComboBox* box : {&f.coordRoundingCombo, &f.calcRoundingCombo, &f.areaRoundingCombo}) {
    EXPECT_EQ(box->ItemIndex(), -1);
    EXPECT_EQ(box->Text(), "");
  }
  EXPECT_EQ(f.coordRoundingCombo.Items().size(), 10u);
  EXPECT_EQ(f.coordRoundingCombo.Items()[0], Sjis("変更無(有効桁内)"));
  EXPECT_EQ(f.calcRoundingCombo.Items().size(), 9u);
  EXPECT_EQ(f.areaRoundingCombo.Items()[8], Sjis("少数点以下8位"));

  EXPECT_FALSE(f.showAreaRadio.Checked());  // neither "表示" nor "非表示"
  EXPECT_FALSE(f.hideAreaRadio.Checked());
  EXPECT_TRUE(f.areaUnitCheck.Checked());
  EXPECT_FALSE(f.useOutputNameCheck.Checked());
  EXPECT_FALSE(f.tablesCheck.Checked());
  // No files for maps, and no zone: an empty item, then 1系 to 19系.
  EXPECT_FALSE(f.geoJsonCheck.Checked());
  EXPECT_FALSE(f.areaCsvCheck.Checked());
  EXPECT_EQ(f.zoneCombo.ItemIndex(), -1);
  EXPECT_EQ(f.zoneCombo.Text(), "");
  ASSERT_EQ(f.zoneCombo.Items().size(), 20u);
  EXPECT_EQ(f.zoneCombo.Items()[0], "");
  EXPECT_EQ(f.zoneCombo.Items()[9], Sjis("9系"));
  EXPECT_EQ(f.zoneCombo.Items()[19], Sjis("19系"));
  // Not kept in the file: as designed.
  EXPECT_TRUE(f.groupLevel1Check.Checked());
  EXPECT_FALSE(f.groupLevel2Check.Checked());
  EXPECT_TRUE(f.lines2DCheck.Checked());
  EXPECT_TRUE(f.surveyAxesRadio.Checked());
  EXPECT_TRUE(f.inputMetresRadio.Checked());
  EXPECT_TRUE(f.drawingMetresRadio.Checked());
  EXPECT_FALSE(f.inputMillimetresRadio.Checked());
}

TEST_F(WindowTest, HandEditedSettingsFileLoadsIntoTheControls) {
  std::filesystem::create_directories(std::filesystem::u8path(folder_));
  kvtest::WriteBytes(SettingsFile(), FileOf({
                                         "[筆界点]",
                                         "有無=0",
                                         "サイズ = 0.8 ",
                                         "[筆界点名]",
                                         "形状２=8",
                                         "形状１=$3",
                                         "[ハンドル]",
                                         "ヘキサ=2000",
                                         "[面積値]",
                                         "表示=1",
                                         "座標値丸め=少数点以下3位",
                                         "面積値=整数止め",
                                         "面積値数=2",
                                         "[計算値]",
                                         "座標値丸め=x",
                                         "座標値丸め数=-1",
                                         "[変換先]",
                                         "縮尺=500",
                                         "添付=1",
                                         "名前=C:\\w\\a.dxf",
                                     }));
  form_->WindowCreate();
  MainWindow& f = *form_;

  EXPECT_EQ(f.Handles().seed, "2000");
  EXPECT_FALSE(f.pointsOnRadio.Checked());
  EXPECT_FALSE(f.pointsOffRadio.Checked());  // the second button is not touched
  EXPECT_EQ(f.pointSizeEdit.Text(), "0.8");
  EXPECT_EQ(f.nameSideCombo.ItemIndex(), 3);
  EXPECT_EQ(f.nameSideCombo.Text(), Sjis("右"));
  EXPECT_EQ(f.nameAlignCombo.ItemIndex(), 8);  // the empty ninth item
  EXPECT_EQ(f.nameAlignCombo.Text(), "");
  EXPECT_TRUE(f.showAreaRadio.Checked());
  // A text without an index stays shown with nothing selected; an index
  // selects its item, whose text replaces the text read.
  EXPECT_EQ(f.coordRoundingCombo.ItemIndex(), -1);
  EXPECT_EQ(f.coordRoundingCombo.Text(), Sjis("少数点以下3位"));
  EXPECT_EQ(f.calcRoundingCombo.ItemIndex(), -1);
  EXPECT_EQ(f.calcRoundingCombo.Text(), "x");
  EXPECT_EQ(f.areaRoundingCombo.ItemIndex(), 2);
  EXPECT_EQ(f.areaRoundingCombo.Text(), Sjis("少数点以下2位"));
  EXPECT_EQ(f.scaleCombo.Text(), "500");
  EXPECT_TRUE(f.useOutputNameCheck.Checked());
  EXPECT_EQ(f.outputNameEdit.Text(), "C:\\w\\a.dxf");
  EXPECT_EQ(f.nameSizeEdit.Text(), "1.2");  // missing keys give their defaults
}

// The window starts as designed, and every control is written from and read
// into its own field of the record: a record in which each field differs from
// the design comes back whole.
TEST_F(WindowTest, EveryControlIsWrittenFromAndReadIntoItsOwnField) {
  ControlValues c = form_->ReadControls();
  EXPECT_TRUE(c == DesignTimeControls());

  int n = 0;
  for (std::string* e : {&c.simaNameEdit, &c.lotSizeEdit, &c.lotStyleEdit, &c.lotLayerEdit,
                         &c.parcelLayerEdit, &c.pointSizeEdit, &c.pointLayerEdit, &c.nameSizeEdit,
                         &c.nameOffsetEdit, &c.nameStyleEdit, &c.nameLayerEdit, &c.heightSizeEdit,
                         &c.heightOffsetEdit, &c.heightStyleEdit, &c.heightLayerEdit, &c.surveyOriginXEdit,
                         &c.surveyOriginYEdit, &c.surveyOriginZEdit, &c.drawingOriginXEdit,
                         &c.drawingOriginYEdit, &c.drawingOriginZEdit, &c.rotationEdit, &c.areaGapEdit,
                         &c.outputNameEdit})
    *e = "text" + std::to_string(++n);
  // Each button flipped: every pair still has one button checked.
  for (bool* b : {&c.groupLevel1Check, &c.groupLevel2Check, &c.lotNumbersOnRadio, &c.lotNumbersOffRadio,
                  &c.parcelLinesOnRadio, &c.parcelLinesOffRadio, &c.lines2DCheck, &c.pointsOnRadio,
                  &c.pointsOffRadio, &c.namesOnRadio, &c.namesOffRadio, &c.heightsOnRadio, &c.heightsOffRadio,
                  &c.surveyAxesRadio, &c.mathAxesRadio, &c.inputMillimetresRadio, &c.inputMetresRadio,
                  &c.drawingMillimetresRadio, &c.drawingMetresRadio, &c.showAreaRadio, &c.hideAreaRadio,
                  &c.areaUnitCheck, &c.useOutputNameCheck, &c.tablesCheck})
    *b = !*b;
  for (ComboBox* box : {&c.nameSideCombo, &c.nameAlignCombo, &c.heightSideCombo, &c.heightAlignCombo,
                        &c.scaleCombo, &c.coordRoundingCombo, &c.calcRoundingCombo, &c.areaRoundingCombo}) {
    const std::string tag = std::to_string(++n);
    *box = ComboBox{{"a" + tag, "b" + tag}, 1, "b" + tag};
  }
  form_->WriteControls(c);
  EXPECT_TRUE(form_->ReadControls() == c);
  EXPECT_TRUE(form_->inputMillimetresRadio.Checked() && !form_->inputMetresRadio.Checked());
  EXPECT_EQ(form_->nameOffsetEdit.Text(), "text9");
  EXPECT_EQ(form_->areaRoundingCombo.Text(), "b32");
}

// --- Buttons -------------------------------------------------------------------

TEST_F(WindowTest, ClearValuesResetsTheOriginFieldsOnly) {
  form_->WindowCreate();
  MainWindow& f = *form_;
  for (const TEdit* e : {&f.surveyOriginXEdit, &f.surveyOriginYEdit, &f.surveyOriginZEdit,
                         &f.drawingOriginXEdit, &f.drawingOriginYEdit, &f.drawingOriginZEdit,
                         &f.rotationEdit})
    e->SetText("12.5");
  f.scaleCombo.SetItemIndex(4);
  ui_.Click("inputMillimetresRadio");
  ui_.Click("drawingMillimetresRadio");
  f.pointSizeEdit.SetText("0.7");

  ui_.Click("clearTransformButton");

  for (const TEdit* e : {&f.surveyOriginXEdit, &f.surveyOriginYEdit, &f.surveyOriginZEdit,
                         &f.drawingOriginXEdit, &f.drawingOriginYEdit, &f.drawingOriginZEdit})
    EXPECT_EQ(e->Text(), "0.0");
  EXPECT_EQ(f.rotationEdit.Text(), "0");
  EXPECT_EQ(f.scaleCombo.Text(), "500");
  EXPECT_TRUE(f.inputMillimetresRadio.Checked());
  EXPECT_FALSE(f.inputMetresRadio.Checked());
  EXPECT_TRUE(f.drawingMillimetresRadio.Checked());
  EXPECT_EQ(f.pointSizeEdit.Text(), "0.7");
}

TEST_F(WindowTest, FileDialogsFillTheirBoxesAndCancelChangesNothing) {
  form_->WindowCreate();
  MainWindow& f = *form_;
  ui_.dialogAnswers = {std::string("C:\\data\\a.sim"), std::nullopt, std::string("C:\\out\\b.dxf"),
                       std::nullopt};
  ui_.Click("chooseSimaButton");
  EXPECT_EQ(f.simaNameEdit.Text(), "C:\\data\\a.sim");
  ui_.Click("chooseSimaButton");
  EXPECT_EQ(f.simaNameEdit.Text(), "C:\\data\\a.sim");
  ui_.Click("chooseOutputButton");
  EXPECT_EQ(f.outputNameEdit.Text(), "C:\\out\\b.dxf");
  EXPECT_TRUE(f.useOutputNameCheck.Checked());  // the name chosen is the one used
  ui_.Click("useOutputNameCheck");
  ui_.Click("chooseOutputButton");
  EXPECT_EQ(f.outputNameEdit.Text(), "C:\\out\\b.dxf");
  EXPECT_FALSE(f.useOutputNameCheck.Checked());  // cancel changes nothing

  ASSERT_EQ(ui_.dialogs.size(), 4u);
  EXPECT_FALSE(ui_.dialogs[0].save);
  EXPECT_EQ(ui_.dialogs[0].defaultExt, ".sim");
  EXPECT_EQ(ui_.dialogs[1].initialName, "C:\\data\\a.sim");  // the dialog keeps its name
  EXPECT_TRUE(ui_.dialogs[2].save);
  EXPECT_EQ(ui_.dialogs[2].defaultExt, ".dxf");
  // Each dialog lists its own kind of file first, then every file.
  const std::vector<FileType> sim{{Sjis("SIMAファイル (*.sim)"), "*.sim"}, {Sjis("すべてのファイル (*.*)"), "*.*"}};
  const std::vector<FileType> dxf{{Sjis("DXFファイル (*.dxf)"), "*.dxf"}, {Sjis("すべてのファイル (*.*)"), "*.*"}};
  EXPECT_EQ(ui_.dialogs[0].types, sim);
  EXPECT_EQ(ui_.dialogs[2].types, dxf);
}

// A drawing name chosen with "参照" is the name the next run writes, not a
// generated one in the settings folder.
TEST_F(WindowTest, ADrawingNameChosenWithBrowseIsWritten) {
  form_->WindowCreate();
  MainWindow& f = *form_;
  f.simaNameEdit.SetText(Sample());
  ui_.dialogAnswers = {base_ + "site.dxf"};
  ui_.Click("chooseOutputButton");
  ui_.Click("runButton");
  EXPECT_EQ(f.statusBar.Text(), Sjis("終 了"));
  EXPECT_TRUE(Exists(base_ + "site.dxf"));
  EXPECT_EQ(f.outputNameEdit.Text(), base_ + "site.dxf");
  EXPECT_EQ(handedOff_, std::vector<std::string>{base_ + "site.dxf"});
  EXPECT_EQ(kvtest::ListDir(folder_), std::vector<std::string>{"Kavrel.Ini"});  // no generated drawing
}

TEST_F(WindowTest, HelpOpensTheDocumentOnlyWhenItExists) {
  form_->WindowCreate();
  helpExists_ = true;
  ui_.Click("helpButton");
  EXPECT_EQ(opened_, std::vector<std::string>{"Kavrel.PDF"});
  // "計算" and the two pick buttons (no CAD link yet) do nothing.
  ui_.Click("calculateButton");
  ui_.Click("pickRotationButton");
  ui_.Click("pickOriginButton");
  EXPECT_TRUE(ui_.messages.empty());
}

// "HELP" that cannot open the manual says so: the files looked for when there
// is none, or the file and the reason when no program opens it.
TEST_F(WindowTest, HelpSaysWhyItCannotOpenTheManual) {
  form_->WindowCreate();
  ui_.Click("helpButton");
  EXPECT_TRUE(opened_.empty());
  EXPECT_EQ(Messages(), std::vector<std::string>{Sjis("操作説明書 Kavrel.PDF が見つかりません。次の場所を探しました：") +
                                                 "\r" + kCurrentFolder + "Kavrel.PDF\r" + kProgramFolder +
                                                 "Kavrel.PDF"});
  EXPECT_EQ(ui_.messages[0].kind, MessageKind::Error);

  const std::string noViewer = Sjis("このファイルを開くプログラムが登録されていません");
  openFailure_ = noViewer;
  helpBesideProgram_ = true;
  ui_.messages.clear();
  ui_.Click("helpButton");
  EXPECT_EQ(Messages(), std::vector<std::string>{kProgramFolder + "Kavrel.PDF" + Sjis(" を開けません (") + noViewer +
                                                 ")"});
  helpExists_ = true;  // the one in the current folder, named in full
  ui_.messages.clear();
  ui_.Click("helpButton");
  EXPECT_EQ(Messages(), std::vector<std::string>{kCurrentFolder + "Kavrel.PDF" + Sjis(" を開けません (") + noViewer +
                                                 ")"});
}

// The current folder first; then the program's folder, so that a start from a
// shortcut or from another folder finds the installed document.
TEST_F(WindowTest, HelpLooksInTheCurrentFolderThenBesideTheProgram) {
  form_->WindowCreate();
  struct Case {
    bool inCurrent, besideProgram;
    std::vector<std::string> opened;
  };
  const Case cases[] = {
      {true, false, {"Kavrel.PDF"}},
      {false, true, {"C:\\Program Files\\Kavrel\\Kavrel.PDF"}},
      {true, true, {"Kavrel.PDF"}},
  };
  for (const Case& c : cases) {
    helpExists_ = c.inCurrent;
    helpBesideProgram_ = c.besideProgram;
    opened_.clear();
    ui_.Click("helpButton");
    EXPECT_EQ(opened_, c.opened) << "in the current folder " << c.inCurrent << ", beside the program "
                                 << c.besideProgram;
    EXPECT_TRUE(ui_.messages.empty());
  }
}

// --- The run -------------------------------------------------------------------

// Each control holds its own name (or a choice of its own), so a control saved
// under another's key shows.
TEST_F(WindowTest, RunSavesEveryControlUnderItsKeyInOrderFromNothing) {
  form_->WindowCreate();
  MainWindow& f = *form_;
  for (const TEdit* e : {&f.pointSizeEdit, &f.pointLayerEdit, &f.nameSizeEdit, &f.nameOffsetEdit,
                         &f.nameStyleEdit, &f.nameLayerEdit, &f.parcelLayerEdit, &f.lotSizeEdit,
                         &f.lotStyleEdit, &f.lotLayerEdit, &f.heightSizeEdit, &f.heightOffsetEdit,
                         &f.heightStyleEdit, &f.heightLayerEdit, &f.surveyOriginXEdit, &f.surveyOriginYEdit,
                         &f.surveyOriginZEdit, &f.rotationEdit, &f.drawingOriginXEdit, &f.drawingOriginYEdit,
                         &f.drawingOriginZEdit, &f.areaGapEdit, &f.outputNameEdit})
    e->SetText(ui_.DefOf(e->id).name);
  f.scaleCombo.SetText("scaleCombo");
  ui_.Click("pointsOffRadio");
  ui_.Click("parcelLinesOffRadio");
  ui_.Click("heightsOffRadio");
  ui_.Click("showAreaRadio");
  ui_.Click("areaUnitCheck");  // unticks it
  ui_.Click("tablesCheck");    // ticks it
  f.nameSideCombo.SetItemIndex(3);
  f.nameAlignCombo.SetItemIndex(8);
  f.heightSideCombo.SetItemIndex(-1);
  f.heightAlignCombo.SetItemIndex(5);
  f.coordRoundingCombo.SetItemIndex(0);
  f.calcRoundingCombo.SetText("typed");
  f.areaRoundingCombo.SetItemIndex(8);
  f.zoneCombo.SetItemIndex(7);
  ui_.Click("areaCsvCheck");
  f.simaNameEdit.SetText(base_ + "sample.sim");

  ui_.Click("runButton");

  EXPECT_EQ(Read(SettingsFile()),
            FileOf({"[筆界点]", "有無=0", "サイズ=pointSizeEdit", "画層名=pointLayerEdit",
                    "[筆界点名]", "有無=1", "形状１=3", "形状２=8", "サイズ=nameSizeEdit", "離れ=nameOffsetEdit",
                    "スタイル=nameStyleEdit", "画層名=nameLayerEdit",
                    "[筆界]", "有無=0", "画層名=parcelLayerEdit", "2D線=1",
                    "[地番]", "有無=1", "サイズ=lotSizeEdit", "スタイル=lotStyleEdit", "画層名=lotLayerEdit",
                    "[Z値]", "有無=0", "形状１=-1", "形状２=5", "サイズ=heightSizeEdit", "離れ=heightOffsetEdit",
                    "スタイル=heightStyleEdit", "画層名=heightLayerEdit",
                    "[変換元]", "X=surveyOriginXEdit", "Y=surveyOriginYEdit", "Z=surveyOriginZEdit",
                    "回転角度=rotationEdit", "数学座標系=0", "単位mm=0",
                    "[変換先]", "X=drawingOriginXEdit", "Y=drawingOriginYEdit", "Z=drawingOriginZEdit",
                    "縮尺=scaleCombo", "テーブル=1", "添付=0", "名前=outputNameEdit", "単位mm=0",
                    "[グループ]", "レベル１=1", "レベル２=0",
                    "[面積値]", "表示=1", "座標値丸め=変更無(有効桁内)", "面積値=少数点以下8位", "単位表示=0",
                    "座標値丸め数=0", "面積値数=8", "地番位置からのギャップ=areaGapEdit",
                    "[計算値]", "座標値丸め=typed", "座標値丸め数=-1",
                    "[GIS出力]", "GeoJSON=0", "座標系=7", "面積CSV=1"}));
  // The run itself stopped at the first size that is no number.
  EXPECT_EQ(Messages(), std::vector<std::string>{Sjis("'pointSizeEdit' は浮動小数点数ではありません")});
}

// The group levels, "2D線", the axes and both units are kept too, so that a
// millimetre user does not set them at every start; a file without their
// keys (one saved before they were kept) starts as the window is designed.
TEST_F(WindowTest, LevelsLinesAxesAndUnitsAreKeptUnderKeysOfTheirOwn) {
  form_->WindowCreate();
  MainWindow& f = *form_;
  ui_.Click("groupLevel1Check");  // unticks it
  ui_.Click("groupLevel2Check");
  ui_.Click("lines2DCheck");      // unticks it
  ui_.Click("mathAxesRadio");
  ui_.Click("inputMillimetresRadio");
  ui_.Click("drawingMillimetresRadio");
  const ControlValues chosen = f.ReadControls();
  ui_.Click("runButton");  // refused (no SIMA file), nothing saved
  EXPECT_FALSE(Exists(SettingsFile()));
  f.simaNameEdit.SetText(base_ + "missing.sim");
  ui_.Click("runButton");
  const std::string saved = Read(SettingsFile());
  for (const char* line : {"[グループ]\r\nレベル１=0\r\nレベル２=1\r\n", "2D線=0\r\n", "数学座標系=1\r\n単位mm=1\r\n",
                           "名前=\r\n単位mm=1\r\n"})
    EXPECT_NE(saved.find(Sjis(line)), std::string::npos) << line;

  // The next start shows them as they were.
  HeadlessForm again{MainWindowDef()};
  WindowServices s;
  s.settingsFolder = [this] { return folder_; };
  MainWindow next(again, s);
  next.WindowCreate();
  ControlValues shown = next.ReadControls();
  shown.simaNameEdit = chosen.simaNameEdit;
  EXPECT_TRUE(shown == chosen);

  // A file of before: the design's states.
  kvtest::WriteBytes(SettingsFile(), FileOf({"[筆界点]", "サイズ=0.7"}));
  HeadlessForm old{MainWindowDef()};
  MainWindow before(old, s);
  before.WindowCreate();
  EXPECT_EQ(before.pointSizeEdit.Text(), "0.7");
  for (const TCheckBox* on : {&before.groupLevel1Check, &before.lines2DCheck, &before.surveyAxesRadio,
                              &before.inputMetresRadio, &before.drawingMetresRadio})
    EXPECT_TRUE(on->Checked()) << old.DefOf(on->id).name;
  for (const TCheckBox* off : {&before.groupLevel2Check, &before.mathAxesRadio, &before.inputMillimetresRadio,
                               &before.drawingMillimetresRadio})
    EXPECT_FALSE(off->Checked()) << old.DefOf(off->id).name;
}

TEST_F(WindowTest, NoSimaNameOrNoOutputNameTouchesNothing) {
  form_->WindowCreate();
  MainWindow& f = *form_;
  ui_.Click("runButton");
  f.simaNameEdit.SetText(Sample());
  ui_.Click("useOutputNameCheck");  // "保存" without a name
  ui_.Click("runButton");

  EXPECT_EQ(Messages(), (std::vector<std::string>{Sjis("SIMAファイル名が指定されていません"),
                                                  Sjis("出力DXFファイル名が指定されていません")}));
  EXPECT_EQ(ui_.messages[0].kind, MessageKind::Notice);
  EXPECT_EQ(f.statusBar.Text(), Sjis("中 止"));
  EXPECT_EQ(f.outputNameEdit.Text(), "");
  EXPECT_TRUE(kvtest::ListDir(folder_).empty());  // no settings, no lists
  EXPECT_EQ(ui_.processCount, 0);
}

TEST_F(WindowTest, PointSizeThatIsNoNumberStopsTheRunAfterTheListsExist) {
  form_->WindowCreate();
  MainWindow& f = *form_;
  f.simaNameEdit.SetText(Sample());
  f.pointSizeEdit.SetText("abc");
  ui_.Click("runButton");

  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].text, Sjis("'abc' は浮動小数点数ではありません"));
  EXPECT_EQ(ui_.messages[0].kind, MessageKind::Error);
  EXPECT_EQ(f.statusBar.Text(), Sjis("中 止"));  // the run did not finish
  EXPECT_TRUE(Exists(SettingsFile()));
  // The generated name names no drawing and is not shown; its two lists
  // exist, empty; no drawing.
  EXPECT_EQ(f.outputNameEdit.Text(), "");
  std::string out;
  for (const std::string& name : kvtest::ListDir(folder_))
    if (name.size() > 4 && name.substr(name.size() - 4) == ".err") out = folder_ + ChangeExtension(name, ".dxf");
  ASSERT_EQ(out.rfind(folder_, 0), 0u) << out;
  EXPECT_TRUE(std::regex_match(out.substr(folder_.size()), std::regex(R"(\d{12}\.dxf)"))) << out;
  EXPECT_EQ(kvtest::ListDir(folder_).size(), 3u);
  EXPECT_TRUE(Exists(ChangeExtension(out, ".err")));
  EXPECT_TRUE(Exists(ChangeExtension(out, ".war")));
  EXPECT_EQ(Read(ChangeExtension(out, ".err")), "");
  EXPECT_EQ(Read(ChangeExtension(out, ".war")), "");
  EXPECT_FALSE(Exists(out));
  EXPECT_TRUE(handedOff_.empty());
  EXPECT_FALSE(f.Running());
}

// The GeoJSON file without a zone: a message box that says what to choose,
// and no file of the run is written. With the zone chosen, the files for
// maps lie beside the drawing.
TEST_F(WindowTest, MapFilesWantTheirZoneAndLieBesideTheDrawing) {
  form_->WindowCreate();
  MainWindow& f = *form_;
  f.simaNameEdit.SetText(Sample());
  ui_.Click("useOutputNameCheck");
  f.outputNameEdit.SetText(base_ + "map.dxf");
  ui_.Click("geoJsonCheck");
  ui_.Click("areaCsvCheck");
  ui_.Click("runButton");
  ASSERT_EQ(Messages(), std::vector<std::string>{Sjis(
                            "GeoJSONを書くには、SIMAファイルの平面直角座標系（1系～19系）を選んでください"
                            "（コマンドラインでは --zone 1～19）")});
  EXPECT_EQ(ui_.messages[0].kind, MessageKind::Error);
  for (const char* tail : {".dxf", ".err", ".war", ".geojson", "面積.csv"})
    EXPECT_FALSE(Exists(ChangeExtension(base_ + "map.dxf", Sjis(tail)))) << tail;
  EXPECT_TRUE(handedOff_.empty());

  ui_.messages.clear();
  f.zoneCombo.SetItemIndex(9);
  ui_.Click("runButton");
  EXPECT_EQ(f.statusBar.Text(), Sjis("終 了"));
  EXPECT_EQ(handedOff_, std::vector<std::string>{base_ + "map.dxf"});
  EXPECT_EQ(Read(base_ + "map.geojson").rfind("{\"type\":\"FeatureCollection\"", 0), 0u);
  EXPECT_EQ(Read(base_ + "map面積.csv").rfind("key,name,kind,vertices,area_m2,area_text\r\n", 0), 0u);
  EXPECT_EQ(f.Options().GeoZone, 9);
}

TEST_F(WindowTest, SimaFileThatCannotBeOpenedFailsTheDrawingAndEnds) {
  form_->WindowCreate();
  MainWindow& f = *form_;
  f.simaNameEdit.SetText(base_ + "missing.sim");
  ui_.Click("useOutputNameCheck");
  f.outputNameEdit.SetText(base_ + "a.dxf");
  ui_.Click("runButton");

  // The SIMA file named with the system's reason; no file is created.
  EXPECT_EQ(Messages(), std::vector<std::string>{base_ + "missing.sim" + Sjis(" を開けません (ファイルまたはフォルダが見つかりません)\rDXFの作成に失敗しました")});
  EXPECT_EQ(f.statusBar.Text(), Sjis("中 止"));
  EXPECT_EQ(f.outputNameEdit.Text(), base_ + "a.dxf");  // a ticked name is used as typed
  EXPECT_FALSE(Exists(base_ + "a.err"));
  EXPECT_FALSE(Exists(base_ + "a.war"));
  EXPECT_TRUE(handedOff_.empty());
}

// An output that would overwrite the SIMA file or the settings file: a
// message box, and nothing is written, the settings neither.
TEST_F(WindowTest, OutputOverAnInputIsRefusedBeforeTheSettingsAreSaved) {
  const std::string sima = Sjis("A01,1,P1,0.000,0.000,1.0\r\n");
  kvtest::WriteBytes(base_ + "in.sim", sima);
  form_->WindowCreate();
  MainWindow& f = *form_;
  f.simaNameEdit.SetText(base_ + "in.sim");
  ui_.Click("useOutputNameCheck");
  for (const std::string& out : {base_ + "in.sim", SettingsFile()}) {
    f.outputNameEdit.SetText(out);
    ui_.messages.clear();
    ui_.Click("runButton");
    ASSERT_EQ(Messages().size(), 1u) << out;
    EXPECT_NE(Messages()[0].find(Sjis(" が同じファイルになるため、実行できません")), std::string::npos) << out;
    EXPECT_EQ(Read(base_ + "in.sim"), sima);
    EXPECT_FALSE(Exists(SettingsFile())) << out;
    EXPECT_FALSE(Exists(ChangeExtension(out, ".err"))) << out;
    EXPECT_TRUE(handedOff_.empty());
  }
}

TEST_F(WindowTest, RunWritesTheDrawingHandsItOffAndKeepsCountingHandles) {
  form_->WindowCreate();
  MainWindow& f = *form_;
  f.simaNameEdit.SetText(Sample());
  // A second press and a close while the run lets messages through.
  int nested = 0;
  ui_.onProcessMessages = [&] {
    if (nested++ > 0) return;
    ui_.Click("runButton");
    EXPECT_FALSE(ui_.UserClose());
    EXPECT_EQ(f.statusBar.Text(), Sjis("実行中"));
  };
  ui_.Click("runButton");
  ui_.onProcessMessages = nullptr;

  std::string first = f.outputNameEdit.Text();
  EXPECT_EQ(f.statusBar.Text(), Sjis("終 了"));
  EXPECT_EQ(first.rfind(folder_, 0), 0u) << first;
  EXPECT_TRUE(Exists(first));
  EXPECT_EQ(handedOff_, std::vector<std::string>{first});  // one run only
  EXPECT_TRUE(ui_.Closed());                               // the close waited for the run's end
  // The pass's notice (the sample has entries in its lists) came as a message box.
  bool listed = !Read(ChangeExtension(first, ".err")).empty() || !Read(ChangeExtension(first, ".war")).empty();
  EXPECT_EQ(ui_.messages.size(), listed ? 1u : 0u);

  uint64_t afterFirst = f.Handles().last;
  EXPECT_GT(afterFirst, 0x111Du);
  ui_.Click("useOutputNameCheck");
  f.outputNameEdit.SetText(base_ + "second.dxf");
  ui_.Click("runButton");
  EXPECT_TRUE(Exists(base_ + "second.dxf"));
  EXPECT_EQ(f.Handles().last - afterFirst, afterFirst - 0x111Du);
  EXPECT_EQ(f.Options().OutputName, base_ + "second.dxf");
}

// A run replaces an existing drawing without asking only when this window
// wrote it from the same SIMA file since it started; いいえ stops the run
// before anything is written or saved.
TEST_F(WindowTest, AnotherSitesDrawingIsNotReplacedWithoutAsking) {
  const std::string drawing = base_ + "site.dxf";
  kvtest::WriteBytes(drawing, "yesterday's drawing");
  kvtest::WriteBytes(base_ + "second.sim", Sjis("A01,1,P1,0.000,0.000,1.0\r\n"));
  form_->WindowCreate();
  MainWindow& f = *form_;
  f.simaNameEdit.SetText(Sample());
  ui_.Click("useOutputNameCheck");
  f.outputNameEdit.SetText(drawing);

  // The drawing was there before the window started: asked, and いいえ.
  ui_.Click("runButton");
  ASSERT_EQ(ui_.questions.size(), 1u);
  EXPECT_EQ(ui_.questions[0], drawing + Sjis(" は既にあります。") + "\r" + Sample() +
                                  Sjis(" の変換で、この図面とエラー・警告リスト、面計表を置き換えますか？") + "\r" +
                                  Sjis("（いいえ：何も書かず、設定も保存せずに中止します）"));
  EXPECT_EQ(Read(drawing), "yesterday's drawing");
  EXPECT_FALSE(Exists(SettingsFile()));
  EXPECT_FALSE(Exists(base_ + "site.err"));
  EXPECT_EQ(f.statusBar.Text(), Sjis("中 止"));
  EXPECT_TRUE(handedOff_.empty());

  // はい replaces it.
  ui_.answers = {true};
  ui_.Click("runButton");
  EXPECT_EQ(ui_.questions.size(), 2u);
  EXPECT_EQ(f.statusBar.Text(), Sjis("終 了"));
  const std::string first = Read(drawing);
  EXPECT_NE(first, "yesterday's drawing");

  // The same SIMA file into its own drawing again: no question.
  ui_.Click("runButton");
  EXPECT_EQ(ui_.questions.size(), 2u);
  EXPECT_EQ(handedOff_.size(), 2u);
  const std::string latest = Read(drawing);

  // Another SIMA file into that drawing: asked; いいえ leaves it as the first
  // site's run wrote it.
  f.simaNameEdit.SetText(base_ + "second.sim");
  ui_.Click("runButton");
  EXPECT_EQ(ui_.questions.size(), 3u);
  EXPECT_EQ(Read(drawing), latest);
  EXPECT_EQ(f.statusBar.Text(), Sjis("中 止"));
  EXPECT_EQ(handedOff_.size(), 2u);

  // A drawing name that names no file: nothing to ask.
  f.outputNameEdit.SetText(base_ + "new.dxf");
  ui_.Click("runButton");
  EXPECT_EQ(ui_.questions.size(), 3u);
  EXPECT_TRUE(Exists(base_ + "new.dxf"));
}

TEST_F(WindowTest, AUtf8FileEndsWithTheCountOfReplacedCharacters) {
  form_->WindowCreate();
  MainWindow& f = *form_;
  kvtest::WriteBytes(base_ + "utf8.sim", "\xEF\xBB\xBF" "A01,1,\xE6\x9D\xAD\xE2\x82\xAC,1.000,2.000,\r\n");  // 杭€
  f.simaNameEdit.SetText(base_ + "utf8.sim");
  ui_.Click("useOutputNameCheck");
  f.outputNameEdit.SetText(base_ + "utf8.dxf");
  ui_.Click("runButton");
  EXPECT_EQ(Messages(), std::vector<std::string>{Sjis("シフトJISで表せない文字 1 個を「?」に置き換えました。")});
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].kind, MessageKind::Notice);
  EXPECT_NE(Read(base_ + "utf8.dxf").find(Sjis("杭?")), std::string::npos);
  EXPECT_EQ(f.statusBar.Text(), Sjis("終 了"));
}

TEST_F(WindowTest, ARunThatALineStopsSaysWhichLine) {
  form_->WindowCreate();
  MainWindow& f = *form_;
  kvtest::WriteBytes(base_ + "bad.sim", "A00,\r\nA01,x,P1,1.000,2.000,\r\n");
  f.simaNameEdit.SetText(base_ + "bad.sim");
  ui_.Click("useOutputNameCheck");
  f.outputNameEdit.SetText(base_ + "bad.dxf");
  ui_.Click("runButton");
  EXPECT_EQ(Messages(), std::vector<std::string>{Sjis("'x' は整数ではありません\r（bad.sim 2行目）")});
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].kind, MessageKind::Error);
  EXPECT_FALSE(Exists(base_ + "bad.dxf"));
}

}  // namespace
}  // namespace kv
