#include "shell/GatherOptions.h"

#include "text/Fields.h"

namespace kv {

static double Lenient(const std::string& text) { return static_cast<double>(ParseRealLenient(text)); }

void GatherOptions(const ControlValues& c, ConversionOptions& o) {
  o.GroupLevel1 = c.cDXFext1;
  o.GroupLevel2 = c.cDXFext2;
  o.RotationDeg = Lenient(c.eAngleDo);
  o.InOriginX = Lenient(c.eXInOrg);
  o.InOriginY = Lenient(c.eYInOrg);
  o.OutOriginX = Lenient(c.eXout);
  o.OutOriginY = Lenient(c.eYout);

  // mm in, mm out: 1; mm in, m out: -3; m in, mm out: 3; m in, m out: 1.
  if (c.rInmm == c.rOutmm) o.UnitExponent = 1;
  else o.UnitExponent = c.rInmm ? -3 : 3;
  o.InputUnitMm = c.rInmm;
  o.DrawingUnitMm = c.rOutmm;
  o.SurveyAxes = c.rSokuKei;

  o.DrawPoints = c.rTen1;
  o.PointSize = ParseStrictReal(c.eTenSize);
  o.PointLayer = c.eTenGaso;
  o.DrawPointNames = c.rTN1;
  o.NameSide = c.cTNIchi1.itemIndex;
  o.NameAlign = c.cTNIchi2.itemIndex;
  o.NameSize = ParseStrictReal(c.eTNSize);
  o.NameOffset = ParseStrictReal(c.eTNHanare);
  o.NameLayer = c.eTenMeGaso;
  o.DrawParcelLines = c.rFude1;
  o.ParcelLayer = c.eFudeGaso;
  o.DrawLotNumbers = c.rChiban1;
  o.LotSize = ParseStrictReal(c.eChibanSize);
  o.LotLayer = c.eChibanGaso;

  o.ShowArea = c.RadioButton1;
  o.CoordRounding = c.CCoordRound.itemIndex;
  o.CalcRounding = c.CCalcRound.itemIndex;
  o.AreaRounding = c.CMensekiRound.itemIndex;
  o.AreaUnitSuffix = c.CheckBox1;
  o.AreaGap = ParseIntOr(c.eGap, 1);
  o.DrawZ = c.rZ1;
  o.ZSide = c.rZIchi1.itemIndex;
  o.ZAlign = c.rZIchi2.itemIndex;
  o.ZSize = ParseStrictReal(c.rZSize);
  o.ZOffset = ParseStrictReal(c.rZHanare);
  o.ZLayer = c.rZGaso;
  o.NameStyle = c.eTNStyle;
  o.ZStyle = c.rZStyle;
  o.LotStyle = c.eChibanStyle;
}

}  // namespace kv
