// One output of a run (the drawing, the area table, the lists, ...): what the
// SIMA reader calls, in this order, for every output the run has chosen.
#pragma once
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "output/Records.h"

namespace kv {

// A failure of work an output does behind the reading, with the SIMA line
// that work came from: it happened before whatever stops the run later.
struct LateFailure {
  std::exception_ptr failure;  // empty: none
  int64_t line = 0;
};

// The calls of one run:
//   Files (before anything is created, for the run's checks)
//   Begin, then Point / Block / Report as the file is read, EndOfInput,
//   Finish, and Commit once every output has finished, in the reverse order
//   (the first output chosen, the drawing, is put in place last).
// A call that throws stops the run; the reader then asks every output for
// its late failure (Settle) and destroys the outputs: an output that has not
// committed removes its working files.
//
// An output writes its files under working names of its own from Begin on
// (LineWriter::CreateOutput), puts them on stable storage in Finish (closing
// them), and in Commit renames them into place, then flushes their folder
// (SyncFolderOf): a power cut after Commit leaves them whole.
class RunOutput {
 public:
  virtual ~RunOutput() = default;
  RunOutput() = default;
  RunOutput(const RunOutput&) = delete;
  RunOutput& operator=(const RunOutput&) = delete;

  // Appends the name of every file the output puts in place.
  virtual void Files(std::vector<std::string>& names) const = 0;
  // Creates the output's files.
  virtual void Begin() {}
  virtual void Point(const PointRecord&) {}
  // A block at its end.
  virtual void Block(const BlockRecord&) {}
  virtual void Report(const DiagnosticRecord&) {}
  // The whole file is read: work that can go on by itself starts now.
  virtual void EndOfInput() {}
  // Writes everything out to stable storage and closes, after every output's
  // EndOfInput; nothing that replaces an older file stands in its place yet.
  virtual void Finish() {}
  // Puts the output in place, after every output has finished: renames, then
  // the folder flushed.
  virtual void Commit() {}
  // Waits for the work the output does behind the reading and gives its
  // first failure; throws nothing.
  virtual LateFailure Settle() noexcept { return {}; }
};

}  // namespace kv
