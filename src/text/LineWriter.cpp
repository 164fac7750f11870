#include "text/LineWriter.h"

#include <algorithm>
#include <cerrno>
#include <memory>

#include "text/Errors.h"
#include "text/File.h"

namespace kv {

namespace {

// The writer keeps its own buffer and writes it out in large blocks: the
// stream's buffer would only copy every byte once more (and cost an
// allocation and a status call for each file opened).
void Unbuffered(std::FILE* file) { std::setvbuf(file, nullptr, _IONBF, 0); }

}  // namespace

LineWriter::~LineWriter() { CloseQuietly(); }

void LineWriter::Create(const std::string& cp932Path, bool append) {
  CloseQuietly();
  path_ = cp932Path;
  file_ = OpenFile(cp932Path, append ? "ab" : "wb");
  if (!file_) ThrowCannotCreate(cp932Path);
  Unbuffered(file_);
  buf_.clear();
  buf_.reserve(kFlushAt + 4096);
  written_ = 0;
}

void LineWriter::CreateWorkFile(const std::string& cp932Stem, std::string_view tail) {
  CloseQuietly();
  // Memory first: once the file exists nothing may throw before the writer
  // holds it (a run that stops removes only the files its writers hold).
  buf_.clear();
  buf_.reserve(kFlushAt + 4096);
  written_ = 0;
  for (int n = 1; n <= 10000; ++n) {
    path_ = cp932Stem + std::to_string(n);
    path_.append(tail);
    file_ = CreateNewFile(path_);
    if (file_) break;
    if (errno != EEXIST) break;
  }
  if (!file_) {
    std::string tried = std::move(path_);
    path_.clear();  // names no file of ours
    ThrowCannotCreate(tried);
  }
  Unbuffered(file_);
}

void LineWriter::OpenAt(const std::string& cp932Path, uint64_t offset) {
  CloseQuietly();
  path_ = cp932Path;
  buf_.clear();
  buf_.reserve(kFlushAt + 4096);
  written_ = offset;
  file_ = OpenFile(cp932Path, "r+b");
  if (!file_) ThrowCannotOpen(cp932Path);
  Unbuffered(file_);
  if (!SeekFile(file_, offset)) ThrowCannotWrite(path_);
}

void LineWriter::MoveTo(uint64_t offset) {
  Spill();
  if (!file_ || !SeekFile(file_, offset)) ThrowCannotWrite(path_);
  written_ = offset;
}

void LineWriter::Spill() {
  if (memory_ || buf_.empty()) return;
  if (!file_) ThrowCannotWrite(path_);
  if (std::fwrite(buf_.data(), 1, buf_.size(), file_) != buf_.size()) ThrowCannotWrite(path_);
  written_ += buf_.size();
  buf_.clear();
}

void LineWriter::WriteThrough(std::string_view bytes) {
  if (!file_) ThrowCannotWrite(path_);
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) ThrowCannotWrite(path_);
  written_ += bytes.size();
}

void LineWriter::AppendFile(const std::string& cp932Path, uint64_t from, uint64_t count) {
  if (memory_) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(OpenFile(cp932Path, "rb"), &std::fclose);
    if (!in) ThrowCannotOpen(cp932Path);
    char block[4096];
    for (uint64_t skip = from; skip > 0;) {
      const size_t n = std::fread(block, 1, static_cast<size_t>(std::min<uint64_t>(skip, sizeof block)), in.get());
      if (n == 0) break;
      skip -= n;
    }
    size_t n;
    while (count > 0 &&
           (n = std::fread(block, 1, static_cast<size_t>(std::min<uint64_t>(count, sizeof block)), in.get())) > 0) {
      buf_.append(block, n);
      count -= n;
    }
    if (std::ferror(in.get())) ThrowCannotOpen(cp932Path);
    return;
  }
  Spill();
  if (!file_) ThrowCannotWrite(path_);
  uint64_t copied = 0;
  const AppendResult result = AppendFileTo(cp932Path, file_, copied, from, count);
  written_ += copied;
  switch (result) {
    case AppendResult::Done:
      return;
    case AppendResult::SourceFailed:
      ThrowCannotOpen(cp932Path);
    case AppendResult::TargetFailed:
      ThrowCannotWrite(path_);
  }
}

void LineWriter::Close() {
  if (!file_) return;
  Spill();
  std::FILE* f = file_;
  file_ = nullptr;
  if (std::fclose(f) != 0) ThrowCannotWrite(path_);
}

void LineWriter::CloseQuietly() {
  if (file_) {
    if (!buf_.empty()) std::fwrite(buf_.data(), 1, buf_.size(), file_);
    std::fclose(file_);
  }
  file_ = nullptr;
  buf_.clear();
}

}  // namespace kv
