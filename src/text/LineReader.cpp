#include "text/LineReader.h"

#include <cstring>

#include "text/Errors.h"
#include "text/File.h"
#include "text/Literals.h"
#include "text/Utf8.h"

namespace kv {

LineReader::~LineReader() { Close(); }

bool LineReader::Open(const std::string& path, TextEncoding encoding) {
  Close();
  file_ = OpenToRead(path);
  if (!file_) return false;
  path_ = path;
  pos_ = end_ = 0;
  consumed_ = readAt_ = 0;
  eof_ = false;
  size_ = 0;
  if (!file_->Size(size_)) size_ = 0;
  // Blocks of 64 KB; a smaller file (a template, a pipe's first block) in one
  // of its own size and one byte more, which tells the end.
  buf_.resize(static_cast<size_t>(size_ > 0 && size_ < (1 << 16) ? size_ + 1 : 1 << 16));
  encoding_ = encoding;
  replaced_ = 0;
  if (encoding_ != TextEncoding::Cp932 && Fill()) {
    // A byte-order mark says UTF-8; it is no part of the first line.
    if (std::string_view(buf_.data(), end_).substr(0, 3) == kUtf8Bom) {
      encoding_ = TextEncoding::Utf8;
      pos_ = 3;
      consumed_ = 3;
    }
  }
  return true;
}

bool LineReader::Next(std::string& line) {
  if (encoding_ == TextEncoding::Cp932) return NextBytes(line);
  const uint64_t start = consumed_;
  if (!NextBytes(utf8_)) {
    line.clear();
    return false;
  }
  if (encoding_ == TextEncoding::Detect) {
    // Lines of ASCII read the same either way; the first that is not decides.
    bool ascii = true;
    for (char c : utf8_) ascii &= static_cast<unsigned char>(c) < 0x80;
    if (ascii) {
      line.swap(utf8_);
      return true;
    }
    encoding_ = IsUtf8From(start) ? TextEncoding::Utf8 : TextEncoding::Cp932;
    if (encoding_ == TextEncoding::Cp932) {
      line.swap(utf8_);
      return true;
    }
  }
  replaced_ += Utf8ToCp932Text(utf8_, line);
  return true;
}

bool LineReader::Next(std::string_view& line) {
  if (encoding_ == TextEncoding::Cp932 && pos_ < end_) {
    // A line that ends in LF or CR LF within the block: a view of it.
    const char* start = buf_.data() + pos_;
    const size_t avail = end_ - pos_;
    if (const void* lf = std::memchr(start, '\n', avail)) {
      const auto n = static_cast<size_t>(static_cast<const char*>(lf) - start);
      size_t i = 0;
      while (i < n && start[i] != '\r' && start[i] != '\x1A') ++i;
      if (i == n || (i + 1 == n && start[i] == '\r')) {
        line = std::string_view(start, i);
        pos_ += n + 1;
        consumed_ += n + 1;
        return true;
      }
    }
  }
  const bool more = Next(held_);
  line = held_;
  return more;
}

bool LineReader::IsUtf8From(uint64_t offset) {
  // Read ahead through the same file; a pipe, which cannot be read twice, is
  // read as code page 932.
  Utf8Check check;
  std::vector<char> block(1 << 16);
  for (;;) {
    size_t n = 0;
    if (!file_->ReadAt(offset, block.data(), block.size(), n)) return false;
    if (n == 0) break;
    offset += n;
    std::string_view bytes(block.data(), n);
    // Ctrl-Z ends the input, and what follows it is not read.
    const size_t z = bytes.find('\x1A');
    if (!check.Feed(bytes.substr(0, z))) return false;
    if (z != std::string_view::npos) break;
  }
  return check.Finish();
}

void LineReader::Close() { file_.reset(); }

bool LineReader::Fill() {
  if (eof_ || !file_) return false;
  size_t n = 0;
  if (!file_->ReadAt(readAt_, buf_.data(), buf_.size(), n)) {
    if (StopRequested()) ThrowStopRequested();
    ThrowCannotOpen(path_);
  }
  if (n == 0) {
    eof_ = true;
    return false;
  }
  readAt_ += n;
  pos_ = 0;
  end_ = n;
  return true;
}

// Lines up to this long are searched for CR and Ctrl-Z byte by byte.
constexpr size_t kShortLine = 64;

bool LineReader::NextBytes(std::string& line) {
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
    if (i <= kShortLine) {
      // A short line: one look at each byte costs less than two more searches.
      size_t j = 0;
      while (j < i && start[j] != '\r' && start[j] != '\x1A') ++j;
      i = j;
    } else {
      if (const void* cr = std::memchr(start, '\r', i)) i = static_cast<size_t>(static_cast<const char*>(cr) - start);
      if (const void* z = std::memchr(start, '\x1A', i)) i = static_cast<size_t>(static_cast<const char*>(z) - start);
    }
    if (!skipping) {
      // No line holds more: an input without line ends (a device, a pipe
      // that never ends a line) is not read until memory runs out.
      if (line.size() + i > kMaxLineBytes) throw RunStopped(std::string(lit::kLineTooLong));
      line.append(start, i);
    }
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
