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

// Fields are shown in messages up to this many characters, then "…".
inline constexpr size_t kShownFieldCharacters = 100;
// `text` (code page 932) as a message shows it: its first 100 characters and
// "…" when it has more (a double-byte character counts as one).
std::string ShownField(std::string_view text);

// "'<text>' は整数ではありません" (the text as ShownField gives it)
[[noreturn]] void ThrowNotInteger(std::string_view text);
// "'<text>' は浮動小数点数ではありません" (the text as ShownField gives it)
[[noreturn]] void ThrowNotReal(std::string_view text);
// "<path> に書き込めません" and friends, with the system's reason appended
// (the path as a text: PathText, text/File.h).
[[noreturn]] void ThrowCannotWrite(const std::string& path);
[[noreturn]] void ThrowCannotCreate(const std::string& path);
[[noreturn]] void ThrowCannotOpen(const std::string& path);
// "<path> を開けません (<reason>)" and "<path> を作成できません (<reason>)" as texts.
std::string CannotOpenText(const std::string& path);
std::string CannotCreateText(const std::string& path);

// A stop asked from outside the run (a signal, the console closed): safe to
// call from a signal handler. The run stops at its next line read or block
// written, as any stop does ("中止の指示を受けたため、実行を中止しました").
void RequestStop() noexcept;
bool StopRequested() noexcept;
// For a program that runs again after a stop asked (the tests).
void ClearStopRequest() noexcept;
[[noreturn]] void ThrowStopRequested();
// Why a file operation failed, for the user: the common reasons (not found,
// access denied, disk full, read-only, in use) in Japanese from a table of
// our own, any other in the system's words (strerror). `err` is an errno
// value; `osError` the system's own code where it tells more (on Windows a
// sharing violation, which errno calls "access denied"), else 0. Empty for 0.
std::string FileErrorReason(int err, int osError);
// The reason of the file operation that failed last on this thread.
std::string LastFileErrorReason();
// Inside a catch block: the message of the run that the exception being
// handled ends. A RunStopped gives its own; std::bad_alloc says memory ran
// out; anything else is an unexpected error (with its what(), if any).
std::string CurrentStopText();

}  // namespace kv
