/*
 * Writes a run's error and warning lists as two LineWriters whose names are made from the
 * drawing's name, and counts the lines written to each. Report looks a code up in kDiagnostics to
 * choose the list and the counter, then appends one comma-joined line. Create opens both lists; a
 * finished run calls Close and then Commit, while a stopped run calls CommitQuietly. ListsOutput
 * wraps a DiagnosticLists as a RunOutput, so the conversion pass feeds it through the same calls
 * as its other outputs.
 */
#include "sima/Diagnostics.h"

#include "text/Errors.h"
#include "text/File.h"
#include "text/WorkFiles.h"

namespace kv {

std::string DiagnosticLists::ErrorListName(const std::string& outputName) {
  return ChangeExtension(outputName, PathTail(".err"));
}

std::string DiagnosticLists::WarningListName(const std::string& outputName) {
  return ChangeExtension(outputName, PathTail(".war"));
}

// Both lists get the drawing's name as their second argument, so both belong to the same run's
// output.
void DiagnosticLists::Create(const std::string& outputName) {
  errors.CreateOutput(ErrorListName(outputName), outputName);
  warnings.CreateOutput(WarningListName(outputName), outputName);
  // Counts restart with each new pair of lists; Begin in ListsOutput resets them again when
  // reading starts.
  errorCount = warningCount = 0;
}

void DiagnosticLists::Close() {
  errors.Close();
  warnings.Close();
}

void DiagnosticLists::Commit() {
  // An empty path on the error list is taken to mean Create never ran. Create opens both lists
  // together, so checking one is enough.
  if (errors.Path().empty()) return;  // never created
  errors.Commit();
  warnings.Commit();
  // Runs only after both lists are committed, so the folder is synced once with both files in
  // place.
  SyncFolderOf(errors.Path());
}

void DiagnosticLists::CommitQuietly() noexcept {
  try {
    // Commits only when neither list has had a failed write. Any exception from Commit is
    // swallowed to keep the noexcept promise.
    if (!errors.Failed() && !warnings.Failed()) Commit();
  } catch (...) {
  }
  // Discard runs whether or not the commit happened or succeeded.
  errors.Discard();
  warnings.Discard();
}

// The line is made aside and goes into the list whole: memory that runs out
// while it is made leaves no part of it in the list (which a stopped run puts
// in place).
static void Append(LineWriter& w, int code, int64_t lineNo, std::string_view t1,
                   std::string_view t2, std::string_view t3) {
  // The code is written as its integer value and the texts are inserted as given, so each line
  // reads code,line,t1,t2,t3.
  std::string line = std::to_string(code);
  line += ',';
  line += std::to_string(lineNo);
  line += ',';
  line += t1;
  line += ',';
  line += t2;
  line += ',';
  line += t3;
  w.Line(line);
}

namespace {

// PlusInKey is the only warning here; every other code goes to the error list.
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
  // Linear search over a short table.
  for (const DiagnosticInfo& d : kDiagnostics)
    if (d.code == code) return d;
  // Falls back to the first entry instead of returning nothing.
  return kDiagnostics[0];  // not reached: every code has its entry
}

void Report(DiagnosticLists& lists, Diagnostic code, int64_t lineNo, std::string_view t1,
            std::string_view t2, std::string_view t3) {
  // The warning flag of the code's entry chooses both the list and the counter that grows.
  if (InfoOf(code).warning) {
    Append(lists.warnings, static_cast<int>(code), lineNo, t1, t2, t3);
    ++lists.warningCount;
  } else {
    Append(lists.errors, static_cast<int>(code), lineNo, t1, t2, t3);
    ++lists.errorCount;
  }
}

namespace {

class ListsOutput : public RunOutput {
 public:
  ListsOutput(DiagnosticLists& lists, const std::string& outputName) : lists_(lists), outputName_(outputName) {}
  void Files(std::vector<std::string>& names) const override {
    names.push_back(DiagnosticLists::ErrorListName(outputName_));
    names.push_back(DiagnosticLists::WarningListName(outputName_));
  }
  // Resets the counts only; the lists themselves were opened earlier by Create.
  void Begin() override { lists_.errorCount = lists_.warningCount = 0; }
  // Qualified with kv:: because the member named Report hides the free function.
  void Report(const DiagnosticRecord& d) override { kv::Report(lists_, d.code, d.line, d.text1, d.text2, d.text3); }
  void Finish() override { lists_.Close(); }
  void Commit() override { lists_.Commit(); }

 private:
  // Held by reference, so the DiagnosticLists passed in must outlive this output.
  DiagnosticLists& lists_;
  std::string outputName_;
};

}  // namespace

std::unique_ptr<RunOutput> MakeListsOutput(DiagnosticLists& lists, const std::string& outputName) {
  return std::make_unique<ListsOutput>(lists, outputName);
}

}  // namespace kv
