// The command channel: payload forms, sending, reading the panes and the
// history, the prompt wait and the variable query, against a scripted CAD.
#include <gtest/gtest.h>

#include "FakeWindows.h"
#include "cadlink/Channel.h"
#include "text/Literals.h"

namespace {

using kvtest::CadProduct;
using kvtest::FakeWindows;
using kvtest::Sjis;

std::string Prompt() { return std::string(kv::lit::kCadCommandPrompt); }

struct Fixture {
  FakeWindows desk;
  kvtest::FakeCad cad;
  kv::CadLink link;
  // The CAD is found first, as the picks and the hand-off do before they read
  // or query anything (the text window search and the variable query's form
  // rely on it).
  explicit Fixture(bool unicode = true, CadProduct product = CadProduct::AutoCad) {
    cad = kvtest::AddFakeCad(desk, product, 77, unicode);
    link.win = &desk;
    kv::FindCadWindow(link);
  }
  std::string& Input() { return desk.W(cad.input).text; }
  std::string& History() { return desk.W(cad.historyPane).text; }
};

TEST(CadChannelPayload, LayoutsInBothForms) {
  struct Case {
    std::string text;
    bool unicode;
    bool fits;
    std::size_t cbData;
  };
  const std::string kana = Sjis("画層");  // 4 bytes, 2 units
  const Case cases[] = {
      {"", true, true, 2},
      {"", false, true, 1},
      {std::string(255, 'A'), true, true, 512},
      {std::string(255, 'A'), false, true, 256},
      {std::string(256, 'A'), true, false, 0},
      {std::string(256, 'A'), false, false, 0},
      // 127 double-byte characters and one byte: 255 bytes, 128 units.
      {[&] { std::string s; for (int i = 0; i < 127; ++i) s += Sjis("あ"); return s + "x"; }(), false, true, 256},
      {[&] { std::string s; for (int i = 0; i < 128; ++i) s += Sjis("あ"); return s; }(), false, false, 0},
      {[&] { std::string s; for (int i = 0; i < 255; ++i) s += Sjis("あ"); return s; }(), true, true, 512},
      {"\x03-LAYER N " + kana + "\r", true, true, 2 * (10 + 2 + 1 + 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.text.size()) + (c.unicode ? " unicode" : " ansi"));
    std::vector<std::uint8_t> p;
    ASSERT_EQ(kv::BuildPayload(c.text, c.unicode, p), c.fits);
    EXPECT_EQ(kv::FitsChannel(c.text, c.unicode), c.fits);
    if (!c.fits) {
      EXPECT_TRUE(p.empty());
      continue;
    }
    ASSERT_EQ(p.size(), c.cbData);
    EXPECT_EQ(p.back(), 0);
    if (c.unicode) {
      EXPECT_EQ(p[p.size() - 2], 0);
    }
  }
  // The exact bytes of a Japanese command in both forms.
  std::vector<std::uint8_t> u, a;
  ASSERT_TRUE(kv::BuildPayload("\x03" + kana + "\r", true, u));
  EXPECT_EQ(u, (std::vector<std::uint8_t>{0x03, 0, 0x3B, 0x75, 0x64, 0x5C, 0x0D, 0, 0, 0}));  // 画 U+753B, 層 U+5C64
  ASSERT_TRUE(kv::BuildPayload("\x03" + kana + "\r", false, a));
  EXPECT_EQ(a, (std::vector<std::uint8_t>{0x03, 0x89, 0xE6, 0x91, 0x77, 0x0D, 0}));
  // A byte string that is not code page 932 has no Unicode form.
  EXPECT_FALSE(kv::FitsChannel("\x81", true));
  EXPECT_TRUE(kv::FitsChannel("\x81", false));
}

TEST(CadChannelSend, CopyDataThenPostedNullToTheMainWindow) {
  Fixture f(false, CadProduct::DraftSight);
  ASSERT_TRUE(kv::SendCommand(f.link, "ID "));
  ASSERT_EQ(f.desk.sent.size(), 1u);
  EXPECT_EQ(f.desk.sent[0].to, f.cad.main);
  EXPECT_EQ(f.desk.sent[0].dwData, 1u);
  EXPECT_EQ(f.desk.sent[0].bytes, (std::vector<std::uint8_t>{'I', 'D', ' ', 0}));
  EXPECT_EQ(f.desk.events, (std::vector<std::string>{"copydata DraftSight - [Drawing1]", "postnull DraftSight - [Drawing1]"}));

  // The flag given wins over the window's own.
  ASSERT_TRUE(kv::SendCommandText(f.link, "A", true));
  EXPECT_EQ(f.desk.sent[1].bytes, (std::vector<std::uint8_t>{'A', 0, 0, 0}));

  // Too long: nothing sent.
  EXPECT_FALSE(kv::SendCommand(f.link, std::string(256, 'A')));
  EXPECT_EQ(f.desk.sent.size(), 2u);

  FakeWindows empty;
  kv::CadLink none;
  none.win = &empty;
  EXPECT_FALSE(kv::SendCommand(none, "ID "));
  EXPECT_TRUE(empty.events.empty());
}

TEST(CadChannelRead, PanesHistoryAndLastLine) {
  Fixture f;
  EXPECT_EQ(kv::ReadInputLine(f.link), Prompt());
  f.History() = "a\r\nb\r\n";
  EXPECT_EQ(kv::ReadTextHistory(f.link), "a\r\nb\r\n");
  f.desk.W(f.cad.input).text = std::string("abc\0def", 7);
  EXPECT_EQ(kv::ReadInputLine(f.link), "abc");
  EXPECT_EQ(kv::ReadWindowText(f.link, 0), "");

  const std::pair<std::string, std::string> lines[] = {
      {"one\r\ntwo\r\n\r\n", "two"}, {"one\rtwo\r\r", "two"}, {"one\ntwo\n \n", " "},
      {"only", "only"},              {"\r\n\r\n", ""},        {"", ""},
      {"a\r\n\nb", "b"},
  };
  for (const auto& [text, last] : lines) EXPECT_EQ(kv::LastNonEmptyLine(text), last);
}

TEST(CadChannelRead, HistoryByClipboardKeepsTheUsersClipboard) {
  Fixture f;
  f.desk.clipboard = "the user's text";
  f.History() = "X = 1  Y = 2\r\n\r\n\r\n";
  EXPECT_EQ(kv::ReadLastHistoryLine(f.link), "X = 1  Y = 2");
  EXPECT_EQ(f.desk.clipboard, "the user's text");
  EXPECT_EQ(f.desk.events, (std::vector<std::string>{"clipboard save", "clipboard clear",
                                                      "command AutoCAD " + Sjis("テキスト ウィンドウ") +
                                                          " - Drawing1.dwg 32781",
                                                      "clipboard read", "clipboard restore"}));

  // A clipboard that cannot be used ends the action.
  f.desk.clipboardFails = true;
  EXPECT_THROW(kv::ReadLastHistoryLine(f.link), kv::CadActionEnded);

  // No text window: empty, and the clipboard is not touched.
  Fixture g;
  g.desk.Close(g.cad.textWindow);
  g.desk.events.clear();
  EXPECT_EQ(kv::CopyHistoryViaClipboard(g.link), "");
  EXPECT_TRUE(g.desk.events.empty());
}

TEST(CadChannelWait, UntilThePromptReturns) {
  Fixture f;
  int polls = 0;
  f.desk.onCommand = [&](kv::WindowId, const std::string&) { f.Input() = "busy: "; };
  f.desk.onSleep = [&] {
    if (++polls == 3) f.Input() = Prompt();
  };
  kv::SendCommandAndWait(f.link, "ID ");
  EXPECT_EQ(polls, 3);
  EXPECT_EQ(f.desk.events[2], "sleep 200");
  EXPECT_EQ(f.desk.events[3], "pump");

  // A CAD that never returns: 600 polls, then silence.
  polls = -1000000;
  kv::SendCommandAndWait(f.link, "ID ");
  EXPECT_EQ(polls, -1000000 + 600);

  // No input pane: the first poll ends the wait.
  FakeWindows desk;
  desk.Add("AutoCAD 2010", "Afx:1:8:2", 4);
  kv::CadLink link;
  link.win = &desk;
  int sleeps = 0;
  desk.onSleep = [&] { ++sleeps; };
  kv::SendCommandAndWait(link, "ID ");
  EXPECT_EQ(sleeps, 1);
  EXPECT_EQ(desk.sent.size(), 1u);
}

TEST(CadChannelHistory, WhatTheHistoryGained) {
  struct Case {
    const char *before, *now, *added;
  };
  const Case cases[] = {
      {"a\r\n", "a\r\nb\r\n", "b\r\n"},
      {"a\r\n", "a\r\n", ""},
      {"", "x\r\n", "x\r\n"},
      // The history dropped its oldest lines meanwhile.
      {"a\r\nb\r\nc\r\n", "b\r\nc\r\nd\r\n", "d\r\n"},
      {"a\r\nb\r\n", "c\r\n", "c\r\n"},
      // Repeated lines: the most that can be old is taken as old.
      {"ab\r\nab\r\n", "ab\r\nab\r\nab\r\n", "ab\r\n"},
      {"ab\r\nab\r\n", "ab\r\n", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kv::HistoryAddedSince(c.before, c.now), c.added) << c.before << "|" << c.now;
  }
}

TEST(CadChannelHistory, SendAndReadWaitsForTheAnswerAndThePrompt) {
  // The CAD answers on the second poll, and is back at its prompt on the third.
  Fixture f;
  f.History() = "old\r\n";
  int polls = 0;
  f.desk.onCommand = [&](kv::WindowId, const std::string&) { f.Input() = "busy: "; };
  f.desk.onSleep = [&] {
    ++polls;
    if (polls == 2) f.History() += "new\r\n";
    if (polls == 3) f.Input() = Prompt();
  };
  EXPECT_EQ(kv::SendCommandAndReadHistory(f.link, "LIST\r"), "new\r\n");
  EXPECT_EQ(polls, 3);
  EXPECT_EQ(f.desk.Commands(), (std::vector<std::string>{"LIST\r"}));

  // Answered within the send: no wait at all.
  Fixture g;
  g.desk.onCommand = [&](kv::WindowId, const std::string&) { g.History() += "at once\r\n"; };
  int sleeps = 0;
  g.desk.onSleep = [&] { ++sleeps; };
  EXPECT_EQ(kv::SendCommandAndReadHistory(g.link, "LIST\r"), "at once\r\n");
  EXPECT_EQ(sleeps, 0);

  // No history to read: nothing is waited for.
  Fixture h;
  h.desk.Close(h.cad.textWindow);
  h.desk.onSleep = [&] { ++sleeps; };
  EXPECT_EQ(kv::SendCommandAndReadHistory(h.link, "LIST\r"), "");
  EXPECT_EQ(sleeps, 0);
  EXPECT_EQ(h.desk.sent.size(), 1u);

  // A CAD that never answers: the polls of the prompt wait, then nothing.
  Fixture n;
  int waited = 0;
  n.desk.onSleep = [&] { ++waited; };
  EXPECT_EQ(kv::SendCommandAndReadHistory(n.link, "LIST\r"), "");
  EXPECT_EQ(waited, kv::kCommandWaitPolls);
}

// A CAD that answers 'SETVAR with a prompt line in its input pane, or with a
// history line when the variable is read-only.
struct VariableCase {
  const char* name;
  const char* inputAnswer;    // input pane after the query; empty: back to the prompt
  const char* historyAnswer;  // last history line after the query (UTF-8)
  const char* value;
  bool cancelSent;
  const char* sentCommand;
};

TEST(CadChannelVariable, AnswerForms) {
  const VariableCase cases[] = {
      {"LASTPOINT", "LASTPOINT の新しい値 <12.345,67.89,0.0>: ", "", "12.345,67.89,0.0", true, "'SETVAR LASTPOINT\r"},
      {"LASTPOINT", "値 < \t1,2,3 \x01>: ", "", "1,2,3", true, "'SETVAR LASTPOINT\r"},
      {"DWGNAME", "", "DWGNAME = \"Drawing1.dwg\" (読み込み専用)", "\"Drawing1.dwg\"", true, "'SETVAR DWGNAME\r"},
      {"acadver", "", "ACADVER = \"18.0s\" (読み込み専用)", "\"18.0s\"", true, "acadver\r"},
      {"AcadVer", "", "x <1> y", "1", true, "AcadVer\r"},
      // ">" before the last "<": no value from the brackets; no "=": none at all.
      {"XYZ", "値 >12< ", "", "", false, "'SETVAR XYZ\r"},
      // Not read-only, but name = value (...) in the history: the value, no ^C.
      {"USERS1", "", "USERS1 = abc (x)", "abc", false, "'SETVAR USERS1\r"},
      // A piece of the prompt in the input pane counts as the prompt.
      {"USERS2", "コマ", "USERS2 = def (x)", "def", false, "'SETVAR USERS2\r"},
      {"NOTHING", "", "不明な変数名です。", "", false, "'SETVAR NOTHING\r"},
  };
  for (const VariableCase& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    kvtest::AddHistory(f.desk, f.cad, Sjis(c.historyAnswer));
    std::string input = *c.inputAnswer ? Sjis(c.inputAnswer) : Prompt();
    f.desk.onCommand = [&](kv::WindowId, const std::string& cmd) {
      if (cmd != "\x03") f.Input() = input;
    };
    EXPECT_EQ(kv::GetCadVariable(f.link, c.name), Sjis(c.value));
    std::vector<std::string> expected{c.sentCommand};
    if (c.cancelSent) expected.push_back("\x03");
    EXPECT_EQ(f.desk.Commands(), expected);
  }
}

TEST(CadChannelVariable, PollsAndForm) {
  // The input pane keeps a value prompt: ten polls of 100 ms, then the value.
  Fixture f(false);
  f.desk.onCommand = [&](kv::WindowId, const std::string& cmd) {
    if (cmd != "\x03") f.Input() = "<5>";
  };
  int sleeps = 0;
  f.desk.onSleep = [&] { ++sleeps; };
  EXPECT_EQ(kv::GetCadVariable(f.link, "LASTPOINT"), "5");
  EXPECT_EQ(sleeps, 10);
  EXPECT_EQ(f.desk.events[2], "sleep 100");
  ASSERT_EQ(f.desk.sent.size(), 2u);
  EXPECT_EQ(f.desk.sent[0].bytes.size(), std::string("'SETVAR LASTPOINT\r").size() + 1);  // ANSI form

  FakeWindows empty;
  kv::CadLink none;
  none.win = &empty;
  EXPECT_EQ(kv::GetCadVariable(none, "LASTPOINT"), "");
  EXPECT_TRUE(empty.sent.empty());
}

}  // namespace
