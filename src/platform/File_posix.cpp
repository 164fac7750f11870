// Files by code page 932 path on Linux: the path is handed to the system as UTF-8.
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "platform/CodePage.h"
#include "text/File.h"

namespace kv {

static bool NativePath(const std::string& cp932, std::string& out) {
  if (Cp932ToUtf8(cp932, out)) return true;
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

bool RenameFile(const std::string& from, const std::string& to) {
  std::string a, b;
  return NativePath(from, a) && NativePath(to, b) && std::rename(a.c_str(), b.c_str()) == 0;
}

std::string LastFileError() { return errno ? strerror(errno) : ""; }

}  // namespace kv
