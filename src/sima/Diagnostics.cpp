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

void ReportError(DiagnosticLists& lists, int code, int64_t lineNo, std::string_view t1,
                 std::string_view t2, std::string_view t3) {
  Append(lists.errors, code, lineNo, t1, t2, t3);
  ++lists.errorCount;
}

void ReportWarning(DiagnosticLists& lists, int code, int64_t lineNo, std::string_view t1,
                   std::string_view t2, std::string_view t3) {
  Append(lists.warnings, code, lineNo, t1, t2, t3);
  ++lists.warningCount;
}

}  // namespace kv
