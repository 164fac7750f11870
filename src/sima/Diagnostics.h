// The error list (.err) and warning list (.war) of a run: one line per data
// problem, "code,line,text1,text2,text3", and the counts the pass reports.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "text/LineWriter.h"

namespace kv {

struct DiagnosticLists {
  LineWriter errors;
  LineWriter warnings;
  int64_t errorCount = 0;
  int64_t warningCount = 0;

  // Creates both files empty, named from the output name.
  void Create(const std::string& outputName);
  void Close();
};

void ReportError(DiagnosticLists& lists, int code, int64_t lineNo, std::string_view t1,
                 std::string_view t2, std::string_view t3);
void ReportWarning(DiagnosticLists& lists, int code, int64_t lineNo, std::string_view t1,
                   std::string_view t2, std::string_view t3);

}  // namespace kv
