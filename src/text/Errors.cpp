#include "text/Errors.h"

#include "text/File.h"
#include "text/Literals.h"

namespace kv {

void ThrowNotInteger(std::string_view text) {
  throw RunStopped("'" + std::string(text) + std::string(lit::kNotIntegerTail));
}

void ThrowNotReal(std::string_view text) {
  throw RunStopped("'" + std::string(text) + std::string(lit::kNotRealTail));
}

static std::string WithReason(const std::string& path, std::string_view tail) {
  std::string reason = LastFileError();
  return path + std::string(tail) + (reason.empty() ? "" : " (" + reason + ")");
}

void ThrowCannotWrite(const std::string& path) { throw RunStopped(WithReason(path, lit::kCannotWriteTail)); }
void ThrowCannotCreate(const std::string& path) { throw RunStopped(WithReason(path, lit::kCannotCreateTail)); }
void ThrowCannotOpen(const std::string& path) { throw RunStopped(WithReason(path, lit::kCannotOpenTail)); }

}  // namespace kv
