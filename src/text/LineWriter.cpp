#include "text/LineWriter.h"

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
}

void LineWriter::CreateWorkFile(const std::string& cp932Stem, std::string_view tail) {
  CloseQuietly();
  // Memory first: once the file exists nothing may throw before the writer
  // holds it (a run that stops removes only the files its writers hold).
  buf_.clear();
  buf_.reserve(kFlushAt + 4096);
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

void LineWriter::Spill() {
  if (memory_ || buf_.empty()) return;
  if (!file_) ThrowCannotWrite(path_);
  if (std::fwrite(buf_.data(), 1, buf_.size(), file_) != buf_.size()) ThrowCannotWrite(path_);
  buf_.clear();
}

void LineWriter::WriteThrough(std::string_view bytes) {
  if (!file_) ThrowCannotWrite(path_);
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) ThrowCannotWrite(path_);
}

void LineWriter::AppendFile(const std::string& cp932Path) {
  if (memory_) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(OpenFile(cp932Path, "rb"), &std::fclose);
    if (!in) ThrowCannotOpen(cp932Path);
    char block[4096];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, in.get())) > 0) buf_.append(block, n);
    if (std::ferror(in.get())) ThrowCannotOpen(cp932Path);
    return;
  }
  Spill();
  if (!file_) ThrowCannotWrite(path_);
  switch (AppendFileTo(cp932Path, file_)) {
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
