#include "cadlink/Picks.h"

#include "cadlink/Busy.h"
#include "cadlink/Channel.h"
#include "text/Errors.h"
#include "text/Fields.h"
#include "text/FixedPoint.h"
#include "text/Literals.h"

namespace kv {
namespace {

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The two pick commands. Each begins with the ^C that the hand-off's commands
// begin with: a command left open in the CAD would take the input as its own.
constexpr std::string_view kIdCommand = "\x03ID ", kDistCommand = "\x03" "DIST ";

// The start both picks share: a CAD whose command line shows text.
bool CommonStart(CadLink& link) {
  if (!BringCadToFront(link)) return false;
  if (ReadInputLine(link).empty()) return false;
  FindOutputPane(link);
  return true;
}

}  // namespace

OriginFields SplitPickedPoint(std::string value) {
  OriginFields f;
  f.x = SplitField(value);
  f.y = SplitField(value);
  f.z = SplitField(value);
  return f;
}

std::string AngleTextOfHistory(std::string history) {
  const std::string_view phrase = lit::kCadPlaneAngle;
  std::string tail;
  for (std::size_t p = history.find(phrase); p != std::string::npos; p = history.find(phrase)) {
    // The phrase, and the 3 bytes behind it (" = "), go with what precedes it.
    history.erase(0, std::min(history.size(), p + phrase.size() + 3));
    tail = history;
  }
  std::size_t end = tail.find(lit::kCadAngleEnd);
  return end == std::string::npos ? std::string() : tail.substr(0, end);
}

RotationResult RotationFieldText(std::string_view angleText, bool surveyAxes) {
  if (!surveyAxes) return {RotationResult::Kind::Angle, std::string(angleText)};
  long double a = 0;
  if (!TryParseStrictReal(angleText, a)) {
    try {
      ThrowNotReal(angleText);
    } catch (const RunStopped& e) {
      return {RotationResult::Kind::NotANumber, e.what()};
    }
  }
  long double r = 90.0L - a;
  if (r < 0) r += 360.0L;
  return {RotationResult::Kind::Angle, FormatFixed(r, 8, 6)};
}

std::optional<OriginFields> PickOrigin(CadLink& link) {
  CadBusyScope busy(link);
  if (!busy.Entered()) return std::nullopt;
  try {
    if (!CommonStart(link)) return std::nullopt;
    // The user picks the point in the CAD meanwhile.
    SendCommandAndWait(link, kIdCommand);
    std::string line = ReadLastHistoryLine(link);
    if (Contains(line, lit::kCadCancel) || !Contains(line, "X")) return std::nullopt;
    return SplitPickedPoint(GetCadVariable(link, "LASTPOINT"));
  } catch (const CadActionEnded&) {
    return std::nullopt;
  }
}

RotationResult PickRotation(CadLink& link, const std::function<bool()>& surveyAxes) {
  CadBusyScope busy(link);
  if (!busy.Entered()) return {};
  try {
    if (!CommonStart(link)) return {};
    // The user picks two points in the CAD meanwhile.
    SendCommandAndWait(link, kDistCommand);
    std::string line = ReadLastHistoryLine(link);
    if (Contains(line, lit::kCadCancel) || !Contains(line, lit::kCadDelta)) return {};
    return RotationFieldText(AngleTextOfHistory(ReadTextHistory(link)), surveyAxes());
  } catch (const CadActionEnded&) {
    return {};
  }
}

}  // namespace kv
