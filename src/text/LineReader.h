// Reads a text file line by line: LF or CR LF ends a line; a lone CR ends the
// line's text and the rest up to the next LF is skipped; Ctrl-Z ends the input.
// A file in UTF-8 can be recognised and its lines handed out in code page 932.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

class File;

// How the bytes of a file are read: as code page 932, as UTF-8 (a byte-order
// mark is skipped), or as UTF-8 when the file starts with a byte-order mark or
// is well-formed UTF-8 with at least one character of more than one byte.
enum class TextEncoding { Cp932, Utf8, Detect };

class LineReader {
 public:
  LineReader() = default;
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // False (errno set) when the file cannot be opened: a file or a pipe is
  // read, nothing else. A pipe is read as it comes; detected as UTF-8 only by
  // a byte-order mark.
  bool Open(const std::string& path, TextEncoding encoding = TextEncoding::Cp932);
  void Close();
  // False at the end of the input. A failed read, or a line of more than
  // kMaxLineBytes, stops the run.
  bool Next(std::string& line);
  static constexpr size_t kMaxLineBytes = size_t{64} << 20;
  // The same line as a view of the reader's own bytes, valid until the next
  // call: no copy for a line that lies whole in the block read.
  bool Next(std::string_view& line);
  uint64_t BytesRead() const { return consumed_; }
  uint64_t Size() const { return size_; }
  // UTF-8 text: characters that code page 932 lacks (and bytes that are not
  // UTF-8) handed out as '?' so far.
  int64_t Replaced() const { return replaced_; }

 private:
  bool Fill();
  bool NextBytes(std::string& line);
  // Whether the file from `offset` on (up to a Ctrl-Z) is well-formed UTF-8.
  bool IsUtf8From(uint64_t offset);
  std::unique_ptr<File> file_;
  std::string path_;
  uint64_t readAt_ = 0;  // where the next block is read
  std::vector<char> buf_;
  size_t pos_ = 0, end_ = 0;
  uint64_t consumed_ = 0, size_ = 0;
  bool eof_ = false;
  TextEncoding encoding_ = TextEncoding::Cp932;  // Detect until decided
  int64_t replaced_ = 0;
  std::string utf8_;
  std::string held_;  // a line copied for Next(std::string_view&)
};

}  // namespace kv
