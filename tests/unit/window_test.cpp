// The main window driven headless: its controls and their places, the start
// with and without a settings file, the save at each run, "値クリア", the
// dialogs and the run button's outcomes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <regex>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "platform/CodePage.h"
#include "platform/ControlsHeadless.h"
#include "shell/KavrelU.h"
#include "shell/Settings.h"
#include "text/File.h"

namespace kv {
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
    FormServices s;
    s.settingsFolder = [this] { return folder_; };
    s.fileExists = [this](const std::string& p) {
      return (helpExists_ && p == "Kavrel.PDF") || (helpBesideProgram_ && p == kProgramFolder + "Kavrel.PDF");
    };
    s.executableFolder = [] { return kProgramFolder; };
    s.openDocument = [this](const std::string& p) {
      opened_.push_back(p);
      return true;
    };
    s.handOffDrawing = [this](const std::string& name) { handedOff_.push_back(name); };
    form_ = std::make_unique<TKavrelF>(ui_, s);
  }

  std::string SettingsFile() const { return folder_ + "Kavrel.Ini"; }
  std::string Sample() const { return kvtest::SourceDir() + "/examples/sample.sim"; }
  int Id(const char* name) const { return ui_.Find(name); }
  std::vector<std::string> Messages() const {
    std::vector<std::string> m;
    for (auto& msg : ui_.messages) m.push_back(msg.text);
    return m;
  }

  HeadlessForm ui_{KavrelFormDef()};
  std::unique_ptr<TKavrelF> form_;
  std::string base_, folder_;
  bool helpExists_ = false, helpBesideProgram_ = false;
  inline static const std::string kProgramFolder = "C:\\Program Files\\Kavrel\\";
  std::vector<std::string> opened_, handedOff_;
};

