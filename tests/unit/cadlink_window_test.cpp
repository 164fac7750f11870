// The main window with the CAD link over a scripted desktop: the hand-off after
// a run, the two pick buttons filling their boxes, and what a click does while
// the link waits for the CAD.
#include <gtest/gtest.h>

#include "FakeWindows.h"
#include "TestFiles.h"
#include "platform/ControlsHeadless.h"
#include "shell/MainWindow.h"
#include "text/Literals.h"

namespace {

using kvtest::Sjis;

// SetUp starts the scripted CAD on process id 50, with a layer listing of "0" and "筆". It points
// the link at the scripted desk and gives the window a temporary settings folder. WindowCreate
// runs before any test clicks.
class CadWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cad_ = kvtest::AddFakeCad(desk_, kvtest::CadProduct::AutoCad, 50);
    link_.win = &desk_;
    script_.layers = "\"0\"\r\n\"" + Sjis("筆") + "\"\r\n";
    kvtest::ScriptCad(desk_, cad_, script_);
    folder_ = kvtest::MakeTempDir("cadwindow");
    kv::WindowServices s;
    s.settingsFolder = [this] { return folder_; };
    s.cadLink = &link_;
    form_ = std::make_unique<kv::MainWindow>(ui_, s);
    form_->WindowCreate();
  }
  // Returns the texts of every message the window showed, oldest first.
  std::vector<std::string> Messages() const {
    std::vector<std::string> m;
    for (const auto& msg : ui_.messages) m.push_back(msg.text);
    return m;
  }

  kvtest::FakeWindows desk_;
  kvtest::FakeCad cad_;
  kvtest::CadScript script_;
  kv::CadLink link_;
  kv::HeadlessForm ui_{kv::MainWindowDef()};
  std::unique_ptr<kv::MainWindow> form_;
  std::string folder_;
};

// A run writes the drawing and then hands it to the CAD. The first-start settings ask for five
// layers, "筆" is skipped because the listing already has it, and -INSERT uses the output name the
// run put in its box. The CAD's done text is the last message, while the status bar keeps the
// run's finished text.
TEST_F(CadWindowTest, ARunHandsTheDrawingWithItsLayersToTheCad) {
  form_->simaNameEdit.SetText(kvtest::SourceDir() + "/examples/sample.sim");
  ui_.Click("runButton");
  const std::string out = form_->outputNameEdit.Text();
  ASSERT_FALSE(out.empty());
  // The layers of the first start's settings; "筆" is in the CAD already.
  std::vector<std::string> expected{"\x03-LAYER ? *\r\r"};
  for (auto [name, colour] : {std::pair{"筆界点", "0,0,255"}, {"筆界点名", "0,0,128"}, {"地番", "0,255,0"},
                              {"Z値", "0,255,0"}}) {
    std::string n = Sjis(name);
    expected.push_back("\x03-LAYER N " + n + "\rC\rT\r" + colour + "\r" + n + "\r\r");
  }
  expected.push_back("\x03_filedia 0\n");
  expected.push_back("\x03-INSERT\r\"" + out + "\"\rS 1\rR 0\rB 0,0\r0,0\r");
  expected.push_back("\x03_filedia 1\n");
  expected.push_back("\x03_zoom _e\r");
  EXPECT_EQ(desk_.Commands(), expected);
  ASSERT_FALSE(Messages().empty());
  EXPECT_EQ(Messages().back(), std::string(kv::lit::kCadDone));
  EXPECT_EQ(form_->statusBar.Text(), std::string(kv::lit::kFinished));
}

// The CAD is closed and started again while the window stays open; its
// command line lists the output pane before the input pane.
TEST_F(CadWindowTest, ACadClosedAndStartedAgainIsFoundAgain) {
  form_->simaNameEdit.SetText(kvtest::SourceDir() + "/examples/sample.sim");
  // Each round closes the main and text windows and starts a new CAD whose command line lists its
  // output pane first. The run must find the new main window for all nine sends and show only the
  // done text. The picks after the loop go to the last CAD started.
  for (std::uint32_t pid : {51u, 52u}) {
    desk_.Close(cad_.main);
    desk_.Close(cad_.textWindow);
    cad_ = kvtest::AddFakeCad(desk_, kvtest::CadProduct::AutoCad, pid, true, kvtest::PaneOrder::OutputFirst);
    kvtest::ScriptCad(desk_, cad_, script_);
    desk_.sent.clear();
    ui_.messages.clear();
    ui_.Click("runButton");
    EXPECT_EQ(Messages(), (std::vector<std::string>{std::string(kv::lit::kCadDone)})) << pid;
    ASSERT_EQ(desk_.sent.size(), 9u) << pid;
    for (const kvtest::SentCopyData& s : desk_.sent) EXPECT_EQ(s.to, cad_.main);
  }
  script_.answer = {"X = 12.345  Y = 67.89  Z = 0.0"};
  ui_.Click("pickOriginButton");
  EXPECT_EQ(form_->drawingOriginXEdit.Text(), "12.345");
  script_.answer = {"距離 = 1、 XY 平面の角度 = 135、 XY 平面からの角度 = 0", "デルタ X = 1"};
  ui_.Click("pickRotationButton");
  EXPECT_EQ(form_->rotationEdit.Text(), "315.000000");
}

