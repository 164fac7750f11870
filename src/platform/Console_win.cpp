#include <io.h>
#include <windows.h>

#include <cstdio>

#include "platform/CodePage.h"
#include "platform/Console.h"

namespace kv {

static void Print(DWORD which, std::FILE* f, const std::string& cp932) {
  HANDLE h = GetStdHandle(which);
  DWORD mode;
  std::wstring wide;
  if (h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode) && Cp932ToWide(cp932, wide)) {
    std::fflush(f);
    DWORD written;
    WriteConsoleW(h, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
  // Redirected: UTF-8 bytes, as a pipe reader on this machine expects.
  std::string utf8;
  if (!Cp932ToUtf8(cp932, utf8)) utf8 = cp932;
  std::fwrite(utf8.data(), 1, utf8.size(), f);
  std::fflush(f);
}

void PrintToStderr(const std::string& cp932Text) { Print(STD_ERROR_HANDLE, stderr, cp932Text); }
void PrintToStdout(const std::string& cp932Text) { Print(STD_OUTPUT_HANDLE, stdout, cp932Text); }
bool StderrIsTerminal() {
  DWORD mode;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

}  // namespace kv
