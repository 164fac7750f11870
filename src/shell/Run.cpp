#include "shell/Run.h"

#include <ctime>

#include "area/nMen.h"
#include "dxf/Assembly.h"
#include "platform/Shell.h"
#include "shell/GatherOptions.h"
#include "text/Errors.h"
#include "text/File.h"
#include "text/Literals.h"

namespace kv {

bool CheckRunnable(const ControlValues& c, RunResult& result) {
  result = RunResult{};
  if (c.eSimaName.empty()) {
    result.message = std::string(lit::kNoSimaName);
    return false;
  }
  if (c.cOut && c.outName.empty()) {
    result.message = std::string(lit::kNoOutputName);
    return false;
  }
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

RunResult RunProper(ControlValues& c, const std::string& settingsFolder, ConversionOptions& opt,
                    HandleCounter& handles, PassHost& host) {
  RunResult result;
  if (!CheckRunnable(c, result)) return result;
  if (opt.TemplateFolder.empty()) opt.TemplateFolder = FindTemplateFolder(ExecutableFolder(), FileExists);
  if (!c.cOut) c.outName = settingsFolder + TimeStampName() + ".dxf";
  opt.OutputName = c.outName;
  result.outputName = opt.OutputName;

  DiagnosticLists lists;
  try {
    try {
      GatherOptions(c, opt);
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
    lists.Create(opt.OutputName);
    bool lines2D = c.c2D;
    std::string simaName = c.eSimaName;
    bool written = ConversionPass(simaName, opt.OutputName, lines2D, opt, handles, lists, host);
    result.errorCount = lists.errorCount;
    result.warningCount = lists.warningCount;
    lists.Close();
    if (!written) {
      result.kind = RunResult::Kind::PassFailed;
      result.message = std::string(lit::kDxfFailed);
      return result;
    }
    result.kind = RunResult::Kind::Written;
  } catch (const RunStopped& e) {
    result.errorCount = lists.errorCount;
    result.warningCount = lists.warningCount;
    lists.errors.CloseQuietly();
    lists.warnings.CloseQuietly();
    result.kind = RunResult::Kind::Stopped;
    result.message = e.what();
  }
  return result;
}

}  // namespace kv
