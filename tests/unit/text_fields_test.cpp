// Field helpers: splitting, trimming, lenient and strict number conversions,
// and the counterpart writer FormatWithDecimals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "text/Errors.h"
#include "text/Fields.h"
#include "text/FixedPoint.h"
#include "text/Literals.h"

namespace {

using namespace std::string_literals;

// SplitField returns the text before the first comma and leaves in the line only what follows that
// comma. With no comma, the whole line is the field and the line becomes empty. Blanks inside the
// field are kept, so " 1 " stays as it is.
TEST(Fields, SplitFieldTakesUpToTheFirstComma) {
  struct Case {
    std::string line, field, rest;
  };
  const Case cases[] = {
      {"a,b,c", "a", "b,c"}, {"abc", "abc", ""}, {",x", "", "x"},
      {"", "", ""},          {"a,", "a", ""},    {" 1 , 2", " 1 ", " 2"},
  };
  for (const Case& c : cases) {
    std::string line = c.line;
    EXPECT_EQ(kv::SplitField(line), c.field) << c.line;
    EXPECT_EQ(line, c.rest) << c.line;
  }
}

// Once the record is used up, further calls on the empty line go on returning empty fields. So the
// five fields of this record are followed by "" and "" rather than a failure.
TEST(Fields, SplitFieldWalksARecord) {
  std::string line = "A01,5,P5,,20.0";
  const char* expected[] = {"A01", "5", "P5", "", "20.0", "", ""};
  for (const char* field : expected) EXPECT_EQ(kv::SplitField(line), field);
}

// Trim drops blanks, tabs, CR, LF, NULs and control bytes such as 0x1F at both ends, but keeps
// 0x7F and the two-byte full-width blank. TrimBlanks drops only spaces and NULs. TrimAndStripZeros
// also drops leading zeros, so "0.250" becomes ".250" and " 0 " becomes "". It keeps the zero
// after a sign in "-0.5".
TEST(Fields, Trimming) {
  struct Case {
    std::string text, trim, trimBlanks, stripZeros;
  };
  const Case cases[] = {
      {" \t a b \r\n", "a b", "\t a b \r\n", "\t a b \r\n"},
      {"\0 5 \0"s, "5", "5", "5"},
      {"\x81\x40x\x81\x40", "\x81\x40x\x81\x40", "\x81\x40x\x81\x40", "\x81\x40x\x81\x40"},  // full-width blank
      {" \x82\xA0 ", "\x82\xA0", "\x82\xA0", "\x82\xA0"},
      {"   0.250", "0.250", "0.250", ".250"},
      {"007", "007", "007", "7"},
      {" 0 ", "0", "0", ""},
      {"-0.5", "-0.5", "-0.5", "-0.5"},
      {"", "", "", ""},
      {"\x1F\x7F", "\x7F", "\x1F\x7F", "\x1F\x7F"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kv::Trim(c.text), c.trim) << c.text;
    EXPECT_EQ(kv::TrimBlanks(c.text), c.trimBlanks) << c.text;
    EXPECT_EQ(kv::TrimAndStripZeros(c.text), c.stripZeros) << c.text;
  }
}

// Leading spaces are skipped, but a tab ends the read ("\t5" gives 0). An exponent marker without
// digits is dropped with its sign: "1e+" gives 1. Text with no well-formed prefix gives 0.
TEST(Fields, LenientRealTakesTheLongestWellFormedPrefix) {
  struct Case {
    const char* text;
    long double value;
  };
  const Case cases[] = {
      {"12.5m", 12.5L},    {"abc", 0},           {"", 0},          {"  -3e2x", -300},   {"1e", 1},
      {".", 0},            {"5.", 5},            {".5", 0.5L},     {"+.5e-1", 0.05L},   {"1e+", 1},
      {"1E3", 1000},       {"--1", 0},           {"1.2.3", 1.2L},  {"-", 0},            {"\t5", 0},
      {"0.1", 0.1L},       {"-0", 0},            {"2e-3.5", 2e-3L}, {"123456.789012345678", 123456.789012345678L},
      {"1,5", 1},          {"  7  ", 7},
  };
  for (const Case& c : cases) EXPECT_EQ(kv::ParseRealLenient(c.text), c.value) << c.text;
  // NULs around the number are passed over like the blanks.
  EXPECT_EQ(kv::ParseRealLenient("\0 7.25 \0"s), 7.25L);
}

// The count is every byte after the first point, up to the end of the trimmed text. So "12.5m"
// counts 2 and "1.2.3" counts 3, while the value stops at 1.2. "7." counts 0.
TEST(Fields, RealWithDecimalsCountsBytesAfterTheFirstPoint) {
  struct Case {
    const char* text;
    long double value;
    int decimals;
  };
  const Case cases[] = {
      {"-123.456", -123.456L, 3}, {"5000", 5000, 0},   {".5", 0.5L, 1},  {"  1.20  ", 1.2L, 2},
      {"12.5m", 12.5L, 2},        {"1.2.3", 1.2L, 3},  {"", 0, 0},       {"7.", 7, 0},
  };
  for (const Case& c : cases) {
    // The count is preset to -1 so that a call leaving it untouched fails every case.
    int decimals = -1;
    EXPECT_EQ(kv::ParseRealWithDecimals(c.text, decimals), c.value) << c.text;
    EXPECT_EQ(decimals, c.decimals) << c.text;
  }
}

// Ties go to even at the asked count: 7.5 gives 8 but 6.5 gives 6, and 0.25 at 1 decimal gives
// 0.2. A negative value that rounds to zero loses its sign. Output is never padded or cut to a
// field width.
TEST(Fields, FormatWithDecimalsRoundsTiesToEvenThenWrites) {
  struct Case {
    int decimals;
    long double value;
    const char* expected;
  };
  const Case cases[] = {
      {0, 7.5L, "8"},
      {1, 0.25L, "0.2"},
      {0, 6.5L, "6"},
      {0, -7.5L, "-8"},
      {3, 0.0625L, "0.062"},
      {2, 0.375L, "0.38"},
      {1, -0.25L, "-0.2"},
      {3, -0.0001L, "0.000"},
      {0, -0.4L, "0"},
      {2, 1234567.891L, "1234567.89"},
      {3, 123456789.1234L, "123456789.123"},  // longer than the field of 12
      {8, 0x1p-27L, "0.00000001"},           // 0.745... units at 8 decimals
      {11, -2.00000000000000000001L, "-2.00000000000"},  // coordinates with more than 8 decimals
      {20, 0.5L, "0.500000000000000000"},                 // counts above 18 are clamped
      {-1, 2.5L, "2"},                  // counts below 0 are clamped
  };
  for (const Case& c : cases) EXPECT_EQ(kv::FormatWithDecimals(c.decimals, c.value), c.expected) << c.expected;
}

// FormatWithDecimals writes a whole number of units below 10^17 from its own
// digits; it gives what the fixed-point writer gives for units / 10^d, for
// every count of decimals: random coordinates of every size, ties, values
// next to 10^17 units, tiny ones and negative zeros.
TEST(Fields, FormatWithDecimalsFromItsDigitsAsTheWriterWrites) {
  // kScale[d] is 10^d for every count from 0 to 18, the range counts are clamped to.
  static constexpr long double kScale[19] = {1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,
                                             1e7L,  1e8L,  1e9L,  1e10L, 1e11L, 1e12L, 1e13L,
                                             1e14L, 1e15L, 1e16L, 1e17L, 1e18L};
  // rint rounds to whole units, ties to even under the default rounding mode, before AppendFixed
  // sees the value. The writer's own halves-away-from-zero rule then never meets a tie. The
  // 12-wide padding is trimmed off again.
  auto reference = [](int d, long double value) {
    std::string text;
    kv::AppendFixed(text, std::rint(value * kScale[d]) / kScale[d], 12, d);
    return kv::TrimBlanks(text);
  };
  // A fixed seed makes every failure repeat with the same values.
  std::mt19937_64 random(20261217);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  for (int d = 0; d <= 18; ++d) {
    // Per count, these are signed zeros, ties at half a unit and one and a half units, and the
    // largest unit counts below 10^17 and 10^17 itself. The last two are 1e-30 and -1e-30, which
    // round to zero.
    std::vector<long double> values = {0.0L, -0.0L, 0.5L / kScale[d], -0.5L / kScale[d], 1.5L / kScale[d],
                                       (1e17L - 1) / kScale[d], -(1e17L - 1) / kScale[d], (1e17L - 0.5L) / kScale[d],
                                       1e17L / kScale[d], 1e-30L, -1e-30L};
    for (int i = 0; i < 60000; ++i) {
      // i % 40 cycles the magnitude from 10^-20 to 10^19. At 8 decimals this spans values far
      // below one unit to far above 10^17 units.
      const long double magnitude = std::pow(10.0L, static_cast<long double>(i % 40) - 20);
      values.push_back(static_cast<long double>(unit(random)) * magnitude);
    }
    for (long double v : values)
      ASSERT_EQ(kv::FormatWithDecimals(d, v), reference(d, v)) << d << " decimals, " << static_cast<double>(v);
  }
}

// Runs `parse` and returns the message it stops the run with ("" when none).
template <typename Parse>
std::string StopMessage(Parse parse) {
  // Only RunStopped is caught; any other exception escapes and fails the test.
  try {
    parse();
  } catch (const kv::RunStopped& e) {
    return e.what();
  }
  return "";
}

// Leading blanks, a sign and any number of leading zeros are accepted across the whole int32
// range. ParseIntOr gives the same value whenever the strict parse succeeds.
TEST(Fields, StrictIntegerAccepts) {
  struct Case {
    const char* text;
    int32_t value;
  };
  const Case cases[] = {
      {"12", 12},   {" 12", 12},          {"+5", 5},
      {"-0", 0},    {"  -42", -42},       {"2147483647", 2147483647},
      {"0000000000000000000012", 12},     {"-2147483648", -2147483647 - 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kv::ParseStrictInt(c.text), c.value) << c.text;
    EXPECT_EQ(kv::ParseIntOr(c.text, 99), c.value) << c.text;
  }
}

// Trailing blanks, tabs, points, exponents, hex, the full-width digit and values one past either
// int32 end are all refused. The message quotes the text exactly as read. ParseIntOr returns its
// fallback instead of stopping.
TEST(Fields, StrictIntegerRejectsWithTheTextAsRead) {
  const std::string rejected[] = {
      "12 ", "", " ", "abc", "1,5", "\t5", "$2", "2147483648", "-2147483649", "99999999999999999999",
      "+", "-", "1.0", "1e3", "0x10", "+-1", "- 1", "\x82\x50" /* full-width 1 */,
  };
  for (const std::string& text : rejected) {
    EXPECT_EQ(StopMessage([&] { kv::ParseStrictInt(text); }), "'" + text + std::string(kv::lit::kNotIntegerTail))
        << text;
    EXPECT_EQ(kv::ParseIntOr(text, 1), 1) << text;
  }
}

// Unlike the integer parser, trailing blanks are accepted (" 2.5 "). "1e-999" underflows to 0
// rather than being refused.
TEST(Fields, StrictRealAccepts) {
  struct Case {
    const char* text;
    double value;
  };
  const Case cases[] = {
      {"5.", 5},       {".5", 0.5},        {"1e3", 1000},   {" 2.5 ", 2.5}, {"-1.5E-2", -0.015},
      {"+0", 0},       {"0.1", 0.1},       {"  -.5e+1", -5}, {"1e-999", 0},  {"007.50", 7.5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kv::ParseStrictReal(c.text), c.value) << c.text;
    long double value = 0;
    EXPECT_TRUE(kv::TryParseStrictReal(c.text, value)) << c.text;
    EXPECT_EQ(static_cast<double>(value), c.value) << c.text;
  }
}

TEST(Fields, StrictRealIsCorrectlyRoundedToDouble) {
  // Just above 1 + 2^-53, the midpoint between 1 and the next double. Through
  // an 80-bit value it would land on the midpoint and go to even (1.0).
  EXPECT_EQ(kv::ParseStrictReal("1.00000000000000011102231"), std::nextafter(1.0, 2.0));
  // The long double result is 0.1 at extended precision, not the double 0.1 widened.
  long double extended = 0;
  ASSERT_TRUE(kv::TryParseStrictReal("0.1", extended));
  EXPECT_EQ(extended, 0.1L);
}

TEST(Fields, StrictRealRejectsWithTheTextAsRead) {
  const std::string rejected[] = {
      "", " ", ".", "abc", "1,5", "\t5", "5\t", "1e", "e3", "1.2.3", "--1", "1 2",
      "inf", "nan", "0x1p3", "1e999", "+", "-.", "1e+", ".e1",
  };
  for (const std::string& text : rejected) {
    EXPECT_EQ(StopMessage([&] { kv::ParseStrictReal(text); }), "'" + text + std::string(kv::lit::kNotRealTail))
        << text;
  }
  // The value is preset to 42 to show that a failed try leaves it as it was.
  long double value = 42;
  EXPECT_FALSE(kv::TryParseStrictReal("1,5", value));
  EXPECT_FALSE(kv::TryParseStrictReal("1e5000", value));  // beyond the 80-bit range
  EXPECT_EQ(value, 42);
  // 1e400 overflows a double, yet the try form keeps the extended range and accepts it.
  EXPECT_TRUE(kv::TryParseStrictReal("1e400", value));  // within it
  EXPECT_EQ(value, 1e400L);
}

// A stopping message shows at most 100 characters of the field (a double-byte
// character counts one and is never cut), then "…".
TEST(Fields, LongFieldsAreShownCut) {
  const std::string kanji = "\x8A\xBF";  // 漢
  const std::string ellipsis(kv::lit::kEllipsis);
  struct Case {
    std::string text, shown;
  } cases[] = {
      {std::string(100, 'x'), std::string(100, 'x')},
      {std::string(101, 'x'), std::string(100, 'x') + ellipsis},
      {std::string(2000000, 'x'), std::string(100, 'x') + ellipsis},
      {"1" + [&] { std::string k; for (int i = 0; i < 150; ++i) k += kanji; return k; }(),
       "1" + [&] { std::string k; for (int i = 0; i < 99; ++i) k += kanji; return k; }() + ellipsis},
      {std::string(99, 'a') + kanji, std::string(99, 'a') + kanji},
      {std::string(99, 'a') + kanji + "b", std::string(99, 'a') + kanji + ellipsis},
  };
  // ShownField and both parsers' messages cut the same way. For example, "1" plus 150 double-byte
  // characters keeps "1" and 99 of them, 100 characters in all, then the ellipsis.
  for (const Case& c : cases) {
    EXPECT_EQ(kv::ShownField(c.text), c.shown) << c.text.size();
    EXPECT_EQ(StopMessage([&] { kv::ParseStrictInt(c.text); }), "'" + c.shown + std::string(kv::lit::kNotIntegerTail));
    EXPECT_EQ(StopMessage([&] { kv::ParseStrictReal(c.text); }), "'" + c.shown + std::string(kv::lit::kNotRealTail));
  }
}

}  // namespace

