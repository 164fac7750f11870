// Reads a text file line by line: LF or CR LF ends a line; a lone CR ends the
// line's text and the rest up to the next LF is skipped; Ctrl-Z ends the input.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace kv {

class LineReader {
 public:
  LineReader() = default;
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // False when the file cannot be opened.
  bool Open(const std::string& cp932Path);
  void Close();
  // False at the end of the input. A failed read stops the run.
  bool Next(std::string& line);
  uint64_t BytesRead() const { return consumed_; }
  uint64_t Size() const { return size_; }

 private:
  bool Fill();
  std::FILE* file_ = nullptr;
  std::string path_;
  std::vector<char> buf_;
  size_t pos_ = 0, end_ = 0;
  uint64_t consumed_ = 0, size_ = 0;
  bool eof_ = false;
};

}  // namespace kv
