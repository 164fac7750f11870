// Conversion between code page 932 (the program's own text) and the system's
// texts: UTF-8 on Linux and in terminals, UTF-16 inside Win32 calls.
#pragma once
#include <string>

namespace kv {

// Bytes that are not valid in the source encoding or cannot be represented
// in the target make the conversion fail: false, `out` undefined.
bool Cp932ToUtf8(const std::string& cp932, std::string& out);
bool Utf8ToCp932(const std::string& utf8, std::string& out);
#ifndef _WIN32
// A code page 932 path as the system's (UTF-8) path. Where code page 932
// joins several characters into one (〜 and ～, − and －), the spelling of
// the file or folder that exists wins; a part that does not exist takes the
// usual conversion. False when the path is not code page 932.
bool Cp932ToNativePath(const std::string& cp932, std::string& out);
#endif
#ifdef _WIN32
bool Cp932ToWide(const std::string& cp932, std::wstring& out);
bool WideToCp932(const std::wstring& wide, std::string& out);
#endif

}  // namespace kv
