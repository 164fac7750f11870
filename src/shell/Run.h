// One conversion run, the one entry of the run button and the command line:
// options and paths in, the checks, the lists and the pass, its outcome out.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dxf/DxfLines.h"
#include "options/ConversionOptions.h"
#include "output/Output.h"
#include "sima/Diagnostics.h"
#include "shell/ControlValues.h"
#include "shell/GatherOptions.h"
#include "sima/Pass.h"

namespace kv {

struct RunResult {
  enum class Kind {
    Refused,       // nothing happened (no SIMA name, no output name, a number
                   // out of range, ...)
    Stopped,       // a field or a file stopped the run; `message` says why
    PassFailed,    // the SIMA file could not be opened; nothing was created
    Written,       // the drawing was written
    FilesRefused,  // the files named cannot serve (a settings file that cannot
                   // be read, ...); nothing was created; `message` says why
    OptionsRefused,  // the options ask for what cannot be made (a GeoJSON file
                     // without its zone); nothing was created; `message` says
                     // what to choose
  };
  Kind kind = Kind::Refused;
  std::string message;  // code page 932, for the user
  std::string outputName;
  int64_t errorCount = 0, warningCount = 0;
  ConversionOptions options;  // the options the run used (OutputName and
                              // TemplateFolder as it set them)
};

// The files of one run.
struct RunPaths {
  std::string sima;          // the SIMA file
  std::string output;        // the drawing; the lists and the area table beside it
  std::string settingsFile;  // never to be overwritten by an output; empty: none
};

// Steps of the run that come before the settings are saved: a run without a
// SIMA file name is refused.
bool CheckRunnable(const ControlValues& c, RunResult& result);

// The outputs of a run, in the order they begin, finish and commit: the one
// place where they are chosen. `options.OutputName` names the drawing; the
// other outputs' files are named from it.
std::vector<std::unique_ptr<RunOutput>> ChooseOutputs(const ConversionOptions& options, bool lines2D,
                                                      HandleCounter& handles, DiagnosticLists& lists);

// The files a run with the drawing `outName` and `options` writes (those of
// every output ChooseOutputs chooses) may be neither the SIMA file, nor the
// settings file, nor one another's name, nor an existing folder, FIFO, device
// or socket, nor a name too long for the file system, nor an existing file
// marked read-only; the SIMA file is a file, or a pipe reached through a link.
// False (FilesRefused, `result.message` says which file) when one is; checked
// before anything is created. All are paths (text/File.h).
bool CheckFiles(const std::string& outName, const std::string& simaName, const std::string& settingsFile,
                RunResult& result, const ConversionOptions& options = {});

// The run of both programs: finds the template folder when the options name
// none, checks the files (CheckFiles), takes the drawing's lock (another run
// holding it refuses this one: FilesRefused) and removes the working files a
// run of that drawing killed outright left (text/WorkFiles.h), stops at a
// field that stopped the gathering (the lists created first) or at a handle
// seed that is not hexadecimal, refuses numbers out of range and a shown area
// without its roundings, opens the SIMA file (one that cannot be opened fails
// the run before any file is created, its message naming it and the system's
// reason), creates the lists and runs the pass. A run that stops puts its
// lists in place all the same (they explain the stop). Nothing leaves it:
// memory that runs out, or any other exception, stops the run with its
// message (a drawing already renamed into place stays written).
RunResult RunConversion(GatheredOptions gathered, const RunPaths& paths, HandleCounter& handles,
                        PassHost& host);

// The window's run, after the settings were saved: a run that CheckRunnable
// refuses does nothing; the output name is c.outputNameEdit, or a generated
// "yymmddhhnnss.dxf" in `settingsFolder` written back into c.outputNameEdit; the
// options are gathered from the controls over `opt` and the run is
// RunConversion's. `opt` becomes the options used, moved out of the result
// (whose `options` are then left empty: the move cannot fail).
RunResult RunProper(ControlValues& c, const std::string& settingsFolder, const std::string& settingsFile,
                    ConversionOptions& opt, HandleCounter& handles, PassHost& host);

// The folder of the two DXF templates for a program in `programFolder` (ending
// in a separator): that folder when it holds both, else the shared folder of
// an installed package, "../share/kavrel/" from it, when that holds both;
// otherwise `programFolder`, where a missing template is then reported.
std::string FindTemplateFolder(const std::string& programFolder,
                               const std::function<bool(const std::string&)>& fileExists);

// "yymmddhhnnss" of the current local time.
std::string TimeStampName();

// Inside a catch block: the stopped run that the exception being handled
// ends, with its message.
RunResult StoppedRun();

}  // namespace kv
