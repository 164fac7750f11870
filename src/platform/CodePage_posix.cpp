// Code page 932 <-> UTF-8 on Linux through iconv, and code page 932 paths as
// the names on disk (where several UTF-8 spellings give the same bytes).
#include <dirent.h>
#include <errno.h>
#include <iconv.h>
#include <sys/stat.h>

#include "platform/CodePage.h"

namespace kv {

static bool Convert(const char* to, const char* from, const std::string& in, std::string& out) {
  // Sized before the converter opens: nothing between iconv_open and
  // iconv_close may throw, or the converter leaks. A byte of code page 932
  // (a half-width katakana) takes up to three in UTF-8.
  out.assign(in.size() * 3 + 8, '\0');
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char* dst = out.data();
  size_t dstLeft = out.size();
  bool ok = iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<size_t>(-1);
  iconv_close(cd);
  out.resize(out.size() - dstLeft);
  return ok && srcLeft == 0;
}

bool Cp932ToUtf8(const std::string& cp932, std::string& out) { return Convert("UTF-8", "CP932", cp932, out); }
bool Utf8ToCp932(const std::string& utf8, std::string& out) { return Convert("CP932", "UTF-8", utf8, out); }

static bool IsAscii(const char* text) {
  for (; *text; ++text)
    if (static_cast<unsigned char>(*text) >= 0x80) return false;
  return true;
}

// The entry of `folder` (a UTF-8 path ending in '/', or "" for the current
// folder) whose name is `cp932Name` in code page 932; false when none is.
static bool FindEntry(const std::string& folder, const std::string& cp932Name, std::string& utf8Name) {
  DIR* d = opendir(folder.empty() ? "." : folder.c_str());
  if (!d) return false;
  bool found = false;
  try {
    std::string asCp932;
    while (const dirent* e = readdir(d)) {
      if (IsAscii(e->d_name)) continue;  // spelled one way only
      if (Utf8ToCp932(e->d_name, asCp932) && asCp932 == cp932Name) {
        utf8Name = e->d_name;
        found = true;
        break;
      }
    }
  } catch (...) {
    closedir(d);
    throw;
  }
  closedir(d);
  return found;
}

bool Cp932ToNativePath(const std::string& cp932, std::string& out) {
  if (!Cp932ToUtf8(cp932, out)) return false;
  struct stat st;
  if (lstat(out.c_str(), &st) == 0) return true;
  // Not there as converted: each part of the path that is not there either
  // takes the spelling of the entry on disk with the same code page 932 name
  // (〜 U+301C for ～ U+FF5E, − U+2212 for － U+FF0D, ...). A part that has no
  // such entry keeps its converted spelling (a file about to be created). A
  // '/' is never the second byte of a double-byte character.
  std::string path, part;
  size_t start = 0;
  if (!cp932.empty() && cp932[0] == '/') {
    path = "/";
    start = 1;
  }
  while (start <= cp932.size()) {
    size_t slash = cp932.find('/', start);
    if (slash == std::string::npos) slash = cp932.size();
    const std::string name = cp932.substr(start, slash - start);
    if (!name.empty()) {
      if (!Cp932ToUtf8(name, part)) return false;
      if (!IsAscii(name.c_str()) && lstat((path + part).c_str(), &st) != 0) FindEntry(path, name, part);
      path += part;
    }
    if (slash < cp932.size()) path += '/';
    start = slash + 1;
  }
  out = path;
  return true;
}

}  // namespace kv
