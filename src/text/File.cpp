/*
 * Supplies the copy in 1 MB blocks that File subclasses inherit, the choice between the system's
 * file system and one a test sets in its place, and helpers that go through whichever is current.
 * CopyFrom and ReadWholeFile both read at explicit offsets that they advance themselves.
 */
#include "text/File.h"

#include <algorithm>
#include <cerrno>
#include <memory>

namespace kv {

CopyResult File::CopyFrom(File& source, uint64_t from, uint64_t to, uint64_t count, uint64_t& copied) {
  copied = 0;
  constexpr size_t kBlock = 1 << 20;
  const std::unique_ptr<char[]> block(new char[kBlock]);
  while (count > 0) {
    size_t got = 0;
    if (!source.ReadAt(from, block.get(), static_cast<size_t>(std::min<uint64_t>(count, kBlock)), got))
      return CopyResult::SourceFailed;
    // A read of 0 bytes marks the end of the source: the copy stops short with Done, and `copied`
    // holds the bytes written.
    if (got == 0) break;
    if (!WriteAt(to, block.get(), got)) return CopyResult::TargetFailed;
    from += got;
    to += got;
    count -= got;
    copied += got;
  }
  return CopyResult::Done;
}

namespace {
// Null until UseFiles sets a file system; Files() then uses the system's.
FileSystem* given = nullptr;
}

FileSystem& Files() { return given ? *given : SystemFiles(); }
void UseFiles(FileSystem* files) { given = files; }

bool FileExists(const std::string& path) { return Files().KindOf(path, true) == FileKind::Regular; }
bool IsFolder(const std::string& path) { return Files().KindOf(path, true) == FileKind::Folder; }

bool ReadWholeFile(const std::string& path, std::string& bytes, uint64_t limit) {
  bytes.clear();
  const std::unique_ptr<File> file = OpenToRead(path);
  if (!file) return false;
  // Read as it comes, the size unknown ahead (a pipe): one byte past the
  // limit tells a file too large.
  char block[8192];
  for (uint64_t at = 0;;) {
    size_t got = 0;
    if (!file->ReadAt(at, block, sizeof block, got)) return false;
    if (got == 0) return true;
    // Checked before appending, so `bytes` never grows past `limit`: with limit 10 and 8 bytes
    // held, a block of 3 fails.
    if (bytes.size() + got > limit) {
      errno = EFBIG;
      return false;
    }
    bytes.append(block, got);
    at += got;
  }
}

}  // namespace kv