// --- The controls ------------------------------------------------------------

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
      {"bStoreName", ControlKind::GradientButton, {8, 6, 121, 26}, "SIMAファイルの指定", "ＳＩＭＡファイルの指定。指定のみ"},
      {"cDXFext1", ControlKind::CheckBox, {144, 8, 113, 17}, "グループレベル１", "筆界点と点名および筆界線と地番をグループ化します"},
      {"cDXFext2", ControlKind::CheckBox, {280, 8, 113, 17}, "グループレベル２",
       "筆界点と点名および筆界線と筆界点と地番をグループ化します"},
      {"Button2", ControlKind::Button, {416, 8, 49, 25}, "HELP", ""},
      {"bKavrel", ControlKind::GradientButton, {488, 6, 121, 26}, "SIMAデータの登録", "SIMAデータのACADへの登録"},
      {"eSimaName", ControlKind::Edit, {8, 32, 609, 20}, "", ""},
      {"GroupBox1", ControlKind::GroupBox, {8, 56, 161, 209}, "地番（画地名）", ""},
      {"GroupBox5", ControlKind::GroupBox, {16, 168, 145, 89}, "筆（画地）", ""},
      {"GroupBox6", ControlKind::GroupBox, {176, 56, 177, 425}, "筆界点", ""},
      {"GroupBox8", ControlKind::GroupBox, {184, 144, 161, 161}, "筆界（画地）点名称", ""},
      {"GroupBox9", ControlKind::GroupBox, {184, 312, 161, 161}, "Ｚ座標値", ""},
      {"GroupBox7", ControlKind::GroupBox, {360, 56, 257, 185}, "座標変換系", ""},
      {"GroupBox2", ControlKind::GroupBox, {360, 248, 113, 41}, "入力単位", ""},
      {"GroupBox3", ControlKind::GroupBox, {480, 248, 113, 41}, "作図単位", ""},
      {"GroupBox4", ControlKind::GroupBox, {360, 296, 257, 185}, "面積値", ""},
      {"Button1", ControlKind::Button, {568, 464, 41, 25}, "参照", ""},
      {"cOut", ControlKind::CheckBox, {8, 488, 49, 17}, "保存", ""},
      {"outName", ControlKind::Edit, {56, 488, 561, 20}, "", ""},
      {"StatusBar1", ControlKind::StatusBar, {0, 510, 627, 19}, "", ""},
      {"CuteButton1", ControlKind::PlainButton, {}, "値クリア", ""},
      {"CuteButton2", ControlKind::PlainButton, {}, "計算", ""},
      {"CuteButton3", ControlKind::PlainButton, {}, "回転角度取得", "ACAD2点指示で回転角度を取得"},
      {"CuteButton4", ControlKind::PlainButton, {}, "図上取得", "ACADから図上原点を取得"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    int id = Id(r.name);
    ASSERT_GE(id, 0);
    const ControlDef& s = ui_.DefOf(id);
    EXPECT_EQ(s.kind, r.kind);
    if (r.place.width) {
      EXPECT_EQ(s.place.left, r.place.left);
      EXPECT_EQ(s.place.top, r.place.top);
      EXPECT_EQ(s.place.width, r.place.width);
      EXPECT_EQ(s.place.height, r.place.height);
    }
    EXPECT_EQ(s.caption, Sjis(r.caption));
    EXPECT_EQ(s.hint, Sjis(r.hint));
  }
  // Nested groups, and the pairs' parents that make them exclusive.
  EXPECT_EQ(ui_.DefOf(Id("GroupBox5")).parent, Id("GroupBox1"));
  EXPECT_EQ(ui_.DefOf(Id("GroupBox8")).parent, Id("GroupBox6"));
  EXPECT_EQ(ui_.DefOf(Id("GroupBox9")).parent, Id("GroupBox6"));
  EXPECT_EQ(ui_.DefOf(Id("rFude1")).parent, Id("GroupBox5"));
  EXPECT_EQ(ui_.DefOf(Id("rInmm")).parent, Id("GroupBox2"));
  EXPECT_EQ(ui_.DefOf(Id("rOutm")).parent, Id("GroupBox3"));
  EXPECT_TRUE(ui_.DefOf(Id("AreaSameAsLot")).secondFont);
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
  // Labels keep clear of every top-level control too (Button1 sits on the
  // frame of 面積値 by design, but on nothing inside it).
  for (int leaf : leaves)
    for (const char* top : {"Button1", "outName", "cOut", "eSimaName"})
      EXPECT_FALSE(overlap(ui_.DefOf(leaf).place, ui_.DefOf(Id(top)).place)) << ui_.DefOf(leaf).name;
}

// --- Start ---------------------------------------------------------------------

