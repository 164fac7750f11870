#include "geo/PlaneRectangular.h"

#include <cmath>

// The series of the Authority's formulas (Kawase 2011): the meridian arc by
// A0..A5, the plane to the conformal sphere by beta1..beta5, the conformal
// latitude to the geodetic one by delta1..delta6, all in the third
// flattening n of GRS80. Computed in double: a part in 10^16 of an earth's
// radius is well under a micrometre.

namespace kv {

namespace {

constexpr double kA = 6378137.0;            // GRS80 semi-major axis, metres
constexpr double kF = 298.257222101;        // GRS80 inverse flattening
constexpr double kM0 = 0.9999;              // scale on the central meridian
constexpr double kN = 1.0 / (2.0 * kF - 1.0);  // the third flattening
constexpr double kPi = 3.14159265358979323846;
constexpr double kDegree = kPi / 180.0;

constexpr double Pow(double x, int k) { return k == 0 ? 1.0 : x * Pow(x, k - 1); }
constexpr double n1 = kN, n2 = Pow(kN, 2), n3 = Pow(kN, 3), n4 = Pow(kN, 4), n5 = Pow(kN, 5), n6 = Pow(kN, 6);

constexpr double kArcA[6] = {
    1.0 + n2 / 4.0 + n4 / 64.0,
    -3.0 / 2.0 * (n1 - n3 / 8.0 - n5 / 64.0),
    15.0 / 16.0 * (n2 - n4 / 4.0),
    -35.0 / 48.0 * (n3 - 5.0 / 16.0 * n5),
    315.0 / 512.0 * n4,
    -693.0 / 1280.0 * n5,
};
constexpr double kAlpha[5] = {
    n1 / 2.0 - 2.0 / 3.0 * n2 + 5.0 / 16.0 * n3 + 41.0 / 180.0 * n4 - 127.0 / 288.0 * n5,
    13.0 / 48.0 * n2 - 3.0 / 5.0 * n3 + 557.0 / 1440.0 * n4 + 281.0 / 630.0 * n5,
    61.0 / 240.0 * n3 - 103.0 / 140.0 * n4 + 15061.0 / 26880.0 * n5,
    49561.0 / 161280.0 * n4 - 179.0 / 168.0 * n5,
    34729.0 / 80640.0 * n5,
};
constexpr double kBeta[5] = {
    n1 / 2.0 - 2.0 / 3.0 * n2 + 37.0 / 96.0 * n3 - 1.0 / 360.0 * n4 - 81.0 / 512.0 * n5,
    n2 / 48.0 + n3 / 15.0 - 437.0 / 1440.0 * n4 + 46.0 / 105.0 * n5,
    17.0 / 480.0 * n3 - 37.0 / 840.0 * n4 - 209.0 / 4480.0 * n5,
    4397.0 / 161280.0 * n4 - 11.0 / 504.0 * n5,
    4583.0 / 161280.0 * n5,
};
constexpr double kDelta[6] = {
    2.0 * n1 - 2.0 / 3.0 * n2 - 2.0 * n3 + 116.0 / 45.0 * n4 + 26.0 / 45.0 * n5 - 2854.0 / 675.0 * n6,
    7.0 / 3.0 * n2 - 8.0 / 5.0 * n3 - 227.0 / 45.0 * n4 + 2704.0 / 315.0 * n5 + 2323.0 / 945.0 * n6,
    56.0 / 15.0 * n3 - 136.0 / 35.0 * n4 - 1262.0 / 105.0 * n5 + 73814.0 / 2835.0 * n6,
    4279.0 / 630.0 * n4 - 332.0 / 35.0 * n5 - 399572.0 / 14175.0 * n6,
    4174.0 / 315.0 * n5 - 144838.0 / 6237.0 * n6,
    601676.0 / 22275.0 * n6,
};
// m0 a / (1 + n): the radius the series are scaled by.
constexpr double kScaledRadius = kM0 * kA / (1.0 + kN);
constexpr double kAbar = kScaledRadius * kArcA[0];

// The zones' origins, degrees and minutes.
struct Origin {
  int latitude, longitudeDegrees, longitudeMinutes;
};
constexpr Origin kOrigins[kPlaneZones] = {
    {33, 129, 30}, {33, 131, 0},  {36, 132, 10}, {33, 133, 30}, {36, 134, 20}, {36, 136, 0},  {36, 137, 10},
    {36, 138, 30}, {36, 139, 50}, {40, 140, 50}, {44, 140, 15}, {44, 142, 15}, {44, 144, 15}, {26, 142, 0},
    {26, 127, 30}, {26, 124, 0},  {26, 131, 0},  {20, 136, 0},  {26, 154, 0},
};

// The meridian arc from the equator to the latitude `phi` (radians), scaled by m0.
double MeridianArc(double phi) {
  double sum = kArcA[0] * phi;
  for (int j = 1; j <= 5; ++j) sum += kArcA[j] * std::sin(2.0 * j * phi);
  return kScaledRadius * sum;
}

// The zone's origin in radians with the meridian arc to its latitude, worked
// out once per zone.
struct ZoneConstants {
  double phi0 = 0, lambda0 = 0, arc0 = 0;
};
const ZoneConstants& ConstantsOf(int zone) {
  static const auto table = [] {
    struct Table {
      ZoneConstants z[kPlaneZones];
    } t;
    for (int i = 0; i < kPlaneZones; ++i) {
      const Origin& o = kOrigins[i];
      t.z[i].phi0 = o.latitude * kDegree;
      t.z[i].lambda0 = (o.longitudeDegrees + o.longitudeMinutes / 60.0) * kDegree;
      t.z[i].arc0 = MeridianArc(t.z[i].phi0);
    }
    return t;
  }();
  return table.z[IsPlaneZone(zone) ? zone - 1 : 0];
}

}  // namespace

ZoneOrigin OriginOfZone(int zone) {
  const Origin& o = kOrigins[IsPlaneZone(zone) ? zone - 1 : 0];
  return {static_cast<double>(o.latitude), o.longitudeDegrees + o.longitudeMinutes / 60.0};
}

LatLon PlaneToLatLon(int zone, double northing, double easting) {
  const ZoneConstants& z = ConstantsOf(zone);
  const double xi = (northing + z.arc0) / kAbar;
  const double eta = easting / kAbar;
  // xi' = xi - sum beta_j sin(2j xi) cosh(2j eta), eta' = eta - sum beta_j
  // cos(2j xi) sinh(2j eta): the multiples by the sums of angles.
  const double s1 = std::sin(2.0 * xi), c1 = std::cos(2.0 * xi);
  const double e = std::exp(2.0 * eta), sh1 = (e - 1.0 / e) / 2.0, ch1 = (e + 1.0 / e) / 2.0;
  double s = s1, c = c1, sh = sh1, ch = ch1;
  double xiP = xi, etaP = eta;
  for (int j = 0; j < 5; ++j) {
    xiP -= kBeta[j] * s * ch;
    etaP -= kBeta[j] * c * sh;
    const double s2 = s * c1 + c * s1, c2 = c * c1 - s * s1;
    const double sh2 = sh * ch1 + ch * sh1, ch2 = ch * ch1 + sh * sh1;
    s = s2, c = c2, sh = sh2, ch = ch2;
  }
  const double chi = std::asin(std::sin(xiP) / std::cosh(etaP));
  const double sc1 = std::sin(2.0 * chi), cc1 = std::cos(2.0 * chi);
  double phi = chi, sk = sc1, ck = cc1;
  for (int j = 0; j < 6; ++j) {
    phi += kDelta[j] * sk;
    const double s2 = sk * cc1 + ck * sc1, c2 = ck * cc1 - sk * sc1;
    sk = s2, ck = c2;
  }
  const double lambda = z.lambda0 + std::atan2(std::sinh(etaP), std::cos(xiP));
  return {phi / kDegree, lambda / kDegree};
}

ShortSpan::ShortSpan(double northingA, double eastingA, LatLon a, double northingB, double eastingB, LatLon b)
    : northingA_(northingA), eastingA_(eastingA), a_(a) {
  // N cos(phi) / M: east over north, in metres per degree.
  constexpr double e2 = (2.0 - 1.0 / kF) / kF;
  const double phi = (a.latitude + b.latitude) / 2 * kDegree;
  const double s = std::sin(phi);
  k_ = std::cos(phi) * (1.0 - e2 * s * s) / (1.0 - e2);
  // The factor that turns the span's vector (east, north) into its vector on
  // the earth (longitude scaled by k, latitude).
  const double wr = eastingB - eastingA, wi = northingB - northingA;
  const double zr = (b.longitude - a.longitude) * k_, zi = b.latitude - a.latitude;
  const double d = wr * wr + wi * wi;
  qr_ = d > 0 ? (zr * wr + zi * wi) / d : 0;
  qi_ = d > 0 ? (zi * wr - zr * wi) / d : 0;
}

LatLon ShortSpan::At(double northing, double easting) const {
  const double pr = easting - eastingA_, pi = northing - northingA_;
  const double ur = qr_ * pr - qi_ * pi, ui = qr_ * pi + qi_ * pr;
  return {a_.latitude + ui, a_.longitude + ur / k_};
}

void LatLonToPlane(int zone, double latitude, double longitude, double& northing, double& easting) {
  const ZoneConstants& z = ConstantsOf(zone);
  const double phi = latitude * kDegree, dl = longitude * kDegree - z.lambda0;
  const double k = 2.0 * std::sqrt(kN) / (1.0 + kN);
  const double t = std::sinh(std::atanh(std::sin(phi)) - k * std::atanh(k * std::sin(phi)));
  const double tBar = std::sqrt(1.0 + t * t);
  const double xiP = std::atan2(t, std::cos(dl)), etaP = std::atanh(std::sin(dl) / tBar);
  double x = xiP, y = etaP;
  for (int j = 1; j <= 5; ++j) {
    x += kAlpha[j - 1] * std::sin(2.0 * j * xiP) * std::cosh(2.0 * j * etaP);
    y += kAlpha[j - 1] * std::cos(2.0 * j * xiP) * std::sinh(2.0 * j * etaP);
  }
  northing = kAbar * x - z.arc0;
  easting = kAbar * y;
}

}  // namespace kv