TEST_F(CadWindowTest, APickFillsItsBoxes) {
  script_.answer = {"X = 12.345  Y = 67.89  Z = 0.0"};
  ui_.Click("pickOriginButton");
  EXPECT_EQ(form_->drawingOriginXEdit.Text(), "12.345");
  EXPECT_EQ(form_->drawingOriginYEdit.Text(), "67.89");
  EXPECT_EQ(form_->drawingOriginZEdit.Text(), "0.0");

  script_.answer = {"距離 = 1、 XY 平面の角度 = 135、 XY 平面からの角度 = 0", "デルタ X = 1"};
  ui_.Click("pickRotationButton");
  EXPECT_EQ(form_->rotationEdit.Text(), "315.000000");
  // The axes are read once the CAD has answered: switched during the wait.
  desk_.events.clear();
  // The axes radio is switched before the first poll, while the pick waits. The pick reads the
  // axes only after the answer, so 135 passes through unchanged, and no message is shown.
  auto cadSleep = desk_.onSleep;
  desk_.onSleep = [&] {
    if (script_.polls == 0) ui_.Click("mathAxesRadio");
    cadSleep();
  };
  ui_.Click("pickRotationButton");
  EXPECT_EQ(form_->rotationEdit.Text(), "135");
  EXPECT_TRUE(Messages().empty());
}

// The box keeps its old "12". The single error message is the quoted text followed by
// kNotRealTail.
TEST_F(CadWindowTest, AnAngleThatIsNoNumberLeavesTheBoxWithTheConversionError) {
  form_->rotationEdit.SetText("12");
  script_.answer = {"平面の角度 = abc、", "デルタ X = 1"};
  ui_.Click("pickRotationButton");
  EXPECT_EQ(form_->rotationEdit.Text(), "12");
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].text, "'abc" + std::string(kv::lit::kNotRealTail));
  EXPECT_EQ(ui_.messages[0].kind, kv::MessageKind::Error);
}

// At the second poll the run click and the second pick do nothing, and UserClose returns false.
// The empty status bar shows that no run started. Once the pick has filled its box, the pending
// close goes through.
TEST_F(CadWindowTest, ClicksWhileThePickWaitsDoNothingAndACloseWaitsForIt) {
  form_->simaNameEdit.SetText(kvtest::SourceDir() + "/examples/sample.sim");
  script_.answer = {"X = 1  Y = 2  Z = 3"};
  script_.pollsToAnswer = 3;
  auto cadSleep = desk_.onSleep;
  bool closed = true;
  desk_.onSleep = [&] {
    if (script_.polls == 1) {
      ui_.Click("runButton");           // no run
      ui_.Click("pickRotationButton");  // no second pick
      closed = ui_.UserClose();
    }
    cadSleep();
  };
  ui_.Click("pickOriginButton");
  EXPECT_FALSE(closed);
  EXPECT_EQ(form_->drawingOriginXEdit.Text(), "12.345");
  EXPECT_EQ(desk_.Commands(), (std::vector<std::string>{"\x03ID ", "'SETVAR LASTPOINT\r", "\x03"}));
  EXPECT_TRUE(form_->statusBar.Text().empty());
  EXPECT_TRUE(Messages().empty());
  EXPECT_TRUE(ui_.Closed());  // once the pick was done
}

TEST_F(CadWindowTest, APickDuringARunDoesNothing) {
  form_->simaNameEdit.SetText(kvtest::SourceDir() + "/examples/sample.sim");
  bool clicked = false;
  // The first message pump of the run clicks the origin pick. The link is busy with the hand-off,
  // so no ID command is ever sent.
  ui_.onProcessMessages = [&] {
    if (!clicked) clicked = true, ui_.Click("pickOriginButton");
  };
  ui_.Click("runButton");
  EXPECT_TRUE(clicked);
  for (const std::string& c : desk_.Commands()) EXPECT_NE(c, "\x03ID ");
}

}  // namespace
