// Option gathering of the run: the window's control values, or the settings
// file alone, turned into the run's ConversionOptions by the rules of their table.
#pragma once
#include <string>

#include "options/ConversionOptions.h"
#include "shell/ControlValues.h"
#include "shell/IniFile.h"

namespace kv {

// Fills every field of `o` except OutputName (the run decides it) from the
// controls: first those of the controls the file does not keep, then those of
// the kept settings in their table's order. Strict reals stop the run at the
// first one that is not a number ("'<text>' は浮動小数点数ではありません");
// the table holds them in the run's order (point size, name size, name
// offset, lot size, Z size, Z offset), so the same one is reported. The
// fields before it are already filled. The 2D flag is the caller's to take
// from c.lines2DCheck.
void GatherOptions(const ControlValues& c, ConversionOptions& o);

// Sizes, offsets, origins, the angle and the gap of a drawing are at most
// this large (in the drawing's units, degrees): anything beyond, infinities
// and what is no number are refused.
inline constexpr double kLargestOptionNumber = 1e9;
// The first number of the options out of that range (in the settings table's
// order), as a message naming its section and key ("「筆界点 サイズ」の値は…");
// empty when there is none.
std::string OptionNumberOutOfRange(const ConversionOptions& o);

// The unit change of a SIMA file in millimetres or metres drawn in either.
ConversionOptions::UnitChange UnitChangeOf(bool inputMm, bool drawingMm);

// The options of one run as gathered, and what stopped the gathering: a field
// that is no number stops the run only once its lists exist (RunConversion).
struct GatheredOptions {
  ConversionOptions options;  // filled up to the field that stopped
  std::string stop;           // that field's message; empty: none stopped
  bool lines2D = true;        // the polylines drawn in 2D (c.lines2DCheck)
};

// GatherOptions over `base` (its OutputName, TemplateFolder and SimaEncoding
// are kept), with a stopping field kept in `stop` instead of thrown.
GatheredOptions GatherRunOptions(const ControlValues& c, ConversionOptions base);

// The options as the window would gather them at start with the settings file
// `ini` loaded: the settings over the controls' design-time values. The handle
// seed goes to `handleSeed`.
GatheredOptions OptionsFromSettings(const IniText& ini, std::string& handleSeed, ConversionOptions base);

}  // namespace kv
