/*
 * Builds the code page 932 messages of a stopped run: fields cut for display, number and file
 * errors with the system's reason appended, and a process-wide stop flag. Errors leave as
 * RunStopped, and CurrentStopText, called inside a catch block, turns whatever exception is in
 * flight into the run's final message.
 */
#include "text/Errors.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "text/File.h"
#include "text/Literals.h"
#include "text/ShiftJis.h"

namespace kv {

std::string ShownField(std::string_view text) {
  size_t at = 0;
  // Counts characters, not bytes. A lead byte with a byte after it steps two, but a lead byte at
  // the end steps one. A text of 101 characters is cut after the 100th and gets the ellipsis.
  for (size_t characters = 0; at < text.size(); ++characters) {
    if (characters == kShownFieldCharacters) return std::string(text.substr(0, at)) + std::string(lit::kEllipsis);
    at += IsLeadByte(text[at]) && at + 1 < text.size() ? 2 : 1;
  }
  return std::string(text);
}

void ThrowNotInteger(std::string_view text) {
  throw RunStopped("'" + ShownField(text) + std::string(lit::kNotIntegerTail));
}

void ThrowNotReal(std::string_view text) {
  throw RunStopped("'" + ShownField(text) + std::string(lit::kNotRealTail));
}

std::string FileErrorReason(int err, int osError) {
  // Windows' codes of a file another program holds open or locked.
  constexpr int kSharingViolation = 32, kLockViolation = 33;
  // Checked before errno, so a sharing or lock violation reads as in use whatever errno holds.
  if (osError == kSharingViolation || osError == kLockViolation) return std::string(lit::kReasonInUse);
  switch (err) {
    case 0:
      return "";
    case ENOENT:
    case ENOTDIR:
      return std::string(lit::kReasonNotFound);
    case EACCES:
    case EPERM:
      return std::string(lit::kReasonAccessDenied);
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
      return std::string(lit::kReasonDiskFull);
#ifdef EROFS
    case EROFS:
      return std::string(lit::kReasonReadOnly);
#endif
    case EBUSY:
#ifdef ETXTBSY
    case ETXTBSY:
#endif
      return std::string(lit::kReasonInUse);
    default:
      // Any other code falls back to the C library's own text.
      return std::strerror(err);
  }
}

std::string LastFileErrorReason() {
  // The file layer sets errno from the system's own code (on Windows a file
  // another program holds is EBUSY).
  return FileErrorReason(errno, 0);
}

static std::string WithReason(const std::string& path, std::string_view tail) {
  std::string reason = LastFileErrorReason();
  // An empty reason (errno 0) leaves out the parentheses.
  return PathText(path) + std::string(tail) + (reason.empty() ? "" : " (" + reason + ")");
}

void ThrowCannotWrite(const std::string& path) { throw RunStopped(WithReason(path, lit::kCannotWriteTail)); }
void ThrowCannotCreate(const std::string& path) { throw RunStopped(WithReason(path, lit::kCannotCreateTail)); }
void ThrowCannotOpen(const std::string& path) { throw RunStopped(WithReason(path, lit::kCannotOpenTail)); }
std::string CannotOpenText(const std::string& path) { return WithReason(path, lit::kCannotOpenTail); }
std::string CannotCreateText(const std::string& path) { return WithReason(path, lit::kCannotCreateTail); }

namespace {
std::atomic<bool> stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");
}  // namespace

// Relaxed order is enough: the flag publishes no other data, and the run only polls it.
void RequestStop() noexcept { stopRequested.store(true, std::memory_order_relaxed); }
bool StopRequested() noexcept { return stopRequested.load(std::memory_order_relaxed); }
void ClearStopRequest() noexcept { stopRequested.store(false, std::memory_order_relaxed); }
void ThrowStopRequested() { throw RunStopped(std::string(lit::kStopRequested)); }

std::string CurrentStopText() {
  try {
    // Rethrows the exception being handled; called outside a catch block this would call
    // std::terminate.
    throw;
  } catch (const RunStopped& e) {
    return e.what();
  } catch (const std::bad_alloc&) {
    return std::string(lit::kOutOfMemory);
  } catch (const std::exception& e) {
    return std::string(lit::kUnexpectedError) + e.what();
  } catch (...) {
    // Drops its last character, as no what() text follows it here.
    return std::string(lit::kUnexpectedError.substr(0, lit::kUnexpectedError.size() - 1));
  }
}

}  // namespace kv