// Decimal texts are read without strtold when they can be; the result must
// be strtold's, bit for bit, on any text.
TEST(Fields, ParsingMatchesStrtoldOnRandomTexts) {
  // Each text is an optional minus, 0 to 11 integer digits and 0 to 21 fraction digits. Extra
  // zeros are mixed into the fraction to reach the paths for trailing zeros.
  std::mt19937_64 rng(7);
  for (int i = 0; i < 200000; ++i) {
    std::string t;
    if (rng() % 3 == 0) t += '-';
    int intDigits = static_cast<int>(rng() % 12);
    int fracDigits = static_cast<int>(rng() % 22);
    for (int d = 0; d < intDigits; ++d) t += static_cast<char>('0' + rng() % 10);
    if (fracDigits || intDigits == 0) {
      t += '.';
      for (int d = 0; d < fracDigits; ++d) t += static_cast<char>('0' + (rng() % 4 ? rng() % 10 : 0));
    }
    // A text with no digits gets a 5, so strtold always reads a number.
    if (t == "." || t == "-." || t == "-") t += '5';
    long double expected = std::strtold(t.c_str(), nullptr);
    long double got = kv::ParseRealLenient(t);
    // Only the first 10 bytes, the 80-bit value, are compared, leaving out any padding the long
    // double type carries.
    ASSERT_EQ(std::memcmp(&expected, &got, 10), 0) << t;
  }
}