TEST_F(WindowTest, FirstStartShowsTheDefaultsAndCreatesTheFolder) {
  form_->eSimaName.SetText("left over");
  form_->FormCreate();

  EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::u8path(folder_)));
  EXPECT_FALSE(Exists(SettingsFile()));  // written only by a run
  EXPECT_EQ(form_->SettingsFolderPath(), folder_);
  EXPECT_EQ(form_->Handles().seed, "111D");

  TKavrelF& f = *form_;
  EXPECT_EQ(f.eSimaName.Text(), "");
  const std::pair<const TEdit*, const char*> texts[] = {
      {&f.eTenSize, "0.5"},      {&f.eTNSize, "1.2"},         {&f.eChibanSize, "2.0"},
      {&f.rZSize, "1.5"},        {&f.eTNHanare, "1.0"},       {&f.rZHanare, "1.0"},
      {&f.eTNStyle, "Standard"}, {&f.rZStyle, "Standard"},    {&f.eChibanStyle, "Standard"},
      {&f.eTenGaso, "筆界点"},   {&f.eTenMeGaso, "筆界点名"}, {&f.eFudeGaso, "筆"},
      {&f.eChibanGaso, "地番"},  {&f.rZGaso, "Z値"},          {&f.eXInOrg, "0.0"},
      {&f.eYInOrg, "0.0"},       {&f.eZInOrg, "0.0"},         {&f.eXout, "0.0"},
      {&f.eYout, "0.0"},         {&f.eZout, "0.0"},           {&f.eAngleDo, "0.0"},
      {&f.cScale, "1"},          {&f.eGap, "1"},              {&f.outName, ""},
      {&f.StatusBar1, ""},
  };
  for (auto& [edit, text] : texts) EXPECT_EQ(edit->Text(), Sjis(text)) << ui_.DefOf(edit->id).name;

  EXPECT_EQ(f.cTNIchi1.Text(), Sjis("上"));
  EXPECT_EQ(f.cTNIchi2.Text(), Sjis("左下"));
  EXPECT_EQ(f.rZIchi1.Text(), Sjis("下"));
  EXPECT_EQ(f.rZIchi2.Text(), Sjis("左上"));
  EXPECT_EQ(f.cTNIchi2.ItemIndex(), 2);
  EXPECT_EQ(f.rZIchi2.ItemIndex(), 4);
  for (const TComboBox* box : {&f.CCoordRound, &f.CCalcRound, &f.CMensekiRound}) {
    EXPECT_EQ(box->ItemIndex(), -1);
    EXPECT_EQ(box->Text(), "");
  }
  EXPECT_EQ(f.CCoordRound.Items().size(), 10u);
  EXPECT_EQ(f.CCoordRound.Items()[0], Sjis("変更無(有効桁内)"));
  EXPECT_EQ(f.CCalcRound.Items().size(), 9u);
  EXPECT_EQ(f.CMensekiRound.Items()[8], Sjis("少数点以下8位"));

  EXPECT_FALSE(f.RadioButton1.Checked());  // neither "表示" nor "非表示"
  EXPECT_FALSE(f.RadioButton2.Checked());
  EXPECT_TRUE(f.CheckBox1.Checked());
  EXPECT_FALSE(f.cOut.Checked());
  // Not kept in the file: as designed.
  EXPECT_TRUE(f.cDXFext1.Checked());
  EXPECT_FALSE(f.cDXFext2.Checked());
  EXPECT_TRUE(f.c2D.Checked());
  EXPECT_TRUE(f.rSokuKei.Checked());
  EXPECT_TRUE(f.rInm.Checked());
  EXPECT_TRUE(f.rOutm.Checked());
  EXPECT_FALSE(f.rInmm.Checked());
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
  form_->FormCreate();
  TKavrelF& f = *form_;

  EXPECT_EQ(f.Handles().seed, "2000");
  EXPECT_FALSE(f.rTen1.Checked());
  EXPECT_FALSE(f.rTen2.Checked());  // the second button is not touched
  EXPECT_EQ(f.eTenSize.Text(), "0.8");
  EXPECT_EQ(f.cTNIchi1.ItemIndex(), 3);
  EXPECT_EQ(f.cTNIchi1.Text(), Sjis("右"));
  EXPECT_EQ(f.cTNIchi2.ItemIndex(), 8);  // the empty ninth item
  EXPECT_EQ(f.cTNIchi2.Text(), "");
  EXPECT_TRUE(f.RadioButton1.Checked());
  // A text without an index stays shown with nothing selected; an index
  // selects its item, whose text replaces the text read.
  EXPECT_EQ(f.CCoordRound.ItemIndex(), -1);
  EXPECT_EQ(f.CCoordRound.Text(), Sjis("少数点以下3位"));
  EXPECT_EQ(f.CCalcRound.ItemIndex(), -1);
  EXPECT_EQ(f.CCalcRound.Text(), "x");
  EXPECT_EQ(f.CMensekiRound.ItemIndex(), 2);
  EXPECT_EQ(f.CMensekiRound.Text(), Sjis("少数点以下2位"));
  EXPECT_EQ(f.cScale.Text(), "500");
  EXPECT_TRUE(f.cOut.Checked());
  EXPECT_EQ(f.outName.Text(), "C:\\w\\a.dxf");
  EXPECT_EQ(f.eTNSize.Text(), "1.2");  // missing keys give their defaults
}

