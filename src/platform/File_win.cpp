// Files by code page 932 path on Windows: the path is handed to the W functions.
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/CodePage.h"
#include "text/File.h"

namespace kv {

static bool NativePath(const std::string& cp932, std::wstring& out) {
  if (Cp932ToWide(cp932, out)) return true;
  errno = EILSEQ;
  return false;
}

std::FILE* OpenFile(const std::string& cp932Path, const char* mode) {
  std::wstring p, m;
  if (!NativePath(cp932Path, p)) return nullptr;
  for (const char* c = mode; *c; ++c) m.push_back(static_cast<wchar_t>(*c));
  return _wfopen(p.c_str(), m.c_str());
}

std::FILE* CreateNewFile(const std::string& cp932Path) {
  std::wstring p;
  if (!NativePath(cp932Path, p)) return nullptr;
  int fd = _wopen(p.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
  if (fd < 0) return nullptr;
  std::FILE* f = _fdopen(fd, "wb");
  if (!f) _close(fd);
  return f;
}

bool FileExists(const std::string& cp932Path) {
  std::wstring p;
  if (!NativePath(cp932Path, p)) return false;
  DWORD a = GetFileAttributesW(p.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool RemoveFile(const std::string& cp932Path) {
  std::wstring p;
  return NativePath(cp932Path, p) && DeleteFileW(p.c_str());
}

bool RenameFile(const std::string& from, const std::string& to) {
  std::wstring a, b;
  if (!NativePath(from, a) || !NativePath(to, b)) return false;
  if (MoveFileExW(a.c_str(), b.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  errno = EACCES;
  return false;
}

bool IsFolder(const std::string& cp932Path) {
  std::wstring p;
  if (!NativePath(cp932Path, p)) return false;
  DWORD a = GetFileAttributesW(p.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsReadOnlyFile(const std::string& cp932Path) {
  std::wstring p;
  if (!NativePath(cp932Path, p)) return false;
  DWORD a = GetFileAttributesW(p.c_str());
  if (a == INVALID_FILE_ATTRIBUTES || (a & FILE_ATTRIBUTE_DIRECTORY)) return false;
  if (a & FILE_ATTRIBUTE_READONLY) return true;
  HANDLE h = CreateFileW(p.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_ACCESS_DENIED;
  CloseHandle(h);
  return false;
}

// The volume and file index of an existing file; false when it cannot be opened.
static bool FileIdentity(const std::wstring& path, BY_HANDLE_FILE_INFORMATION& info) {
  HANDLE h = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  const bool ok = GetFileInformationByHandle(h, &info) != 0;
  CloseHandle(h);
  return ok;
}

static std::wstring FullPath(const std::wstring& path) {
  DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (n == 0) return path;
  std::wstring full(n, L'\0');
  n = GetFullPathNameW(path.c_str(), n, full.data(), nullptr);
  full.resize(n);
  for (wchar_t& ch : full)
    if (ch == L'/') ch = L'\\';
  return full;
}

bool SameFile(const std::string& a, const std::string& b) {
  std::wstring pa, pb;
  if (!NativePath(a, pa) || !NativePath(b, pb)) return a == b;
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

AppendResult AppendFileTo(const std::string& cp932From, std::FILE* to, uint64_t& copied, uint64_t from,
                          uint64_t count) {
  copied = 0;
  if (std::fflush(to) != 0) return AppendResult::TargetFailed;
  std::wstring p;
  if (!NativePath(cp932From, p)) return AppendResult::SourceFailed;
  const HANDLE out = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(to)));
  if (out == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return AppendResult::TargetFailed;
  }
  constexpr DWORD kBlock = 4 << 20;
  const std::unique_ptr<char[]> block(new char[kBlock]);
  // Shared for writing too: the file's writer may still be adding to it
  // beyond the bytes asked for.
  const HANDLE in = CreateFileW(p.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (in == INVALID_HANDLE_VALUE) {
    errno = ENOENT;
    return AppendResult::SourceFailed;
  }
  AppendResult result = AppendResult::Done;
  LARGE_INTEGER start;
  start.QuadPart = static_cast<LONGLONG>(from);
  if (from > 0 && !SetFilePointerEx(in, start, nullptr, FILE_BEGIN)) {
    errno = EIO;
    result = AppendResult::SourceFailed;
  }
  // Large blocks straight between the system's handles; the stream is told
  // where its file now ends.
  while (result == AppendResult::Done && count > 0) {
    DWORD got = 0;
    const DWORD ask = static_cast<DWORD>(count < kBlock ? count : kBlock);
    if (!ReadFile(in, block.get(), ask, &got, nullptr)) {
      errno = EIO;
      result = AppendResult::SourceFailed;
      break;
    }
    if (got == 0) break;
    for (DWORD done = 0; done < got;) {
      DWORD put = 0;
      if (!WriteFile(out, block.get() + done, got - done, &put, nullptr) || put == 0) {
        errno = ENOSPC;
        result = AppendResult::TargetFailed;
        break;
      }
      done += put;
    }
    if (result != AppendResult::Done) break;
    count -= got;
    copied += got;
  }
  CloseHandle(in);
  if (result == AppendResult::Done && std::fseek(to, 0, SEEK_END) != 0) result = AppendResult::TargetFailed;
  return result;
}

bool SeekFile(std::FILE* file, uint64_t offset) {
  if (offset > static_cast<uint64_t>(INT64_MAX)) {
    errno = EINVAL;
    return false;
  }
  return _fseeki64(file, static_cast<__int64>(offset), SEEK_SET) == 0;
}

std::string LastFileError() { return errno ? strerror(errno) : ""; }

}  // namespace kv
