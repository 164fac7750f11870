// record_open: a stand-in document viewer for the package test. Registered
// for ".pdf" in a test Wine prefix, it appends the path it was given to
// opened.txt beside itself (UTF-8, one line) and exits.
#include <windows.h>

#include <cstdio>
#include <string>

#include "../wine/WinTestUtil.h"

int wmain(int argc, wchar_t** argv) {
  wchar_t self[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring log(self, n);
  log = log.substr(0, log.find_last_of(L"\\/") + 1) + L"opened.txt";
  FILE* f = _wfopen(log.c_str(), L"ab");
  if (!f) return 1;
  std::string line = argc > 1 ? kv::wintest::Utf8(argv[1]) : "";
  std::fprintf(f, "%s\n", line.c_str());
  std::fclose(f);
  return 0;
}
