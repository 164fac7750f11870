#include "text/LineReader.h"

#include <cstring>

#include "text/Errors.h"
#include "text/File.h"

namespace kv {

LineReader::~LineReader() { Close(); }

bool LineReader::Open(const std::string& cp932Path) {
  Close();
  file_ = OpenFile(cp932Path, "rb");
  if (!file_) return false;
  path_ = cp932Path;
  buf_.resize(1 << 16);
  pos_ = end_ = 0;
  consumed_ = 0;
  eof_ = false;
  size_ = 0;
  if (std::fseek(file_, 0, SEEK_END) == 0) {
    long long n = ftello64(file_);
    if (n > 0) size_ = static_cast<uint64_t>(n);
    std::fseek(file_, 0, SEEK_SET);
  }
  return true;
}

void LineReader::Close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

bool LineReader::Fill() {
  if (eof_ || !file_) return false;
  size_t n = std::fread(buf_.data(), 1, buf_.size(), file_);
  if (n == 0) {
    if (std::ferror(file_)) ThrowCannotOpen(path_);
    eof_ = true;
    return false;
  }
  pos_ = 0;
  end_ = n;
  return true;
}

bool LineReader::Next(std::string& line) {
  line.clear();
  if (eof_ && pos_ >= end_) return false;
  bool any = false;      // a byte (or the line end) of this line was seen
  bool skipping = false;  // after a lone CR: drop bytes up to LF
  for (;;) {
    if (pos_ >= end_ && !Fill()) return any;
    const char* start = buf_.data() + pos_;
    size_t avail = end_ - pos_;
    // Find the first byte that needs attention: LF, CR or Ctrl-Z. memchr is
    // vectorised; most lines hold neither a CR before their LF nor a Ctrl-Z.
    const void* lf = std::memchr(start, '\n', avail);
    size_t i = lf ? static_cast<size_t>(static_cast<const char*>(lf) - start) : avail;
    if (const void* cr = std::memchr(start, '\r', i)) i = static_cast<size_t>(static_cast<const char*>(cr) - start);
    if (const void* z = std::memchr(start, '\x1A', i)) i = static_cast<size_t>(static_cast<const char*>(z) - start);
    if (!skipping) line.append(start, i);
    if (i) any = true;
    pos_ += i;
    consumed_ += i;
    if (pos_ >= end_) continue;
    char c = buf_[pos_];
    if (c == '\x1A') {
      // Ctrl-Z ends the input; the text before it is the last line.
      eof_ = true;
      pos_ = end_ = 0;
      return any;
    }
    ++pos_;
    ++consumed_;
    any = true;
    if (c == '\n') return true;
    skipping = true;  // CR: the line's text ends here
  }
}

}  // namespace kv