// The window starts as designed, and every control is written from and read
// into its own field of the record: a record in which each field differs from
// the design comes back whole.
TEST_F(WindowTest, EveryControlIsWrittenFromAndReadIntoItsOwnField) {
  ControlValues c = form_->ReadControls();
  EXPECT_TRUE(c == DesignTimeControls());

  int n = 0;
  for (std::string* e : {&c.eSimaName, &c.eChibanSize, &c.eChibanStyle, &c.eChibanGaso, &c.eFudeGaso,
                         &c.eTenSize, &c.eTenGaso, &c.eTNSize, &c.eTNHanare, &c.eTNStyle, &c.eTenMeGaso,
                         &c.rZSize, &c.rZHanare, &c.rZStyle, &c.rZGaso, &c.eXInOrg, &c.eYInOrg, &c.eZInOrg,
                         &c.eXout, &c.eYout, &c.eZout, &c.eAngleDo, &c.eGap, &c.outName})
    *e = "text" + std::to_string(++n);
  // Each button flipped: every pair still has one button checked.
  for (bool* b : {&c.cDXFext1, &c.cDXFext2, &c.rChiban1, &c.rChiban2, &c.rFude1, &c.rFude2, &c.c2D,
                  &c.rTen1, &c.rTen2, &c.rTN1, &c.RadioButton16, &c.rZ1, &c.rZ2, &c.rSokuKei, &c.rSuuKei,
                  &c.rInmm, &c.rInm, &c.rOutmm, &c.rOutm, &c.RadioButton1, &c.RadioButton2, &c.CheckBox1,
                  &c.cOut})
    *b = !*b;
  for (ComboBox* box : {&c.cTNIchi1, &c.cTNIchi2, &c.rZIchi1, &c.rZIchi2, &c.cScale, &c.CCoordRound,
                        &c.CCalcRound, &c.CMensekiRound}) {
    const std::string tag = std::to_string(++n);
    *box = ComboBox{{"a" + tag, "b" + tag}, 1, "b" + tag};
  }
  form_->WriteControls(c);
  EXPECT_TRUE(form_->ReadControls() == c);
  EXPECT_TRUE(form_->rInmm.Checked() && !form_->rInm.Checked());
  EXPECT_EQ(form_->eTNHanare.Text(), "text9");
  EXPECT_EQ(form_->CMensekiRound.Text(), "b32");
}

// --- Buttons -------------------------------------------------------------------

TEST_F(WindowTest, ClearValuesResetsTheOriginFieldsOnly) {
  form_->FormCreate();
  TKavrelF& f = *form_;
  for (const TEdit* e : {&f.eXInOrg, &f.eYInOrg, &f.eZInOrg, &f.eXout, &f.eYout, &f.eZout, &f.eAngleDo})
    e->SetText("12.5");
  f.cScale.SetItemIndex(4);
  ui_.Click("rInmm");
  ui_.Click("rOutmm");
  f.eTenSize.SetText("0.7");

  ui_.Click("CuteButton1");

  for (const TEdit* e : {&f.eXInOrg, &f.eYInOrg, &f.eZInOrg, &f.eXout, &f.eYout, &f.eZout})
    EXPECT_EQ(e->Text(), "0.0");
  EXPECT_EQ(f.eAngleDo.Text(), "0");
  EXPECT_EQ(f.cScale.Text(), "500");
  EXPECT_TRUE(f.rInmm.Checked());
  EXPECT_FALSE(f.rInm.Checked());
  EXPECT_TRUE(f.rOutmm.Checked());
  EXPECT_EQ(f.eTenSize.Text(), "0.7");
}

