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
#include "text/WorkFiles.h"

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
  auto named = [](const std::string& path, std::string_view tail) { return PathText(path) + std::string(tail); };
  auto same = [&](const std::string& a, const std::string& b) {
    return refuse(PathText(a) + std::string(lit::kSameFileMiddle) + named(b, lit::kSameFileTail));
  };
  // The SIMA file is a file, or a pipe reached through a link (standard
  // input, another program's output: read as it comes). A FIFO of the folder
  // (which may wait for a writer for ever), a device or a folder is never
  // read. One that is missing fails the run when it opens.
  const FileKind simaItself = Files().KindOf(simaName, false), sima = Files().KindOf(simaName, true);
  if (simaItself == FileKind::Pipe || simaItself == FileKind::Other || sima == FileKind::Folder ||
      sima == FileKind::Other)
    return refuse(named(simaName, lit::kNotRegularInputTail));
  for (size_t i = 0; i < outputs.size(); ++i) {
    const std::string& out = outputs[i];
    if (IsFolder(out)) return refuse(named(out, lit::kIsFolderTail));
    // A link or a file of that name is replaced (a link never followed);
    // anything else (a FIFO, a device) is no file to replace.
    const FileKind kind = Files().KindOf(out, false);
    if (kind == FileKind::Pipe || kind == FileKind::Other) return refuse(named(out, lit::kNotRegularOutputTail));
    if (!Files().NameFits(out)) return refuse(named(out, lit::kNameTooLongTail));
    if (SameFile(out, simaName)) return same(out, simaName);
    if (!settingsFile.empty() && SameFile(out, settingsFile)) return same(out, settingsFile);
    // Outputs replace names, never what a name leads to: two of them clash
    // only when they are one name.
    for (size_t j = 0; j < i; ++j)
      if (FolderOf(out) == FolderOf(outputs[j]) &&
          Files().NameKey(FileNameOf(out)) == Files().NameKey(FileNameOf(outputs[j])))
        return same(outputs[j], out);
  }
  // Each output replaces an older file: never one marked read-only.
  for (const std::string& out : outputs)
    if (IsReadOnlyFile(out)) return refuse(named(out, lit::kReadOnlyTail));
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
  // One run per drawing at a time: the drawing's lock is held until the run's
  // files are in place or gone. A second run is refused, not kept waiting: a
  // window waiting on another program's run could not be used meanwhile, and
  // the second run would only replace the first one's drawing.
  bool busy = false;
  const std::unique_ptr<HeldLock> lock = LockDrawing(opt.OutputName, busy);
  if (!lock) {
    result.kind = busy ? RunResult::Kind::FilesRefused : RunResult::Kind::Stopped;
    result.message = busy ? PathText(opt.OutputName) + std::string(lit::kBusyTail) : CannotCreateText(opt.OutputName);
    return result;
  }
  // What a run of this drawing killed outright (or cut off by a power cut)
  // left behind: no live run holds it.
  RemoveStaleWorkFiles(opt.OutputName);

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
    // Numbers that no drawing can hold, and a shown area without its three
    // rounding choices: refused before anything is written.
    if (std::string bad = OptionNumberOutOfRange(opt); !bad.empty()) {
      result.kind = RunResult::Kind::Refused;
      result.message = std::move(bad);
      return result;
    }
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
    // The lists explain the stop: they replace the older ones, whole.
    lists.CommitQuietly();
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
    // The boxes hold texts; the run takes paths (text/File.h).
    if (!c.useOutputNameCheck) c.outputNameEdit = PathText(settingsFolder) + TimeStampName() + ".dxf";
    const RunPaths paths{TextPath(c.simaNameEdit), TextPath(c.outputNameEdit), settingsFile};
    result = RunConversion(GatherRunOptions(c, opt), paths, handles, host);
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
