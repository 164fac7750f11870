// The system's file system on Windows: code page 932 paths handed to the W
// functions as wide names.
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/CodePage.h"
#include "text/File.h"

namespace kv {

namespace {

bool Wide(const std::string& cp932, std::wstring& out) {
  if (Cp932ToWide(cp932, out)) return true;
  errno = EILSEQ;
  return false;
}

// errno from the last Win32 error, for the reason shown to the user.
void SetErrno() {
  switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      errno = ENOENT;
      break;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      errno = EEXIST;
      break;
    case ERROR_ACCESS_DENIED:
      errno = EACCES;
      break;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      errno = EBUSY;  // another program holds the file
      break;
    case ERROR_WRITE_PROTECT:
      errno = EROFS;
      break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      errno = ENOSPC;
      break;
    case ERROR_FILENAME_EXCED_RANGE:
      errno = ENAMETOOLONG;
      break;
    default:
      errno = EIO;
      break;
  }
}

OVERLAPPED At(uint64_t offset) {
  OVERLAPPED o{};
  o.Offset = static_cast<DWORD>(offset);
  o.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return o;
}

// Every access at an explicit offset: the handle's own position is never
// used, so that writers on several threads share it.
class SystemFile : public File {
 public:
  SystemFile() = default;
  ~SystemFile() override {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
  }
  void Take(HANDLE h, bool pipe) {
    h_ = h;
    pipe_ = pipe;
  }

  bool ReadAt(uint64_t offset, char* into, size_t size, size_t& got) override {
    got = 0;
    DWORD n = 0;
    const DWORD ask = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
    if (pipe_) {
      if (offset != read_) {
        errno = ESPIPE;
        return false;
      }
      if (!ReadFile(h_, into, ask, &n, nullptr)) {
        if (GetLastError() == ERROR_BROKEN_PIPE) return true;  // the writer is gone: the end
        SetErrno();
        return false;
      }
      read_ += n;
    } else {
      OVERLAPPED o = At(offset);
      if (!ReadFile(h_, into, ask, &n, &o)) {
        if (GetLastError() == ERROR_HANDLE_EOF) return true;
        SetErrno();
        return false;
      }
    }
    got = n;
    return true;
  }
  bool WriteAt(uint64_t offset, const char* bytes, size_t size) override {
    while (size > 0) {
      OVERLAPPED o = At(offset);
      DWORD put = 0;
      const DWORD ask = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
      if (!WriteFile(h_, bytes, ask, &put, &o) || put == 0) {
        SetErrno();
        return false;
      }
      bytes += put;
      offset += put;
      size -= put;
    }
    return true;
  }
  bool Size(uint64_t& size) override {
    LARGE_INTEGER n;
    if (!GetFileSizeEx(h_, &n)) {
      SetErrno();
      return false;
    }
    size = static_cast<uint64_t>(n.QuadPart);
    return true;
  }
  bool Sync() override {
    if (FlushFileBuffers(h_)) return true;
    SetErrno();
    return false;
  }
  bool Close() override {
    if (h_ == INVALID_HANDLE_VALUE) return true;
    const HANDLE h = h_;
    h_ = INVALID_HANDLE_VALUE;
    if (CloseHandle(h)) return true;
    SetErrno();
    return false;
  }

 private:
  HANDLE h_ = INVALID_HANDLE_VALUE;
  bool pipe_ = false;
  uint64_t read_ = 0;
};

// The object first, then the file: nothing is allocated once the file exists.
std::unique_ptr<File> Open(const std::wstring& path, DWORD access, DWORD share, DWORD disposition,
                           bool toRead) {
  auto file = std::make_unique<SystemFile>();
  const HANDLE h = CreateFileW(path.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    SetErrno();
    return nullptr;
  }
  const DWORD type = GetFileType(h);
  if (type != FILE_TYPE_DISK && !(toRead && type == FILE_TYPE_PIPE)) {
    CloseHandle(h);
    errno = ENODEV;
    return nullptr;
  }
  file->Take(h, type == FILE_TYPE_PIPE);
  return file;
}

class HeldLockFile : public HeldLock {
 public:
  explicit HeldLockFile(HANDLE h) : h_(h) {}
  ~HeldLockFile() override { CloseHandle(h_); }  // the file goes with its last handle

