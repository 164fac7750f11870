// The command channel to the CAD: command strings typed in by WM_COPYDATA,
// the texts read back from its panes and its history, the prompt wait and variable query.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "cadlink/Discovery.h"

namespace kv {

// WM_COPYDATA protocol of typed input: dwData 1, cbData the payload's size with
// its terminating zero, lpData the payload. The payload is the command string
// in UTF-16LE followed by one zero unit when the CAD's main window is a
// Unicode window, else the code page 932 bytes followed by one zero byte.
// Either form holds at most 255 units (bytes) of text. The string passes
// unchanged: ^C (0x03) cancels the CAD's running command, CR or LF ends an
// input, and a blank ends a command name or a value.
inline constexpr std::uint32_t kTypedInput = 1;
inline constexpr std::size_t kCommandCapacity = 255;

// The prompt wait: polls of 200 ms, at most 600; the variable query: polls of 100 ms, at most 10.
inline constexpr int kCommandWaitPolls = 600, kCommandWaitMs = 200;
inline constexpr int kVariableWaitPolls = 10, kVariableWaitMs = 100;

// The text window's command that puts its history on the clipboard.
inline constexpr std::uintptr_t kCopyHistoryCommand = 32781;

// The clipboard failed while the history was copied: the user's action ends
// here, silently. Caught by the picks and the hand-off.
class CadActionEnded : public std::runtime_error {
 public:
  CadActionEnded() : std::runtime_error("the clipboard could not be used") {}
};

// The payload of a command string in the chosen form; false, and nothing
// built, when the string does not fit or (Unicode form) is not valid code page 932.
bool BuildPayload(std::string_view command, bool unicode, std::vector<std::uint8_t>& payload);
bool FitsChannel(std::string_view command, bool unicode);

// Types the string into the CAD: WM_COPYDATA to the main window, then a posted
// WM_NULL. False, and nothing sent, when there is no CAD or the string does not fit.
bool SendCommandText(CadLink& link, std::string_view command, bool unicode);
// SendCommandText in the form the CAD's main window takes.
bool SendCommand(CadLink& link, std::string_view command);
// SendCommand, then waits until the input pane shows the command prompt or
// nothing (or the polls run out), letting the window handle its messages.
void SendCommandAndWait(CadLink& link, std::string_view command);

// The text a window gives for WM_GETTEXT; empty for no window.
std::string ReadWindowText(CadLink& link, WindowId w);
// The text of the command line's input pane; empty when none is found.
std::string ReadInputLine(CadLink& link);
// The text of the text window's history pane; empty when none is found.
std::string ReadTextHistory(CadLink& link);
// What a history pane's text gained from `before` to `now`. The pane may have
// dropped its oldest lines meanwhile: the longest end of `before` that `now`
// starts with is taken as old, and the rest of `now` as new.
std::string HistoryAddedSince(std::string_view before, std::string_view now);
// SendCommand, then the text that the command added to the history pane.
// Waits (as SendCommandAndWait, letting the window handle its messages) until
// the pane has changed and the input pane shows the command prompt or
// nothing, since a CAD may handle typed input after the send has returned.
// Empty, with no wait, when there is no history pane; what came when the
// polls run out.
std::string SendCommandAndReadHistory(CadLink& link, std::string_view command);
// The text window's whole history by way of the clipboard, which is saved
// before and put back after. Empty without a text window; CadActionEnded when
// the clipboard cannot be used.
std::string CopyHistoryViaClipboard(CadLink& link);
// The last line of `text` that is not empty (lines end at CR LF, CR or LF;
// a line of blanks is not empty); empty when there is none.
std::string LastNonEmptyLine(std::string_view text);
std::string ReadLastHistoryLine(CadLink& link);

// The value of a CAD system variable as text, empty when none is found: asks
// by "'SETVAR name" (or "ACADVER" alone), and reads the value between the
// last "<" and ">" of the CAD's prompt, or, for a read-only variable, between
// the last "=" and "(" of its answer line.
std::string GetCadVariable(CadLink& link, std::string_view name);

// The pieces of the answer rules: the text strictly between the last "<" and the last
// ">", and between the last "=" and the last "(", each trimmed of blanks and
// control characters; empty when the marks are missing or in the wrong order.
std::string AngleBracketValue(std::string_view text);
std::string EqualsValue(std::string_view text);

}  // namespace kv
