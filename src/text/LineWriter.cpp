/*
 * Lines gather in buf_ and are written at explicit offsets through a File handle, so the next
 * write goes to written_ in the file, not to a file position. Create, CreateOutput, CreateWorkFile
 * and WriteInto each begin with Start, which drops whatever the writer held before. Fail marks the
 * writer so that no later call writes again. An output's working file becomes Path() only through
 * Commit; otherwise Discard, run by the destructor, removes it.
 */
#include "text/LineWriter.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "text/Errors.h"
#include "text/WorkFiles.h"

namespace kv {

LineWriter::~LineWriter() { Discard(); }

LineWriter::LineWriter(LineWriter&& other) noexcept { *this = std::move(other); }

// Discard comes first, so a working file this writer still holds is removed before it takes the
// other's. The other's handle pointer and working name are cleared, so its destructor neither
// writes into the file nor removes the working file that now belongs here.
LineWriter& LineWriter::operator=(LineWriter&& other) noexcept {
  if (this == &other) return *this;
  Discard();
  own_ = std::move(other.own_);
  file_ = std::exchange(other.file_, nullptr);
  path_ = std::move(other.path_);
  working_ = std::move(other.working_);
  other.working_.clear();
  written_ = other.written_;
  hinted_ = other.hinted_;
  buf_ = std::move(other.buf_);
  other.buf_.clear();
  memory_ = other.memory_;
  output_ = other.output_;
  shared_ = other.shared_;
  failed_ = other.failed_;
  return *this;
}

// Discard first: a writer given a new file closes the old one quietly and removes its working
// file. Both positions start at `offset`, so sync hints count only bytes written from there on.
void LineWriter::Start(std::string path, uint64_t offset) {
  Discard();
  // The buffer grows as lines come, to kFlushAt and a line (a small file
  // never takes more memory than its bytes).
  buf_.clear();
  path_ = std::move(path);
  written_ = hinted_ = offset;
  output_ = shared_ = failed_ = false;
}

void LineWriter::Create(const std::string& path) {
  Start(path, 0);
  own_ = Files().CreateOrEmpty(path_);
  if (!own_) ThrowCannotCreate(path_);
  file_ = own_.get();
}

// output_ is set after CreateWorkFile because that call's Start clears the flag.
void LineWriter::CreateOutput(const std::string& path, const std::string& drawing) {
  CreateWorkFile(drawing, path);
  output_ = true;
}

void LineWriter::CreateWorkFile(const std::string& drawing, const std::string& shownAs) {
  Start(shownAs, 0);
  std::string working;
  // Qualified, because the member of the same name hides the free function.
  own_ = kv::CreateWorkFile(drawing, working);
  working_ = std::move(working);  // no allocation: the writer holds the file now
  if (!own_) {
    working_.clear();  // names no file of ours
    ThrowCannotCreate(path_);
  }
  file_ = own_.get();
}

void LineWriter::WriteInto(const LineWriter& other, uint64_t offset) {
  Start(other.path_, offset);
  if (!other.file_) ThrowCannotWrite(path_);
  file_ = other.file_;
  shared_ = true;
}

// Clearing the buffer leaves Close and CloseQuietly nothing to write, and failed_ makes every
// later Spill or write throw.
void LineWriter::Fail() {
  failed_ = true;
  buf_.clear();
  ThrowCannotWrite(path_);
}

void LineWriter::MoveTo(uint64_t offset) {
  Spill();
  if (!file_) Fail();
  written_ = offset;
}

// An in-memory writer never writes: all its bytes stay in buf_. A failed writer throws here even
// with nothing buffered.
void LineWriter::Spill() {
  if (memory_) return;
  if (failed_) Fail();
  if (buf_.empty()) return;
  if (StopRequested()) ThrowStopRequested();
  if (!file_ || failed_ || !file_->WriteAt(written_, buf_.data(), buf_.size())) Fail();
  Advance(buf_.size());
  buf_.clear();
}

void LineWriter::WriteThrough(std::string_view bytes) {
  if (!file_ || failed_ || !file_->WriteAt(written_, bytes.data(), bytes.size())) Fail();
  Advance(bytes.size());
}

void LineWriter::Append(File& source, const std::string& sourceName, uint64_t from, uint64_t count) {
  // In memory, the source is read into buf_ in 4096-byte blocks. A count of 10000 reads 4096, 4096
  // and 1808 bytes, and a read of 0 bytes stops early at the source's end.
  if (memory_) {
    char block[4096];
    while (count > 0) {
      size_t got = 0;
      if (!source.ReadAt(from, block, static_cast<size_t>(std::min<uint64_t>(count, sizeof block)), got))
        ThrowCannotOpen(sourceName);
      if (got == 0) break;
      buf_.append(block, got);
      from += got;
      count -= got;
    }
    return;
  }
  // What is buffered goes out first, so the copied bytes land after it.
  Spill();
  if (!file_ || failed_) Fail();
  // In parts, so that a stop asked meanwhile is seen, and that an output's
  // first parts go to the disk while the later ones are copied.
  constexpr uint64_t kPart = uint64_t{8} << 20;
  while (count > 0) {
    if (StopRequested()) ThrowStopRequested();
    const uint64_t ask = std::min(count, kPart);
    uint64_t copied = 0;
    const CopyResult result = file_->CopyFrom(source, from, written_, ask, copied);
    // Advanced before the result is checked, so Written() includes bytes copied before a failure.
    Advance(copied);
    from += copied;
    count -= copied;
    if (result == CopyResult::SourceFailed) ThrowCannotOpen(sourceName);
    if (result == CopyResult::TargetFailed) Fail();
    if (copied < ask) break;  // the source's end
  }
}

void LineWriter::AppendFrom(const LineWriter& source, uint64_t from, uint64_t count) {
  if (!source.file_) ThrowCannotOpen(source.path_);
  Append(*source.file_, source.path_, from, count);
}

void LineWriter::Close() {
  if (!file_) return;
  if (!buf_.empty()) {
    if (failed_ || !file_->WriteAt(written_, buf_.data(), buf_.size())) Fail();
    written_ += buf_.size();
    buf_.clear();
  }
  if (shared_) {
    file_ = nullptr;
    return;
  }
  if (output_ && !file_->Sync()) Fail();
  // file_ is cleared before the handle's Close, so a failure here still leaves the writer closed;
  // the destructor's Discard then drops own_.
  file_ = nullptr;
  if (!own_->Close()) {
    failed_ = true;
    ThrowCannotWrite(path_);
  }
  own_.reset();
}

void LineWriter::CloseQuietly() noexcept {
  if (file_ && !failed_ && !buf_.empty()) {
    if (file_->WriteAt(written_, buf_.data(), buf_.size())) written_ += buf_.size();
    else failed_ = true;
  }
  file_ = nullptr;
  own_.reset();
  buf_.clear();
}

void LineWriter::Commit() {
  Close();
  // A file from Create or CreateWorkFile has nothing to rename. working_ is cleared after the
  // rename so that Discard cannot remove the file now at Path().
  if (!output_ || working_.empty()) return;
  if (!RenameFile(working_, path_)) ThrowCannotWrite(path_);
  working_.clear();
}

void LineWriter::Discard() noexcept {
  CloseQuietly();
  if (working_.empty()) return;
  // Removing may need memory (a path's conversion on Windows): a failed
  // allocation is tried once more.
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      RemoveFile(working_);
      break;
    } catch (...) {
    }
  }
  working_.clear();
}

}  // namespace kv
