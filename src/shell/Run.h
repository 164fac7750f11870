// One conversion run as the run button and the command line drive it: the
// output name, the diagnostic lists, the options and the pass, with its outcome.
#pragma once
#include <functional>
#include <string>

#include "dxf/DxfLines.h"
#include "options/ConversionOptions.h"
#include "shell/ControlValues.h"
#include "sima/Pass.h"

namespace kv {

struct RunResult {
  enum class Kind {
    Refused,     // nothing happened (no SIMA name, no output name, ...)
    Stopped,     // a field or a file stopped the run; `message` says why
    PassFailed,  // the SIMA file could not be opened
    Written,     // the drawing was written
  };
  Kind kind = Kind::Refused;
  std::string message;  // code page 932, for the user
  std::string outputName;
  int errorCount = 0, warningCount = 0;
};

// Steps of the run that come before the settings are saved: a run without a
// SIMA file name is refused.
bool CheckRunnable(const ControlValues& c, RunResult& result);

// The run proper, after the settings were saved: chooses the output name (a
// generated "yymmddhhnnss.dxf" in `settingsFolder` is written back into
// c.outName), creates the lists, gathers the options into `opt` and runs the
// pass. The lists are closed at the end, also when the run stops.
RunResult RunProper(ControlValues& c, const std::string& settingsFolder, ConversionOptions& opt,
                    HandleCounter& handles, PassHost& host);

// The folder of the two DXF templates for a program in `programFolder` (ending
// in a separator): that folder when it holds both, else the shared folder of
// an installed package, "../share/kavrel/" from it, when that holds both;
// otherwise `programFolder`, where a missing template is then reported.
std::string FindTemplateFolder(const std::string& programFolder,
                               const std::function<bool(const std::string&)>& fileExists);

// "yymmddhhnnss" of the current local time.
std::string TimeStampName();

}  // namespace kv
