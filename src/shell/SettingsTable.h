// Every setting the settings file keeps, declared once: its section and key,
// its first-start value, the control that shows it and the run's option it feeds.
#pragma once
#include <span>
#include <string>
#include <string_view>

#include "options/ConversionOptions.h"
#include "shell/ControlValues.h"

namespace kv {

// What an edit box's text feeds, and by which rule it is converted.
struct TextOption {
  enum class Rule {
    None,         // feeds no option
    AsTyped,      // the text itself
    StrictReal,   // a real number, or the run stops
    LenientReal,  // the number the text begins with; 0 when none
    IntegerOr1,   // an integer; 1 when the text is none
  };
  Rule rule = Rule::None;
  std::string ConversionOptions::*text = nullptr;  // AsTyped
  double ConversionOptions::*real = nullptr;       // StrictReal, LenientReal
  int ConversionOptions::*integer = nullptr;       // IntegerOr1
};

// One kept setting. The kind says how the value is stored in the file and in
// which control it lives:
//   Edit        text     an edit box's text                       -> `edit`
//   ComboText   text     a combo box's edit field                 -> `combo`
//   ComboIndex  integer  a combo box's selected item index        -> `combo`
//   RadioPair   boolean  the first button of a pair; loading true
//                        unchecks the second, false leaves it     -> `button`, `partner`
//   CheckBox    boolean  a check box                              -> `button`
//   HandleSeed  text     the handle counter's start value, no control; read, never written
// Booleans are written "1" or "0", integers in decimal, texts as they are.
struct SettingDef {
  enum class Kind { Edit, ComboText, ComboIndex, RadioPair, CheckBox, HandleSeed };
  Kind kind = Kind::Edit;
  std::string_view section, key;
  std::string_view firstText;  // text kinds: the value of a missing key
  int firstValue = 0;          // integer and boolean kinds (1 true, 0 false)

  std::string ControlValues::*edit = nullptr;
  ComboBox ControlValues::*combo = nullptr;
  bool ControlValues::*button = nullptr;
  bool ControlValues::*partner = nullptr;

  TextOption fromText;                          // Edit
  bool ConversionOptions::*flag = nullptr;      // RadioPair, CheckBox
  int ConversionOptions::*itemIndex = nullptr;  // ComboIndex, passed on unchanged (-1 included)
};

// The kept settings in the order in which they are loaded. A save writes them
// in the same order, leaving out the handle seed; within each section of a
// file written from nothing the keys thus stand in the order of their first write.
std::span<const SettingDef> KeptSettings();

}  // namespace kv
