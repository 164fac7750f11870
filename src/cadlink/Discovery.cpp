/*
 * Finds the running CAD's windows by title, class and owning process, and keeps them in CadLink
 * between calls. FindCadWindow fixes the main window and its process first. The other searches
 * then accept only that process's windows, the floating command line excepted, and each begins by
 * dropping remembered handles that are gone or now belong to another process. FindPane tries the
 * docked command line, then the floating one, then the text window, and each match fills both pane
 * fields.
 */
#include "cadlink/Discovery.h"

#include <string>

#include "text/Literals.h"

namespace kv {
namespace {

// substr clamps to the text's length, so a head longer than the text just fails.
bool BeginsWith(std::string_view text, std::string_view head) { return text.substr(0, head.size()) == head; }
bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

bool IsAfxFrameClass(std::string_view cls) { return BeginsWith(cls, "Afx:") && Contains(cls, ":8:"); }

bool IsMdiFrameClass(std::string_view cls) {
  // Tries the fourteen names AfxMDIFrame10u, 20u, ..., 140u.
  for (int n = 10; n <= 140; n += 10) {
    if (Contains(cls, "AfxMDIFrame" + std::to_string(n) + "u")) return true;
  }
  return false;
}

bool Valid(CadLink& link, WindowId w) { return w != 0 && link.win->IsWindow(w); }

// A remembered window still names a window of the CAD's process. A closed
// window's handle may name another program's window later.
bool OfTheCad(CadLink& link, WindowId w) { return Valid(link, w) && link.win->ProcessId(w) == link.ProcessId; }

// Every search starts by dropping the remembered windows that are gone or
// belong to another process than the CAD found now.
void ForgetStaleWindows(CadLink& link) {
  // MainWindow is left out here; FindCadWindow tests it itself.
  for (WindowId* w : {&link.TextWindow, &link.TextHistoryPane, &link.FloatingCommandLine, &link.InputPane,
                      &link.OutputPane}) {
    if (*w && !OfTheCad(link, *w)) *w = 0;
  }
}

enum class Pane { Input, Output };

// A reference, so FindPane tests the very field MatchPanes writes.
WindowId& Field(CadLink& link, Pane pane) { return pane == Pane::Input ? link.InputPane : link.OutputPane; }

WindowId FindPane(CadLink& link, Pane pane) {
  FindCadWindow(link);
  // Searches only when the pane is invalid and a main window exists; a still-valid pane comes back
  // without enumerating.
  if (Valid(link, link.MainWindow) && !Valid(link, Field(link, pane))) {
    MatchPanes(link, link.MainWindow);
    if (!Valid(link, Field(link, pane))) {
      FindFloatingCommandLine(link);
      if (Valid(link, link.FloatingCommandLine)) {
        MatchPanes(link, link.FloatingCommandLine);
      } else if (WindowId text = FindTextWindow(link)) {
        MatchPanes(link, text);
      }
    }
  }
  return Valid(link, Field(link, pane)) ? Field(link, pane) : 0;
}

// The text window enumeration shared by FindTextWindow and FindTextHistoryPane.
void SearchTextWindow(CadLink& link) {
  ForgetStaleWindows(link);
  WindowFunctions& win = *link.win;
  // The first match wins. With none, TextWindow keeps what ForgetStaleWindows left: 0 after
  // FindTextWindow, possibly the earlier one after FindTextHistoryPane.
  for (WindowId w : win.TopLevelWindows()) {
    std::string title = win.Title(w);
    if (title.empty()) continue;
    // Only the "AutoCAD " rule tests the class, so only then is it read.
    std::string cls = TextWindowNeedsClass(title) ? win.ClassName(w) : std::string();
    if (IsTextWindowCandidate(title, cls) && win.ProcessId(w) == link.ProcessId) {
      link.TextWindow = w;
      return;
    }
  }
}

}  // namespace

bool HasCadTitle(std::string_view title) {
  return BeginsWith(title, "AutoCAD ") || BeginsWith(title, "Autodesk ") || BeginsWith(title, "ACAD") ||
         BeginsWith(title, "DraftSight");
}

bool IsCadMainWindow(std::string_view title, std::string_view cls) {
  if (title.empty()) return false;
  if (BeginsWith(title, "AutoCAD ") || BeginsWith(title, "Autodesk ") || BeginsWith(title, "ACAD")) {
    return IsAfxFrameClass(cls) || IsMdiFrameClass(cls);
  }
  if (BeginsWith(title, "DraftSight")) return Contains(cls, "QPopup");
  return false;
}

bool TextWindowNeedsClass(std::string_view title) { return BeginsWith(title, "AutoCAD "); }

bool IsTextWindowCandidate(std::string_view title, std::string_view cls) {
  if (title.empty()) return false;
  if (BeginsWith(title, "AutoCAD ")) {
    return BeginsWith(cls, "Afx:") && Contains(cls, ":b:") && Contains(title, lit::kCadTextWindowTitle);
  }
  return title == lit::kCadCommandWindowTitle;
}

bool IsFloatingCommandLine(std::string_view title, std::string_view cls) {
  return !title.empty() && Contains(title, lit::kCadFloatingCommandLine) && IsAfxFrameClass(cls);
}

PaneKind PaneOfTitle(std::string_view title) {
  if (title == "Headlands" || title == "input") return PaneKind::Input;
  if (title == "MountTam" || title == "output") return PaneKind::Output;
  return PaneKind::None;
}

WindowId FindCadWindow(CadLink& link) {
  // A main window still of the CAD's process is kept without enumerating; otherwise it is cleared,
  // so a failed search leaves 0.
  if (!OfTheCad(link, link.MainWindow)) {
    link.MainWindow = 0;
    WindowFunctions& win = *link.win;
    for (WindowId w : win.TopLevelWindows()) {
      std::string title = win.Title(w);
      if (title.empty() || !HasCadTitle(title)) continue;
      if (IsCadMainWindow(title, win.ClassName(w))) {
        link.MainWindow = w;
        // ProcessId is set only here, with MainWindow.
        link.ProcessId = win.ProcessId(w);
        break;
      }
    }
  }
  // After a new main window is found, this drops the previous process's windows.
  ForgetStaleWindows(link);
  return link.MainWindow;
}

bool IsCadRunning(CadLink& link) {
  FindCadWindow(link);
  return Valid(link, link.MainWindow);
}

bool BringCadToFront(CadLink& link) {
  FindCadWindow(link);
  if (!Valid(link, link.MainWindow)) return false;
  link.win->SetForeground(link.MainWindow);
  return true;
}

WindowId FindTextWindow(CadLink& link) {
  link.TextWindow = 0;
  SearchTextWindow(link);
  return link.TextWindow;
}

WindowId FindTextHistoryPane(CadLink& link) {
  SearchTextWindow(link);
  if (link.TextWindow) {
    // The first "MountTam" descendant wins; with none, TextHistoryPane keeps any value
    // ForgetStaleWindows left.
    for (WindowId w : link.win->Descendants(link.TextWindow)) {
      if (link.win->Title(w) == "MountTam") {
        link.TextHistoryPane = w;
        break;
      }
    }
  }
  return link.TextHistoryPane;
}

void FindFloatingCommandLine(CadLink& link) {
  ForgetStaleWindows(link);
  WindowFunctions& win = *link.win;
  for (WindowId w : win.TopLevelWindows()) {
    std::string title = win.Title(w);
    if (title.find(lit::kCadFloatingCommandLine) == std::string::npos) continue;
    if (IsFloatingCommandLine(title, win.ClassName(w))) {
      link.FloatingCommandLine = w;
      return;
    }
  }
}

void MatchPanes(CadLink& link, WindowId parent) {
  ForgetStaleWindows(link);
  WindowFunctions& win = *link.win;
  for (WindowId w : win.Descendants(parent)) {
    std::string title = win.Title(w);
    if (title.empty()) continue;
    switch (PaneOfTitle(title)) {
      case PaneKind::Input:
        link.InputPane = w;
        break;
      case PaneKind::Output:
        link.OutputPane = w;
        break;
      case PaneKind::None:
        break;
    }
    // Panes kept from earlier count here, so with both already set the loop ends at the first
    // titled descendant.
    if (link.InputPane && link.OutputPane) return;
  }
}

WindowId FindInputPane(CadLink& link) { return FindPane(link, Pane::Input); }
WindowId FindOutputPane(CadLink& link) { return FindPane(link, Pane::Output); }

}  // namespace kv
