// Window functions on Win32: the wide-character calls, texts converted to
// code page 932 here; the clipboard through a hidden window of our own.
#include <windows.h>

#include <cstring>

#include "platform/CodePage.h"
#include "platform/WindowFunctions.h"
#include "text/ShiftJis.h"

namespace kv {
namespace {

// A WindowId holds the HWND's bits unchanged, so 0 and the null HWND are the same value.
HWND H(WindowId w) { return reinterpret_cast<HWND>(w); }
WindowId Id(HWND h) { return reinterpret_cast<WindowId>(h); }

// Code page 932 of a wide text; a character the code page lacks becomes '?'.
std::string ToCp932(const std::wstring& wide) {
  // The whole text is tried first. Only when that fails is each wchar_t converted alone, keeping
  // every one that converts and putting '?' for each one that does not.
  std::string out;
  if (WideToCp932(wide, out)) return out;
  out.clear();
  for (wchar_t c : wide) {
    std::string one;
    if (WideToCp932(std::wstring(1, c), one)) {
      out += one;
    } else {
      out += '?';
    }
  }
  return out;
}

// At most `limit` bytes, never ending inside a double-byte character.
std::string CutCp932(std::string text, size_t limit) {
  // The text is walked a character at a time, a lead byte counting as two. Example: limit 254 with
  // a lead byte at offset 253 gives a step of 2 and 255 > 254, so the text is cut to 253 bytes.
  if (text.size() <= limit) return text;
  size_t i = 0;
  while (i < limit) {
    size_t step = IsLeadByte(text[i]) ? 2 : 1;
    if (i + step > limit) break;
    i += step;
  }
  text.resize(i);
  return text;
}

// A window title or class, read into 256 characters as the window system gives them.
constexpr int kNameChars = 256;
// GetWindowTextW and GetClassNameW are given 255, which includes the terminating zero, so at most
// 254 characters come back. In code page 932 that can be up to 508 bytes, which CutCp932 cuts to
// 254.
constexpr size_t kNameBytes = 254;

// The LPARAM is the list being filled, and returning TRUE keeps the enumeration going to the last
// window.
BOOL CALLBACK CollectWindow(HWND h, LPARAM list) {
  reinterpret_cast<std::vector<WindowId>*>(list)->push_back(Id(h));
  return TRUE;
}

// Formats whose data is not a global memory block, and the private ranges
// whose data the system does not own: not copied.
bool CopyableFormat(UINT f) {
  // Saving reads each format through GlobalLock and GlobalSize. The formats listed here, and the
  // two ranges, are left out of that copy.
  switch (f) {
    case CF_BITMAP:
    case CF_METAFILEPICT:
    case CF_PALETTE:
    case CF_ENHMETAFILE:
    case CF_OWNERDISPLAY:
    case CF_DSPBITMAP:
    case CF_DSPMETAFILEPICT:
    case CF_DSPENHMETAFILE:
      return false;
    default:
      return !(f >= CF_PRIVATEFIRST && f <= CF_PRIVATELAST) && !(f >= CF_GDIOBJFIRST && f <= CF_GDIOBJLAST);
  }
}

// The clipboard calls share two things: owner_, a hidden window that Open creates on first use and
// the destructor destroys, and saved_, which holds the copy from SaveClipboard until
// RestoreClipboard takes it.
class Win32WindowFunctions final : public WindowFunctions {
 public:
  explicit Win32WindowFunctions(std::function<void()> processMessages)
      : processMessages_(std::move(processMessages)) {}
  ~Win32WindowFunctions() override {
    if (owner_) DestroyWindow(owner_);
  }

  std::vector<WindowId> TopLevelWindows() override {
    std::vector<WindowId> list;
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&list));
    return list;
  }
  std::vector<WindowId> Descendants(WindowId parent) override {
    std::vector<WindowId> list;
    // A zero parent gives an empty list without calling the system.
    if (parent) EnumChildWindows(H(parent), CollectWindow, reinterpret_cast<LPARAM>(&list));
    return list;
  }
  std::string Title(WindowId w) override {
    wchar_t buf[kNameChars] = {};
    // A count of 0 means no title or a failed call, and either gives an empty text.
    int n = w ? GetWindowTextW(H(w), buf, kNameChars - 1) : 0;
    return n > 0 ? CutCp932(ToCp932(std::wstring(buf, static_cast<size_t>(n))), kNameBytes) : std::string();
  }
  std::string ClassName(WindowId w) override {
    wchar_t buf[kNameChars] = {};
    int n = w ? GetClassNameW(H(w), buf, kNameChars - 1) : 0;
    return n > 0 ? CutCp932(ToCp932(std::wstring(buf, static_cast<size_t>(n))), kNameBytes) : std::string();
  }
  std::uint32_t ProcessId(WindowId w) override {
    DWORD pid = 0;
    if (w) GetWindowThreadProcessId(H(w), &pid);
    return pid;
  }
  bool IsWindow(WindowId w) override { return w && ::IsWindow(H(w)); }
  bool IsUnicode(WindowId w) override { return w && IsWindowUnicode(H(w)); }
  bool SetForeground(WindowId w) override { return w && SetForegroundWindow(H(w)); }

