// The origin and rotation picks: an ID or DIST command typed into the CAD, the
// wait for its prompt, and the answer parsed into the drawing origin or the rotation.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "cadlink/Discovery.h"

namespace kv {

// The drawing origin's three fields.
struct OriginFields {
  std::string x, y, z;
};

// What the rotation pick came to.
struct RotationResult {
  enum class Kind {
    Nothing,    // no CAD, cancelled, unexpected answer, busy: the field keeps its value
    Angle,      // `text` is the field's new text
    NotANumber  // survey axes and an angle that is no number: `text` is the error message
  };
  Kind kind = Kind::Nothing;
  std::string text;
};

// The fields of a LASTPOINT value "x,y,z": split at commas from the left, not
// trimmed; missing fields are empty and a fourth and later are dropped.
OriginFields SplitPickedPoint(std::string value);
// The text after the last "平面の角度" and the 3 bytes behind it, up to the
// first "、"; empty without the phrase or without "、".
std::string AngleTextOfHistory(std::string history);
// The rotation field's text for an angle measured in the CAD: with the survey
// axes 90 − angle, brought into [0, 360) from below, with six decimals in a
// field of 8 ("%8.6f"); with the mathematical axes the text as it stands.
RotationResult RotationFieldText(std::string_view angleText, bool surveyAxes);

// Each pick cancels what the CAD is doing (^C) before its command.
// "図上取得": asks the CAD for a point (ID) and returns its coordinates from
// LASTPOINT; nothing when there is no CAD, the pick was cancelled, the answer
// was unexpected, or another pick or hand-off is in progress.
std::optional<OriginFields> PickOrigin(CadLink& link);
// "回転角度取得": asks the CAD for a distance (DIST) and reads the angle in the
// XY plane from its history. `surveyAxes` is asked once the answer is in.
RotationResult PickRotation(CadLink& link, const std::function<bool()>& surveyAxes);

}  // namespace kv
