// Window functions where there is no Win32 desktop: no window exists, so the
// CAD link finds no CAD; the clipboard is this process's own text.
#include <chrono>
#include <thread>

#include "platform/WindowFunctions.h"

namespace kv {
namespace {

// Every window query answers as if no window exists: empty lists and texts, process id 0, false
// for the checks and 0 for the text length. The send and post calls do nothing, so a search for a
// window finds none; only the clipboard and the waits have an effect.
class NoWindowFunctions final : public WindowFunctions {
 public:
  explicit NoWindowFunctions(std::function<void()> processMessages)
      : processMessages_(std::move(processMessages)) {}

  std::vector<WindowId> TopLevelWindows() override { return {}; }
  std::vector<WindowId> Descendants(WindowId) override { return {}; }
  std::string Title(WindowId) override { return {}; }
  std::string ClassName(WindowId) override { return {}; }
  std::uint32_t ProcessId(WindowId) override { return 0; }
  bool IsWindow(WindowId) override { return false; }
  bool IsUnicode(WindowId) override { return false; }
  bool SetForeground(WindowId) override { return false; }
  void SendCopyData(WindowId, std::uint32_t, const std::vector<std::uint8_t>&) override {}
  void PostNull(WindowId) override {}
  long TextLength(WindowId) override { return 0; }
  std::string Text(WindowId, long) override { return {}; }
  void SendCommand(WindowId, std::uintptr_t) override {}

  // The clipboard is a string held by this object, not shared with other programs. It starts
  // empty, so ClipboardText reads an empty text until something sets it.
  bool ClearClipboard() override {
    clipboard_.clear();
    return true;
  }
  bool ClipboardText(std::string& text) override {
    text = clipboard_;
    return true;
  }
  bool SetClipboardText(const std::string& text) override {
    clipboard_ = text;
    return true;
  }
  bool SaveClipboard() override {
    saved_ = clipboard_;
    return true;
  }
  // Clearing saved_ means a second Restore with no Save in between empties the clipboard.
  bool RestoreClipboard() override {
    clipboard_ = saved_;
    saved_.clear();
    return true;
  }

  // A zero or negative count returns at once.
  void Sleep(int milliseconds) override { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }
  // Without a given pump nothing is handled here, since no window of this program exists to
  // receive messages.
  void ProcessPendingMessages() override {
    if (processMessages_) processMessages_();
  }

 private:
  std::function<void()> processMessages_;
  std::string clipboard_, saved_;
};

}  // namespace

std::unique_ptr<WindowFunctions> CreateSystemWindowFunctions(std::function<void()> processMessages) {
  return std::make_unique<NoWindowFunctions>(std::move(processMessages));
}

}  // namespace kv
