// Shell services on Windows: the application-data special folder, folder
// creation, the module file name and opening a document, through the wide-character functions.
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include "platform/CodePage.h"
#include "platform/Shell.h"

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

bool OpenDocument(const std::string& cp932Path) {
  std::wstring p;
  if (!Cp932ToWide(cp932Path, p)) return false;
  HINSTANCE h = ShellExecuteW(nullptr, L"open", p.c_str(), nullptr, nullptr, SW_SHOW);
  return reinterpret_cast<INT_PTR>(h) > 32;
}

}  // namespace kv
