// The error list (.err) and warning list (.war) of a run: one line per data
// problem, "code,line,text1,text2,text3", and their counts.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "output/Output.h"
#include "text/LineWriter.h"

namespace kv {

struct DiagnosticLists {
  LineWriter errors;
  LineWriter warnings;
  int64_t errorCount = 0;
  int64_t warningCount = 0;

  // Creates both lists empty, as outputs of the run that writes the drawing
  // `outputName` (working files beside it, their names made from its name).
  void Create(const std::string& outputName);
  // The names of the two lists of a drawing `outputName`.
  static std::string ErrorListName(const std::string& outputName);
  static std::string WarningListName(const std::string& outputName);
  // Writes both out to stable storage and closes them. Stops the run on failure.
  void Close();
  // Puts both in place (closing what is open): they replace the older lists.
  // Stops the run on failure.
  void Commit();
  // For a run that stops: the lists, which explain the stop, replace the
  // older ones whole, unless a write of either failed (the older ones then
  // stay). Throws nothing.
  void CommitQuietly() noexcept;
};

// What each code of the lists (output/Records.h) is: an error or a warning,
// for good, and what it means (the manual explains each).
struct DiagnosticInfo {
  Diagnostic code;
  bool warning;             // in the warning list, else the error list
  std::string_view meaning;
};
const DiagnosticInfo& InfoOf(Diagnostic code);

// Appends "code,line,t1,t2,t3" to the list the code belongs to and counts it.
void Report(DiagnosticLists& lists, Diagnostic code, int64_t lineNo, std::string_view t1,
            std::string_view t2, std::string_view t3);

// The lists as an output of a run: every problem the reader finds goes into
// `lists` (created by the run beforehand, counted from 0 at the start of the
// reading) and they are closed when the run finishes. `outputName`: the
// drawing's name, which theirs are made from.
std::unique_ptr<RunOutput> MakeListsOutput(DiagnosticLists& lists, const std::string& outputName);

}  // namespace kv
