// Errors that stop a run. Their messages are code page 932 texts, shown to the
// user as they stand (message box, or stderr after conversion in the CLI).
#pragma once
#include <stdexcept>
#include <string>

namespace kv {

// Something that stops the whole run: a field that is not a number, a file
// that cannot be created, read or written, a missing template.
class RunStopped : public std::runtime_error {
 public:
  explicit RunStopped(const std::string& cp932Message) : std::runtime_error(cp932Message) {}
};

// "'<text>' は整数ではありません"
[[noreturn]] void ThrowNotInteger(std::string_view text);
// "'<text>' は浮動小数点数ではありません"
[[noreturn]] void ThrowNotReal(std::string_view text);
// "<path> に書き込めません" and friends, with the system's reason appended.
[[noreturn]] void ThrowCannotWrite(const std::string& path);
[[noreturn]] void ThrowCannotCreate(const std::string& path);
[[noreturn]] void ThrowCannotOpen(const std::string& path);

}  // namespace kv