TEST_F(WindowTest, FileDialogsFillTheirBoxesAndCancelChangesNothing) {
  form_->FormCreate();
  TKavrelF& f = *form_;
  ui_.dialogAnswers = {std::string("C:\\data\\a.sim"), std::nullopt, std::string("C:\\out\\b.dxf"),
                       std::nullopt};
  ui_.Click("bStoreName");
  EXPECT_EQ(f.eSimaName.Text(), "C:\\data\\a.sim");
  ui_.Click("bStoreName");
  EXPECT_EQ(f.eSimaName.Text(), "C:\\data\\a.sim");
  ui_.Click("Button1");
  EXPECT_EQ(f.outName.Text(), "C:\\out\\b.dxf");
  EXPECT_FALSE(f.cOut.Checked());  // "参照" does not tick "保存"
  ui_.Click("Button1");
  EXPECT_EQ(f.outName.Text(), "C:\\out\\b.dxf");

  ASSERT_EQ(ui_.dialogs.size(), 4u);
  EXPECT_FALSE(ui_.dialogs[0].save);
  EXPECT_EQ(ui_.dialogs[0].defaultExt, ".sim");
  EXPECT_EQ(ui_.dialogs[1].initialName, "C:\\data\\a.sim");  // the dialog keeps its name
  EXPECT_TRUE(ui_.dialogs[2].save);
  EXPECT_EQ(ui_.dialogs[2].defaultExt, ".dxf");
}

TEST_F(WindowTest, HelpOpensTheDocumentOnlyWhenItExists) {
  form_->FormCreate();
  ui_.Click("Button2");
  EXPECT_TRUE(opened_.empty());
  EXPECT_TRUE(ui_.messages.empty());
  helpExists_ = true;
  ui_.Click("Button2");
  EXPECT_EQ(opened_, std::vector<std::string>{"Kavrel.PDF"});
  // "計算" and the two pick buttons (no CAD link yet) do nothing.
  ui_.Click("CuteButton2");
  ui_.Click("CuteButton3");
  ui_.Click("CuteButton4");
  EXPECT_TRUE(ui_.messages.empty());
}

// The current folder first; then the program's folder, so that a start from a
// shortcut or from another folder finds the installed document.
TEST_F(WindowTest, HelpLooksInTheCurrentFolderThenBesideTheProgram) {
  form_->FormCreate();
  struct Case {
    bool inCurrent, besideProgram;
    std::vector<std::string> opened;
  };
  const Case cases[] = {
      {false, false, {}},
      {true, false, {"Kavrel.PDF"}},
      {false, true, {"C:\\Program Files\\Kavrel\\Kavrel.PDF"}},
      {true, true, {"Kavrel.PDF"}},
  };
  for (const Case& c : cases) {
    helpExists_ = c.inCurrent;
    helpBesideProgram_ = c.besideProgram;
    opened_.clear();
    ui_.Click("Button2");
    EXPECT_EQ(opened_, c.opened) << "in the current folder " << c.inCurrent << ", beside the program "
                                 << c.besideProgram;
    EXPECT_TRUE(ui_.messages.empty());
  }
}

// --- The run -------------------------------------------------------------------

