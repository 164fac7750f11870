// Which windows count as the CAD, its text window, command line and panes, and
// what the searches remember.
#include <gtest/gtest.h>

#include "FakeWindows.h"
#include "cadlink/Discovery.h"
#include "text/Literals.h"

namespace {

using kvtest::CadProduct;
using kvtest::FakeWindows;
using kvtest::Sjis;

struct RuleCase {
  const char* title;  // UTF-8
  const char* cls;
  bool main;
  bool textCandidate;
};

TEST(CadDiscoveryRules, MainAndTextWindowByTitleAndClass) {
  const RuleCase cases[] = {
      {"AutoCAD 2010 - [a.dwg]", "Afx:00400000:8:00010003:0:0", true, false},
      {"AutoCAD 2010 - [a.dwg]", "Afx:00400000:b:00010003:0:0", false, false},
      {"AutoCAD テキスト ウィンドウ - a.dwg", "Afx:00400000:b:00010003:0:0", false, true},
      {"AutoCAD テキスト ウィンドウ - a.dwg", "Afx:00400000:8:00010003:0:0", true, false},
      {"AutoCAD テキスト ウィンドウ", "Xfx:00400000:b:0", false, false},
      {"Autodesk AutoCAD 2014", "Afx:1:8:2", true, false},
      {"ACADx", "Afx:1:8:2", true, false},
      {"AutoCAD 2021", "AfxMDIFrame140u", true, false},
      {"AutoCAD 2021", "xxAfxMDIFrame10uxx", true, false},
      {"AutoCAD 2021", "AfxMDIFrame150u", false, false},
      {"AutoCAD 2021", "AfxMDIFrame11u", false, false},
      {"AutoCAD 2021", "Afx:1:9:2", false, false},
      {"AutoCAD 2021", "afx:1:8:2", false, false},
      {"AutoCAD-2021", "Afx:1:8:2", false, false},
      {"AutoCAD", "Afx:1:8:2", false, false},
      {"autocad 2021", "Afx:1:8:2", false, false},
      {"Notepad", "Afx:1:8:2", false, false},
      {"", "Afx:1:8:2", false, false},
      {"DraftSight 2019", "Qt5QWindowQPopup", true, false},
      {"DraftSight", "QPopup", true, false},
      {"DraftSight 2019", "Qt5QWindowIcon", false, false},
      {"DraftSigh", "QPopup", false, false},
      {"コマンド ウィンドウ", "anything", false, true},
      {"コマンド ウィンドウ ", "anything", false, false},
      {"コマンド ウィンドウ2", "anything", false, false},
      {"テキスト ウィンドウ", "Afx:1:b:2", false, false},
  };
  for (const RuleCase& c : cases) {
    std::string title = Sjis(c.title);
    SCOPED_TRACE(std::string(c.title) + " / " + c.cls);
    EXPECT_EQ(kv::IsCadMainWindow(title, c.cls), c.main);
    EXPECT_EQ(kv::IsTextWindowCandidate(title, c.cls), c.textCandidate);
  }
}

TEST(CadDiscoveryRules, FloatingCommandLineAndPanes) {
  EXPECT_TRUE(kv::IsFloatingCommandLine(Sjis("コマンド ライン"), "Afx:1:8:2"));
  EXPECT_TRUE(kv::IsFloatingCommandLine(Sjis("AutoCAD コマンド ライン x"), "Afx:1:8:2"));
  EXPECT_FALSE(kv::IsFloatingCommandLine(Sjis("コマンド ライン"), "Afx:1:b:2"));
  EXPECT_FALSE(kv::IsFloatingCommandLine(Sjis("コマンドライン"), "Afx:1:8:2"));

  const std::pair<const char*, kv::PaneKind> panes[] = {
      {"Headlands", kv::PaneKind::Input}, {"input", kv::PaneKind::Input},     {"MountTam", kv::PaneKind::Output},
      {"output", kv::PaneKind::Output},   {"input ", kv::PaneKind::None},     {"Input", kv::PaneKind::None},
      {"OUTPUT", kv::PaneKind::None},     {"Headlands2", kv::PaneKind::None}, {"", kv::PaneKind::None},
  };
  for (const auto& [title, kind] : panes) EXPECT_EQ(kv::PaneOfTitle(title), kind) << "'" << title << "'";
}

TEST(CadDiscoverySearch, NoCadWindow) {
  FakeWindows desk;
  desk.Add("Notepad", "Notepad", 5);
  desk.Add("AutoCAD", "Afx:1:8:2", 5);          // no blank after the name
  desk.Add("AutoCAD 2010", "SomethingElse", 5);  // prefix, but no class fits
  kv::CadLink link;
  link.win = &desk;
  EXPECT_EQ(kv::FindCadWindow(link), 0u);
  EXPECT_FALSE(kv::IsCadRunning(link));
  EXPECT_FALSE(kv::BringCadToFront(link));
  EXPECT_EQ(kv::FindInputPane(link), 0u);
  EXPECT_EQ(kv::FindOutputPane(link), 0u);
  EXPECT_EQ(link.ProcessId, 0u);
  EXPECT_TRUE(desk.events.empty());  // nothing brought to front
}

TEST(CadDiscoverySearch, FirstListedCadWinsAndIsRememberedUntilItCloses) {
  FakeWindows desk;
  auto first = kvtest::AddFakeCad(desk, CadProduct::DraftSight, 41);
  auto second = kvtest::AddFakeCad(desk, CadProduct::AutoCad, 42);
  kv::CadLink link;
  link.win = &desk;
  EXPECT_EQ(kv::FindCadWindow(link), first.main);
  EXPECT_EQ(link.ProcessId, 41u);
  EXPECT_TRUE(kv::BringCadToFront(link));
  EXPECT_EQ(desk.events.back(), "foreground DraftSight - [Drawing1]");
  EXPECT_EQ(kv::FindInputPane(link), first.input);
  EXPECT_EQ(kv::FindOutputPane(link), first.output);

  desk.Close(first.main);
  desk.Close(first.textWindow);
  EXPECT_EQ(kv::FindCadWindow(link), second.main);
  EXPECT_EQ(link.ProcessId, 42u);
  // The old panes are gone: forgotten, and both searched afresh in the new CAD.
  EXPECT_EQ(link.InputPane, 0u);
  EXPECT_EQ(link.OutputPane, 0u);
  EXPECT_EQ(kv::FindInputPane(link), second.input);
  EXPECT_EQ(kv::FindOutputPane(link), second.output);
}

// A CAD lists its command line's output pane before the input pane. Closed
// and started again, its new panes are found, and so are its text window and
// history pane.
TEST(CadDiscoverySearch, ACadStartedAgainIsFoundAgain) {
  FakeWindows desk;
  auto first = kvtest::AddFakeCad(desk, CadProduct::AutoCad, 61, true, kvtest::PaneOrder::OutputFirst);
  kv::CadLink link;
  link.win = &desk;
  ASSERT_EQ(kv::FindInputPane(link), first.input);
  ASSERT_EQ(kv::FindOutputPane(link), first.output);
  ASSERT_EQ(kv::FindTextHistoryPane(link), first.historyPane);
  ASSERT_EQ(kv::FindTextWindow(link), first.textWindow);

  desk.Close(first.main);
  desk.Close(first.textWindow);
  auto second = kvtest::AddFakeCad(desk, CadProduct::AutoCad, 62, true, kvtest::PaneOrder::OutputFirst);
  EXPECT_EQ(kv::FindInputPane(link), second.input);
  EXPECT_EQ(kv::FindOutputPane(link), second.output);
  EXPECT_EQ(link.MainWindow, second.main);
  EXPECT_EQ(kv::FindTextHistoryPane(link), second.historyPane);
  EXPECT_EQ(link.TextWindow, second.textWindow);
}

// The window system may give the handles of a closed CAD's windows to windows
// of other programs: a handle that names a window of another process than
// the CAD found now is dropped, whatever the window is.
TEST(CadDiscoverySearch, AHandleThatNowNamesAnotherProgramsWindowIsDropped) {
  FakeWindows desk;
  auto first = kvtest::AddFakeCad(desk, CadProduct::AutoCad, 61);
  kv::CadLink link;
  link.win = &desk;
  ASSERT_EQ(kv::FindInputPane(link), first.input);
  ASSERT_EQ(kv::FindOutputPane(link), first.output);
  ASSERT_EQ(kv::FindTextHistoryPane(link), first.historyPane);

  desk.Close(first.main);
  desk.Close(first.textWindow);
  auto second = kvtest::AddFakeCad(desk, CadProduct::DraftSight, 62);
  desk.Recycle(first.main, "Notepad", "Notepad", 70);
  desk.Recycle(first.input, "Headlands", "Edit", 70, first.main);
  desk.W(first.input).text = std::string(kv::lit::kCadCommandPrompt);
  desk.Recycle(first.textWindow, "Notepad", "Notepad", 71);
  desk.Recycle(first.historyPane, "MountTam", "Edit", 71, first.textWindow);

  EXPECT_EQ(kv::FindCadWindow(link), second.main);
  EXPECT_EQ(link.ProcessId, 62u);
  EXPECT_EQ(kv::FindInputPane(link), second.input);
  EXPECT_EQ(kv::FindOutputPane(link), second.output);
  EXPECT_EQ(kv::FindTextHistoryPane(link), second.historyPane);
  EXPECT_TRUE(kv::BringCadToFront(link));
  EXPECT_EQ(desk.events.back(), "foreground DraftSight - [Drawing1]");
}

TEST(CadDiscoverySearch, TextWindowOfTheCadsOwnProcessOnly) {
  FakeWindows desk;
  // Another process's text window is listed before the CAD's own.
  desk.Add("AutoCAD " + Sjis("テキスト ウィンドウ"), "Afx:1:b:2", 7);
  auto cad = kvtest::AddFakeCad(desk, CadProduct::AutoCad, 8);
  kv::CadLink link;
  link.win = &desk;
  // Without a main window search ProcessId is 0: no candidate is ours.
  EXPECT_EQ(kv::FindTextWindow(link), 0u);
  kv::FindCadWindow(link);
  EXPECT_EQ(kv::FindTextWindow(link), cad.textWindow);
  EXPECT_EQ(kv::FindTextHistoryPane(link), cad.historyPane);

  // FindTextWindow forgets first; FindTextHistoryPane keeps a text window
  // and a pane that are still there when its search finds nothing.
  desk.W(cad.textWindow).title = "renamed";
  EXPECT_EQ(kv::FindTextHistoryPane(link), cad.historyPane);
  EXPECT_EQ(link.TextWindow, cad.textWindow);
  EXPECT_EQ(kv::FindTextWindow(link), 0u);
  EXPECT_EQ(kv::FindTextHistoryPane(link), cad.historyPane);
  // Closed, they are forgotten before the next search.
  desk.Close(cad.textWindow);
  EXPECT_EQ(kv::FindTextHistoryPane(link), 0u);
  EXPECT_EQ(link.TextHistoryPane, 0u);
}

TEST(CadDiscoverySearch, PanesInTheFloatingCommandLineOrTheTextWindow) {
  FakeWindows desk;
  auto main = desk.Add("AutoCAD 2010", "Afx:1:8:2", 9);
  desk.Add("", "CommandBar", 9, main);  // docked bar, empty: the command line floats
  auto floating = desk.Add(Sjis("コマンド ライン"), "Afx:1:8:2", 9);
  auto in = desk.Add("input", "Edit", 9, floating);
  auto out = desk.Add("output", "Edit", 9, floating);
  kv::CadLink link;
  link.win = &desk;
  EXPECT_EQ(kv::FindInputPane(link), in);
  EXPECT_EQ(kv::FindOutputPane(link), out);
  EXPECT_EQ(link.FloatingCommandLine, floating);

  // Without a floating command line the text window holds them.
  FakeWindows desk2;
  auto main2 = desk2.Add("ACAD", "AfxMDIFrame80u", 3);
  auto text = desk2.Add(Sjis("コマンド ウィンドウ"), "Whatever", 3);
  auto box = desk2.Add("", "Box", 3, text);
  auto in2 = desk2.Add("Headlands", "Edit", 3, box);
  desk2.Add("input ", "Edit", 3, box);  // not a pane: trailing blank
  kv::CadLink link2;
  link2.win = &desk2;
  EXPECT_EQ(kv::FindInputPane(link2), in2);
  EXPECT_EQ(kv::FindOutputPane(link2), 0u);
  EXPECT_EQ(link2.MainWindow, main2);
}

TEST(CadDiscoverySearch, AValidPaneIsReusedWithoutLookingAtItsTitleAgain) {
  FakeWindows desk;
  auto cad = kvtest::AddFakeCad(desk, CadProduct::AutoCad, 2);
  kv::CadLink link;
  link.win = &desk;
  ASSERT_EQ(kv::FindInputPane(link), cad.input);
  desk.W(cad.input).title = "renamed";
  EXPECT_EQ(kv::FindInputPane(link), cad.input);
}

}  // namespace
