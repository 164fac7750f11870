#include "sima/Diagnostics.h"

#include "text/File.h"

namespace kv {

void DiagnosticLists::Create(const std::string& outputName) {
  errors.Create(ChangeExtension(outputName, ".err"));
  warnings.Create(ChangeExtension(outputName, ".war"));
  errorCount = warningCount = 0;
}

void DiagnosticLists::Close() {
  errors.Close();
  warnings.Close();
}

static void Append(LineWriter& w, int code, int64_t lineNo, std::string_view t1,
                   std::string_view t2, std::string_view t3) {
  std::string& b = w.Buffer();
  b += std::to_string(code);
  b += ',';
  b += std::to_string(lineNo);
  b += ',';
  b += t1;
  b += ',';
  b += t2;
  b += ',';
  b += t3;
  w.EndLine();
}

namespace {

constexpr DiagnosticInfo kDiagnostics[] = {
    {Diagnostic::EmptyCoordinate, false, "point with an empty coordinate"},
    {Diagnostic::BadBlockType, false, "block type that cannot be read"},
    {Diagnostic::EmptyBlock, false, "block without points"},
    {Diagnostic::UndefinedPoint, false, "block using a point the coordinates lack"},
    {Diagnostic::NoParcelKey, false, "parcel without a key"},
    {Diagnostic::Unsupported, false, "line the program does not read"},
    {Diagnostic::CoordinateDigits, false, "coordinate with too many digits"},
    {Diagnostic::BadArc, false, "arc that cannot be drawn"},
    {Diagnostic::PlusInKey, true, "parcel key with \"+\""},
    {Diagnostic::NumberOutOfRange, false, "point number out of range"},
};

}  // namespace

const DiagnosticInfo& InfoOf(Diagnostic code) {
  for (const DiagnosticInfo& d : kDiagnostics)
    if (d.code == code) return d;
  return kDiagnostics[0];  // not reached: every code has its entry
}

void Report(DiagnosticLists& lists, Diagnostic code, int64_t lineNo, std::string_view t1,
            std::string_view t2, std::string_view t3) {
  if (InfoOf(code).warning) {
    Append(lists.warnings, static_cast<int>(code), lineNo, t1, t2, t3);
    ++lists.warningCount;
  } else {
    Append(lists.errors, static_cast<int>(code), lineNo, t1, t2, t3);
    ++lists.errorCount;
  }
}

}  // namespace kv
