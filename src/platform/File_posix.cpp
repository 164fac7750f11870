// The system's file system on Linux: paths are the bytes of the names.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "platform/CodePage.h"
#include "text/Errors.h"
#include "text/File.h"
#include "text/Utf8.h"

namespace kv {

namespace {

class SystemFile : public File {
 public:
  SystemFile() = default;
  ~SystemFile() override {
    if (fd_ >= 0) close(fd_);
  }
  // `pipe`: read as it comes, each read where the last one ended.
  void Take(int fd, bool pipe) {
    fd_ = fd;
    pipe_ = pipe;
  }
  int Descriptor() const { return fd_; }

  bool ReadAt(uint64_t offset, char* into, size_t size, size_t& got) override {
    got = 0;
    if (pipe_ && offset != read_) {
      errno = ESPIPE;
      return false;
    }
    for (;;) {
      const ssize_t n = pipe_ ? read(fd_, into, size) : pread(fd_, into, size, static_cast<off_t>(offset));
      // A signal that asks the run to stop ends a read that waits (a pipe).
      if (n < 0 && errno == EINTR && !StopRequested()) continue;
      if (n < 0) return false;
      got = static_cast<size_t>(n);
      read_ += got;
      return true;
    }
  }
  bool WriteAt(uint64_t offset, const char* bytes, size_t size) override {
    while (size > 0) {
      const ssize_t n = pwrite(fd_, bytes, size, static_cast<off_t>(offset));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (n == 0) errno = ENOSPC;
        return false;
      }
      bytes += n;
      offset += static_cast<uint64_t>(n);
      size -= static_cast<size_t>(n);
    }
    return true;
  }
  bool Size(uint64_t& size) override {
    struct stat st;
    if (fstat(fd_, &st) != 0) return false;
    size = static_cast<uint64_t>(st.st_size);
    return true;
  }
  bool Sync() override {
    while (fdatasync(fd_) != 0) {
      if (errno != EINTR) return false;
    }
    return true;
  }
  void StartSync(uint64_t offset, uint64_t size) override {
    sync_file_range(fd_, static_cast<off64_t>(offset), static_cast<off64_t>(size), SYNC_FILE_RANGE_WRITE);
  }
  bool Close() override {
    if (fd_ < 0) return true;
    const int fd = fd_;
    fd_ = -1;
    return close(fd) == 0 || errno == EINTR;
  }
  // The kernel copies between the files' pages. Where it cannot (an older
  // kernel, a file system that refuses, a source that is no file of ours), the
  // copy goes on through memory from where it stopped.
  CopyResult CopyFrom(File& source, uint64_t from, uint64_t to, uint64_t count, uint64_t& copied) override {
    copied = 0;
    auto* in = dynamic_cast<SystemFile*>(&source);
    if (in && in->pipe_) in = nullptr;
    while (in && count > 0) {
      loff_t inAt = static_cast<loff_t>(from), outAt = static_cast<loff_t>(to);
      const size_t ask = static_cast<size_t>(std::min<uint64_t>(count, uint64_t{1} << 30));
      const ssize_t n = copy_file_range(in->fd_, &inAt, fd_, &outAt, ask, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (n == 0) return CopyResult::Done;  // the source's end
        break;
      }
      from += static_cast<uint64_t>(n);
      to += static_cast<uint64_t>(n);
      count -= static_cast<uint64_t>(n);
      copied += static_cast<uint64_t>(n);
    }
    if (count == 0) return CopyResult::Done;
    uint64_t rest = 0;
    const CopyResult result = File::CopyFrom(source, from, to, count, rest);
    copied += rest;
    return result;
  }