// Each control holds its own name (or a choice of its own), so a control saved
// under another's key shows.
TEST_F(WindowTest, RunSavesEveryControlUnderItsKeyInOrderFromNothing) {
  form_->FormCreate();
  TKavrelF& f = *form_;
  for (const TEdit* e : {&f.eTenSize, &f.eTenGaso, &f.eTNSize, &f.eTNHanare, &f.eTNStyle, &f.eTenMeGaso,
                         &f.eFudeGaso, &f.eChibanSize, &f.eChibanStyle, &f.eChibanGaso, &f.rZSize,
                         &f.rZHanare, &f.rZStyle, &f.rZGaso, &f.eXInOrg, &f.eYInOrg, &f.eZInOrg,
                         &f.eAngleDo, &f.eXout, &f.eYout, &f.eZout, &f.eGap, &f.outName})
    e->SetText(ui_.DefOf(e->id).name);
  f.cScale.SetText("cScale");
  ui_.Click("rTen2");
  ui_.Click("rFude2");
  ui_.Click("rZ2");
  ui_.Click("RadioButton1");
  ui_.Click("CheckBox1");  // unticks it
  f.cTNIchi1.SetItemIndex(3);
  f.cTNIchi2.SetItemIndex(8);
  f.rZIchi1.SetItemIndex(-1);
  f.rZIchi2.SetItemIndex(5);
  f.CCoordRound.SetItemIndex(0);
  f.CCalcRound.SetText("typed");
  f.CMensekiRound.SetItemIndex(8);
  f.eSimaName.SetText(base_ + "sample.sim");

  ui_.Click("bKavrel");

  EXPECT_EQ(Read(SettingsFile()),
            FileOf({"[筆界点]", "有無=0", "サイズ=eTenSize", "画層名=eTenGaso",
                    "[筆界点名]", "有無=1", "形状１=3", "形状２=8", "サイズ=eTNSize", "離れ=eTNHanare",
                    "スタイル=eTNStyle", "画層名=eTenMeGaso",
                    "[筆界]", "有無=0", "画層名=eFudeGaso",
                    "[地番]", "有無=1", "サイズ=eChibanSize", "スタイル=eChibanStyle", "画層名=eChibanGaso",
                    "[Z値]", "有無=0", "形状１=-1", "形状２=5", "サイズ=rZSize", "離れ=rZHanare",
                    "スタイル=rZStyle", "画層名=rZGaso",
                    "[変換元]", "X=eXInOrg", "Y=eYInOrg", "Z=eZInOrg", "回転角度=eAngleDo",
                    "[変換先]", "X=eXout", "Y=eYout", "Z=eZout", "縮尺=cScale", "添付=0", "名前=outName",
                    "[面積値]", "表示=1", "座標値丸め=変更無(有効桁内)", "面積値=少数点以下8位", "単位表示=0",
                    "座標値丸め数=0", "面積値数=8", "地番位置からのギャップ=eGap",
                    "[計算値]", "座標値丸め=typed", "座標値丸め数=-1"}));
  // The run itself stopped at the first size that is no number.
  EXPECT_EQ(Messages(), std::vector<std::string>{Sjis("'eTenSize' は浮動小数点数ではありません")});
}

TEST_F(WindowTest, NoSimaNameOrNoOutputNameTouchesNothing) {
  form_->FormCreate();
  TKavrelF& f = *form_;
  ui_.Click("bKavrel");
  f.eSimaName.SetText(Sample());
  ui_.Click("cOut");  // "保存" without a name
  ui_.Click("bKavrel");

  EXPECT_EQ(Messages(), (std::vector<std::string>{Sjis("SIMAファイル名が指定されていません"),
                                                  Sjis("出力DXFファイル名が指定されていません")}));
  EXPECT_EQ(ui_.messages[0].kind, MessageKind::Notice);
  EXPECT_EQ(f.StatusBar1.Text(), "");
  EXPECT_EQ(f.outName.Text(), "");
  EXPECT_TRUE(kvtest::ListDir(folder_).empty());  // no settings, no lists
  EXPECT_EQ(ui_.processCount, 0);
}

TEST_F(WindowTest, PointSizeThatIsNoNumberStopsTheRunAfterTheListsExist) {
  form_->FormCreate();
  TKavrelF& f = *form_;
  f.eSimaName.SetText(Sample());
  f.eTenSize.SetText("abc");
  ui_.Click("bKavrel");

  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].text, Sjis("'abc' は浮動小数点数ではありません"));
  EXPECT_EQ(ui_.messages[0].kind, MessageKind::Error);
  EXPECT_EQ(f.StatusBar1.Text(), Sjis("実行中"));  // the stopped run never ends
  EXPECT_TRUE(Exists(SettingsFile()));
  // The generated name is shown; its two lists exist, empty; no drawing.
  std::string out = f.outName.Text();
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

TEST_F(WindowTest, SimaFileThatCannotBeOpenedFailsTheDrawingAndEnds) {
  form_->FormCreate();
  TKavrelF& f = *form_;
  f.eSimaName.SetText(base_ + "missing.sim");
  ui_.Click("cOut");
  f.outName.SetText(base_ + "a.dxf");
  ui_.Click("bKavrel");

  EXPECT_EQ(Messages(), std::vector<std::string>{Sjis("DXFの作成に失敗しました")});
  EXPECT_EQ(f.StatusBar1.Text(), Sjis("終 了"));
  EXPECT_EQ(f.outName.Text(), base_ + "a.dxf");  // a ticked name is used as typed
  EXPECT_TRUE(Exists(base_ + "a.err"));
  EXPECT_TRUE(Exists(base_ + "a.war"));
  EXPECT_TRUE(handedOff_.empty());
}