 private:
  HANDLE h_;
};

// The volume and file index of an existing file; false when it cannot be opened.
bool FileIdentity(const std::wstring& path, BY_HANDLE_FILE_INFORMATION& info) {
  HANDLE h = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  const bool ok = GetFileInformationByHandle(h, &info) != 0;
  CloseHandle(h);
  return ok;
}

std::wstring FullPath(const std::wstring& path) {
  DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (n == 0) return path;
  std::wstring full(n, L'\0');
  n = GetFullPathNameW(path.c_str(), n, full.data(), nullptr);
  full.resize(n);
  for (wchar_t& ch : full)
    if (ch == L'/') ch = L'\\';
  return full;
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

class SystemFileSystem : public FileSystem {
 public:
  std::unique_ptr<File> OpenToRead(const std::string& path) override {
    std::wstring p;
    if (!Wide(path, p)) return nullptr;
    // Shared for writing: a file another program still writes can be read.
    return Open(p, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, true);
  }
  // Working files may be renamed or removed while a handle of theirs is open.
  std::unique_ptr<File> CreateNew(const std::string& path) override {
    std::wstring p;
    if (!Wide(path, p)) return nullptr;
    return Open(p, GENERIC_READ | GENERIC_WRITE, kShareAll, CREATE_NEW, false);
  }
  std::unique_ptr<File> CreateOrEmpty(const std::string& path) override {
    std::wstring p;
    if (!Wide(path, p)) return nullptr;
    return Open(p, GENERIC_READ | GENERIC_WRITE, kShareAll, CREATE_ALWAYS, false);
  }
  FileKind KindOf(const std::string& path, bool followLinks) override {
    std::wstring p;
    if (!Wide(path, p)) return FileKind::None;
    const DWORD a = GetFileAttributesW(p.c_str());
    if (a == INVALID_FILE_ATTRIBUTES) {
      // A pipe (\\.\pipe\...) has no attributes of its own.
      return p.rfind(L"\\\\.\\", 0) == 0 ? FileKind::Other : FileKind::None;
    }
    if (!followLinks && (a & FILE_ATTRIBUTE_REPARSE_POINT)) return FileKind::Link;
    if (a & FILE_ATTRIBUTE_DIRECTORY) return FileKind::Folder;
    // A device (NUL, CON, COM1, ...) answers as a file: its type tells.
    const HANDLE h = CreateFileW(p.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return FileKind::Regular;
    const DWORD type = GetFileType(h);
    CloseHandle(h);
    return type == FILE_TYPE_DISK ? FileKind::Regular : type == FILE_TYPE_PIPE ? FileKind::Pipe : FileKind::Other;
  }
  bool IsReadOnly(const std::string& path) override {
    std::wstring p;
    if (!Wide(path, p)) return false;
    DWORD a = GetFileAttributesW(p.c_str());
    if (a == INVALID_FILE_ATTRIBUTES || (a & FILE_ATTRIBUTE_DIRECTORY)) return false;
    if (a & FILE_ATTRIBUTE_READONLY) return true;
    HANDLE h = CreateFileW(p.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_ACCESS_DENIED;
    CloseHandle(h);
    return false;
  }
  bool SameFile(const std::string& a, const std::string& b) override {
    std::wstring pa, pb;
    if (!Wide(a, pa) || !Wide(b, pb)) return a == b;
    BY_HANDLE_FILE_INFORMATION ia, ib;
    const bool hasA = FileIdentity(pa, ia), hasB = FileIdentity(pb, ib);
    if (hasA && hasB)
      return ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber && ia.nFileIndexHigh == ib.nFileIndexHigh &&
             ia.nFileIndexLow == ib.nFileIndexLow;
    if (hasA || hasB) return false;
    // Names on Windows are compared without regard to case.
    const std::wstring fa = FullPath(pa), fb = FullPath(pb);
    return CompareStringOrdinal(fa.c_str(), static_cast<int>(fa.size()), fb.c_str(), static_cast<int>(fb.size()),
                                TRUE) == CSTR_EQUAL;
  }
  bool Remove(const std::string& path) override {
    std::wstring p;
    if (!Wide(path, p)) return false;
    if (DeleteFileW(p.c_str())) return true;
    SetErrno();
    return false;
  }
  // Written through: the new name is on stable storage when the call returns.
  bool Rename(const std::string& from, const std::string& to) override {
    std::wstring a, b;
    if (!Wide(from, a) || !Wide(to, b)) return false;
    if (MoveFileExW(a.c_str(), b.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
    SetErrno();
    return false;
  }
  // The renames were written through.
  bool SyncFolder(const std::string&) override { return true; }
  bool List(const std::string& folder, std::string_view prefix, std::vector<std::string>& names) override {
    std::wstring pattern;
    if (!Wide(folder + std::string(prefix) + "*", pattern)) return false;
    WIN32_FIND_DATAW found;
    const HANDLE h = FindFirstFileW(pattern.c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
    try {
      do {
        std::string name;
        if (WideToCp932(found.cFileName, name) && std::string_view(name).substr(0, prefix.size()) == prefix)
          names.push_back(name);
      } while (FindNextFileW(h, &found));
    } catch (...) {
      FindClose(h);
      throw;
    }
    FindClose(h);
    return true;
  }
  // The lock is the file opened for this handle alone; it is removed when the
  // handle closes, also when the process ends any other way.
  std::unique_ptr<HeldLock> Lock(const std::string& path, bool& busy) override {
    busy = false;
    std::wstring p;
    if (!Wide(path, p)) return nullptr;
    std::unique_ptr<HeldLockFile> held;
    for (int attempt = 0; attempt < 20; ++attempt) {
      const HANDLE h = CreateFileW(p.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, OPEN_ALWAYS,
                                   FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
      if (h != INVALID_HANDLE_VALUE) {
        try {
          return std::make_unique<HeldLockFile>(h);
        } catch (...) {
          CloseHandle(h);
          throw;
        }
      }
      const DWORD error = GetLastError();
      if (error == ERROR_SHARING_VIOLATION) {
        busy = true;
        errno = EACCES;
        return nullptr;
      }
      // A lock file whose last holder just closed it may stand a moment
      // longer, to be removed ("delete pending").
      if (error != ERROR_ACCESS_DENIED || GetFileAttributesW(p.c_str()) == INVALID_FILE_ATTRIBUTES) {
        SetErrno();
        return nullptr;
      }
      Sleep(25);
    }
    busy = true;
    errno = EACCES;
    return nullptr;
  }
  bool NameFits(const std::string& path) override {
    std::wstring p;
    if (!Wide(path, p)) return false;
    const size_t sep = p.find_last_of(L"\\/:");
    return (sep == std::wstring::npos ? p.size() : p.size() - sep - 1) <= 255;
  }
  // Letters without regard to case, as the file system compares names.
  std::string NameKey(std::string_view name) override {
    std::wstring w;
    if (!Cp932ToWide(std::string(name), w)) return std::string(name);
    if (!w.empty()) CharUpperBuffW(w.data(), static_cast<DWORD>(w.size()));
    return std::string(reinterpret_cast<const char*>(w.data()), w.size() * sizeof(wchar_t));
  }
};

}  // namespace

FileSystem& SystemFiles() {
  static SystemFileSystem files;
  return files;
}


std::string PathText(const std::string& path) { return path; }
std::string TextPath(const std::string& cp932) { return cp932; }
std::string PathTail(std::string_view cp932) { return std::string(cp932); }

}  // namespace kv