 private:
  int fd_ = -1;
  bool pipe_ = false;
  uint64_t read_ = 0;  // of a pipe
};

// The object first, then the file: nothing is allocated once the file exists.
std::unique_ptr<File> Open(const std::string& path, int flags) {
  auto file = std::make_unique<SystemFile>();
  const int fd = open(path.c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  file->Take(fd, false);
  return file;
}

class HeldLockFile : public HeldLock {
 public:
  explicit HeldLockFile(std::string path) : path_(std::move(path)) {}
  void Take(int fd) { fd_ = fd; }
  // The name goes first, while the lock is still held: a run that opened the
  // file meanwhile finds it gone (or another) and takes the lock anew.
  ~HeldLockFile() override {
    if (fd_ < 0) return;
    unlink(path_.c_str());
    close(fd_);
  }

 private:
  int fd_ = -1;
  std::string path_;
};

// The folder part of a path as a name to open ("." for none).
std::string FolderName(const std::string& folder) { return folder.empty() ? "." : folder; }

class SystemFileSystem : public FileSystem {
 public:
  std::unique_ptr<File> OpenToRead(const std::string& path) override {
    // A FIFO is opened as a reader waits for its writer; anything else without
    // waiting, so that a device that would make the open wait is never waited
    // for (nor a FIFO put there meanwhile).
    struct stat st;
    const bool fifo = stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
    auto file = std::make_unique<SystemFile>();
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | (fifo ? 0 : O_NONBLOCK));
    if (fd < 0) return nullptr;
    if (fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || (fifo && S_ISFIFO(st.st_mode)))) {
      const int reason = S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
      close(fd);
      errno = reason;
      return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file->Take(fd, fifo);
    return file;
  }
  std::unique_ptr<File> CreateNew(const std::string& path) override {
    return Open(path, O_RDWR | O_CREAT | O_EXCL);
  }
  std::unique_ptr<File> CreateOrEmpty(const std::string& path) override {
    return Open(path, O_RDWR | O_CREAT | O_TRUNC);
  }
  FileKind KindOf(const std::string& path, bool followLinks) override {
    struct stat st;
    if ((followLinks ? stat(path.c_str(), &st) : lstat(path.c_str(), &st)) != 0) return FileKind::None;
    if (S_ISREG(st.st_mode)) return FileKind::Regular;
    if (S_ISDIR(st.st_mode)) return FileKind::Folder;
    if (S_ISLNK(st.st_mode)) return FileKind::Link;
    if (S_ISFIFO(st.st_mode)) return FileKind::Pipe;
    return FileKind::Other;
  }
  bool IsReadOnly(const std::string& path) override {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    // The permission bits count also for root, who may write anything.
    return !(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) || access(path.c_str(), W_OK) != 0;
  }
  bool SameFile(const std::string& a, const std::string& b) override {
    struct stat sa, sb;
    const bool hasA = stat(a.c_str(), &sa) == 0, hasB = stat(b.c_str(), &sb) == 0;
    if (hasA && hasB) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    if (hasA || hasB) return false;
    return FullPath(a) == FullPath(b);
  }
  bool Remove(const std::string& path) override { return unlink(path.c_str()) == 0; }
  bool Rename(const std::string& from, const std::string& to) override {
    return rename(from.c_str(), to.c_str()) == 0;
  }
  bool SyncFolder(const std::string& folder) override {
    // Nothing allocated: this may come after a file was put in place.
    const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    int result;
    while ((result = fsync(fd)) != 0 && errno == EINTR) {
    }
    // A file system that cannot flush a folder has nothing to flush there.
    const bool ok = result == 0 || errno == EINVAL || errno == ENOTSUP;
    const int reason = errno;
    close(fd);
    errno = reason;
    return ok;
  }
  bool List(const std::string& folder, std::string_view prefix, std::vector<std::string>& names) override {
    DIR* d = opendir(FolderName(folder).c_str());
    if (!d) return false;
    try {
      while (const dirent* e = readdir(d))
        if (std::string_view(e->d_name).substr(0, prefix.size()) == prefix) names.emplace_back(e->d_name);
    } catch (...) {
      closedir(d);
      throw;
    }
    closedir(d);
    return true;
  }
  std::unique_ptr<HeldLock> Lock(const std::string& path, bool& busy) override {
    busy = false;
    auto lock = std::make_unique<HeldLockFile>(path);
    for (int attempt = 0; attempt < 100; ++attempt) {
      const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
      if (fd < 0) return nullptr;
      if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int reason = errno;
        close(fd);
        busy = reason == EWOULDBLOCK;
        errno = reason;
        return nullptr;
      }
      // Still the file of that name (not one its last holder removed)?
      struct stat held, named;
      if (fstat(fd, &held) == 0 && lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
          held.st_ino == named.st_ino) {
        lock->Take(fd);
        return lock;
      }
      close(fd);
    }
    errno = EAGAIN;
    return nullptr;
  }
  bool NameFits(const std::string& path) override {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const size_t name = slash == std::string::npos ? path.size() : path.size() - slash - 1;
    long most = pathconf(folder.c_str(), _PC_NAME_MAX);
    if (most <= 0) most = 255;
    return name <= static_cast<size_t>(most);
  }
  std::string NameKey(std::string_view name) override { return std::string(name); }

 private:
  // The absolute path of `path`, its folder resolved (links, "." and "..")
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
};

}  // namespace

FileSystem& SystemFiles() {
  static SystemFileSystem files;
  return files;
}

std::string PathText(const std::string& path) {
  std::string text;
  Utf8ToCp932Text(path, text);
  return text;
}

std::string TextPath(const std::string& cp932) {
  std::string path;
  return Cp932ToNativePath(cp932, path) ? path : cp932;
}

std::string PathTail(std::string_view cp932) {
  std::string path;
  return Cp932ToUtf8(std::string(cp932), path) ? path : std::string(cp932);
}

}  // namespace kv
