// Files by code page 932 path on Linux: the path is handed to the system as UTF-8.
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/CodePage.h"
#include "text/File.h"

namespace kv {

static bool NativePath(const std::string& cp932, std::string& out) {
  if (Cp932ToNativePath(cp932, out)) return true;
  errno = EILSEQ;
  return false;
}

std::FILE* OpenFile(const std::string& cp932Path, const char* mode) {
  std::string p;
  if (!NativePath(cp932Path, p)) return nullptr;
  return std::fopen(p.c_str(), mode);
}

std::FILE* CreateNewFile(const std::string& cp932Path) {
  std::string p;
  if (!NativePath(cp932Path, p)) return nullptr;
  int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  std::FILE* f = fdopen(fd, "wb");
  if (!f) close(fd);
  return f;
}

bool FileExists(const std::string& cp932Path) {
  std::string p;
  struct stat st;
  return NativePath(cp932Path, p) && stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool RemoveFile(const std::string& cp932Path) {
  std::string p;
  return NativePath(cp932Path, p) && std::remove(p.c_str()) == 0;
}

// A file in place of another is swapped in and the old one removed after:
// the name always holds one of the two, as with rename(), but the call does
// not wait while the file system starts writing the new file out (ext4 does
// that when rename() replaces a file: tens of milliseconds for a drawing of
// 100 MB). Anything but a file in the way (a link, a folder) goes by rename().
bool RenameFile(const std::string& from, const std::string& to) {
  std::string a, b;
  if (!NativePath(from, a) || !NativePath(to, b)) return false;
  struct stat st;
  if (lstat(b.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
      renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0) {
    unlink(a.c_str());  // the old file, now under the name the new one had
    return true;
  }
  return std::rename(a.c_str(), b.c_str()) == 0;
}

bool IsFolder(const std::string& cp932Path) {
  std::string p;
  struct stat st;
  return NativePath(cp932Path, p) && stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsReadOnlyFile(const std::string& cp932Path) {
  std::string p;
  struct stat st;
  if (!NativePath(cp932Path, p) || stat(p.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  // The permission bits count also for root, who may write anything.
  return !(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) || access(p.c_str(), W_OK) != 0;
}

// The absolute path of `native`, its folder resolved (links, "." and "..")
// when that folder exists.
static std::string FullPath(const std::string& native) {
  std::string path = native;
  if (path.empty() || path[0] != '/') {
    char* cwd = getcwd(nullptr, 0);
    if (cwd) {
      path = std::string(cwd) + "/" + path;
      std::free(cwd);
    }
  }
  const size_t slash = path.rfind('/');
  std::string folder = path.substr(0, slash + 1), name = path.substr(slash + 1);
  if (char* real = realpath(folder.c_str(), nullptr)) {
    folder = real;
    std::free(real);
    if (folder.back() != '/') folder += '/';
  }
  return folder + name;
}

bool SameFile(const std::string& a, const std::string& b) {
  std::string pa, pb;
  if (!NativePath(a, pa) || !NativePath(b, pb)) return a == b;
  struct stat sa, sb;
  const bool hasA = stat(pa.c_str(), &sa) == 0, hasB = stat(pb.c_str(), &sb) == 0;
  if (hasA && hasB) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  if (hasA || hasB) return false;
  return FullPath(pa) == FullPath(pb);
}

namespace {

struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) close(fd);
  }
};

// write(2) until every byte is out.
bool WriteAll(int fd, const char* bytes, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// read(2) and write(2) in blocks of 1 MB, from both descriptors' positions,
// until `count` bytes are copied or the source ends.
AppendResult CopyByBlocks(int in, int out, uint64_t& count, uint64_t& copied) {
  constexpr size_t kBlock = 1 << 20;
  const std::unique_ptr<char[]> block(new char[kBlock]);
  while (count > 0) {
    const ssize_t n = read(in, block.get(), static_cast<size_t>(std::min<uint64_t>(count, kBlock)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return AppendResult::SourceFailed;
    if (n == 0) break;
    if (!WriteAll(out, block.get(), static_cast<size_t>(n))) return AppendResult::TargetFailed;
    count -= static_cast<uint64_t>(n);
    copied += static_cast<uint64_t>(n);
  }
  return AppendResult::Done;
}

}  // namespace

AppendResult AppendFileTo(const std::string& cp932From, std::FILE* to, uint64_t& copied, uint64_t from,
                          uint64_t count) {
  copied = 0;
  if (std::fflush(to) != 0) return AppendResult::TargetFailed;
  std::string p;
  if (!NativePath(cp932From, p)) return AppendResult::SourceFailed;
  Descriptor in;
  in.fd = open(p.c_str(), O_RDONLY | O_CLOEXEC);
  if (in.fd < 0) return AppendResult::SourceFailed;
  if (from > 0 && lseek(in.fd, static_cast<off_t>(from), SEEK_SET) < 0) return AppendResult::SourceFailed;
  const int out = fileno(to);
  // The kernel copies between the files' pages. Where it cannot (an older
  // kernel, a file system that refuses, an error on the way), plain reads and
  // writes go on from where it stopped: both positions moved with the copy,
  // and they tell which side failed.
  AppendResult result = AppendResult::Done;
  while (count > 0) {
    const size_t ask = static_cast<size_t>(std::min<uint64_t>(count, uint64_t{1} << 30));
    const ssize_t n = copy_file_range(in.fd, nullptr, out, nullptr, ask, 0);
    if (n > 0) {
      count -= static_cast<uint64_t>(n);
      copied += static_cast<uint64_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) result = CopyByBlocks(in.fd, out, count, copied);
    break;
  }
  if (result == AppendResult::Done && std::fseek(to, 0, SEEK_END) != 0) result = AppendResult::TargetFailed;
  return result;
}

bool SeekFile(std::FILE* file, uint64_t offset) {
  if (offset > static_cast<uint64_t>(INT64_MAX)) {
    errno = EINVAL;
    return false;
  }
  return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
}

std::string LastFileError() { return errno ? strerror(errno) : ""; }

}  // namespace kv
