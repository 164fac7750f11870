// WinTestUtil: the Win32 helpers the Wine test programs share: text conversion,
// reading and working another process's controls, starting Kavrel.exe, message boxes.
#pragma once

#include <windows.h>
#include <shlobj.h>

#include <string>
#include <utility>
#include <vector>

namespace kv::wintest {

inline std::string Utf8(const std::wstring& w) {
  if (w.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}

// Text of a window of another process (WM_GETTEXT is marshalled across).
inline std::wstring TextOf(HWND h) {
  DWORD_PTR len = 0;
  if (!SendMessageTimeoutW(h, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &len)) return L"";
  std::wstring w(len + 1, L'\0');
  DWORD_PTR got = 0;
  SendMessageTimeoutW(h, WM_GETTEXT, w.size(), reinterpret_cast<LPARAM>(w.data()), SMTO_ABORTIFHUNG, 5000, &got);
  w.resize(got);
  return w;
}

inline void SetText(HWND h, const std::wstring& text) {
  DWORD_PTR r = 0;
  SendMessageTimeoutW(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_ABORTIFHUNG, 5000, &r);
}

inline std::wstring ClassOf(HWND h) {
  wchar_t buf[256];
  int n = GetClassNameW(h, buf, 256);
  return std::wstring(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

// Presses a button of `form` as a click does (the form gets BN_CLICKED).
inline void Click(HWND form, HWND button) {
  PostMessageW(form, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

struct Child {
  HWND hwnd;
  std::wstring cls, text;
  RECT place;  // client coordinates of the form: left, top, width, height in right/bottom
};

// The direct children of `form`, with their class, text and place.
inline std::vector<Child> Children(HWND form) {
  std::vector<Child> out;
  std::pair<HWND, std::vector<Child>*> ctx(form, &out);
  EnumChildWindows(
      form,
      [](HWND h, LPARAM p) -> BOOL {
        auto* self = reinterpret_cast<std::pair<HWND, std::vector<Child>*>*>(p);
        if (GetParent(h) != self->first) return TRUE;
        RECT r;
        GetWindowRect(h, &r);
        POINT tl{r.left, r.top};
        ScreenToClient(self->first, &tl);
        self->second->push_back({h, ClassOf(h), TextOf(h), {tl.x, tl.y, r.right - r.left, r.bottom - r.top}});
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&ctx));
  return out;
}

// The control of class `cls` whose top left corner lies at (l, t).
inline const Child* ByPlace(const std::vector<Child>& all, const std::wstring& cls, int l, int t) {
  for (const Child& c : all)
    if (_wcsicmp(c.cls.c_str(), cls.c_str()) == 0 && c.place.left == l && c.place.top == t) return &c;
  return nullptr;
}

// Top-level windows of `pid` of class "#32770" (dialog boxes).
inline std::vector<HWND> DialogsOf(DWORD pid) {
  std::pair<DWORD, std::vector<HWND>> acc{pid, {}};
  EnumWindows(
      [](HWND h, LPARAM p) -> BOOL {
        auto* a = reinterpret_cast<std::pair<DWORD, std::vector<HWND>>*>(p);
        DWORD owner = 0;
        GetWindowThreadProcessId(h, &owner);
        if (owner == a->first && IsWindowVisible(h) && ClassOf(h) == L"#32770") a->second.push_back(h);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&acc));
  return acc.second;
}

// The text of a message box: its static controls with text.
inline std::wstring MessageBoxText(HWND box) {
  std::wstring text;
  for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (_wcsicmp(ClassOf(c).c_str(), L"Static") == 0) text += TextOf(c);
  return text;
}

// Hands each message box `pid` has open to `seen`, then answers it with OK.
// Returns how many there were.
template <class Seen>
int AnswerBoxes(DWORD pid, Seen seen) {
  int boxes = 0;
  for (HWND box : DialogsOf(pid)) {
    seen(box);
    ++boxes;
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    Sleep(200);
  }
  return boxes;
}

// Deletes Kavrel's settings file so that the next start is a first start;
// returns the folder it lives in (with a trailing backslash).
inline std::wstring ForgetSettings() {
  wchar_t appData[MAX_PATH];
  SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData);
  std::wstring folder = std::wstring(appData) + L"\\Kavrel\\";
  DeleteFileW((folder + L"Kavrel.Ini").c_str());
  return folder;
}

struct Started {
  PROCESS_INFORMATION pi{};
  HWND form = nullptr;    // the visible main window; null when `error` says why not
  std::wstring error;
};

// Starts `exe` and waits up to 30 s for its visible window captioned `caption`.
// A process that started but shows no such window is ended.
inline Started StartKavrel(const std::wstring& exe, const std::wstring& caption) {
  Started s;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  std::wstring cmd = L"\"" + exe + L"\"";
  if (!CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &s.pi)) {
    s.error = L"Kavrel.exe does not start: error " + std::to_wstring(GetLastError());
    return s;
  }
  WaitForInputIdle(s.pi.hProcess, 20000);
  HWND form = nullptr;
  for (int i = 0; i < 300 && !form; ++i) {
    form = FindWindowW(nullptr, caption.c_str());
    if (!form || !IsWindowVisible(form)) form = nullptr, Sleep(100);
  }
  if (!form) {
    s.error = L"no window with the caption " + caption;
    TerminateProcess(s.pi.hProcess, 1);
    return s;
  }
  s.form = form;
  return s;
}

}  // namespace kv::wintest
