// UTF-8 text: the well-formedness check, the conversion to code page 932 with
// the program's own table and its aliases, and the line reader's detection.
#include <gtest/gtest.h>

#include "TestFiles.h"
#include "platform/CodePage.h"
#include "text/LineReader.h"
#include "text/Utf8.h"

namespace {

TEST(Utf8Check, WellFormedOrNot) {
  struct Case {
    const char* bytes;
    bool ok;
  } cases[] = {
      {"", true},
      {"A01,1,P1", true},
      {"\xE7\x82\xB9\xE5\x90\x8D", true},     // 点名
      {"\xEF\xBD\xBA", true},                 // ｺ (U+FF7A)
      {"\xF0\x9F\x98\x80", true},             // U+1F600
      {"\xC2\x80", true},                     // U+0080
      {"\x93\x5F", false},                    // 点 in code page 932
      {"\xC0\x80", false},                    // overlong
      {"\xE0\x9F\xBF", false},                // overlong
      {"\xED\xA0\x80", false},                // a surrogate
      {"\xF4\x90\x80\x80", false},            // above U+10FFFF
      {"\xE7\x82", false},                    // cut short
      {"\x82\xA0", false},                    // no lead byte (あ in code page 932)
      {"\xFF", false},
  };
  for (const Case& c : cases) {
    kv::Utf8Check check;
    check.Feed(c.bytes);
    EXPECT_EQ(check.Finish(), c.ok) << c.bytes;
  }
  // A character may straddle two pieces.
  kv::Utf8Check split;
  EXPECT_TRUE(split.Feed("A\xE7"));
  EXPECT_FALSE(split.Finish());
  EXPECT_TRUE(split.Feed("\x82\xB9"));
  EXPECT_TRUE(split.Finish());
}

TEST(Utf8ToCp932, CharactersAliasesAndReplacements) {
  struct Case {
    const char* utf8;
    const char* cp932;
    int replaced;
  } cases[] = {
      {"A01,1,P1,1.5", "A01,1,P1,1.5", 0},
      {"\xE7\x82\xB9\xE5\x90\x8D", "\x93\x5F\x96\xBC", 0},  // 点名
      {"\xEF\xBD\xBA\xEF\xBE\x9D", "\xBA\xDD", 0},          // ｺﾝ: one byte each
      {"\xE2\x91\xA0", "\x87\x40", 0},                      // ① (NEC row 13)
      {"\xE3\x8E\xA1", "\x87\x75", 0},                      // ㎡
      {"\xE7\xBA\x8A", "\xED\x40", 0},                      // 纊: one of its two codes
      // What Japanese text written under the JIS mapping holds.
      {"\xE3\x80\x9C", "\x81\x60", 0},  // U+301C WAVE DASH
      {"\xEF\xBD\x9E", "\x81\x60", 0},  // U+FF5E, its code page 932 twin
      {"\xE2\x88\x92", "\x81\x7C", 0},  // U+2212 MINUS SIGN
      {"\xE2\x80\x96", "\x81\x61", 0},  // U+2016
      {"\xE2\x80\x94", "\x81\x5C", 0},  // U+2014 EM DASH
      {"\xC2\xA2\xC2\xA3\xC2\xAC", "\x81\x91\x81\x92\x81\xCA", 0},
      // What code page 932 lacks, and bytes that are not UTF-8.
      {"\xE2\x82\xAC" "1", "?1", 1},            // €
      {"\xF0\x9F\x98\x80", "?", 1},             // U+1F600
      {"\xC2\xA5", "?", 1},                     // ¥: no '\' in its place
      {"a\xFF" "b\xE7\x82", "a?b??", 3},
      {"\xC0\x80", "??", 2},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(kv::Utf8ToCp932Text(c.utf8, out), c.replaced) << c.utf8;
    EXPECT_EQ(out, c.cp932) << c.utf8;
  }
}

// Every character that the platform's own code page 932 decoding knows comes
// back to a code that decodes to the same character.
TEST(Utf8ToCp932, AgreesWithThePlatformOnEveryDoubleByteCode) {
  int checked = 0;
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (lead >= 0xA0 && lead <= 0xDF) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      if (trail == 0x7F) continue;
      const std::string code{static_cast<char>(lead), static_cast<char>(trail)};
      std::string utf8, back, again;
      if (!kv::Cp932ToUtf8(code, utf8) || utf8 == "?") continue;
      ASSERT_EQ(kv::Utf8ToCp932Text(utf8, back), 0) << std::hex << lead << " " << trail;
      ASSERT_TRUE(kv::Cp932ToUtf8(back, again));
      EXPECT_EQ(again, utf8) << std::hex << lead << " " << trail;
      ++checked;
    }
  }
  EXPECT_GT(checked, 7000);
}

std::vector<std::string> ReadAll(const std::string& bytes, kv::TextEncoding encoding, int* replaced = nullptr) {
  std::string dir = kvtest::MakeTempDir("utf8");
  kvtest::WriteBytes(dir + "in.sim", bytes);
  kv::LineReader r;
  EXPECT_TRUE(r.Open(dir + "in.sim", encoding));
  std::vector<std::string> lines;
  for (std::string l; r.Next(l);) lines.push_back(l);
  if (replaced) *replaced = static_cast<int>(r.Replaced());
  return lines;
}

TEST(LineReaderEncoding, DetectsUtf8ByItsMarkOrItsForm) {
  using V = std::vector<std::string>;
  const kv::TextEncoding detect = kv::TextEncoding::Detect;
  const std::string ten = "\xE7\x82\xB9", tenSjis = "\x93\x5F";  // 点
  int replaced = -1;
  // A byte-order mark: skipped, and the lines are converted.
  EXPECT_EQ(ReadAll("\xEF\xBB\xBF" "A00,\r\nA01,1," + ten + "\r\n", detect, &replaced),
            (V{"A00,", "A01,1," + tenSjis}));
  EXPECT_EQ(replaced, 0);
  EXPECT_EQ(ReadAll("\xEF\xBB\xBF", detect), V{});
  // No mark: well-formed with a character of several bytes.
  std::string ascii(100000, 'x');
  EXPECT_EQ(ReadAll(ascii + "\r\n" + ten + "\xE2\x82\xAC\r\n", detect, &replaced),
            (V{ascii, tenSjis + "?"}));
  EXPECT_EQ(replaced, 1);
  // Code page 932 stays as it is, also when its first lines look like UTF-8.
  EXPECT_EQ(ReadAll("\xC2\xA0\r\n" + tenSjis + "\r\n", detect), (V{"\xC2\xA0", tenSjis}));
  // What follows a Ctrl-Z is no part of the input.
  EXPECT_EQ(ReadAll(ten + "\x1A\x93\x5F", detect), (V{tenSjis}));
  // Forced either way.
  EXPECT_EQ(ReadAll("\xEF\xBB\xBF" "A00,", kv::TextEncoding::Cp932), (V{"\xEF\xBB\xBF" "A00,"}));
  EXPECT_EQ(ReadAll(tenSjis + "\r\n", kv::TextEncoding::Utf8, &replaced), (V{"?_"}));
  EXPECT_EQ(replaced, 1);
}

}  // namespace
