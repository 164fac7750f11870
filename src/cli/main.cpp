// kavrel: the command line. Converts a SIMA file into a DXF drawing with the
// same run as the window, and reports on the terminal.
#include <cstdio>
#include <string>
#include <vector>

#include "KavrelVersion.h"
#include "platform/CodePage.h"
#include "platform/Console.h"
#include "cli/CommandLine.h"
#include "text/Errors.h"

namespace {

// A message's lines (separated by CR for a message box) as terminal lines.
std::string LinesOf(std::string text) {
  for (char& ch : text)
    if (ch == '\r') ch = '\n';
  return text;
}

// Shows a progress bar for large files when stderr is a terminal.
class CliHost : public kv::PassHost {
 public:
  explicit CliHost(bool show) : show_(show) {}
  void ShowMessage(const std::string& text) override { messages_ += LinesOf(text) + "\n"; }
  void Progress(uint64_t done, uint64_t total) override {
    if (!show_ || total < (8u << 20)) return;
    int pct = static_cast<int>(done * 100 / (total ? total : 1));
    if (pct == last_) return;
    last_ = pct;
    std::fprintf(stderr, "\rconverting %3d%%", pct);
    if (pct == 100) std::fputc('\n', stderr);
    std::fflush(stderr);
  }
  std::string messages_;

 private:
  bool show_;
  int last_ = -1;
};

int Run(const std::vector<std::string>& args) {
  kv::ConvertRequest req;
  std::string error;
  switch (kv::ParseCommandLine(args, req, error)) {
    case kv::ParseOutcome::Help:
      std::fputs(kv::kUsage, stdout);
      return 0;
    case kv::ParseOutcome::Version:
      std::puts("kavrel " KAVREL_VERSION);
      return 0;
    case kv::ParseOutcome::UsageError:
      std::fprintf(stderr, "kavrel: %s\n\n%s", error.c_str(), kv::kUsage);
      return 2;
    case kv::ParseOutcome::Convert:
      break;
  }
  kv::HandleCounter handles;
  kv::ConversionOptions opt;
  CliHost host(kv::StderrIsTerminal());
  kv::StopRunOnSignals();
  kv::RunResult r = kv::RunConvert(req, handles, host, opt);
  kv::RunEnded();
  if (!host.messages_.empty()) kv::PrintToStderr(host.messages_);
  bool written = r.kind == kv::RunResult::Kind::Written;
  if (written) kv::PrintPathToStdout(r.outputName);
  else kv::PrintToStderr(LinesOf(r.message) + "\n");
  if (r.errorCount || r.warningCount)
    std::fprintf(stderr, "%lld errors, %lld warnings in the lists\n", static_cast<long long>(r.errorCount),
                 static_cast<long long>(r.warningCount));
  // Refused before anything was written: as a usage error.
  if (r.kind == kv::RunResult::Kind::FilesRefused || r.kind == kv::RunResult::Kind::OptionsRefused ||
      r.kind == kv::RunResult::Kind::Refused)
    return 2;
  return written ? 0 : 1;
}

}  // namespace

// The arguments as paths are held (text/File.h: on Linux the bytes as given,
// on Windows code page 932); an argument that cannot be written in code page
// 932 (and so in a message) is a usage error.
template <typename Char, typename Convert>
int RunWithArguments(int argc, Char** argv, Convert toPath) try {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    std::string a;
    if (!toPath(argv[i], a)) {
      std::fprintf(stderr, "kavrel: argument %d cannot be written in code page 932\n", i);
      return 2;
    }
    args.push_back(a);
  }
  return Run(args);
} catch (...) {
  // The run catches its own; this is what is left (the arguments, the
  // terminal): memory that ran out stops the program with a message, never an
  // abort.
  try {
    kv::PrintToStderr(kv::CurrentStopText() + "\n");
  } catch (...) {
    std::fputs("kavrel: out of memory\n", stderr);
  }
  return 1;
}

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
  return RunWithArguments(argc, argv, [](const wchar_t* a, std::string& out) { return kv::WideToCp932(a, out); });
}
#else
int main(int argc, char** argv) {
  return RunWithArguments(argc, argv, [](const char* a, std::string& out) {
    out = a;
    std::string text;
    return kv::Utf8ToCp932(out, text);
  });
}
#endif
