// drive_help: starts Kavrel.exe (in this program's working folder), presses
// "HELP", waits until the stand-in viewer's log RECORD_FILE appears, closes
// the window and prints the log's first line.
//
// Usage: drive_help KAVREL_EXE RECORD_FILE
// Exit status 0 when the viewer was started, 1 otherwise.
#include <windows.h>

#include <cstdio>
#include <string>

#include "../wine/WindowControls.h"

using namespace kv::wintest;

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: drive_help KAVREL_EXE RECORD_FILE\n");
    return 2;
  }
  const std::wstring exe = argv[1], record = argv[2];
  Started started = StartKavrel(exe, L"SIMAデータをAUTOOCADで展開する");
  if (!started.form) {
    std::printf("FAIL\t%s\n", Utf8(started.error).c_str());
    return 1;
  }
  const Child* help = nullptr;
  std::vector<Child> all = Children(started.form);
  help = ByName(all, "helpButton");
  bool seen = false;
  if (help) {
    Click(started.form, help->hwnd);
    for (int i = 0; i < 200 && !seen; ++i) {
      seen = GetFileAttributesW(record.c_str()) != INVALID_FILE_ATTRIBUTES;
      if (!seen) Sleep(100);
    }
  } else {
    std::printf("FAIL\tno HELP button\n");
  }
  // Whatever the viewer did, the window shows no message box of its own.
  int boxes = AnswerBoxes(started.pi.dwProcessId, [](HWND) {});
  PostMessageW(started.form, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(started.pi.hProcess, 20000) != WAIT_OBJECT_0) TerminateProcess(started.pi.hProcess, 1);
  std::printf("message_boxes\t%d\n", boxes);
  if (!seen) {
    std::printf("FAIL\tthe viewer was not started\n");
    return 1;
  }
  Sleep(300);  // the viewer has closed its log
  FILE* f = _wfopen(record.c_str(), L"rb");
  char line[2048] = "";
  if (f) {
    if (!std::fgets(line, sizeof line, f)) line[0] = 0;
    std::fclose(f);
  }
  std::string s(line);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  std::printf("opened\t%s\n", s.c_str());
  return boxes == 0 ? 0 : 1;
}
