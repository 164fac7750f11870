/*
 * Turns control values into the run's ConversionOptions. The fields no setting keeps are read
 * first; then each kept setting, per its kind, copies a control through the table's member
 * pointers, and edit texts go through FromText by their rule. GatherRunOptions catches the
 * RunStopped a strict real raises and keeps its message. OptionsFromSettings builds the controls
 * as the window would at start, design state, rounding lists, then the loaded file, and gathers
 * them. OptionNumberOutOfRange checks the gathered numbers afterwards.
 */
#include "shell/GatherOptions.h"

#include <cmath>

#include "shell/Settings.h"
#include "shell/SettingsTable.h"
#include "text/Errors.h"
#include "text/Fields.h"
#include "text/Literals.h"

namespace kv {

static void FromText(const TextOption& t, const std::string& text, ConversionOptions& o) {
  // The rule picks which member pointer is written. Rule None leaves the option as it was, and
  // IntegerOr1 passes 1 to ParseIntOr.
  switch (t.rule) {
    case TextOption::Rule::None:
      break;
    case TextOption::Rule::AsTyped:
      o.*t.text = text;
      break;
    case TextOption::Rule::StrictReal:
      o.*t.real = ParseStrictReal(text);
      break;
    case TextOption::Rule::LenientReal:
      o.*t.real = static_cast<double>(ParseRealLenient(text));
      break;
    case TextOption::Rule::IntegerOr1:
      o.*t.integer = ParseIntOr(text, 1);
      break;
  }
}

void GatherOptions(const ControlValues& c, ConversionOptions& o) {
  // The group levels, the axes and the units (kept by the settings table
  // without an option of their own: read here, as the run needs them).
  o.GroupLevel1 = c.groupLevel1Check;
  o.GroupLevel2 = c.groupLevel2Check;
  // Example: a file in millimetres drawn in metres gives MillimetresToMetres.
  o.Units = UnitChangeOf(c.inputMillimetresRadio, c.drawingMillimetresRadio);
  o.InputUnitMm = c.inputMillimetresRadio;
  o.DrawingUnitMm = c.drawingMillimetresRadio;
  o.SurveyAxes = c.surveyAxesRadio;

  // The kept ones, in the table's order.
  for (const SettingDef& s : KeptSettings()) {
    switch (s.kind) {
      case SettingDef::Kind::Edit:
        FromText(s.fromText, c.*s.edit, o);
        break;
      case SettingDef::Kind::ComboIndex:
        // A null member pointer means the setting feeds no option.
        if (s.itemIndex) o.*s.itemIndex = (c.*s.combo).itemIndex;
        break;
      case SettingDef::Kind::RadioPair:
      case SettingDef::Kind::CheckBox:
        if (s.flag) o.*s.flag = c.*s.button;
        break;
      case SettingDef::Kind::ComboText:
      case SettingDef::Kind::HandleSeed:
        break;  // feed no option
    }
  }
}

ConversionOptions::UnitChange UnitChangeOf(bool inputMm, bool drawingMm) {
  using UnitChange = ConversionOptions::UnitChange;
  // With equal units there is nothing to change, whether both are millimetres or both are metres.
  if (inputMm == drawingMm) return UnitChange::None;
  return inputMm ? UnitChange::MillimetresToMetres : UnitChange::MetresToMillimetres;
}

std::string OptionNumberOutOfRange(const ConversionOptions& o) {
  for (const SettingDef& s : KeptSettings()) {
    const TextOption& t = s.fromText;
    double value = 0;
    // Only fields with a numeric rule are checked, each read as a double.
    if (t.rule == TextOption::Rule::StrictReal || t.rule == TextOption::Rule::LenientReal) value = o.*t.real;
    else if (t.rule == TextOption::Rule::IntegerOr1) value = o.*t.integer;
    else continue;
    // NaN fails isfinite and is reported. 1e9 passes, and anything larger fails; only the first
    // such field is named.
    if (std::isfinite(value) && std::fabs(value) <= kLargestOptionNumber) continue;
    std::string message(lit::kQuoteOpen);
    message.append(s.section).append(" ").append(s.key).append(lit::kQuoteClose).append(lit::kNumberOutOfRangeTail);
    return message;
  }
  return {};
}

GatheredOptions GatherRunOptions(const ControlValues& c, ConversionOptions base) {
  GatheredOptions g;
  g.options = std::move(base);
  // lines2D is set before gathering, so it stays set even when a field stops the gathering.
  g.lines2D = c.lines2DCheck;
  try {
    GatherOptions(c, g.options);
  } catch (const RunStopped& e) {
    g.stop = e.what();
  }
  return g;
}

GatheredOptions OptionsFromSettings(const IniText& ini, std::string& handleSeed, ConversionOptions base) {
  ControlValues c = DesignTimeControls();
  // The rounding lists are filled before the file is loaded, the same order the window uses at
  // start.
  FillRoundingCombos(c);
  LoadSettings(ini, c, handleSeed);
  return GatherRunOptions(c, std::move(base));
}

}  // namespace kv
