// Buffered output of a text file whose lines end in CR LF. Every file the
// program writes goes through it; any failure stops the run with the path.
//
// The files of a run are written under working names of their own beside the
// drawing (text/WorkFiles.h), through the handle that created them, never
// opened again by name: an output (CreateOutput) is put on stable storage when
// it is closed and renamed into place by Commit; a working file (CreateWorkFile)
// never takes a name of the run's. A working file that was not put in place is
// removed when its writer ends. After a failed write nothing more is written
// into the file.
#pragma once
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "text/File.h"

namespace kv {

class LineWriter {
 public:
  LineWriter() = default;
  // A writer without a file: every line stays in Buffer() until cleared.
  struct InMemory {};
  explicit LineWriter(InMemory) : memory_(true) {}
  // Closes quietly; a working file not put in place is removed.
  ~LineWriter();
  LineWriter(LineWriter&& other) noexcept;
  LineWriter& operator=(LineWriter&& other) noexcept;

  // Creates `path`, or empties the file there, and writes into it (a file
  // outside any run: tests, tools). Stops the run on failure.
  void Create(const std::string& path);
  // The output `path` of the run that writes the drawing `drawing`: written in
  // a working file beside the drawing, `path` itself untouched until Commit.
  // Stops the run on failure, naming `path`.
  void CreateOutput(const std::string& path, const std::string& drawing);
  // A working file of the run beside the drawing `drawing`, never put in
  // place; messages name `shownAs`. Stops the run on failure.
  void CreateWorkFile(const std::string& drawing, const std::string& shownAs);
  // A second writer of the file `other` writes (its handle shared), from its
  // byte `offset` on: a part of the file that another writer leaves room for.
  // Written() counts from `offset`; Close writes out what is buffered only.
  void WriteInto(const LineWriter& other, uint64_t offset);
  bool IsOpen() const { return file_ != nullptr; }
  // The name messages give: the file the writer stands for.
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
  // Bytes of the file `source` (from byte `from` on, at most `count`), as
  // they are, after what was written so far; copied file to file, never
  // through the buffer. Stops the run when the file cannot be read (naming
  // `sourceName`) or written.
  void Append(File& source, const std::string& sourceName, uint64_t from = 0, uint64_t count = kToTheEnd);
  // The same from the file of another writer, through its handle (what it
  // buffers is not yet there: Flush it first).
  void AppendFrom(const LineWriter& source, uint64_t from = 0, uint64_t count = kToTheEnd);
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
  // Writes out what is buffered, puts an output on stable storage, and
  // closes. Stops the run on failure.
  void Close();
  // Writes out what it can and closes without reporting (used while another
  // error stops the run: what was written so far stays in the file). Writes
  // nothing after a failed write.
  void CloseQuietly() noexcept;
  // Puts a closed output in place: renames its working file to Path(),
  // replacing the file (or link) of that name. Stops the run on failure.
  void Commit();
  // Closes quietly and removes the working file, if any. Throws nothing.
  void Discard() noexcept;
  // A write of this file failed (it is left as it is, never written again).
  bool Failed() const { return failed_; }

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
  void Start(std::string path, uint64_t offset);
  // An output's bytes go to stable storage as they come, a MB at a time, so
  // that Close has little left to wait for (a list or a group record file of
  // a few MB included).
  void Advance(uint64_t bytes) {
    written_ += bytes;
    if (output_ && written_ - hinted_ >= kHintEvery) {
      file_->StartSync(hinted_, written_ - hinted_);
      hinted_ = written_;
    }
  }
  static constexpr uint64_t kHintEvery = uint64_t{1} << 20;
  void Spill();
  void WriteThrough(std::string_view bytes);
  [[noreturn]] void Fail();
  std::unique_ptr<File> own_;  // the file this writer made
  File* file_ = nullptr;       // the file written: its own, or another writer's
  std::string path_;      // the name messages give
  std::string working_;   // the working file's own name; empty: none of ours
  uint64_t written_ = 0;  // bytes out of the buffer: where the buffer goes in the file
  uint64_t hinted_ = 0;   // bytes from 0 on whose write-out was started
  std::string buf_;
  bool memory_ = false;
  bool output_ = false;   // put on stable storage when closed, then in place
  bool shared_ = false;   // a second writer of another writer's file
  bool failed_ = false;
};

}  // namespace kv
