// The pieces of the GeoJSON file's text: strings from code page 932 in UTF-8
// with JSON's escapes, degrees at 9 decimals, and numbers in their shortest
// form that reads back to the very value.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace kv {

// `cp932` as a JSON string (quotes included), in UTF-8: '"', '\' and the
// control characters escaped; a byte that is no character becomes U+FFFD.
void AppendJsonString(std::string& out, std::string_view cp932);

// Degrees as whole units of 10^-9 degree (about 0.1 mm), halves away from
// zero: what is written of them.
int64_t DegreeUnits(double degrees);
// Such units as degrees with 9 decimals, no "-0".
void AppendDegreeUnits(std::string& out, int64_t units);
// A position "[longitude,latitude]" of such units, after a ',' when `comma`.
void AppendPosition(std::string& out, int64_t longitude, int64_t latitude, bool comma);

// A decimal text that reads back as `value` (an extended real) exactly, as a
// JSON number: the shortest for the double nearest to it when that reads
// back as `value` (a number read from a short decimal text always does),
// else the shortest for `value` itself; "null" for what is not a finite
// number.
void AppendNumber(std::string& out, long double value);
// The shortest decimal text that reads back as `value`; "null" likewise.
void AppendNumber(std::string& out, double value);

// A number's text as JSON has it: an optional '-', then "0" or digits not
// starting with 0, then optionally '.' and digits; nothing else.
bool IsJsonNumberText(std::string_view text);

void AppendInteger(std::string& out, int64_t value);

}  // namespace kv
