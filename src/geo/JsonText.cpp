#include "geo/JsonText.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "text/Cp932ToUtf8.h"
#include "text/Fields.h"

namespace kv {

void AppendJsonString(std::string& out, std::string_view cp932) {
  out.push_back('"');
  size_t i = 0;
  while (i < cp932.size()) {
    // Plain ASCII in runs.
    size_t plain = i;
    while (plain < cp932.size()) {
      const unsigned char c = static_cast<unsigned char>(cp932[plain]);
      if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') break;
      ++plain;
    }
    out.append(cp932.data() + i, plain - i);
    i = plain;
    if (i == cp932.size()) break;
    const unsigned char c = static_cast<unsigned char>(cp932[i]);
    if (c == '"' || c == '\\') {
      const char escaped[2] = {'\\', static_cast<char>(c)};
      out.append(escaped, 2);
      ++i;
    } else if (c < 0x20) {
      static constexpr char kHex[] = "0123456789abcdef";
      const char escaped[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
      out.append(escaped, 6);
      ++i;
    } else {
      size_t length;
      AppendUtf8(Cp932CodePoint(cp932.substr(i), length), out);
      i += length;
    }
  }
  out.push_back('"');
}

int64_t DegreeUnits(double degrees) {
  const double scaled = degrees * 1e9;
  // Degrees are within +-360; anything else (no number at all) is kept finite.
  if (!(std::fabs(scaled) < 9e17)) return 0;
  // Halves away from zero, without a branch on the fraction (the digits of
  // a position are as good as random).
  return static_cast<int64_t>(scaled + std::copysign(0.5, scaled));
}

namespace {

// The units as degrees with 9 decimals, written backwards to end just
// before `end`; returns their first byte. At most 24 bytes.
char* DegreesBackward(char* end, int64_t units) {
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  const uint64_t magnitude = units < 0 ? 0 - static_cast<uint64_t>(units) : static_cast<uint64_t>(units);
  uint64_t whole = magnitude / 1000000000;
  uint32_t fraction = static_cast<uint32_t>(magnitude % 1000000000);
  char* at = end;
  // The nine decimals, two at a time, then the whole degrees.
  for (int i = 0; i < 4; ++i) {
    at -= 2;
    std::memcpy(at, kPairs + 2 * (fraction % 100), 2);
    fraction /= 100;
  }
  *--at = static_cast<char>('0' + fraction);
  *--at = '.';
  do {
    *--at = static_cast<char>('0' + whole % 10);
    whole /= 10;
  } while (whole);
  if (units < 0) *--at = '-';
  return at;
}

}  // namespace

void AppendDegreeUnits(std::string& out, int64_t units) {
  char buf[32];
  char* end = buf + sizeof buf;
  out.append(DegreesBackward(end, units), end);
}

void AppendPosition(std::string& out, int64_t longitude, int64_t latitude, bool comma) {
  // Written backwards into one buffer, appended in one go.
  char buf[64];
  char* end = buf + sizeof buf;
  char* at = end;
  *--at = ']';
  at = DegreesBackward(at, latitude);
  *--at = ',';
  at = DegreesBackward(at, longitude);
  *--at = '[';
  if (comma) *--at = ',';
  out.append(at, end);
}

void AppendNumber(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out.append("null");
    return;
  }
  char buf[64];
  const auto result = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, result.ptr);
}

void AppendNumber(std::string& out, long double value) {
  if (!std::isfinite(value)) {
    out.append("null");
    return;
  }
  // The shortest text of an extended real takes ten times as long as that of
  // a double: the double's serves whenever it reads back as the very value.
  char buf[64];
  auto result = std::to_chars(buf, buf + sizeof buf, static_cast<double>(value));
  if (ParseRealLenient(std::string_view(buf, static_cast<size_t>(result.ptr - buf))) != value)
    result = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, result.ptr);
}

bool IsJsonNumberText(std::string_view text) {
  size_t i = 0;
  const size_t n = text.size();
  auto digit = [&](size_t k) { return k < n && text[k] >= '0' && text[k] <= '9'; };
  if (i < n && text[i] == '-') ++i;
  if (!digit(i)) return false;
  if (text[i] == '0') {
    ++i;
  } else {
    while (digit(i)) ++i;
  }
  if (i < n && text[i] == '.') {
    ++i;
    if (!digit(i)) return false;
    while (digit(i)) ++i;
  }
  return i == n;
}

void AppendInteger(std::string& out, int64_t value) {
  char buf[24];
  const auto result = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, result.ptr);
}

}  // namespace kv
