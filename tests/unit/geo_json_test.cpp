// The pieces of the GeoJSON file's text: names from code page 932 in UTF-8
// with JSON's escapes, degrees at 9 decimals, numbers that read back exactly.
#include <gtest/gtest.h>

#include <string>

#include "TestFiles.h"
#include "geo/JsonText.h"
#include "text/Fields.h"

namespace {

using kvtest::Sjis;

std::string Json(const std::string& cp932) {
  std::string out;
  kv::AppendJsonString(out, cp932);
  return out;
}

TEST(AppendJsonString, GivesCodePage932TextInUtf8WithJsonsEscapes) {
  const struct {
    std::string cp932, json;
  } cases[] = {
      {"", "\"\""},
      {"P1", "\"P1\""},
      {Sjis("境界１"), "\"境界１\""},
      {Sjis("ｺﾝｸﾘｰﾄ杭"), "\"ｺﾝｸﾘｰﾄ杭\""},  // half-width kana are single bytes
      {Sjis("123㎡～"), "\"123㎡～\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"tab\there\r\n", "\"tab\\u0009here\\u000d\\u000a\""},
      {Sjis("表"), "\"表\""},  // a trail byte of 0x5C is no backslash
      {"?", "\"?\""},
      {"\x81" "A", "\"、\""},  // a lead byte and an ASCII letter: one character
      // Bytes that are no character: a lone lead byte at the end, a lead byte
      // before a byte that trails nothing, a pair that is not defined.
      {"a\x81", "\"a\xEF\xBF\xBD\""},
      {"\x81\x20x", "\"\xEF\xBF\xBD x\""},
      {"\x85\x40", "\"\xEF\xBF\xBD\""},
  };
  for (const auto& c : cases) EXPECT_EQ(Json(c.cp932), c.json) << c.cp932;
}

TEST(AppendJsonString, GivesTheNecAndIbmCopiesOfACharacterAlike) {
  // Ⅰ and ｉ are in code page 932 twice (NEC's row 13 or NEC-selected IBM
  // extensions, and IBM's own): both read as the one character.
  EXPECT_EQ(Json("\x87\x54"), Json("\xFA\x4A"));
  EXPECT_EQ(Json("\xEE\xEF"), Json("\xFA\x40"));
  EXPECT_EQ(Json("\x87\x54"), "\"Ⅰ\"");
}

TEST(DegreeUnits, WritesNineDecimalsWithHalvesAwayFromZero) {
  const struct {
    double degrees;
    const char* text;
  } cases[] = {
      {140.08539843, "140.085398430"},
      {36.104047552509, "36.104047553"},
      {0, "0.000000000"},
      {-0.0000000004, "0.000000000"},  // no "-0"
      {-0.0000000006, "-0.000000001"},
      {-122.5, "-122.500000000"},
      {0.0000000015, "0.000000002"},
      {359.9999999996, "360.000000000"},
  };
  for (const auto& c : cases) {
    std::string out;
    kv::AppendDegreeUnits(out, kv::DegreeUnits(c.degrees));
    EXPECT_EQ(out, c.text) << c.degrees;
  }
}

// An extended real comes back exactly from its text, and the text is short
// when the number came from a short text.
TEST(AppendNumber, WritesTextThatReadsBackAsTheVeryValue) {
  const char* texts[] = {"713.535733", "0.1", "12.345", "-0.0125", "1163.434222", "25", "1e-07", "123456789.125"};
  for (const char* t : texts) {
    std::string out;
    kv::AppendNumber(out, kv::ParseRealLenient(t));
    EXPECT_EQ(kv::ParseRealLenient(out), kv::ParseRealLenient(t)) << t;
    EXPECT_LE(out.size(), std::string(t).size() + 1) << t << " -> " << out;
  }
  // A sum of two decimals may lie between the doubles: its own digits then.
  const long double sum = kv::ParseRealLenient("652.123456") + kv::ParseRealLenient("0.037594");
  std::string out;
  kv::AppendNumber(out, sum);
  EXPECT_EQ(kv::ParseRealLenient(out), sum) << out;
  out.clear();
  kv::AppendNumber(out, static_cast<long double>(NAN));
  EXPECT_EQ(out, "null");
}

TEST(IsJsonNumberText, TakesOnlyWhatJsonReadsAsItIs) {
  for (const char* yes : {"0", "12.345", "-0.5", "10", "12.500"}) EXPECT_TRUE(kv::IsJsonNumberText(yes)) << yes;
  for (const char* no : {"", "+1", "01.5", "5.", ".5", "1e3", "-", "12.5m", " 1", "0x10", "-.5"})
    EXPECT_FALSE(kv::IsJsonNumberText(no)) << no;
}

}  // namespace
