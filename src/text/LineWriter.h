// Buffered output of a text file whose lines end in CR LF. Every file the
// program writes goes through it; any failure stops the run with the path.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace kv {

class LineWriter {
 public:
  LineWriter() = default;
  // A writer without a file: every line stays in Buffer() until cleared.
  struct InMemory {};
  explicit LineWriter(InMemory) : memory_(true) {}
  ~LineWriter();
  LineWriter(const LineWriter&) = delete;
  LineWriter& operator=(const LineWriter&) = delete;

  // Creates or truncates; `append` keeps what is there. Stops the run on failure.
  void Create(const std::string& cp932Path, bool append = false);
  // A working file of the program's own: creates `stem` + n + `tail` for the
  // first n from 1 on whose name no file has yet, so that no file that exists
  // is ever opened. Stops the run on failure; Path() then names the file.
  void CreateWorkFile(const std::string& cp932Stem, std::string_view tail);
  // Opens the file `cp932Path`, which exists, for writing from byte `offset`
  // on; what it holds is kept. Written() counts from `offset`. Stops the run
  // on failure.
  void OpenAt(const std::string& cp932Path, uint64_t offset);
  bool IsOpen() const { return file_ != nullptr; }
  const std::string& Path() const { return path_; }

  // One line: the text, then CR LF.
  void Line(std::string_view text) { PutLine(Room(text.size() + 2), text); }
  // Two lines (a DXF group code and its value) in one go.
  void Lines(std::string_view first, std::string_view second) {
    PutLine(PutLine(Room(first.size() + second.size() + 4), first), second);
  }
  // The buffer, for writers that build a line in place (end it with EndLine).
  std::string& Buffer() { return buf_; }
  void EndLine() {
    buf_.append("\r\n", 2);
    if (buf_.size() > kFlushAt) Spill();
  }
  // Bytes as they are, no line end.
  void Raw(std::string_view bytes) {
    if (!memory_ && buf_.size() + bytes.size() > kFlushAt) {
      Spill();
      if (bytes.size() > kFlushAt) return WriteThrough(bytes);
    }
    buf_.append(bytes);
  }
  // The file `cp932Path` (from byte `from` on, at most `count` bytes), its
  // bytes as they are, after what was written so far; copied file to file,
  // never through the buffer. Stops the run when the file cannot be read
  // (ThrowCannotOpen) or written.
  void AppendFile(const std::string& cp932Path, uint64_t from = 0, uint64_t count = UINT64_MAX);
  // The bytes written so far, buffered ones included.
  uint64_t Written() const { return written_ + buf_.size(); }
  // The bytes written out of the buffer so far: in the file for any reader.
  uint64_t Flushed() const { return written_; }
  // Writes out what is buffered.
  void Flush() { Spill(); }
  // Writes out what is buffered and goes on from byte `offset` of the file,
  // which Written() then counts: for a file of which another writer writes a
  // part. Stops the run on failure.
  void MoveTo(uint64_t offset);
  // Writes out what is buffered and closes. Stops the run on failure.
  void Close();
  // Writes out what it can and closes without reporting (used while another
  // error stops the run: what was written so far stays on disk).
  void CloseQuietly();

 private:
  static constexpr size_t kFlushAt = 1 << 16;
  // `bytes` more at the buffer's end, written out first when it is full.
  char* Room(size_t bytes) {
    if (buf_.size() + bytes > kFlushAt) Spill();
    const size_t at = buf_.size();
    buf_.resize(at + bytes);
    return buf_.data() + at;
  }
  // `text` and CR LF at `at`; returns the byte after them.
  static char* PutLine(char* at, std::string_view text) {
    at = std::copy(text.begin(), text.end(), at);
    at[0] = '\r';
    at[1] = '\n';
    return at + 2;
  }
  void Spill();
  void WriteThrough(std::string_view bytes);
  std::FILE* file_ = nullptr;
  std::string path_;
  std::string buf_;
  uint64_t written_ = 0;  // bytes out of the buffer
  bool memory_ = false;
};

}  // namespace kv
