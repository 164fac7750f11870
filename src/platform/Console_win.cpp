#include <io.h>
#include <windows.h>

#include <cstdio>

#include "platform/CodePage.h"
#include "platform/Console.h"
#include "text/Errors.h"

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
void PrintPathToStdout(const std::string& path) { Print(STD_OUTPUT_HANDLE, stdout, path + "\n"); }
bool StderrIsTerminal() {
  DWORD mode;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

namespace {

// Set once the run is over (its working files gone).
HANDLE runEnded = nullptr;

// Ctrl+C and Ctrl+Break ask the run to stop (a second ends the program, by
// the system's own handler). A console closed, a log-off or a shutdown end
// the program when the handler returns: it waits for the run to stop first,
// within the few seconds the system gives.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  const bool again = StopRequested();
  RequestStop();
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      return again ? FALSE : TRUE;
    default:
      if (runEnded) WaitForSingleObject(runEnded, 4000);
      return FALSE;
  }
}

}  // namespace

void StopRunOnSignals() {
  runEnded = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

void RunEnded() {
  if (runEnded) SetEvent(runEnded);
}

}  // namespace kv
