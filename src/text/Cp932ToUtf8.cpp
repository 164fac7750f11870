/*
 * Decodes code page 932 text into Unicode code points and writes them as UTF-8. Cp932CodePoint
 * reads one single- or double-byte character through tables, AppendUtf8 encodes one code point,
 * and AppendCp932AsUtf8 walks a whole text. Unmapped bytes become U+FFFD.
 */
#include "text/Cp932ToUtf8.h"

namespace kv {

namespace {

constexpr uint32_t kReplacement = 0xFFFD;

// The lead byte's row in the table of pairs; -1 for a byte that leads none.
int LeadRow(unsigned char c) {
  // Rows 0 to 30 come from 0x81..0x9F and rows 31 to 59 from 0xE0..0xFC, so 0xE0 gives row 31.
  if (c >= 0x81 && c <= 0x9F) return c - 0x81;
  if (c >= 0xE0 && c <= 0xFC) return c - 0xE0 + 31;
  return -1;
}

}  // namespace

uint32_t Cp932CodePoint(std::string_view text, size_t& length) {
  // `text` must hold at least one byte.
  const unsigned char c = static_cast<unsigned char>(text[0]);
  length = 1;
  if (c < 0x80) return c;
  const int row = LeadRow(c);
  if (row < 0) {
    const uint16_t u = kCp932SingleByte[c - 0x80];
    return u ? u : kReplacement;
  }
  // A missing or out-of-range trail byte leaves `length` at 1, so the next call decodes that byte
  // on its own.
  if (text.size() < 2) return kReplacement;
  const unsigned char t = static_cast<unsigned char>(text[1]);
  if (t < 0x40 || t > 0xFC) return kReplacement;
  length = 2;
  // Each row holds 189 entries, one for each trail byte 0x40 to 0xFC; a zero entry is unmapped.
  const uint16_t u = kCp932Pairs[row * 189 + (t - 0x40)];
  return u ? u : kReplacement;
}

void AppendUtf8(uint32_t u, std::string& out) {
  if (u < 0x80) {
    out.push_back(static_cast<char>(u));
  } else if (u < 0x800) {
    const char b[2] = {static_cast<char>(0xC0 | (u >> 6)), static_cast<char>(0x80 | (u & 0x3F))};
    out.append(b, 2);
  } else if (u < 0x10000) {
    const char b[3] = {static_cast<char>(0xE0 | (u >> 12)), static_cast<char>(0x80 | ((u >> 6) & 0x3F)),
                       static_cast<char>(0x80 | (u & 0x3F))};
    out.append(b, 3);
  } else {
    const char b[4] = {static_cast<char>(0xF0 | (u >> 18)), static_cast<char>(0x80 | ((u >> 12) & 0x3F)),
                       static_cast<char>(0x80 | ((u >> 6) & 0x3F)), static_cast<char>(0x80 | (u & 0x3F))};
    out.append(b, 4);
  }
}

void AppendCp932AsUtf8(std::string_view cp932, std::string& out) {
  size_t i = 0;
  while (i < cp932.size()) {
    // ASCII runs are copied as they are.
    size_t ascii = i;
    while (ascii < cp932.size() && static_cast<unsigned char>(cp932[ascii]) < 0x80) ++ascii;
    out.append(cp932.data() + i, ascii - i);
    i = ascii;
    if (i == cp932.size()) break;
    size_t length;
    AppendUtf8(Cp932CodePoint(cp932.substr(i), length), out);
    i += length;
  }
}

}  // namespace kv
