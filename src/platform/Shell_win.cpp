// Shell services on Windows: the application-data special folder, folder
// creation, the module file name and opening a document, through the wide-character functions.
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include "platform/CodePage.h"
#include "platform/Shell.h"
#include "text/Literals.h"

namespace kv {

// A wide path in code page 932; when a character has no code page 932 form,
// the short (8.3) form of the path, which is plain ASCII, if the volume keeps one.
static bool PathToCp932(const std::wstring& wide, std::string& out) {
  if (WideToCp932(wide, out)) return true;
  wchar_t shortPath[MAX_PATH];
  DWORD n = GetShortPathNameW(wide.c_str(), shortPath, MAX_PATH);
  return n > 0 && n < MAX_PATH && WideToCp932(std::wstring(shortPath, n), out);
}

std::string SettingsFolder() {
  wchar_t buf[MAX_PATH];
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, buf))) return "";
  std::wstring appData(buf);
  if (!appData.empty() && appData.back() != L'\\') appData += L'\\';
  std::string out;
  if (!PathToCp932(appData, out)) return "";
  return out + "Kavrel\\";
}

bool CreateFolders(const std::string& cp932Path) {
  std::wstring p;
  if (!Cp932ToWide(cp932Path, p) || p.empty()) return false;
  // Every prefix that ends before a separator, then the whole path. Prefixes
  // that are drives or shares ("C:", "\\server") fail harmlessly.
  for (size_t i = 1; i <= p.size(); ++i) {
    if (i < p.size() && p[i] != L'\\' && p[i] != L'/') continue;
    CreateDirectoryW(p.substr(0, i).c_str(), nullptr);
  }
  DWORD a = GetFileAttributesW(p.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

static std::wstring ModulePath() {
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return L"";
    if (n < buf.size()) {
      buf.resize(n);
      return buf;
    }
    buf.resize(buf.size() * 2);
  }
}

std::string ExecutableFolder() {
  std::wstring p = ModulePath();
  size_t sep = p.find_last_of(L"\\/");
  std::string out;
  if (sep == std::wstring::npos) return "";
  return PathToCp932(p.substr(0, sep + 1), out) ? out : "";
}

std::string ExecutableName() {
  std::wstring p = ModulePath();
  size_t sep = p.find_last_of(L"\\/");
  std::string out;
  return WideToCp932(sep == std::wstring::npos ? p : p.substr(sep + 1), out) ? out : "";
}

std::string CurrentFolder() {
  DWORD n = GetCurrentDirectoryW(0, nullptr);
  if (n == 0) return "";
  std::wstring buf(n, L'\0');
  n = GetCurrentDirectoryW(n, buf.data());
  buf.resize(n);
  if (!buf.empty() && buf.back() != L'\\') buf += L'\\';
  std::string out;
  return PathToCp932(buf, out) ? out : "";
}

// The reason ShellExecute gives, for the user: our own words for the common
// ones, the system's for the rest.
static std::string OpenFailure(INT_PTR code) {
  switch (code) {
    case SE_ERR_NOASSOC:
    case SE_ERR_ASSOCINCOMPLETE:
      return std::string(lit::kReasonNoProgram);
    case SE_ERR_FNF:
    case SE_ERR_PNF:
      return std::string(lit::kReasonNotFound);
    case SE_ERR_ACCESSDENIED:
      return std::string(lit::kReasonAccessDenied);
    case SE_ERR_SHARE:
      return std::string(lit::kReasonInUse);
    default:
      break;
  }
  wchar_t* text = nullptr;
  const DWORD error = code == 0 ? GetLastError() : static_cast<DWORD>(code);
  FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                 nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring w = text ? text : L"";
  if (text) LocalFree(text);
  while (!w.empty() && (w.back() == L'\r' || w.back() == L'\n' || w.back() == L' ')) w.pop_back();
  std::string out;
  if (w.empty() || !WideToCp932(w, out)) out = "ShellExecute " + std::to_string(code);
  return out;
}

bool OpenDocument(const std::string& cp932Path, std::string* reason) {
  std::wstring p;
  if (!Cp932ToWide(cp932Path, p)) {
    if (reason) *reason = std::string(lit::kReasonNotFound);
    return false;
  }
  HINSTANCE h = ShellExecuteW(nullptr, L"open", p.c_str(), nullptr, nullptr, SW_SHOW);
  const INT_PTR code = reinterpret_cast<INT_PTR>(h);
  if (code > 32) return true;
  if (reason) *reason = OpenFailure(code);
  return false;
}

}  // namespace kv
