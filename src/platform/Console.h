// Text for the terminal: code page 932 messages shown in the terminal's own
// encoding (UTF-8 on Linux, the console's wide text on Windows).
#pragma once
#include <string>

namespace kv {

void PrintToStderr(const std::string& cp932Text);
void PrintToStdout(const std::string& cp932Text);
bool StderrIsTerminal();

}  // namespace kv
