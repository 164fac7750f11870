/*
 * Converts between code page 932, UTF-16 and UTF-8 with the Win32 conversion calls; UTF-8 and code
 * page 932 always pass through UTF-16. Each conversion first asks for the output length with a
 * null buffer, sizes the string to it, then converts again into that string.
 */
#include <windows.h>

#include "platform/CodePage.h"

namespace kv {

static constexpr UINT kCp932 = 932;

bool Cp932ToWide(const std::string& cp932, std::wstring& out) {
  out.clear();
  // Empty input succeeds here, because the sizing call's 0 for it would otherwise be read as
  // failure.
  if (cp932.empty()) return true;
  // With MB_ERR_INVALID_CHARS an invalid byte sequence makes the call return 0, so the conversion
  // fails instead of passing replacement characters on.
  int n = MultiByteToWideChar(kCp932, MB_ERR_INVALID_CHARS, cp932.data(), static_cast<int>(cp932.size()), nullptr, 0);
  if (n <= 0) return false;
  out.resize(static_cast<size_t>(n));
  MultiByteToWideChar(kCp932, MB_ERR_INVALID_CHARS, cp932.data(), static_cast<int>(cp932.size()), out.data(), n);
  return true;
}

bool WideToCp932(const std::wstring& wide, std::string& out) {
  out.clear();
  if (wide.empty()) return true;
  // Set when a character has no code page 932 form and a default character stands in; that counts
  // as failure.
  BOOL lossy = FALSE;
  int n = WideCharToMultiByte(kCp932, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, &lossy);
  if (n <= 0 || lossy) return false;
  out.resize(static_cast<size_t>(n));
  WideCharToMultiByte(kCp932, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr, nullptr);
  return true;
}

static bool WideToUtf8(const std::wstring& wide, std::string& out) {
  out.clear();
  if (wide.empty()) return true;
  int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return false;
  out.resize(static_cast<size_t>(n));
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr, nullptr);
  return true;
}

bool Cp932ToUtf8(const std::string& cp932, std::string& out) {
  std::wstring w;
  return Cp932ToWide(cp932, w) && WideToUtf8(w, out);
}

bool Utf8ToCp932(const std::string& utf8, std::string& out) {
  out.clear();
  if (utf8.empty()) return true;
  int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  if (n <= 0) return false;
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), w.data(), n);
  return WideToCp932(w, out);
}

}  // namespace kv
