#include <signal.h>
#include <unistd.h>

#include <cstdio>

#include "platform/CodePage.h"
#include "platform/Console.h"
#include "text/Errors.h"

namespace kv {

static void Print(std::FILE* f, const std::string& cp932) {
  std::string utf8;
  if (!Cp932ToUtf8(cp932, utf8)) utf8 = cp932;  // show the bytes rather than nothing
  std::fwrite(utf8.data(), 1, utf8.size(), f);
  std::fflush(f);
}

void PrintToStderr(const std::string& cp932Text) { Print(stderr, cp932Text); }
void PrintToStdout(const std::string& cp932Text) { Print(stdout, cp932Text); }
void PrintPathToStdout(const std::string& path) {
  std::fwrite(path.data(), 1, path.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}
bool StderrIsTerminal() { return isatty(2) != 0; }

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The first signal asks the run to stop; a second ends the program as the
// signal would have without the handler.
void OnStopSignal(int signal) {
  if (!StopRequested()) {
    RequestStop();
    return;
  }
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigaction(signal, &dfl, nullptr);
  raise(signal);
}

}  // namespace

void StopRunOnSignals() {
  for (int signal : kStopSignals) {
    struct sigaction old {};
    if (sigaction(signal, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    struct sigaction on {};
    on.sa_handler = OnStopSignal;
    sigemptyset(&on.sa_mask);
    on.sa_flags = 0;  // a call that waits (a pipe's read) returns, and the stop is seen
    sigaction(signal, &on, nullptr);
  }
}

void RunEnded() {}

}  // namespace kv
