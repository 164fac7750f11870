/*
 * Parses the "convert" command's arguments into a ConvertRequest, then runs one conversion from
 * that request. ParseCommandLine fills only the fields the user gave and leaves the rest at -1 or
 * false. RunConvert then reads the settings file into options, and ApplyFlags lays the given
 * fields over them. RunConversion does the work, and the output name comes from simaFile when -o
 * is absent. Any exception from these steps comes back as a stopped run, so callers always get a
 * RunResult.
 */
#include "cli/CommandLine.h"

#include <cerrno>

#include "platform/Shell.h"
#include "shell/Settings.h"
#include "text/Errors.h"
#include "text/File.h"
#include "text/Literals.h"

namespace kv {

// Printed on its own for --help, and after the error text on a usage error; its exit statuses
// match what the command line returns.
const char* const kUsage =
    "usage: kavrel convert SIMA_FILE [-o OUT.dxf] [--settings INI]\n"
    "                      [--group-level 0|1|2] [--axes survey|math]\n"
    "                      [--input-unit m|mm] [--drawing-unit m|mm] [--lines 2d|3d]\n"
    "                      [--encoding auto|cp932|utf-8] [--tables]\n"
    "                      [--areas C,K,A | --areas off]\n"
    "                      [--geojson --zone 1..19] [--area-csv]\n"
    "       kavrel --help | --version\n"
    "\n"
    "Converts a SIMA survey file into a DXF drawing, with the error list (.err),\n"
    "the warning list (.war) and the area table beside it. Options not given come\n"
    "from the settings file, as the window saved them. The SIMA file is read as\n"
    "code page 932 (Shift-JIS) unless it is UTF-8 (--encoding auto, the default:\n"
    "a byte-order mark, or well-formed UTF-8 with a character of several bytes);\n"
    "characters that code page 932 lacks become '?', and their count is shown.\n"
    "A settings file given with --settings must exist and be readable. \"--\"\n"
    "ends the options (a SIMA file whose name starts with '-').\n"
    "\n"
    "--areas C,K,A shows the areas (the area table and the area under each lot\n"
    "number) without a settings file: C decimals for the coordinates (0-8, or\n"
    "'read' for the decimals of the SIMA file), K for the calculation and A for\n"
    "the areas (0-8 each), as the window's three digit boxes; for example\n"
    "--areas 3,6,2. --areas off shows none.\n"
    "\n"
    "--geojson also writes OUT.geojson for maps (GIS): every point and parcel in\n"
    "latitude and longitude (JGD2011), from the plane rectangular coordinate\n"
    "system --zone N (1 to 19) of the SIMA file; --area-csv writes each parcel's\n"
    "area into a CSV file beside the drawing (code page 932).\n"
    "\n"
    "--tables writes the drawing's layers with their colours and its text styles\n"
    "with a Japanese font into the drawing, for CADs and viewers without the\n"
    "CAD link.\n"
    "\n"
    "Exit status: 0 drawing written, 1 run stopped, 2 usage error (also a\n"
    "run refused before it wrote anything: a settings file that cannot be\n"
    "read, --geojson without a zone, an output that cannot be written, a\n"
    "drawing another run writes).\n";

// "C,K,A" of --areas: the item indexes of the coordinate box (C decimals is
// item C + 1, "read" item 0), the calculation box and the area box (item K, A).
static bool ParseAreas(const std::string& v, ConvertRequest& req) {
  // With "off" the three roundings stay at -1; ApplyFlags copies them only when showArea is 1.
  if (v == "off") {
    req.showArea = 0;
    return true;
  }
  // -1 stands for "read", so that adding 1 at the end gives item 0.
  int digits[3];
  size_t at = 0;
  for (int i = 0; i < 3; ++i) {
    // The first two parts end at the next comma and the third takes the rest, so "3,6,2,1" fails:
    // its third part "2,1" is not one digit.
    const size_t end = i < 2 ? v.find(',', at) : v.size();
    // Fewer than three parts: "3,6" has no second comma.
    if (end == std::string::npos) return false;
    const std::string part = v.substr(at, end - at);
    // "read" is accepted only as the first part.
    if (i == 0 && part == "read") {
      digits[i] = -1;
    } else if (part.size() == 1 && part[0] >= '0' && part[0] <= '8') {
      digits[i] = part[0] - '0';
    } else {
      return false;
    }
    at = end + 1;
  }
  req.showArea = 1;
  // Example: --areas 3,6,2 gives coordRounding 4, calcRounding 6 and areaRounding 2; "read,6,2"
  // gives coordRounding 0.
  req.coordRounding = digits[0] + 1;
  req.calcRounding = digits[1];
  req.areaRounding = digits[2];
  return true;
}

// `a` gives 1 and `b` gives 0; on any other value `out` keeps what it held and the caller reports
// the error.
static bool Choose(const std::string& v, const char* a, const char* b, int& out) {
  if (v == a) out = 1;
  else if (v == b) out = 0;
  else return false;
  return true;
}

// Options may come in any order. A repeated option overwrites the earlier value, and each check
// returns as soon as it meets a problem, so the first problem met is the one reported.
ParseOutcome ParseCommandLine(const std::vector<std::string>& args, ConvertRequest& req,
                              std::string& error) {
  if (args.empty()) {
    error = "no command given";
    return ParseOutcome::UsageError;
  }
  if (args[0] == "--help" || args[0] == "-h") return ParseOutcome::Help;
  if (args[0] == "--version") return ParseOutcome::Version;
  if (args[0] != "convert") {
    error = "unknown command '" + args[0] + "'";
    return ParseOutcome::UsageError;
  }
  // After "--" every argument is a file name, even one starting with '-'.
  bool options = true;  // until "--"
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (options && a == "--") {
      options = false;
      continue;
    }
    if (!options) {
      if (!req.simaFile.empty()) {
        error = "more than one SIMA file given";
        return ParseOutcome::UsageError;
      }
      req.simaFile = a;
      continue;
    }
    // --help among the options wins only over problems that come after it.
    if (a == "--help" || a == "-h") return ParseOutcome::Help;
    if (a == "--tables") {
      req.tables = true;
      continue;
    }
    if (a == "--areas") {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return ParseOutcome::UsageError;
      }
      if (!ParseAreas(args[++i], req)) {
        error = "bad value '" + args[i] + "' for " + a + " (C,K,A: digits 0-8, C also 'read'; or off)";
        return ParseOutcome::UsageError;
      }
      continue;
    }
    // A value is taken from the next argument whatever it looks like, so "-o --tables" names the
    // output "--tables".
    bool takesValue = a == "-o" || a == "--settings" || a == "--group-level" || a == "--axes" ||
                      a == "--input-unit" || a == "--drawing-unit" || a == "--lines" ||
                      a == "--encoding" || a == "--zone";
    if (takesValue) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return ParseOutcome::UsageError;
      }
      const std::string& v = args[++i];
      bool ok = true;
      if (a == "-o") req.outputFile = v;
      else if (a == "--settings") req.settingsFile = v;
      else if (a == "--group-level") {
        ok = v == "0" || v == "1" || v == "2";
        if (ok) req.groupLevel = v[0] - '0';
      } else if (a == "--axes") ok = Choose(v, "survey", "math", req.axes);
      else if (a == "--input-unit") ok = Choose(v, "mm", "m", req.inputMm);
      else if (a == "--drawing-unit") ok = Choose(v, "mm", "m", req.drawingMm);
      else if (a == "--lines") ok = Choose(v, "2d", "3d", req.lines2D);
      else if (a == "--encoding") {
        using Encoding = ConversionOptions::Encoding;
        ok = v == "auto" || v == "cp932" || v == "utf-8";
        // The request's field is set even for a bad value, but the run then stops with a usage
        // error.
        req.encoding = v == "cp932" ? Encoding::Cp932 : v == "utf-8" ? Encoding::Utf8 : Encoding::Auto;
      } else if (a == "--zone") {
        // 1 to 19, written plainly.
        ok = !v.empty() && v.size() <= 2 && v.find_first_not_of("0123456789") == std::string::npos && v[0] != '0';
        if (ok) req.zone = std::stoi(v);
        ok = ok && req.zone >= 1 && req.zone <= 19;
      }
      if (!ok) {
        error = "bad value '" + v + "' for " + a;
        return ParseOutcome::UsageError;
      }
    } else if (a == "--geojson") {
      req.geoJson = true;
    } else if (a == "--area-csv") {
      req.areaCsv = true;
    } else if (!a.empty() && a[0] == '-' && a != "-") {
      error = "unknown option '" + a + "'";
      return ParseOutcome::UsageError;
    } else if (req.simaFile.empty()) {
      req.simaFile = a;
    } else {
      error = "more than one SIMA file given";
      return ParseOutcome::UsageError;
    }
  }
  if (req.simaFile.empty()) {
    error = "no SIMA file given";
    return ParseOutcome::UsageError;
  }
  return ParseOutcome::Convert;
}

