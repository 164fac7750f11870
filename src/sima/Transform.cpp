#include "sima/Transform.h"

#include <cmath>

#include "text/Fields.h"
#include "text/FixedPoint.h"

namespace kv {

static int DecimalsOf(const std::string& s) {
  size_t dot = s.find('.');
  return dot == std::string::npos ? 0 : static_cast<int>(s.size() - dot - 1);
}

static std::string Prepare(const std::string& s) {
  std::string t = Trim(s.substr(0, 30));
  if (t.size() > 30) t.resize(30);
  return t;
}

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

void TransformCoordinates(const ConversionOptions& opt, const std::string& xText,
                          const std::string& yText, std::string& outX, std::string& outY) {
  std::string xs = Prepare(xText), ys = Prepare(yText);
  int dX = DecimalsOf(xs), dY = DecimalsOf(ys);
  const long double k = UnitFactor(opt);
  const long double pi = 3.14159265358979323846264338327950288L;
  long double theta = static_cast<long double>(opt.RotationDeg) * pi / 180.0L;
  long double s = sinl(theta), c = cosl(theta);
  long double x0 = ParseRealLenient(xs) - static_cast<long double>(opt.InOriginX);
  long double y0 = ParseRealLenient(ys) - static_cast<long double>(opt.InOriginY);
  if (opt.SurveyAxes) {
    outX = WriteTransformed((s * x0 + c * y0) * k + static_cast<long double>(opt.OutOriginX), dY);
    outY = WriteTransformed((c * x0 - s * y0) * k + static_cast<long double>(opt.OutOriginY), dX);
  } else {
    outX = WriteTransformed((c * x0 - s * y0) * k + static_cast<long double>(opt.OutOriginX), dX);
    outY = WriteTransformed((s * x0 + c * y0) * k + static_cast<long double>(opt.OutOriginY), dY);
  }
}

}  // namespace kv
