/*
 * Types command strings into the CAD and reads its answers back from window texts. A command
 * becomes a WM_COPYDATA payload: code page 932 bytes, or, for a Unicode main window, UTF-16LE by
 * way of UTF-8. The waits then poll the input pane, sleeping and handling messages, until it shows
 * the prompt or nothing. Answers come from the input pane, from the part of the history pane that
 * is new since before the send, or from the whole history copied through the clipboard.
 * GetCadVariable combines these to read one system variable.
 */
#include "cadlink/Channel.h"

#include <cctype>

#include "platform/CodePage.h"
#include "text/Fields.h"
#include "text/Literals.h"

namespace kv {
namespace {

// UTF-16 units of a UTF-8 text; false on a malformed sequence.
bool Utf8ToUtf16(std::string_view utf8, std::vector<std::uint16_t>& units) {
  // Each lead byte gives its continuation count and payload bits, and each continuation adds six
  // bits: E3 81 82 gives 0x3, then 0xC1, then 0x3042.
  units.clear();
  for (std::size_t i = 0; i < utf8.size();) {
    unsigned char b = static_cast<unsigned char>(utf8[i]);
    std::uint32_t cp;
    int extra;
    if (b < 0x80) {
      cp = b, extra = 0;
    } else if ((b & 0xE0) == 0xC0) {
      cp = b & 0x1F, extra = 1;
    } else if ((b & 0xF0) == 0xE0) {
      cp = b & 0x0F, extra = 2;
    } else if ((b & 0xF8) == 0xF0) {
      cp = b & 0x07, extra = 3;
    } else {
      return false;
    }
    // Fewer than extra + 1 bytes remain: E3 81 at the end (2 bytes, extra 2) fails before reading
    // past the text.
    if (utf8.size() - i <= static_cast<std::size_t>(extra)) return false;  // cut short
    for (int k = 1; k <= extra; ++k) {
      unsigned char c = static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    i += static_cast<std::size_t>(extra) + 1;
    // Past the BMP a surrogate pair is written: U+1F600 less 0x10000 is 0xF600, giving 0xD83D and
    // 0xDE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      units.push_back(static_cast<std::uint16_t>(0xD800 + (cp >> 10)));
      units.push_back(static_cast<std::uint16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      units.push_back(static_cast<std::uint16_t>(cp));
    }
  }
  return true;
}

bool Valid(CadLink& link, WindowId w) { return w != 0 && link.win->IsWindow(w); }

bool IsPromptOrEmpty(std::string_view text) { return text.empty() || text == lit::kCadCommandPrompt; }

// Blanks and control characters off both ends.
std::string TrimValue(std::string_view text) { return Trim(text); }

}  // namespace

bool BuildPayload(std::string_view command, bool unicode, std::vector<std::uint8_t>& payload) {
  payload.clear();
  if (!unicode) {
    // Bytes are counted without the terminating zero, so 255 bytes make a 256-byte payload.
    if (command.size() > kCommandCapacity) return false;
    payload.assign(command.begin(), command.end());
    payload.push_back(0);
    return true;
  }
  std::string utf8;
  std::vector<std::uint16_t> units;
  if (!Cp932ToUtf8(std::string(command), utf8) || !Utf8ToUtf16(utf8, units)) return false;
  // Here the limit counts UTF-16 units, so a two-byte code page 932 character costs one.
  if (units.size() > kCommandCapacity) return false;
  units.push_back(0);
  payload.reserve(units.size() * 2);
  // Low byte first, the zero unit included: 0x3042 gives 42 30, then 00 00.
  for (std::uint16_t u : units) {
    payload.push_back(static_cast<std::uint8_t>(u & 0xFF));
    payload.push_back(static_cast<std::uint8_t>(u >> 8));
  }
  return true;
}

bool FitsChannel(std::string_view command, bool unicode) {
  std::vector<std::uint8_t> payload;
  return BuildPayload(command, unicode, payload);
}

bool SendCommandText(CadLink& link, std::string_view command, bool unicode) {
  FindCadWindow(link);
  if (!Valid(link, link.MainWindow)) return false;
  std::vector<std::uint8_t> payload;
  if (!BuildPayload(command, unicode, payload)) return false;
  link.win->SendCopyData(link.MainWindow, kTypedInput, payload);
  link.win->PostNull(link.MainWindow);
  return true;
}

bool SendCommand(CadLink& link, std::string_view command) {
  FindCadWindow(link);
  return SendCommandText(link, command, link.win->IsUnicode(link.MainWindow));
}

void SendCommandAndWait(CadLink& link, std::string_view command) {
  // The send's result is not checked; with no input pane ReadInputLine gives empty, so the wait
  // ends after one poll.
  SendCommand(link, command);
  // At most 600 polls of 200 ms, about two minutes, handling the window's messages between polls.
  for (int poll = 0; poll < kCommandWaitPolls; ++poll) {
    link.win->Sleep(kCommandWaitMs);
    link.win->ProcessPendingMessages();
    if (IsPromptOrEmpty(ReadInputLine(link))) return;
  }
}

std::string ReadWindowText(CadLink& link, WindowId w) {
  if (!Valid(link, w)) return {};
  long n = link.win->TextLength(w);
  if (n <= 0) return {};
  std::string text = link.win->Text(w, n);
  // Cut at the first zero byte, so a buffer longer than the text yields only the text.
  if (std::size_t zero = text.find('\0'); zero != std::string::npos) text.resize(zero);
  return text;
}

std::string ReadInputLine(CadLink& link) {
  WindowId pane = FindInputPane(link);
  return pane ? ReadWindowText(link, pane) : std::string();
}

std::string ReadTextHistory(CadLink& link) {
  FindTextHistoryPane(link);
  return Valid(link, link.TextHistoryPane) ? ReadWindowText(link, link.TextHistoryPane) : std::string();
}

std::string HistoryAddedSince(std::string_view before, std::string_view now) {
  // The longest end of `before` that begins `now`: the border of now + '\0' +
  // before (Knuth-Morris-Pratt's failure function; a pane's text holds no zero).
  std::string joined;
  // Example: before "abc" and now "bcd" join to "bcd\0abc"; the last border is 2 ("bc"), so "d" is
  // new. No border crosses the zero, so it never exceeds now.size().
  joined.reserve(now.size() + 1 + before.size());
  joined.append(now).push_back('\0');
  joined.append(before);
  std::vector<std::size_t> border(joined.size(), 0);
  for (std::size_t i = 1; i < joined.size(); ++i) {
    std::size_t k = border[i - 1];
    while (k > 0 && joined[i] != joined[k]) k = border[k - 1];
    if (joined[i] == joined[k]) ++k;
    border[i] = k;
  }
  std::size_t old = joined.empty() ? 0 : border.back();
  return std::string(now.substr(old));
}

std::string SendCommandAndReadHistory(CadLink& link, std::string_view command) {
  // Read before the send, so the comparison sees only what the command adds.
  std::string before = ReadTextHistory(link);
  SendCommand(link, command);
  for (int poll = 0;; ++poll) {
    std::string now = ReadTextHistory(link);
    if (!Valid(link, link.TextHistoryPane)) return {};
    // A changed pane alone may still be mid-answer, and an idle prompt alone may come before the
    // CAD took the input. The read after 600 sleeps returns whatever changed.
    if ((now != before && IsPromptOrEmpty(ReadInputLine(link))) || poll == kCommandWaitPolls) {
      return HistoryAddedSince(before, now);
    }
    link.win->Sleep(kCommandWaitMs);
    link.win->ProcessPendingMessages();
  }
}

std::string CopyHistoryViaClipboard(CadLink& link) {
  WindowFunctions& win = *link.win;
  FindTextWindow(link);
  if (!Valid(link, link.TextWindow)) return {};
  // The user's clipboard is kept aside while the history passes through it.
  if (!win.SaveClipboard()) throw CadActionEnded();
  std::string text;
  // Clearing first means ClipboardText can succeed only with what the copy command put there, not
  // the user's text.
  bool ok = win.ClearClipboard();
  if (ok) {
    win.SendCommand(link.TextWindow, kCopyHistoryCommand);
    ok = win.ClipboardText(text);
  }
  // The user's clipboard is put back before any throw; if that fails it is cleared, so the history
  // does not stay on it.
  if (!win.RestoreClipboard()) win.ClearClipboard();
  if (!ok) throw CadActionEnded();
  return text;
}

std::string LastNonEmptyLine(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0) {
    // The line ending at `end` starts after the previous CR or LF.
    std::size_t start = text.find_last_of("\r\n", end - 1);
    start = (start == std::string_view::npos) ? 0 : start + 1;
    if (start < end) return std::string(text.substr(start, end - start));
    // Trace "a\r\n\r\n": ends 5, 4, 3 and 2 give empty lines, then end 1 gives "a". Start is above
    // 0 here, so end never wraps.
    end = start - 1;  // text[start - 1] is a CR or LF: an empty line
  }
  return {};
}

std::string ReadLastHistoryLine(CadLink& link) { return LastNonEmptyLine(CopyHistoryViaClipboard(link)); }

std::string AngleBracketValue(std::string_view text) {
  // The last marks count: "a <1> b <2>" gives "2", and "x>y<" gives empty.
  std::size_t lt = text.rfind('<'), gt = text.rfind('>');
  if (lt == std::string_view::npos || gt == std::string_view::npos || lt >= gt) return {};
  return TrimValue(text.substr(lt + 1, gt - lt - 1));
}

std::string EqualsValue(std::string_view text) {
  // Example: "NAME = 20.0 (x)" gives "20.0".
  std::size_t eq = text.rfind('='), lp = text.rfind('(');
  if (eq == std::string_view::npos || lp == std::string_view::npos || eq >= lp) return {};
  return TrimValue(text.substr(eq + 1, lp - eq - 1));
}

std::string GetCadVariable(CadLink& link, std::string_view name) {
  bool unicode = link.win->IsUnicode(link.MainWindow);
  if (!IsCadRunning(link)) return {};

  std::string upper(name);
  // Only the comparison ignores case; the command keeps the name as given.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string command = upper == "ACADVER" ? std::string(name) + "\r" : "'SETVAR " + std::string(name) + "\r";
  SendCommandText(link, command, unicode);

  std::string text;
  // The loop stops once the input pane is back at the prompt or empty. Otherwise text keeps the
  // CAD's last prompt line, which may hold the value in angle brackets.
  for (int poll = 0; poll < kVariableWaitPolls; ++poll) {
    link.win->Sleep(kVariableWaitMs);
    link.win->ProcessPendingMessages();
    text = ReadInputLine(link);
    if (IsPromptOrEmpty(text)) break;
  }
  // An idle input pane means the answer already went to the history, so its last line is read.
  if (IsPromptOrEmpty(text)) text = ReadLastHistoryLine(link);

  std::string result = AngleBracketValue(text);
  if (result.empty() && text.size() > 1 && text.find(lit::kCadReadOnly) != std::string::npos) {
    result = EqualsValue(text);
  }
  if (!result.empty()) {
    // Ends the CAD's prompt for a new value.
    SendCommandText(link, "\x03", unicode);
    return result;
  }
  // find looks for text inside the prompt literal, so any piece of the prompt also sends the
  // reading to the history's last line.
  if (text.empty() || lit::kCadCommandPrompt.find(text) != std::string_view::npos) {
    text = ReadLastHistoryLine(link);
  }
  return EqualsValue(text);
}

}  // namespace kv