  void SendCopyData(WindowId w, std::uint32_t dwData, const std::vector<std::uint8_t>& bytes) override {
    COPYDATASTRUCT cds{};
    cds.dwData = dwData;
    cds.cbData = static_cast<DWORD>(bytes.size());
    // lpData points into the caller's vector. SendMessageW returns only after the window has
    // handled the message, so that vector outlives its use.
    cds.lpData = const_cast<std::uint8_t*>(bytes.data());
    SendMessageW(H(w), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
  }
  void PostNull(WindowId w) override { PostMessageW(H(w), WM_NULL, 0, 0); }
  long TextLength(WindowId w) override {
    if (!w) return 0;
    return static_cast<long>(SendMessageW(H(w), WM_GETTEXTLENGTH, 0, 0));
  }
  std::string Text(WindowId w, long length) override {
    if (!w || length <= 0) return {};
    // One extra character makes room for the terminating zero, and wParam is that full size in
    // characters. The text is then cut at its first zero.
    std::wstring buf(static_cast<size_t>(length) + 1, L'\0');
    SendMessageW(H(w), WM_GETTEXT, static_cast<WPARAM>(buf.size()), reinterpret_cast<LPARAM>(buf.data()));
    buf.resize(wcsnlen(buf.c_str(), buf.size()));
    return ToCp932(buf);
  }
  void SendCommand(WindowId w, std::uintptr_t wParam) override {
    SendMessageW(H(w), WM_COMMAND, static_cast<WPARAM>(wParam), 0);
  }

  bool ClearClipboard() override {
    if (!Open()) return false;
    bool ok = EmptyClipboard();
    CloseClipboard();
    return ok;
  }
  bool ClipboardText(std::string& text) override {
    text.clear();
    if (!Open()) return false;
    // When there is no CF_UNICODETEXT data, text stays empty and the call still succeeds. wcsnlen
    // is bounded by the block's size, so a block without a terminating zero is not read past its
    // end.
    if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
      if (const wchar_t* p = static_cast<const wchar_t*>(GlobalLock(h))) {
        size_t units = GlobalSize(h) / sizeof(wchar_t);
        text = ToCp932(std::wstring(p, wcsnlen(p, units)));
        GlobalUnlock(h);
      }
    }
    CloseClipboard();
    return true;
  }
  bool SetClipboardText(const std::string& text) override {
    std::wstring wide;
    // The text is converted before the clipboard is opened, so a text that cannot be converted
    // never takes the clipboard. The size put includes the terminating zero.
    if (!Cp932ToWide(text, wide)) return false;
    if (!Open()) return false;
    bool ok = EmptyClipboard() && Put(CF_UNICODETEXT, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
    CloseClipboard();
    return ok;
  }
  bool SaveClipboard() override {
    // The old copy is dropped first, so a failed open leaves no copy. Formats that are not
    // copyable, or whose data or lock fails, are skipped, and the call still returns true.
    saved_.clear();
    if (!Open()) return false;
    for (UINT f = EnumClipboardFormats(0); f != 0; f = EnumClipboardFormats(f)) {
      if (!CopyableFormat(f)) continue;
      HANDLE h = GetClipboardData(f);
      if (!h) continue;
      const void* p = GlobalLock(h);
      if (!p) continue;
      Saved s;
      s.format = f;
      s.bytes.assign(static_cast<const char*>(p), static_cast<const char*>(p) + GlobalSize(h));
      GlobalUnlock(h);
      saved_.push_back(std::move(s));
    }
    CloseClipboard();
    return true;
  }
  bool RestoreClipboard() override {
    std::vector<Saved> saved;
    // The copy is swapped out before the open, so it is forgotten even when opening fails.
    saved.swap(saved_);
    if (!Open()) return false;
    bool ok = EmptyClipboard();
    // Put is evaluated before ok, so one failing format does not stop the later ones from being
    // put back.
    for (const Saved& s : saved) ok = Put(s.format, s.bytes.data(), s.bytes.size()) && ok;
    CloseClipboard();
    return ok;
  }

  void Sleep(int milliseconds) override { ::Sleep(static_cast<DWORD>(milliseconds)); }
  void ProcessPendingMessages() override {
    if (processMessages_) {
      processMessages_();
      return;
    }
    MSG msg;
    // Every message queued for this thread is dispatched until the queue is empty, or until a
    // WM_QUIT is met and posted again.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        // Leave the quit for the program's own message loop.
        PostQuitMessage(static_cast<int>(msg.wParam));
        return;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }

 private:
  struct Saved {
    UINT format = 0;
    std::string bytes;
  };

  // Opens the clipboard for our hidden window; another program may hold it
  // for a moment, so a few tries.
  bool Open() {
    if (!owner_) {
      // The window is message-only (HWND_MESSAGE) and exists only to own the clipboard while it is
      // open. The destructor destroys it.
      owner_ = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
    }
    // Up to 20 tries, 10 ms apart, so about 200 ms in all before giving up.
    for (int i = 0; i < 20; ++i) {
      if (OpenClipboard(owner_)) return true;
      ::Sleep(10);
    }
    return false;
  }
  // Puts a copy of the bytes on the open clipboard.
  static bool Put(UINT format, const void* data, size_t size) {
    // A zero size still gets a one-byte block, so an empty format is put back as a block of its
    // own.
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, size ? size : 1);
    if (!g) return false;
    if (void* p = GlobalLock(g)) {
      if (size) std::memcpy(p, data, size);
      GlobalUnlock(g);
    }
    // Once SetClipboardData succeeds, the system owns the block. Only on failure is it freed here.
    if (SetClipboardData(format, g)) return true;
    GlobalFree(g);
    return false;
  }

  std::function<void()> processMessages_;
  HWND owner_ = nullptr;
  std::vector<Saved> saved_;
};

}  // namespace

std::unique_ptr<WindowFunctions> CreateSystemWindowFunctions(std::function<void()> processMessages) {
  return std::make_unique<Win32WindowFunctions>(std::move(processMessages));
}

}  // namespace kv
