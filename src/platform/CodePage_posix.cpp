#include <errno.h>
#include <iconv.h>

#include "platform/CodePage.h"

namespace kv {

static bool Convert(const char* to, const char* from, const std::string& in, std::string& out) {
  // Sized before the converter opens: nothing between iconv_open and
  // iconv_close may throw, or the converter leaks.
  out.assign(in.size() * 2 + 8, '\0');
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

}  // namespace kv
