// The remembered windows of the running CAD (CadLink), the rules that tell its
// main window, text window, command line and panes by title and class, and the searches.
#pragma once
#include <cstdint>
#include <string_view>

#include "platform/WindowFunctions.h"

namespace kv {

// The link to the running CAD. Every handle starts empty and is replaced by a
// search that finds a window. Every search first drops the remembered windows
// that are gone or belong to another process than the CAD found now, so a CAD
// closed and started again is found again; between searches a handle may
// still name a window that is gone, so every user tests it with IsWindow first.
struct CadLink {
  WindowFunctions* win = nullptr;  // how the CAD is reached; set once
  WindowId MainWindow = 0;         // receives every command string
  std::uint32_t ProcessId = 0;     // owner of MainWindow; later searches accept only its windows
  WindowId TextWindow = 0;         // the separate window with the command history
  WindowId TextHistoryPane = 0;    // its child titled "MountTam"
  WindowId FloatingCommandLine = 0;
  WindowId InputPane = 0;   // shows the command prompt while the CAD is idle
  WindowId OutputPane = 0;  // the command line's history part
  // A pick or a hand-off is in progress. Its waits let the window handle
  // clicks, and another pick, hand-off or run must then do nothing.
  bool busy = false;
};

// The rules, as tests on a window's title and class name (code page 932
// bytes, case-sensitive). A window with an empty title matches none of them.
//
// The CAD's main window: a title that begins with "AutoCAD ", "Autodesk " or
// "ACAD" and a class that begins with "Afx:" and contains ":8:" or contains one
// of "AfxMDIFrame10u" ... "AfxMDIFrame140u"; or a title that begins with
// "DraftSight" and a class that contains "QPopup".
bool HasCadTitle(std::string_view title);  // the title half; the class is read only then
bool IsCadMainWindow(std::string_view title, std::string_view className);
// A text window candidate (the process is tested apart): a title that begins
// with "AutoCAD ", contains "テキスト ウィンドウ", and a class that begins with
// "Afx:" and contains ":b:"; or the title "コマンド ウィンドウ" exactly (any class).
bool IsTextWindowCandidate(std::string_view title, std::string_view className);
bool TextWindowNeedsClass(std::string_view title);  // the class is read only then
// The floating command line: a title that contains "コマンド ライン" and a class
// that begins with "Afx:" and contains ":8:". Any process.
bool IsFloatingCommandLine(std::string_view title, std::string_view className);
// A pane of the command line, by its whole title: "Headlands" and "input" are
// the input pane, "MountTam" and "output" the output pane.
enum class PaneKind { None, Input, Output };
PaneKind PaneOfTitle(std::string_view title);

// The searches over the window functions.

// MainWindow, searched among the top-level windows (the first match wins,
// and gives ProcessId) when the remembered one is gone or now names a window
// of another process; then drops the other windows that are not the CAD's.
WindowId FindCadWindow(CadLink& link);
bool IsCadRunning(CadLink& link);
// FindCadWindow, then makes the main window the foreground window; false
// when there is no CAD.
bool BringCadToFront(CadLink& link);
// Forgets TextWindow and searches it afresh among ProcessId's windows.
WindowId FindTextWindow(CadLink& link);
// The text window search without forgetting one that is still the CAD's,
// then its "MountTam" descendant.
WindowId FindTextHistoryPane(CadLink& link);
void FindFloatingCommandLine(CadLink& link);
// Input and output panes among the descendants of `parent`; stops when both
// are set.
void MatchPanes(CadLink& link, WindowId parent);
// The pane when valid, searching the docked command line, the floating one
// and the text window in turn when it is not; 0 when none holds it.
WindowId FindInputPane(CadLink& link);
WindowId FindOutputPane(CadLink& link);

}  // namespace kv
