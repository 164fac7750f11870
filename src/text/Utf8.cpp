/*
 * Checks and converts UTF-8 for code page 932 text. LeadOf gives each lead byte its length and the
 * allowed range of its second byte. Utf8Check::Feed applies that range block by block.
 * Utf8ToCp932Text decodes each character and maps it through Cp932Of, a binary search of
 * kUnicodeToCp932, writing '?' where either step fails.
 */
#include "text/Utf8.h"

#include <algorithm>

namespace kv {

namespace {

// The length of the character a lead byte starts (0: no lead byte) and the
// range its second byte must lie in (no overlong forms, no surrogates,
// nothing above U+10FFFF).
struct Lead {
  int length;
  unsigned char low, high;
};

Lead LeadOf(unsigned char c) {
  if (c < 0x80) return {1, 0, 0};
  if (c >= 0xC2 && c <= 0xDF) return {2, 0x80, 0xBF};
  // E0 with a second byte below A0 would encode a code point under U+0800 in three bytes, which is
  // overlong. ED with a second byte above 9F would give a surrogate.
  if (c == 0xE0) return {3, 0xA0, 0xBF};
  if (c == 0xED) return {3, 0x80, 0x9F};
  if (c >= 0xE1 && c <= 0xEF) return {3, 0x80, 0xBF};
  if (c == 0xF0) return {4, 0x90, 0xBF};
  if (c >= 0xF1 && c <= 0xF3) return {4, 0x80, 0xBF};
  if (c == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

}  // namespace

int Cp932Of(uint32_t codePoint) {
  if (codePoint < 0x80) return static_cast<int>(codePoint);
  // Only code points up to U+FFFF are looked up. lower_bound needs the table sorted by unicode.
  if (codePoint > 0xFFFF) return -1;
  const Cp932Entry* end = kUnicodeToCp932 + kUnicodeToCp932Size;
  const Cp932Entry* e = std::lower_bound(kUnicodeToCp932, end, codePoint,
                                         [](const Cp932Entry& a, uint32_t u) { return a.unicode < u; });
  return e != end && e->unicode == codePoint ? e->cp932 : -1;
}

bool Utf8Check::Feed(std::string_view bytes) {
  for (size_t i = 0; ok_ && i < bytes.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    // need_, low_ and high_ persist between calls, so a character split across two blocks is still
    // checked whole. Only its first continuation byte uses the lead's own range.
    if (need_ > 0) {
      if (c < low_ || c > high_) ok_ = false;
      low_ = 0x80, high_ = 0xBF;
      --need_;
      continue;
    }
    if (c < 0x80) continue;
    const Lead lead = LeadOf(c);
    if (lead.length == 0) {
      ok_ = false;
    } else {
      need_ = lead.length - 1;
      low_ = lead.low, high_ = lead.high;
    }
  }
  return ok_;
}

int64_t Utf8ToCp932Text(std::string_view utf8, std::string& out) {
  out.clear();
  out.reserve(utf8.size());
  int64_t replaced = 0;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    // A well-formed character, or one '?' for its first byte.
    const Lead lead = LeadOf(c);
    bool formed = lead.length > 0 && i + lead.length <= utf8.size();
    // Example: C3 A9 gives 0x03 here, then (0x03 << 6) | 0x29 = 0xE9.
    uint32_t cp = lead.length == 2 ? c & 0x1F : lead.length == 3 ? c & 0x0F : c & 0x07;
    for (int k = 1; formed && k < lead.length; ++k) {
      const unsigned char t = static_cast<unsigned char>(utf8[i + k]);
      const unsigned char low = k == 1 ? lead.low : 0x80, high = k == 1 ? lead.high : 0xBF;
      formed = t >= low && t <= high;
      cp = (cp << 6) | (t & 0x3F);
    }
    const int code = formed ? Cp932Of(cp) : -1;
    if (code < 0) {
      out.push_back('?');
      ++replaced;
    } else if (code < 0x100) {
      out.push_back(static_cast<char>(code));
    } else {
      out.push_back(static_cast<char>(code >> 8));
      out.push_back(static_cast<char>(code & 0xFF));
    }
    // A malformed sequence costs one '?' and resumes at the next byte. Its stray continuation
    // bytes then have no lead and become '?' as well.
    i += formed ? static_cast<size_t>(lead.length) : 1;
  }
  return replaced;
}

}  // namespace kv
