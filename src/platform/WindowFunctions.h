// The window functions the CAD link reaches another program through: window
// lists, titles and classes, messages, the clipboard, sleeping and waiting.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kv {

// A window of the desktop; 0 is no window.
using WindowId = std::uintptr_t;

// Message numbers and the one command the link sends, as the window system
// defines them.
inline constexpr unsigned kWmNull = 0x0000;
inline constexpr unsigned kWmGetText = 0x000D;
inline constexpr unsigned kWmGetTextLength = 0x000E;
inline constexpr unsigned kWmCopyData = 0x004A;
inline constexpr unsigned kWmCommand = 0x0111;

// Texts are code page 932 bytes. The system backend reads every text with the
// wide-character calls and converts it here, so the result does not depend on
// the system's code page; a character that code page 932 lacks becomes '?'.
class WindowFunctions {
 public:
  virtual ~WindowFunctions() = default;

  // The top-level windows in the window system's order.
  virtual std::vector<WindowId> TopLevelWindows() = 0;
  // Every descendant of `parent` (children, their children, ...), in the
  // window system's order.
  virtual std::vector<WindowId> Descendants(WindowId parent) = 0;
  // The window's own title (not asked of the window by message), and its class
  // name; each at most 254 bytes, empty for no window.
  virtual std::string Title(WindowId w) = 0;
  virtual std::string ClassName(WindowId w) = 0;
  // The id of the process that owns the window; 0 for no window.
  virtual std::uint32_t ProcessId(WindowId w) = 0;
  virtual bool IsWindow(WindowId w) = 0;
  // Whether the window's procedure takes wide-character messages.
  virtual bool IsUnicode(WindowId w) = 0;
  virtual bool SetForeground(WindowId w) = 0;

  // Sends WM_COPYDATA with no sender window: the record's dwData, cbData
  // (= bytes.size()) and lpData (= bytes). Returns when the window handled it.
  virtual void SendCopyData(WindowId w, std::uint32_t dwData, const std::vector<std::uint8_t>& bytes) = 0;
  // Posts WM_NULL (wParam 0, lParam 0) and returns at once.
  virtual void PostNull(WindowId w) = 0;
  // WM_GETTEXTLENGTH: the length the window reports (characters); <= 0 for
  // none. Sent to the window, so a window may report another text than its title.
  virtual long TextLength(WindowId w) = 0;
  // WM_GETTEXT with room for `length` characters and the terminating zero;
  // the answer up to its first zero.
  virtual std::string Text(WindowId w, long length) = 0;
  // Sends WM_COMMAND with the given wParam and lParam 0; returns when handled.
  virtual void SendCommand(WindowId w, std::uintptr_t wParam) = 0;

  // The clipboard. Each call opens and closes it; false when it cannot be
  // opened or the call fails.
  virtual bool ClearClipboard() = 0;
  // The clipboard's text; empty (and true) when it holds no text.
  virtual bool ClipboardText(std::string& text) = 0;
  virtual bool SetClipboardText(const std::string& text) = 0;
  // Keeps a copy of everything the clipboard holds (in every format the
  // backend can copy), and puts that copy back in place of whatever the
  // clipboard holds then. One copy is kept; Restore forgets it.
  virtual bool SaveClipboard() = 0;
  virtual bool RestoreClipboard() = 0;

  virtual void Sleep(int milliseconds) = 0;
  // Lets this program's windows handle what is pending (paint, input) and
  // returns.
  virtual void ProcessPendingMessages() = 0;
};

// The platform's window functions. `processMessages`, when given, is what
// ProcessPendingMessages does (the window's own message pump); without it the
// backend drains the thread's queue itself. On a system without a window
// system of this kind the backend lists no windows at all.
std::unique_ptr<WindowFunctions> CreateSystemWindowFunctions(std::function<void()> processMessages = {});

}  // namespace kv