TEST_F(WindowTest, RunWritesTheDrawingHandsItOffAndKeepsCountingHandles) {
  form_->FormCreate();
  TKavrelF& f = *form_;
  f.eSimaName.SetText(Sample());
  // A second press and a close while the run lets messages through.
  int nested = 0;
  ui_.onProcessMessages = [&] {
    if (nested++ > 0) return;
    ui_.Click("bKavrel");
    EXPECT_FALSE(ui_.UserClose());
    EXPECT_EQ(f.StatusBar1.Text(), Sjis("実行中"));
  };
  ui_.Click("bKavrel");
  ui_.onProcessMessages = nullptr;

  std::string first = f.outName.Text();
  EXPECT_EQ(f.StatusBar1.Text(), Sjis("終 了"));
  EXPECT_EQ(first.rfind(folder_, 0), 0u) << first;
  EXPECT_TRUE(Exists(first));
  EXPECT_EQ(handedOff_, std::vector<std::string>{first});  // one run only
  EXPECT_TRUE(ui_.Closed());                               // the close waited for the run's end
  // The pass's notice (the sample has entries in its lists) came as a message box.
  bool listed = !Read(ChangeExtension(first, ".err")).empty() || !Read(ChangeExtension(first, ".war")).empty();
  EXPECT_EQ(ui_.messages.size(), listed ? 1u : 0u);

  uint64_t afterFirst = f.Handles().last;
  EXPECT_GT(afterFirst, 0x111Du);
  ui_.Click("cOut");
  f.outName.SetText(base_ + "second.dxf");
  ui_.Click("bKavrel");
  EXPECT_TRUE(Exists(base_ + "second.dxf"));
  EXPECT_EQ(f.Handles().last - afterFirst, afterFirst - 0x111Du);
  EXPECT_EQ(f.Options().OutputName, base_ + "second.dxf");
}

TEST_F(WindowTest, AUtf8FileEndsWithTheCountOfReplacedCharacters) {
  form_->FormCreate();
  TKavrelF& f = *form_;
  kvtest::WriteBytes(base_ + "utf8.sim", "\xEF\xBB\xBF" "A01,1,\xE6\x9D\xAD\xE2\x82\xAC,1.000,2.000,\r\n");  // 杭€
  f.eSimaName.SetText(base_ + "utf8.sim");
  ui_.Click("cOut");
  f.outName.SetText(base_ + "utf8.dxf");
  ui_.Click("bKavrel");
  EXPECT_EQ(Messages(), std::vector<std::string>{Sjis("シフトJISで表せない文字 1 個を「?」に置き換えました。")});
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].kind, MessageKind::Notice);
  EXPECT_NE(Read(base_ + "utf8.dxf").find(Sjis("杭?")), std::string::npos);
  EXPECT_EQ(f.StatusBar1.Text(), Sjis("終 了"));
}

TEST_F(WindowTest, ARunThatALineStopsSaysWhichLine) {
  form_->FormCreate();
  TKavrelF& f = *form_;
  kvtest::WriteBytes(base_ + "bad.sim", "A00,\r\nA01,x,P1,1.000,2.000,\r\n");
  f.eSimaName.SetText(base_ + "bad.sim");
  ui_.Click("cOut");
  f.outName.SetText(base_ + "bad.dxf");
  ui_.Click("bKavrel");
  EXPECT_EQ(Messages(), std::vector<std::string>{Sjis("'x' は整数ではありません\r（bad.sim 2行目）")});
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].kind, MessageKind::Error);
  EXPECT_FALSE(Exists(base_ + "bad.dxf"));
}

}  // namespace
}  // namespace kv
