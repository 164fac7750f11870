#include <unistd.h>

#include <cstdio>

#include "platform/CodePage.h"
#include "platform/Console.h"

namespace kv {

static void Print(std::FILE* f, const std::string& cp932) {
  std::string utf8;
  if (!Cp932ToUtf8(cp932, utf8)) utf8 = cp932;  // show the bytes rather than nothing
  std::fwrite(utf8.data(), 1, utf8.size(), f);
  std::fflush(f);
}

void PrintToStderr(const std::string& cp932Text) { Print(stderr, cp932Text); }
void PrintToStdout(const std::string& cp932Text) { Print(stdout, cp932Text); }
bool StderrIsTerminal() { return isatty(2) != 0; }

}  // namespace kv
