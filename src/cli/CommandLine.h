// The "kavrel convert" command: its arguments, and one run driven from them:
// the settings file's options with the flags over them, run as the window runs.
#pragma once
#include <string>
#include <vector>

#include "dxf/DxfLines.h"
#include "shell/Run.h"

namespace kv {

struct ConvertRequest {
  std::string simaFile;      // code page 932
  std::string outputFile;    // empty: beside the input, extension .dxf
  std::string settingsFile;  // empty: the per-user settings file
  int groupLevel = -1;       // -1: as the window starts (1)
  int axes = -1;             // 1 survey, 0 math
  int inputMm = -1, drawingMm = -1;
  int lines2D = -1;
  ConversionOptions::Encoding encoding = ConversionOptions::Encoding::Auto;
  bool tables = false;       // --tables: the drawing's own layers and styles (else as the settings say)
  bool geoJson = false;  // the settings' choice unless given
  int zone = -1;         // 1 to 19; -1: the settings' zone
  bool areaCsv = false;  // the settings' choice unless given
  // --areas C,K,A: areas shown with these item indexes of the three digit
  // boxes (coordinates, calculation, area); --areas off: not shown.
  int showArea = -1;  // -1: as the settings say
  int coordRounding = -1, calcRounding = -1, areaRounding = -1;
};

enum class ParseOutcome { Convert, Help, Version, UsageError };

// `args` are the arguments after the program name, already in code page 932.
// On a usage error `error` says what is wrong (ASCII).
ParseOutcome ParseCommandLine(const std::vector<std::string>& args, ConvertRequest& req,
                              std::string& error);

// Loads the settings into options (OptionsFromSettings, over `opt`: its
// TemplateFolder is kept), applies the request's flags to them and runs
// (RunConversion); `opt` becomes the options used, moved out of the result
// (whose `options` are then left empty: the move cannot fail). The settings file is read,
// never written; one named by the request that cannot be read refuses the run
// (FilesRefused). Nothing leaves it.
RunResult RunConvert(const ConvertRequest& req, HandleCounter& handles, PassHost& host,
                     ConversionOptions& opt);

extern const char* const kUsage;

}  // namespace kv
