// Text for the terminal: code page 932 messages shown in the terminal's own
// encoding (UTF-8 on Linux, the console's wide text on Windows); and the
// signals of the terminal that stop a run.
#pragma once
#include <string>

namespace kv {

void PrintToStderr(const std::string& cp932Text);
void PrintToStdout(const std::string& cp932Text);
// A path (text/File.h) and a line end on stdout, as the system names it.
void PrintPathToStdout(const std::string& path);
bool StderrIsTerminal();

// From now on SIGINT, SIGTERM and SIGHUP (Ctrl+C, Ctrl+Break and the console
// closed on Windows) ask the run to stop (RequestStop, text/Errors.h), as any
// stop does; a second one ends the program at once. A signal the program was
// started to ignore (nohup, a background job) stays ignored.
void StopRunOnSignals();
// The run is over and its working files are gone: a console being closed may
// end the program now.
void RunEnded();

}  // namespace kv