// The flags given over the options of the settings.
static void ApplyFlags(const ConvertRequest& req, GatheredOptions& g) {
  ConversionOptions& o = g.options;
  if (req.groupLevel >= 0) {
    // Level 0 turns both group levels off, 1 turns on level 1 only, and 2 turns on both.
    o.GroupLevel1 = req.groupLevel >= 1;
    o.GroupLevel2 = req.groupLevel == 2;
  }
  if (req.axes >= 0) o.SurveyAxes = req.axes == 1;
  if (req.inputMm >= 0) o.InputUnitMm = req.inputMm == 1;
  if (req.drawingMm >= 0) o.DrawingUnitMm = req.drawingMm == 1;
  // Recomputed from the final pair of units whether or not either unit flag was given.
  o.Units = UnitChangeOf(o.InputUnitMm, o.DrawingUnitMm);
  if (req.lines2D >= 0) g.lines2D = req.lines2D == 1;
  // Always replaces the settings' encoding; without --encoding the request's value is Auto.
  o.SimaEncoding = req.encoding;
  if (req.tables) o.DrawingTables = true;
  if (req.geoJson) o.WriteGeoJson = true;
  if (req.zone >= 0) o.GeoZone = req.zone;
  if (req.areaCsv) o.WriteAreaCsv = true;
  if (req.showArea >= 0) o.ShowArea = req.showArea == 1;
  // The roundings are taken only from --areas C,K,A.
  if (req.showArea == 1) {
    o.CoordRounding = req.coordRounding;
    o.CalcRounding = req.calcRounding;
    o.AreaRounding = req.areaRounding;
  }
}

