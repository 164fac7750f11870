// libFuzzer harness of the settings reader: the input is a settings file,
// loaded, gathered into the run's options, saved and loaded again.
//
// Rules: nothing crashes; loading never fails; saving the settings just
// loaded, then loading and saving again, gives the same file (the settings
// survive the window's save), except for values the profile rules cannot
// keep (a value that is itself quoted loses one pair of quotes per save, and
// a value cut at its length limit inside blanks loses those blanks).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "area/AreaTable.h"
#include "shell/ControlValues.h"
#include "shell/GatherOptions.h"
#include "shell/IniFile.h"
#include "shell/Settings.h"
#include "text/Errors.h"

namespace {

using kvfuzz::Finding;

kv::ControlValues Load(const std::string& path, std::string& seed) {
  kv::ControlValues c = kv::DesignTimeControls();
  kv::FillRoundingCombos(c);
  kv::LoadSettings(path, c, seed);
  return c;
}

void Save(const std::string& path, const kv::ControlValues& c) {
  try {
    kv::SaveSettings(path, c);
  } catch (const kv::RunStopped& e) {
    Finding("the settings could not be saved", e.what());
  }
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r'; }

// A value that the profile rules read back otherwise than it was written.
bool Unstable(std::string_view line) {
  size_t eq = line.find('=');
  if (eq == std::string_view::npos) return false;
  std::string_view v = line.substr(eq + 1);
  if (v.empty()) return false;
  if (IsBlank(v.front()) || IsBlank(v.back())) return true;
  return v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& dir = kvfuzz::WorkFolder();
  const std::string path = dir + "Kavrel.Ini";
  kvfuzz::EmptyFolder(dir);
  kvfuzz::WriteBytes(path, std::string(reinterpret_cast<const char*>(data), size));

  std::string seed;
  kv::ControlValues c = Load(path, seed);
  kv::ConversionOptions opt;
  try {
    kv::GatherOptions(c, opt);
    if (opt.ShowArea && opt.DrawLotNumbers) kv::CheckAreaOptions(opt);
  } catch (const kv::RunStopped&) {
    // A size that is no number, or missing rounding choices: the run's stop.
  }

  Save(path, c);
  std::string first;
  kvfuzz::ReadBytes(path, first);
  std::string seed2;
  kv::ControlValues c2 = Load(path, seed2);
  Save(path, c2);
  std::string second;
  kvfuzz::ReadBytes(path, second);
  if (seed2 != seed) Finding("the handle seed changed in a save", "'" + seed + "' became '" + seed2 + "'");
  if (first == second) return 0;

  kv::IniText a = kv::ParseIniText(first), b = kv::ParseIniText(second);
  if (a.lines.size() != b.lines.size())
    Finding("a second save changed the settings file",
            std::to_string(a.lines.size()) + " lines became " + std::to_string(b.lines.size()));
  for (size_t i = 0; i < a.lines.size(); ++i) {
    if (a.lines[i] != b.lines[i] && !Unstable(a.lines[i]))
      Finding("a setting did not survive a save", "'" + a.lines[i] + "' became '" + b.lines[i] + "'");
  }
  return 0;
}
