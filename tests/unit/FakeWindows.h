// A scripted desktop for the CAD link's tests: window trees set up by the test,
// every send and post recorded, and the CAD's answers given by test callbacks.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/WindowFunctions.h"

#include "TestFiles.h"  // Sjis

namespace kvtest {

struct FakeWindow {
  kv::WindowId id = 0;
  kv::WindowId parent = 0;  // 0: a top-level window
  std::string title, className;
  std::uint32_t pid = 0;
  bool alive = true;
  bool unicode = true;
  std::string text;  // the answer to WM_GETTEXT (a pane's content, not its title)
};

// One WM_COPYDATA as the window received it.
struct SentCopyData {
  kv::WindowId to = 0;
  std::uint32_t dwData = 0;
  std::vector<std::uint8_t> bytes;  // lpData; cbData is bytes.size()
  bool unicodeWindow = false;       // the receiver was a Unicode window
  std::string command;              // the payload decoded back to code page 932
};

class FakeWindows : public kv::WindowFunctions {
 public:
  // Windows are listed in the order they were added (children after their
  // parent, depth first for descendants).
  kv::WindowId Add(const std::string& title, const std::string& className, std::uint32_t pid,
                   kv::WindowId parent = 0);
  FakeWindow& W(kv::WindowId id);
  // The window and its descendants are gone.
  void Close(kv::WindowId id);
  // The window system gives a closed window's handle to a new window, here
  // one of another program: alive again with other names, owner and parent.
  void Recycle(kv::WindowId id, const std::string& title, const std::string& className, std::uint32_t pid,
               kv::WindowId parent = 0);

  // What the CAD does with a typed command (decoded to code page 932).
  std::function<void(kv::WindowId to, const std::string& command)> onCommand;
  // What the CAD does with WM_COMMAND; by default nothing.
  std::function<void(kv::WindowId to, std::uintptr_t wParam)> onWmCommand;
  // Called at every sleep (time passing): lets a test change the CAD's state
  // during a wait, or click a button of the window.
  std::function<void()> onSleep;

  // Everything done through the functions, in order, as short lines:
  // "copydata <title>", "postnull <title>", "command <title> <wParam>",
  // "sleep <ms>", "pump", "foreground <title>", "clipboard clear|read|write|save|restore".
  std::vector<std::string> events;
  std::vector<SentCopyData> sent;
  std::vector<std::string> Commands() const;  // the decoded commands of `sent`

  // The clipboard: its text, and a switch that makes every call fail.
  std::string clipboard;
  bool clipboardFails = false;

  // kv::WindowFunctions
  std::vector<kv::WindowId> TopLevelWindows() override;
  std::vector<kv::WindowId> Descendants(kv::WindowId parent) override;
  std::string Title(kv::WindowId w) override;
  std::string ClassName(kv::WindowId w) override;
  std::uint32_t ProcessId(kv::WindowId w) override;
  bool IsWindow(kv::WindowId w) override;
  bool IsUnicode(kv::WindowId w) override;
  bool SetForeground(kv::WindowId w) override;
  void SendCopyData(kv::WindowId w, std::uint32_t dwData, const std::vector<std::uint8_t>& bytes) override;
  void PostNull(kv::WindowId w) override;
  long TextLength(kv::WindowId w) override;
  std::string Text(kv::WindowId w, long length) override;
  void SendCommand(kv::WindowId w, std::uintptr_t wParam) override;
  bool ClearClipboard() override;
  bool ClipboardText(std::string& text) override;
  bool SetClipboardText(const std::string& text) override;
  bool SaveClipboard() override;
  bool RestoreClipboard() override;
  void Sleep(int milliseconds) override;
  void ProcessPendingMessages() override;

 private:
  FakeWindow* Find(kv::WindowId id);
  void AddDescendants(kv::WindowId parent, std::vector<kv::WindowId>& out) const;
  std::vector<FakeWindow> windows_;
  std::string saved_;
  bool haveSaved_ = false;
};

// A CAD on the fake desktop, with the prompt in its input pane and a history
// that the text window's WM_COMMAND 32781 puts on the clipboard.
struct FakeCad {
  kv::WindowId main = 0, commandLine = 0, input = 0, output = 0, textWindow = 0, historyPane = 0;
  std::uint32_t pid = 0;
};
enum class CadProduct { AutoCad, DraftSight };
// The order in which the command line lists its two panes.
enum class PaneOrder { InputFirst, OutputFirst };
FakeCad AddFakeCad(FakeWindows& desk, CadProduct product, std::uint32_t pid, bool unicode = true,
                   PaneOrder order = PaneOrder::InputFirst);
// Appends lines (each ended by CR LF) to the CAD's history pane.
void AddHistory(FakeWindows& desk, const FakeCad& cad, const std::string& lines);

// A CAD that answers as a user picking points would: "ID " and "DIST " show a
// pick prompt until `pollsToAnswer` sleeps have passed, then add `answer` to
// the history and return to the command prompt; 'SETVAR LASTPOINT shows
// `lastPoint` in angle brackets until ^C. Also answers the layer listing with
// `layers`. A ^C at the start of a command cancels what the CAD is doing
// first. While `openCommand` is set, a command the user left open takes
// every input that does not begin with ^C as its own. Set up by ScriptCad;
// the script must outlive the desk's use.
struct CadScript {
  std::string lastPoint = "12.345,67.89,0.0";
  std::vector<std::string> answer;  // history lines of the pick (UTF-8)
  std::string layers;               // history text of the layer listing (code page 932)
  int pollsToAnswer = 2;
  int polls = 0;
  bool picking = false;
  bool openCommand = false;
};
// Leaves a command open in the CAD (its prompt in the input pane) until a ^C.
void OpenCommand(FakeWindows& desk, const FakeCad& cad, CadScript& script);
void ScriptCad(FakeWindows& desk, const FakeCad& cad, CadScript& script);

}  // namespace kvtest