static RunResult ConvertSteps(const ConvertRequest& req, HandleCounter& handles, PassHost& host,
                              ConversionOptions& opt) {
  std::string folder = SettingsFolder();
  std::string settings = req.settingsFile.empty() ? SettingsFilePath(folder) : req.settingsFile;
  // The per-user file may be missing (the defaults); a file named by
  // --settings must be read, or nothing runs. Neither is read when it is no
  // file (a FIFO, a device) or larger than any settings file.
  IniText ini;
  const bool perUser = req.settingsFile.empty();
  // Reading is skipped only when the per-user file is absent; a named file is always read.
  if (!(perUser && Files().KindOf(settings, true) == FileKind::None) && !ReadExistingIniFile(settings, ini)) {
    // Saved at once, because building the message strings may change errno; it is restored just
    // before CannotOpenText.
    const int reason = errno;
    // A per-user file that fails for any other reason is passed over, and the run goes on with an
    // empty IniText.
    if (!perUser || reason == ENODEV || reason == EFBIG) {
      RunResult refused;
      refused.kind = RunResult::Kind::FilesRefused;
      refused.message = reason == ENODEV  ? PathText(settings) + std::string(lit::kNotRegularInputTail)
                        : reason == EFBIG ? PathText(settings) + std::string(lit::kSettingsTooLargeTail)
                                          : (errno = reason, CannotOpenText(settings));
      return refused;
    }
  }
  std::string seed;
  GatheredOptions gathered = OptionsFromSettings(ini, seed, opt);
  // The seed read from the settings goes to the handle counter before the conversion draws
  // handles.
  handles.seed = seed;
  ApplyFlags(req, gathered);
  std::string output = req.outputFile.empty() ? ChangeExtension(req.simaFile, PathTail(".dxf")) : req.outputFile;
  RunResult result = RunConversion(std::move(gathered), {req.simaFile, output, settings}, handles, host);
  opt = std::move(result.options);  // no allocation: a drawing written stays the result
  return result;
}

// The catch-all means no exception leaves RunConvert: anything thrown becomes StoppedRun's result.
RunResult RunConvert(const ConvertRequest& req, HandleCounter& handles, PassHost& host,
                     ConversionOptions& opt) {
  try {
    return ConvertSteps(req, handles, host, opt);
  } catch (...) {
    return StoppedRun();
  }
}

}  // namespace kv
