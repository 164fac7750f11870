/*
 * Implements the scripted desktop. Windows live in one vector in the order they were added, and
 * their handles come from their index. Closing a window only marks it and its live descendants
 * dead, so its handle can be recycled later. Every query answers empty, zero or false for an
 * unknown or dead handle. Each acting call (copy data, post, command, clipboard, sleep, pump)
 * appends a line to `events` and then hands over to the test's callbacks. AddFakeCad builds a
 * CAD's window tree and hooks WM_COMMAND so that the history reaches the clipboard. ScriptCad
 * installs `onCommand` and `onSleep` closures that play the CAD's answers to typed commands across
 * several sleeps.
 */
#include "FakeWindows.h"

#include <gtest/gtest.h>

#include "platform/CodePage.h"
#include "text/Literals.h"

namespace kvtest {
namespace {

// The payload back to code page 932: UTF-16LE or bytes, up to the terminating zero.
std::string Decode(const std::vector<std::uint8_t>& bytes, bool unicode) {
  // A byte payload is taken as it is and cut at its first NUL; without a NUL every byte is kept.
  if (!unicode) {
    std::string s(bytes.begin(), bytes.end());
    if (auto z = s.find('\0'); z != std::string::npos) s.resize(z);
    return s;
  }
  std::string utf8;
  // Reads little-endian 16-bit units. A zero unit ends the text, and an odd trailing byte is
  // ignored.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    std::uint32_t u = bytes[i] | (bytes[i + 1] << 8);
    if (u == 0) break;
    // A high surrogate followed by another unit is joined with it into one code point, and the
    // second unit is skipped. For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
    // 0x1F600.
    if (u >= 0xD800 && u < 0xDC00 && i + 3 < bytes.size()) {
      std::uint32_t lo = bytes[i + 2] | (bytes[i + 3] << 8);
      u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
      i += 2;
    }
    // UTF-8 by range: one byte below 0x80, two below 0x800, three below 0x10000, else four. For
    // example, U+00E9 gives C3 A9.
    if (u < 0x80) {
      utf8 += static_cast<char>(u);
    } else if (u < 0x800) {
      utf8 += static_cast<char>(0xC0 | (u >> 6));
      utf8 += static_cast<char>(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
      utf8 += static_cast<char>(0xE0 | (u >> 12));
      utf8 += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (u & 0x3F));
    } else {
      utf8 += static_cast<char>(0xF0 | (u >> 18));
      utf8 += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
      utf8 += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  std::string out;
  // A failed conversion is a non-fatal test failure; `out` is returned as the conversion left it.
  EXPECT_TRUE(kv::Utf8ToCp932(utf8, out)) << "payload not representable in code page 932";
  return out;
}

}  // namespace

kv::WindowId FakeWindows::Add(const std::string& title, const std::string& className, std::uint32_t pid,
                              kv::WindowId parent) {
  FakeWindow w;
  // Handles run 0x1000, 0x1010, 0x1020 and so on. Windows are never taken out of the vector, so
  // each Add gets a handle not used before.
  w.id = 0x1000 + windows_.size() * 0x10;
  w.parent = parent;
  w.title = title;
  w.className = className;
  w.pid = pid;
  windows_.push_back(w);
  return w.id;
}

// A linear search that also finds dead windows, so W and Recycle can reach closed handles.
FakeWindow* FakeWindows::Find(kv::WindowId id) {
  for (FakeWindow& w : windows_) {
    if (w.id == id) return &w;
  }
  return nullptr;
}

FakeWindow& FakeWindows::W(kv::WindowId id) {
  FakeWindow* w = Find(id);
  // Asking for a handle that was never added is an error in the test itself.
  if (!w) throw std::logic_error("no such fake window");
  return *w;
}

void FakeWindows::Close(kv::WindowId id) {
  // Descendants are gathered before any are marked, because AddDescendants only walks through live
  // windows.
  std::vector<kv::WindowId> gone{id};
  AddDescendants(id, gone);
  for (kv::WindowId g : gone) W(g).alive = false;
}

void FakeWindows::Recycle(kv::WindowId id, const std::string& title, const std::string& className,
                          std::uint32_t pid, kv::WindowId parent) {
  FakeWindow& w = W(id);
  // Only a closed handle may be reused. The whole window is reset, so `alive`, `unicode` and
  // `text` go back to their defaults before the new names are set.
  if (w.alive) throw std::logic_error("recycling a window that is still open");
  w = FakeWindow{};
  w.id = id;
  w.parent = parent;
  w.title = title;
  w.className = className;
  w.pid = pid;
}

// Depth first in vector order: each live child, then its subtree, before the next child. A dead
// child hides its subtree even when that subtree is alive.
void FakeWindows::AddDescendants(kv::WindowId parent, std::vector<kv::WindowId>& out) const {
  for (const FakeWindow& w : windows_) {
    if (w.parent == parent && w.alive) {
      out.push_back(w.id);
      AddDescendants(w.id, out);
    }
  }
}

std::vector<std::string> FakeWindows::Commands() const {
  std::vector<std::string> c;
  for (const SentCopyData& s : sent) c.push_back(s.command);
  return c;
}

std::vector<kv::WindowId> FakeWindows::TopLevelWindows() {
  std::vector<kv::WindowId> out;
  for (const FakeWindow& w : windows_) {
    if (w.parent == 0 && w.alive) out.push_back(w.id);
  }
  return out;
}

std::vector<kv::WindowId> FakeWindows::Descendants(kv::WindowId parent) {
  std::vector<kv::WindowId> out;
  // An unknown or dead parent gives an empty list.
  if (IsWindow(parent)) AddDescendants(parent, out);
  return out;
}

std::string FakeWindows::Title(kv::WindowId w) {
  FakeWindow* f = Find(w);
  return f && f->alive ? f->title : std::string();
}
std::string FakeWindows::ClassName(kv::WindowId w) {
  FakeWindow* f = Find(w);
  return f && f->alive ? f->className : std::string();
}
std::uint32_t FakeWindows::ProcessId(kv::WindowId w) {
  FakeWindow* f = Find(w);
  return f && f->alive ? f->pid : 0;
}
bool FakeWindows::IsWindow(kv::WindowId w) {
  FakeWindow* f = Find(w);
  return f && f->alive;
}
bool FakeWindows::IsUnicode(kv::WindowId w) {
  FakeWindow* f = Find(w);
  return f && f->alive && f->unicode;
}
// The event is logged even for a gone window (with an empty title); the result tells whether the
// window was alive.
bool FakeWindows::SetForeground(kv::WindowId w) {
  events.push_back("foreground " + Title(w));
  return IsWindow(w);
}

void FakeWindows::SendCopyData(kv::WindowId w, std::uint32_t dwData, const std::vector<std::uint8_t>& bytes) {
  events.push_back("copydata " + Title(w));
  SentCopyData s;
  s.to = w;
  s.dwData = dwData;
  s.bytes = bytes;
  // The receiver's Unicode flag at send time decides the decoding: UTF-16LE for a Unicode window,
  // raw bytes otherwise.
  s.unicodeWindow = IsUnicode(w);
  s.command = Decode(bytes, s.unicodeWindow);
  sent.push_back(s);
  // The callback runs after the send is recorded, so it already finds the send in `sent`.
  if (onCommand) onCommand(w, s.command);
}

void FakeWindows::PostNull(kv::WindowId w) { events.push_back("postnull " + Title(w)); }

long FakeWindows::TextLength(kv::WindowId w) {
  FakeWindow* f = Find(w);
  return f && f->alive ? static_cast<long>(f->text.size()) : 0;
}

std::string FakeWindows::Text(kv::WindowId w, long length) {
  FakeWindow* f = Find(w);
  if (!f || !f->alive) return {};
  // substr clamps the length, so a length past the end gives the whole text.
  return f->text.substr(0, static_cast<std::size_t>(length));
}

void FakeWindows::SendCommand(kv::WindowId w, std::uintptr_t wParam) {
  events.push_back("command " + Title(w) + " " + std::to_string(wParam));
  if (onWmCommand) onWmCommand(w, wParam);
}

// Each clipboard call logs its event before checking `clipboardFails`, so failed calls appear in
// `events` too.
bool FakeWindows::ClearClipboard() {
  events.push_back("clipboard clear");
  if (clipboardFails) return false;
  clipboard.clear();
  return true;
}
bool FakeWindows::ClipboardText(std::string& text) {
  events.push_back("clipboard read");
  if (clipboardFails) return false;
  text = clipboard;
  return true;
}
bool FakeWindows::SetClipboardText(const std::string& text) {
  events.push_back("clipboard write");
  if (clipboardFails) return false;
  clipboard = text;
  return true;
}
bool FakeWindows::SaveClipboard() {
  events.push_back("clipboard save");
  if (clipboardFails) return false;
  saved_ = clipboard;
  haveSaved_ = true;
  return true;
}
bool FakeWindows::RestoreClipboard() {
  events.push_back("clipboard restore");
  // Restoring needs an earlier save and uses it up, so a second restore in a row fails.
  if (clipboardFails || !haveSaved_) return false;
  clipboard = saved_;
  haveSaved_ = false;
  return true;
}

void FakeWindows::Sleep(int milliseconds) {
  events.push_back("sleep " + std::to_string(milliseconds));
  // The sleep is logged before `onSleep` runs; ScriptCad uses this callback to advance a pick.
  if (onSleep) onSleep();
}

void FakeWindows::ProcessPendingMessages() { events.push_back("pump"); }

FakeCad AddFakeCad(FakeWindows& desk, CadProduct product, std::uint32_t pid, bool unicode, PaneOrder order) {
  FakeCad cad;
  cad.pid = pid;
  bool acad = product == CadProduct::AutoCad;
  cad.main = acad ? desk.Add("AutoCAD 2000 - [Drawing1.dwg]", "Afx:00400000:8:00010003:00000000:00000000", pid)
                  : desk.Add("DraftSight - [Drawing1]", "QWidgetQPopup", pid);
  // Only the main window takes the `unicode` flag; every child keeps the default, which is true.
  desk.W(cad.main).unicode = unicode;
  cad.commandLine = desk.Add("", "CommandBar", pid, cad.main);
  auto addInput = [&] { cad.input = desk.Add(acad ? "Headlands" : "input", "Edit", pid, cad.commandLine); };
  auto addOutput = [&] { cad.output = desk.Add(acad ? "MountTam" : "output", "Edit", pid, cad.commandLine); };
  // The two panes are added as children of the command line in the requested order, which is the
  // order Descendants lists them.
  if (order == PaneOrder::InputFirst) {
    addInput(), addOutput();
  } else {
    addOutput(), addInput();
  }
  desk.W(cad.input).text = std::string(kv::lit::kCadCommandPrompt);
  cad.textWindow = acad ? desk.Add("AutoCAD " + Sjis("テキスト ウィンドウ") + " - Drawing1.dwg",
                                   "Afx:00400000:b:00010003:00000006:00000000", pid)
                        : desk.Add(Sjis("コマンド ウィンドウ"), "QWidget", pid);
  cad.historyPane = desk.Add("MountTam", "Edit", pid, cad.textWindow);
  // Replaces any earlier `onWmCommand` handler. It captures `cad` by value and `desk` by
  // reference, so the desk must outlive its use. Only wParam 32781 sent to the text window copies
  // the history pane's text onto the clipboard.
  desk.onWmCommand = [&desk, cad](kv::WindowId to, std::uintptr_t wParam) {
    if (to == cad.textWindow && wParam == 32781) desk.clipboard = desk.W(cad.historyPane).text;
  };
  return cad;
}

void AddHistory(FakeWindows& desk, const FakeCad& cad, const std::string& lines) {
  // Only one CR LF is added at the end, so multi-line text must carry its own inner line ends.
  desk.W(cad.historyPane).text += lines + "\r\n";
}

void OpenCommand(FakeWindows& desk, const FakeCad& cad, CadScript& script) {
  script.openCommand = true;
  desk.W(cad.input).text = Sjis("次の点を指定 または [元に戻す(U)]: ");
}

void ScriptCad(FakeWindows& desk, const FakeCad& cad, CadScript& script) {
  // Replaces any earlier `onCommand` handler. A leading ^C cancels first: an open command leaves
  // its prompt plus the cancel mark in the history, both flags are cleared, and the command prompt
  // returns. The rest of the text is then handled as a command.
  desk.onCommand = [&desk, cad, &script](kv::WindowId, const std::string& typed) {
    std::string& input = desk.W(cad.input).text;
    std::string cmd = typed;
    if (!cmd.empty() && cmd[0] == '\x03') {
      if (script.openCommand) AddHistory(desk, cad, input + Sjis("*キャンセル*"));
      script.openCommand = script.picking = false;
      input = std::string(kv::lit::kCadCommandPrompt);
      cmd.erase(0, 1);
    }
    if (script.openCommand) {
      AddHistory(desk, cad, input + cmd);  // taken as the open command's input
    } else if (cmd == "ID " || cmd == "DIST ") {
      input = Sjis("点を指定: ");
      script.picking = true;
      script.polls = 0;
    } else if (cmd == "'SETVAR LASTPOINT\r") {
      input = Sjis("LASTPOINT の新しい値 <" + script.lastPoint + ">: ");
    } else if (cmd == "-LAYER ? *\r\r") {
      AddHistory(desk, cad, script.layers);
    }
  };
  desk.onSleep = [&desk, cad, &script] {
    // Sleeps are counted only while picking. With `pollsToAnswer` 2, the second sleep after "ID "
    // answers. A value below 1 is never reached, so the pick never ends.
    if (script.picking && ++script.polls == script.pollsToAnswer) {
      // Each answer line is converted from UTF-8 and added as its own history line.
      for (const std::string& line : script.answer) AddHistory(desk, cad, Sjis(line));
      desk.W(cad.input).text = std::string(kv::lit::kCadCommandPrompt);
      script.picking = false;
    }
  };
}

}  // namespace kvtest
