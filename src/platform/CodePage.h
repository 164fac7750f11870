// Conversion between code page 932 (the program's own text) and the system's
// texts: UTF-8 on Linux and in terminals, UTF-16 inside Win32 calls.
#pragma once
#include <string>

namespace kv {

// Bytes that are not valid in the source encoding or cannot be represented
// in the target make the conversion fail: false, `out` undefined.
bool Cp932ToUtf8(const std::string& cp932, std::string& out);
bool Utf8ToCp932(const std::string& utf8, std::string& out);
#ifdef _WIN32
bool Cp932ToWide(const std::string& cp932, std::wstring& out);
bool WideToCp932(const std::wstring& wide, std::string& out);
#endif

}  // namespace kv
