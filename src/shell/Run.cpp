#include "shell/Run.h"

#include <ctime>

#include "area/AreaTable.h"
#include "dxf/Assembly.h"
#include "dxf/Drawing.h"
#include "geo/MapFiles.h"
#include "platform/Shell.h"
#include "text/Errors.h"
#include "text/File.h"
#include "text/LineReader.h"
#include "text/Literals.h"

namespace kv {

bool CheckRunnable(const ControlValues& c, RunResult& result) {
  result = RunResult{};
  if (c.simaNameEdit.empty()) {
    result.message = std::string(lit::kNoSimaName);
    return false;
  }
  if (c.useOutputNameCheck && c.outputNameEdit.empty()) {
    result.message = std::string(lit::kNoOutputName);
    return false;
  }
  return true;
}

std::vector<std::unique_ptr<RunOutput>> ChooseOutputs(const ConversionOptions& options, bool lines2D,
                                                      HandleCounter& handles, DiagnosticLists& lists) {
  std::vector<std::unique_ptr<RunOutput>> outputs;
  outputs.push_back(MakeDrawingOutput(options, lines2D, handles));
  outputs.push_back(MakeListsOutput(lists, options.OutputName));
  outputs.push_back(MakeAreaTableOutput(options));
  if (auto map = MakeMapOutput(options)) outputs.push_back(std::move(map));
  return outputs;
}

bool CheckFiles(const std::string& outName, const std::string& simaName, const std::string& settingsFile,
                RunResult& result, const ConversionOptions& options) {
  // Every file the run writes, as its outputs name them; the drawing first.
  std::vector<std::string> outputs;
  {
    ConversionOptions named = options;
    named.OutputName = outName;
    HandleCounter handles;
    DiagnosticLists lists;
    for (const auto& output : ChooseOutputs(named, true, handles, lists)) output->Files(outputs);
  }
  auto refuse = [&](std::string message) {
    result = RunResult{};
    result.kind = RunResult::Kind::FilesRefused;
    result.message = std::move(message);
    result.outputName = outName;
    return false;
  };
  auto same = [&](const std::string& a, const std::string& b) {
    return refuse(a + std::string(lit::kSameFileMiddle) + b + std::string(lit::kSameFileTail));
  };
  for (size_t i = 0; i < outputs.size(); ++i) {
    const std::string& out = outputs[i];
    if (IsFolder(out)) return refuse(out + std::string(lit::kIsFolderTail));
    if (SameFile(out, simaName)) return same(out, simaName);
    if (!settingsFile.empty() && SameFile(out, settingsFile)) return same(out, settingsFile);
    for (size_t j = 0; j < i; ++j)
      if (SameFile(out, outputs[j])) return same(outputs[j], out);
  }
  // The drawing replaces an older one: never one marked read-only.
  if (IsReadOnlyFile(outName)) return refuse(outName + std::string(lit::kReadOnlyTail));
  return true;
}

std::string FindTemplateFolder(const std::string& programFolder,
                               const std::function<bool(const std::string&)>& fileExists) {
  auto holdsBoth = [&](const std::string& folder) {
    return fileExists(folder + "SHEAD.HED") && fileExists(folder + "SFOOT.FOT");
  };
  if (programFolder.empty() || holdsBoth(programFolder)) return programFolder;
  const char sep = programFolder.back();
  const std::string shared = programFolder + ".." + sep + "share" + sep + "kavrel" + sep;
  return holdsBoth(shared) ? shared : programFolder;
}

std::string TimeStampName() {
  std::time_t now = std::time(nullptr);
  std::tm t{};
#ifdef _WIN32
  localtime_s(&t, &now);
#else
  localtime_r(&now, &t);
#endif
  char buf[64];
  std::snprintf(buf, sizeof buf, "%02d%02d%02d%02d%02d%02d", t.tm_year % 100, t.tm_mon + 1,
                t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  return buf;
}

static RunResult RunSteps(ConversionOptions& opt, const std::string& stop, bool lines2D,
                          const RunPaths& paths, HandleCounter& handles, PassHost& host) {
  RunResult result;
  if (paths.sima.empty()) {
    result.message = std::string(lit::kNoSimaName);
    return result;
  }
  if (paths.output.empty()) {
    result.message = std::string(lit::kNoOutputName);
    return result;
  }
  if (opt.TemplateFolder.empty()) opt.TemplateFolder = FindTemplateFolder(ExecutableFolder(), FileExists);
  opt.OutputName = paths.output;
  result.outputName = opt.OutputName;
  // A GeoJSON file without its zone: refused before anything is written.
  if (std::string problem = MapOptionsProblem(opt); !problem.empty()) {
    result.kind = RunResult::Kind::OptionsRefused;
    result.message = std::move(problem);
    return result;
  }
  if (!CheckFiles(paths.output, paths.sima, paths.settingsFile, result, opt)) return result;

  LineReader sima;
  DiagnosticLists lists;
  bool written = false;
  try {
    try {
      if (!stop.empty()) throw RunStopped(stop);
      // The handle seed is read at the first run with handles, before any
      // SIMA line: a seed that is not hexadecimal stops the run as a field does.
      if (opt.GroupLevel1) StartHandles(handles, HighestTemplateHandle(opt.TemplateFolder));
    } catch (const RunStopped&) {
      // A field that is no number stops the run once the lists exist.
      lists.Create(opt.OutputName);
      throw;
    }
    // A shown area needs its three rounding choices: refused before anything
    // is written.
    if (opt.ShowArea && opt.DrawLotNumbers) {
      try {
        CheckAreaOptions(opt);
      } catch (const RunStopped& e) {
        result.kind = RunResult::Kind::Refused;
        result.message = e.what();
        return result;
      }
    }
    // The SIMA file is opened before any file is created: one that cannot
    // be read leaves none.
    try {
      if (!sima.Open(paths.sima, SimaEncoding(opt))) {
        result.kind = RunResult::Kind::PassFailed;
        result.message = CannotOpenText(paths.sima);
      }
    } catch (const RunStopped& e) {
      result.kind = RunResult::Kind::PassFailed;
      result.message = e.what();
    }
    if (result.kind == RunResult::Kind::PassFailed) {
      result.message += '\r';
      result.message += lit::kDxfFailed;
      return result;
    }
    lists.Create(opt.OutputName);
    const std::vector<std::unique_ptr<RunOutput>> outputs = ChooseOutputs(opt, lines2D, handles, lists);
    std::vector<RunOutput*> chosen;
    for (const auto& output : outputs) chosen.push_back(output.get());
    ConversionPass(sima, paths.sima, opt, chosen, host, written);
    result.errorCount = lists.errorCount;
    result.warningCount = lists.warningCount;
    result.kind = RunResult::Kind::Written;
  } catch (...) {
    // A stopping field or file, memory that ran out, anything else: the run
    // ends with its message. A drawing already renamed into place stays the
    // run's result.
    result.errorCount = lists.errorCount;
    result.warningCount = lists.warningCount;
    lists.errors.CloseQuietly();
    lists.warnings.CloseQuietly();
    if (written) {
      result.kind = RunResult::Kind::Written;
    } else {
      result.kind = RunResult::Kind::Stopped;
      result.message = CurrentStopText();
    }
  }
  return result;
}

RunResult RunConversion(GatheredOptions gathered, const RunPaths& paths, HandleCounter& handles,
                        PassHost& host) {
  RunResult result;
  try {
    result = RunSteps(gathered.options, gathered.stop, gathered.lines2D, paths, handles, host);
  } catch (...) {
    result = StoppedRun();
  }
  result.options = std::move(gathered.options);
  return result;
}

RunResult RunProper(ControlValues& c, const std::string& settingsFolder, const std::string& settingsFile,
                    ConversionOptions& opt, HandleCounter& handles, PassHost& host) {
  RunResult result;
  try {
    if (!CheckRunnable(c, result)) return result;
    if (!c.useOutputNameCheck) c.outputNameEdit = settingsFolder + TimeStampName() + ".dxf";
    result = RunConversion(GatherRunOptions(c, opt), {c.simaNameEdit, c.outputNameEdit, settingsFile},
                           handles, host);
  } catch (...) {
    return StoppedRun();
  }
  opt = std::move(result.options);  // no allocation: a drawing written stays the result
  return result;
}

RunResult StoppedRun() {
  RunResult result;
  result.kind = RunResult::Kind::Stopped;
  result.message = CurrentStopText();
  return result;
}

}  // namespace kv
