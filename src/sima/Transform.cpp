#include "sima/Transform.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "text/Fields.h"
#include "text/FixedPoint.h"

namespace kv {

static int DecimalsOf(std::string_view s) {
  size_t dot = s.find('.');
  return dot == std::string_view::npos ? 0 : static_cast<int>(s.size() - dot - 1);
}

// The first 30 bytes, trimmed.
static std::string_view Prepare(std::string_view s) { return TrimmedView(s.substr(0, 30)); }

std::string WriteTransformed(long double value, int decimals) {
  std::string s = TrimAndStripZeros(FormatFixed(value, 0, decimals));
  if (s.size() > 30) s.resize(30);
  return s;
}

long double UnitFactor(const ConversionOptions& opt) {
  using UnitChange = ConversionOptions::UnitChange;
  return opt.Units == UnitChange::MetresToMillimetres   ? 1000.0L
         : opt.Units == UnitChange::MillimetresToMetres ? 0.001L
                                                        : 1.0L;
}

namespace {

// The sine and cosine of a rotation in degrees, kept for the next point: a
// run turns every point by the same angle.
struct Rotation {
  uint64_t degrees = 0;  // the bits of the angle (0.0)
  long double s = 0, c = 1;
};

const Rotation& RotationOf(double degrees) {
  thread_local Rotation last;
  if (std::bit_cast<uint64_t>(degrees) != last.degrees) {
    const long double pi = 3.14159265358979323846264338327950288L;
    const long double theta = static_cast<long double>(degrees) * pi / 180.0L;
    last = {std::bit_cast<uint64_t>(degrees), sinl(theta), cosl(theta)};
  }
  return last;
}

}  // namespace

void TransformCoordinates(const ConversionOptions& opt, std::string_view xText, std::string_view yText,
                          std::string& outX, std::string& outY, long double* simaX, long double* simaY) {
  const std::string_view xs = Prepare(xText), ys = Prepare(yText);
  int dX = DecimalsOf(xs), dY = DecimalsOf(ys);
  const long double k = UnitFactor(opt);
  const Rotation& rotation = RotationOf(opt.RotationDeg);
  const long double s = rotation.s, c = rotation.c;
  const long double xValue = ParseRealLenient(xs), yValue = ParseRealLenient(ys);
  if (simaX) *simaX = xValue;
  if (simaY) *simaY = yValue;
  long double x0 = xValue - static_cast<long double>(opt.InOriginX);
  long double y0 = yValue - static_cast<long double>(opt.InOriginY);
  if (opt.SurveyAxes) {
    outX = WriteTransformed((s * x0 + c * y0) * k + static_cast<long double>(opt.OutOriginX), dY);
    outY = WriteTransformed((c * x0 - s * y0) * k + static_cast<long double>(opt.OutOriginY), dX);
  } else {
    outX = WriteTransformed((c * x0 - s * y0) * k + static_cast<long double>(opt.OutOriginX), dX);
    outY = WriteTransformed((s * x0 + c * y0) * k + static_cast<long double>(opt.OutOriginY), dY);
  }
}

ArcGeometry ComputeArc(long double x0, long double y0, long double x1, long double y1,
                       long double radius) {
  ArcGeometry arc;
  const long double dx = x0 - x1;
  const long double dy = y0 - y1;
  const long double c = std::sqrt(dx * dx + dy * dy) / 2;
  const long double r = std::fabs(radius);
  // A zero radius, or one that cannot span the chord, has no central angle
  // (nor has anything that is not a finite number): the side stays straight.
  if (!std::isfinite(c) || !(r > 0) || r < c) return arc;
  arc.halfChord = c;
  arc.angle = 2 * std::asin(c / r);
  const long double b = std::tan(arc.angle / 4);
  arc.bulge = radius > 0 ? b : -b;
  arc.defined = true;
  return arc;
}

}  // namespace kv
