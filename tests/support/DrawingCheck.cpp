/*
 * Checks a DXF drawing text, and separately a list file, against the writer's format rules, and
 * returns the problems found. Checker::Run first splits the text into CR LF lines and
 * group-code/value pairs, then groups the pairs into sections and their objects, each kept as an
 * index range into the pairs. It next reads the header, and only then runs the handle, entity,
 * object and pointer checks. CheckHandles fills the handle table that the group and pointer checks
 * look up, so it must run before them. All problems go through a Report, which caps the details it
 * keeps for each kind.
 */
#include "DrawingCheck.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>

namespace kvcheck {

namespace {

// `value` views into the checked text, so that text must outlive the checker; the value's own line
// is `line + 1`.
struct Pair {
  int code = 0;
  std::string_view value;
  size_t line = 0;  // 1-based line of the group code
};

// One object of a section: the "  0" pair that names it and the pairs up to
// the next "  0".
struct Object {
  // `begin`..`end` is a half-open range into the pairs: it ends at the next "  0" pair, or at
  // ENDSEC for the last object.
  std::string_view type;
  size_t begin = 0, end = 0;  // pair indices after the "  0" pair
  size_t line = 0;
};

// Each class is reported at most this many times; the rest are counted.
constexpr int kDetailsPerKind = 5;

// Counts every problem per kind but keeps only the first kDetailsPerKind details. For example, 8
// "handle" problems give 5 details, then "... and 3 more" from Take.
class Report {
 public:
  void Add(const std::string& kind, const std::string& detail) {
    int& n = counts_[kind];
    // The count goes up before the comparison, so the first problem of a kind makes n 1 and is
    // kept.
    if (++n <= kDetailsPerKind) problems_.push_back({kind, detail});
  }
  std::vector<Problem> Take() {
    for (auto& [kind, n] : counts_)
      if (n > kDetailsPerKind)
        problems_.push_back({kind, "... and " + std::to_string(n - kDetailsPerKind) + " more"});
    return std::move(problems_);
  }

 private:
  std::vector<Problem> problems_;
  std::map<std::string, int> counts_;
};

std::string At(size_t line) { return "line " + std::to_string(line); }

// Quotes a value, cut to 40 characters with "..." appended when it is longer.
std::string Shown(std::string_view v) {
  const size_t kMax = 40;
  std::string s(v.substr(0, kMax));
  if (v.size() > kMax) s += "...";
  return "'" + s + "'";
}

// Only blanks are trimmed; tabs stay, so " 1\t" is then no number.
std::string_view TrimSpaces(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Returns the index of the first non-digit at or after i, which is i itself when s[i] is no digit.
size_t Digits(std::string_view s, size_t i) {
  while (i < s.size() && IsDigit(s[i])) ++i;
  return i;
}

// An optional sign, digits with an optional fraction (at least one digit on either side of the
// point), then an optional exponent that needs digits, filling the whole string. For example "5.",
// ".5" and "-2.5E+3" pass, while "." and "1e" fail.
bool IsReal(std::string_view s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  size_t intEnd = Digits(s, i);
  bool digits = intEnd > i;
  i = intEnd;
  if (i < s.size() && s[i] == '.') {
    size_t fracEnd = Digits(s, i + 1);
    digits = digits || fracEnd > i + 1;
    i = fracEnd;
  }
  if (!digits) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t expEnd = Digits(s, i);
    if (expEnd == i) return false;
    i = expEnd;
  }
  return i == s.size();
}

// An optional sign, then 1 to 10 digits and nothing else; "+" alone and 11-digit values fail.
bool IsInteger(std::string_view s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  if (i == s.size() || s.size() - i > 10) return false;
  return Digits(s, i) == s.size();
}

bool InRange(int code, int lo, int hi) { return code >= lo && code <= hi; }

// The group code ranges whose values must read as reals; the next function lists those that must
// read as integers.
bool IsRealCode(int c) {
  return InRange(c, 10, 59) || InRange(c, 110, 149) || InRange(c, 210, 239) ||
         InRange(c, 460, 469) || InRange(c, 1010, 1059);
}
bool IsIntegerCode(int c) {
  return InRange(c, 60, 79) || InRange(c, 90, 99) || InRange(c, 160, 179) ||
         InRange(c, 270, 289) || InRange(c, 370, 389) || InRange(c, 400, 409) ||
         InRange(c, 420, 429) || InRange(c, 440, 459) || InRange(c, 1060, 1071);
}
bool IsPointerCode(int c) { return InRange(c, 330, 369) || c == 390; }

// A handle as a number; false when it is no handle (empty, not hexadecimal,
// more than 16 digits).
bool ParseHandle(std::string_view s, uint64_t& value) {
  // At most 16 hex digits, so the value fits in 64 bits; either letter case is accepted. For
  // example "1A" gives 26.
  if (s.empty() || s.size() > 16) return false;
  value = 0;
  for (char c : s) {
    int d = IsDigit(c) ? c - '0' : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
    if (d < 0) return false;
    value = value * 16 + static_cast<uint64_t>(d);
  }
  return true;
}

// Uppercase with no leading zeros; the buffer holds the 16 digits of any 64-bit value.
std::string Hex(uint64_t v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(v));
  return buf;
}

// Codes an entity may hold, each at most `max` times, and the ones it must.
struct CodeRule {
  int code, max;
};
struct EntityRule {
  std::string_view type;
  std::vector<CodeRule> codes;
  std::vector<int> required;
};

// Built once. A code missing from an entity's list is reported, as is one that appears more than
// `max` times; a CIRCLE, for instance, may hold two 100 pairs and must hold 8, 10, 20 and 40.
const std::vector<EntityRule>& EntityRules() {
  static const std::vector<EntityRule> rules = {
      {"TEXT",
       {{5, 1}, {330, 1}, {100, 3}, {8, 1}, {10, 1}, {20, 1}, {30, 1}, {40, 1}, {1, 1}, {7, 1},
        {72, 1}, {11, 1}, {21, 1}, {31, 1}, {73, 1}},
       {8, 10, 20, 40, 1}},
      {"CIRCLE", {{5, 1}, {330, 1}, {100, 2}, {8, 1}, {10, 1}, {20, 1}, {30, 1}, {40, 1}}, {8, 10, 20, 40}},
      {"POLYLINE",
       {{5, 1}, {330, 1}, {100, 2}, {8, 1}, {66, 1}, {10, 1}, {20, 1}, {30, 1}, {70, 1}},
       {8, 66}},
      {"VERTEX",
       {{5, 1}, {330, 1}, {100, 3}, {8, 1}, {10, 1}, {20, 1}, {30, 1}, {42, 1}, {70, 1}},
       {8, 10, 20}},
      {"SEQEND", {{5, 1}, {330, 1}, {100, 1}, {8, 1}}, {}},
  };
  return rules;
}

class Checker {
 public:
  explicit Checker(std::string_view dxf) : dxf_(dxf) {}

  // Broken line or section structure stops the checks, since later steps index into the pairs and
  // sections. The later steps run in this order because the group and pointer checks need the
  // handles collected by CheckHandles.
  std::vector<Problem> Run() {
    if (!ReadPairs()) return report_.Take();
    CheckNumbers();
    if (!ReadSections()) return report_.Take();
    ReadHeader();
    CheckHandles();
    CheckEntities();
    CheckObjects();
    CheckPointers();
    return report_.Take();
  }

 private:
  // Only CR LF ends a line: any lone CR or LF fails the whole check. Empty input gives zero lines
  // and no pairs, which ReadSections then reports as having no EOF and no ENTITIES section.
  bool ReadPairs() {
    std::vector<std::pair<std::string_view, size_t>> lines;
    lines.reserve(dxf_.size() / 8);
    size_t start = 0;
    for (size_t i = 0; i < dxf_.size(); ++i) {
      char c = dxf_[i];
      if (c == '\r' && i + 1 < dxf_.size() && dxf_[i + 1] == '\n') {
        lines.push_back({dxf_.substr(start, i - start), lines.size() + 1});
        start = i + 2;
        ++i;
      } else if (c == '\r' || c == '\n') {
        report_.Add("lines", "a bare line end at " + At(lines.size() + 1));
        return false;
      }
    }
    // The last line must be closed by CR LF too; otherwise some bytes were left unread.
    if (start != dxf_.size()) {
      report_.Add("lines", "the file does not end with CR LF");
      return false;
    }
    if (lines.size() % 2) {
      report_.Add("lines", "an odd number of lines (" + std::to_string(lines.size()) + ")");
      return false;
    }
    pairs_.reserve(lines.size() / 2);
    for (size_t i = 0; i < lines.size(); i += 2) {
      std::string_view code = lines[i].first;
      size_t k = 0;
      while (k < code.size() && code[k] == ' ') ++k;
      // A code line is leading blanks, then 1 to 4 digits, then nothing: "  0" and " 10" pass, "10
      // " and "12345" fail. The 4-digit cap keeps stoi in range.
      if (k == code.size() || Digits(code, k) != code.size() || code.size() - k > 4) {
        report_.Add("lines", At(i + 1) + " is no group code: " + Shown(code));
        return false;
      }
      pairs_.push_back({std::stoi(std::string(code.substr(k))), lines[i + 1].first, i + 1});
    }
    return true;
  }

  void CheckNumbers() {
    // The SEQEND and VERTEX heights and the CIRCLE's are copied as read;
    // every other number is of our own writing, where zero has no sign.
    for (const Pair& p : pairs_) {
      // v[0] below is reached only once IsReal has passed, so v is not empty there. "-0" and
      // "-0.000" count as negative zeros, but code 30 is exempt.
      std::string_view v = TrimSpaces(p.value);
      if (IsRealCode(p.code)) {
        if (!IsReal(v)) {
          report_.Add("number", At(p.line + 1) + " (code " + std::to_string(p.code) + ") is no number: " + Shown(p.value));
        } else if (p.code != 30 && v[0] == '-' && v.find_first_not_of("-.0") == std::string_view::npos) {
          report_.Add("number", At(p.line + 1) + " (code " + std::to_string(p.code) + ") is a negative zero: " + Shown(p.value));
        }
      } else if (IsIntegerCode(p.code) && !IsInteger(v)) {
        report_.Add("number", At(p.line + 1) + " (code " + std::to_string(p.code) + ") is no integer: " + Shown(p.value));
      }
    }
  }

  // Splits the pairs into sections and their objects.
  bool ReadSections() {
    // A repeated or out-of-order section is reported and checking goes on; an unknown name stops
    // it.
    static const std::vector<std::string_view> kOrder = {"HEADER", "CLASSES", "TABLES", "BLOCKS",
                                                         "ENTITIES", "OBJECTS"};
    size_t i = 0;
    int lastIndex = -1;
    bool eof = false;
    while (i < pairs_.size()) {
      const Pair& p = pairs_[i];
      if (p.code == 0 && p.value == "EOF") {
        if (i + 1 != pairs_.size()) report_.Add("sections", "pairs after EOF at " + At(pairs_[i + 1].line));
        eof = true;
        break;
      }
      if (p.code != 0 || p.value != "SECTION" || i + 1 >= pairs_.size() || pairs_[i + 1].code != 2) {
        report_.Add("sections", At(p.line) + ": expected a SECTION with its name, found " +
                                    std::to_string(p.code) + " " + Shown(p.value));
        return false;
      }
      std::string_view name = pairs_[i + 1].value;
      auto it = std::find(kOrder.begin(), kOrder.end(), name);
      if (it == kOrder.end()) {
        report_.Add("sections", At(p.line) + ": unknown section " + Shown(name));
        return false;
      }
      int index = static_cast<int>(it - kOrder.begin());
      if (index <= lastIndex) report_.Add("sections", At(p.line) + ": section " + std::string(name) + " out of order or repeated");
      lastIndex = index;
      // The scan also stops at SECTION and EOF, so an unclosed section is reported instead of
      // taking in the sections that follow.
      size_t j = i + 2;
      while (j < pairs_.size() && !(pairs_[j].code == 0 && (pairs_[j].value == "ENDSEC" ||
                                                             pairs_[j].value == "SECTION" ||
                                                             pairs_[j].value == "EOF")))
        ++j;
      if (j >= pairs_.size() || pairs_[j].value != "ENDSEC") {
        report_.Add("sections", "section " + std::string(name) + " at " + At(p.line) + " is not closed by ENDSEC");
        return false;
      }
      Section& s = sections_[std::string(name)];
      s.begin = i + 2;
      s.end = j;
      // Each "  0" pair closes the previous object at its own index and opens the next one. HEADER
      // holds only variable pairs, so pairs before a first object are allowed only there.
      for (size_t k = i + 2; k < j; ++k) {
        if (pairs_[k].code == 0) {
          if (!s.objects.empty()) s.objects.back().end = k;
          s.objects.push_back({pairs_[k].value, k + 1, j, pairs_[k].line});
        } else if (s.objects.empty() && name != "HEADER") {
          report_.Add("sections", At(pairs_[k].line) + ": a pair before the first object of " + std::string(name));
        }
      }
      i = j + 1;
    }
    // A missing EOF or ENTITIES is reported, but the result is still true, so the content checks
    // run.
    if (!eof) report_.Add("sections", "no EOF");
    if (!sections_.count("ENTITIES")) report_.Add("sections", "no ENTITIES section");
    return true;
  }

  // A code 9 pair names a variable, and the pairs after it belong to that variable until the next
  // code 9. Both fields stay empty when the variable is absent.
  void ReadHeader() {
    auto it = sections_.find("HEADER");
    if (it == sections_.end()) return;
    std::string_view variable;
    for (size_t k = it->second.begin; k < it->second.end; ++k) {
      const Pair& p = pairs_[k];
      if (p.code == 9) {
        variable = p.value;
      } else if (variable == "$ACADVER" && p.code == 1) {
        version_ = p.value;
      } else if (variable == "$HANDSEED" && p.code == 5) {
        handSeed_ = p.value;
        handSeedLine_ = p.line;
      }
    }
  }

  // Every object's handle (code 5, or 105 for DIMSTYLE): well formed, not
  // zero, each used once, and all below "$HANDSEED".
  void CheckHandles() {
    // An object's handle is its first code 5 or 105 pair. Sections are visited in name order
    // (BLOCKS, CLASSES, ENTITIES, HEADER, OBJECTS, TABLES), and a duplicate keeps its first owner,
    // so the "already the handle of" message names the earlier object in that order. A missing
    // handle is reported only for entities, and not in AC1009 drawings.
    uint64_t highest = 0;
    bool any = false;
    for (auto& [name, s] : sections_) {
      for (const Object& o : s.objects) {
        const Pair* h = nullptr;
        for (size_t k = o.begin; k < o.end && !h; ++k)
          if (pairs_[k].code == 5 || pairs_[k].code == 105) h = &pairs_[k];
        if (!h) {
          if (name == "ENTITIES" && version_ != "AC1009")
            report_.Add("handle", std::string(o.type) + " at " + At(o.line) + " has no handle");
          continue;
        }
        uint64_t v;
        if (!ParseHandle(h->value, v)) {
          report_.Add("handle", At(h->line + 1) + ": " + Shown(h->value) + " is no handle");
          continue;
        }
        if (v == 0) {
          report_.Add("handle", std::string(o.type) + " at " + At(o.line) + " has the handle 0");
          continue;
        }
        auto [it, fresh] = handles_.insert({v, HandleOwner{name, o.type, o.line}});
        if (!fresh)
          report_.Add("handle", "handle " + Hex(v) + " of " + std::string(o.type) + " at " + At(o.line) +
                                    " is already the handle of " + std::string(it->second.type) + " at " +
                                    At(it->second.line) + " (" + it->second.section + ")");
        highest = std::max(highest, v);
        any = true;
      }
    }
    // For example, with the highest handle 2F, a $HANDSEED of 2F is reported and 30 passes.
    if (!any) return;
    uint64_t seed;
    if (handSeed_.empty()) {
      if (version_ != "AC1009") report_.Add("handseed", "the drawing has handles but no $HANDSEED");
    } else if (!ParseHandle(handSeed_, seed)) {
      report_.Add("handseed", "$HANDSEED " + Shown(handSeed_) + " is no handle");
    } else if (seed <= highest) {
      report_.Add("handseed", "$HANDSEED " + std::string(handSeed_) + " is not above the highest handle " + Hex(highest));
    }
  }

  // `polyline` is the open POLYLINE. Only the first foreign entity inside it is reported, because
  // polylineBroken silences the rest until the next POLYLINE. LWPOLYLINE gets its own check; all
  // other entities go through the code rules.
  void CheckEntities() {
    auto it = sections_.find("ENTITIES");
    if (it == sections_.end()) return;
    const Object* polyline = nullptr;  // the POLYLINE whose SEQEND is due
    bool polylineBroken = false;
    for (const Object& o : it->second.objects) {
      if (o.type == "VERTEX" || o.type == "SEQEND") {
        if (!polyline) report_.Add("entity", std::string(o.type) + " at " + At(o.line) + " outside a POLYLINE");
        if (o.type == "SEQEND") polyline = nullptr;
      } else if (polyline) {
        if (!polylineBroken)
          report_.Add("polyline-interrupted", std::string(o.type) + " at " + At(o.line) + " inside the POLYLINE at " +
                                                   At(polyline->line));
        polylineBroken = true;
      }
      if (o.type == "LWPOLYLINE") {
        CheckLightPolyline(o);
        continue;
      }
      if (o.type == "POLYLINE") {
        if (polyline && !polylineBroken)
          report_.Add("polyline-interrupted", "POLYLINE at " + At(o.line) + " inside the POLYLINE at " + At(polyline->line));
        polyline = &o;
        polylineBroken = false;
      }
      CheckEntityCodes(o);
    }
    // A POLYLINE still open at the end never received its SEQEND.
    if (polyline) report_.Add("polyline-interrupted", "the POLYLINE at " + At(polyline->line) + " has no SEQEND");
  }

  // `seen` counts each group code in the object. `times` uses find rather than [], since [] would
  // add zero entries that the loop below would then report as codes held. For example, a CIRCLE
  // holding two 10 pairs is reported as interrupted, and its code rules are skipped.
  void CheckEntityCodes(const Object& o) {
    const auto& rules = EntityRules();
    auto rule = std::find_if(rules.begin(), rules.end(), [&](const EntityRule& r) { return r.type == o.type; });
    if (rule == rules.end()) {
      report_.Add("entity", "unknown entity " + Shown(o.type) + " at " + At(o.line));
      return;
    }
    std::map<int, int> seen;
    for (size_t k = o.begin; k < o.end; ++k) ++seen[pairs_[k].code];
    // The " 10"/" 20" pairs (and bulges) of a polyline's vertices that landed
    // in the entity written after the LWPOLYLINE.
    auto times = [&](int code) { auto t = seen.find(code); return t == seen.end() ? 0 : t->second; };
    if ((o.type == "TEXT" || o.type == "CIRCLE") && (times(10) > 1 || times(20) > 1 || times(42) > 0)) {
      report_.Add("polyline-interrupted", std::string(o.type) + " at " + At(o.line) +
                                               " holds vertex pairs of the polyline before it");
      return;
    }
    for (const auto& entry : seen) {
      const int code = entry.first, n = entry.second;
      auto c = std::find_if(rule->codes.begin(), rule->codes.end(), [&](const CodeRule& r) { return r.code == code; });
      if (c == rule->codes.end())
        report_.Add("entity", std::string(o.type) + " at " + At(o.line) + " holds code " + std::to_string(code));
      else if (n > c->max)
        report_.Add("entity", std::string(o.type) + " at " + At(o.line) + " holds code " + std::to_string(code) + " " +
                                  std::to_string(n) + " times");
    }
    for (int code : rule->required)
      if (!seen.count(code))
        report_.Add("entity", std::string(o.type) + " at " + At(o.line) + " lacks code " + std::to_string(code));
  }

  // Head codes, then vertices: " 10", " 20" and an optional " 42"; " 90"
  // holds their number.
  void CheckLightPolyline(const Object& o) {
    static const std::set<int> kHead = {5, 330, 100, 8, 90, 70, 38, 39, 43};
    long vertices = 0;
    const Pair* count = nullptr;
    int expect = 0;  // 0 head or a new vertex, 1 its " 20", 2 after " 20"
    for (size_t k = o.begin; k < o.end; ++k) {
      const Pair& p = pairs_[k];
      if (p.code == 10 && expect != 1) {
        ++vertices;
        expect = 1;
      } else if (p.code == 20 && expect == 1) {
        expect = 2;
      } else if (p.code == 42 && expect == 2) {
        expect = 0;
      } else if (vertices == 0 && kHead.count(p.code)) {
        if (p.code == 90) count = &p;
      } else {
        report_.Add("entity", "LWPOLYLINE at " + At(o.line) + ": code " + std::to_string(p.code) + " at " + At(p.line));
        return;
      }
    }
    if (expect == 1) report_.Add("entity", "LWPOLYLINE at " + At(o.line) + " ends inside a vertex");
    if (!count) {
      report_.Add("entity", "LWPOLYLINE at " + At(o.line) + " has no vertex count");
    } else if (!IsInteger(TrimSpaces(count->value)) ||
               std::stol(std::string(TrimSpaces(count->value))) != vertices) {
      report_.Add("lwpolyline-count", "LWPOLYLINE at " + At(o.line) + " says " + Shown(count->value) + " vertices, holds " +
                                          std::to_string(vertices));
    }
  }

  // The first pass takes the group dictionary's handle from the ACAD_GROUP entry of the first
  // object, so a later dictionary with that handle, compared as a string, counts as the group
  // dictionary. Names must be unique within each dictionary. An entry is a code 3 name followed
  // directly by a 350 or 360 pair. `listedGroups` counts the entries naming each handle.
  void CheckObjects() {
    auto it = sections_.find("OBJECTS");
    if (it == sections_.end()) return;
    const Section& s = it->second;
    // The root dictionary (the first object) names the group dictionary.
    std::string_view groupDictionary;
    std::map<uint64_t, int> listedGroups;  // handle -> entries naming it
    for (size_t n = 0; n < s.objects.size(); ++n) {
      const Object& o = s.objects[n];
      if (o.type != "DICTIONARY") continue;
      std::string_view handle = HandleOf(o);
      bool isGroups = !groupDictionary.empty() && handle == groupDictionary;
      std::set<std::string_view> names;
      for (size_t k = o.begin; k < o.end; ++k) {
        const Pair& p = pairs_[k];
        if (p.code != 3) continue;
        const Pair* entry = k + 1 < o.end && (pairs_[k + 1].code == 350 || pairs_[k + 1].code == 360) ? &pairs_[k + 1] : nullptr;
        if (n == 0 && p.value == "ACAD_GROUP" && entry) groupDictionary = entry->value;
        const char* kind = isGroups ? "group-name" : "dictionary";
        if (!entry) report_.Add(kind, "dictionary entry " + Shown(p.value) + " at " + At(p.line) + " names no object");
        // An empty group name is reported on its own and not added to `names`, so it is never
        // reported as a repeat.
        if (isGroups && TrimSpaces(p.value).empty()) report_.Add(kind, "an empty group name at " + At(p.line));
        else if (!names.insert(p.value).second)
          report_.Add(kind, "the name " + Shown(p.value) + " at " + At(p.line) + " is used twice");
        uint64_t h;
        if (isGroups && entry && ParseHandle(entry->value, h)) ++listedGroups[h];
      }
    }
    // Each GROUP must be listed exactly once. Its count is then zeroed, so the final loop reports
    // only entries that name no GROUP. A member (code 340) must be the handle of an object in
    // ENTITIES.
    for (const Object& o : s.objects) {
      if (o.type != "GROUP") continue;
      uint64_t h;
      if (ParseHandle(HandleOf(o), h)) {
        auto listed = listedGroups.find(h);
        if (listed == listedGroups.end())
          report_.Add("group-dictionary", "the GROUP at " + At(o.line) + " is not in the group dictionary");
        else if (listed->second != 1)
          report_.Add("group-dictionary", "the GROUP at " + At(o.line) + " is in the group dictionary " +
                                              std::to_string(listed->second) + " times");
        if (listed != listedGroups.end()) listed->second = 0;
      }
      for (size_t k = o.begin; k < o.end; ++k) {
        const Pair& p = pairs_[k];
        if (p.code != 340) continue;
        uint64_t m;
        auto owner = ParseHandle(p.value, m) ? handles_.find(m) : handles_.end();
        if (owner == handles_.end() || owner->second.section != "ENTITIES")
          report_.Add("group-member", "the GROUP at " + At(o.line) + " lists " + Shown(p.value) + " (" + At(p.line + 1) +
                                          "), which is no entity");
      }
    }
    for (auto& [h, n] : listedGroups)
      if (n != 0) report_.Add("group-dictionary", "group dictionary entry " + Hex(h) + " names no GROUP");
  }

  // Owners and references name handles of the drawing; "0" is the root.
  void CheckPointers() {
    for (auto& [name, s] : sections_) {
      for (const Object& o : s.objects) {
        for (size_t k = o.begin; k < o.end; ++k) {
          const Pair& p = pairs_[k];
          if (!IsPointerCode(p.code)) continue;
          if (p.code == 330 && (p.value == "0" || o.type == "SEQEND")) continue;
          if (p.code == 340 && o.type == "GROUP") continue;  // members: checked with the groups
          uint64_t h;
          if (!ParseHandle(p.value, h) || !handles_.count(h))
            report_.Add("pointer", std::string(o.type) + " at " + At(o.line) + ": code " + std::to_string(p.code) + " " +
                                       Shown(p.value) + " names no handle of the drawing");
        }
      }
    }
  }

  // Only code 5 is looked at, not 105. An empty view means no handle; ParseHandle rejects it, and
  // it never matches a group dictionary handle, since that handle is never empty.
  std::string_view HandleOf(const Object& o) const {
    for (size_t k = o.begin; k < o.end; ++k)
      if (pairs_[k].code == 5) return pairs_[k].value;
    return {};
  }

  // The pair range between the section's name pair and its ENDSEC.
  struct Section {
    size_t begin = 0, end = 0;
    std::vector<Object> objects;
  };
  // `section` is a copy of the section's name; `type` views into the checked text.
  struct HandleOwner {
    std::string section;
    std::string_view type;
    size_t line;
  };

  // Every view here points into dxf_, which the caller keeps alive while Run works.
  std::string_view dxf_;
  Report report_;
  std::vector<Pair> pairs_;
  std::map<std::string, Section> sections_;
  std::string_view version_, handSeed_;
  size_t handSeedLine_ = 0;
  std::map<uint64_t, HandleOwner> handles_;
};

bool ListCodeKnown(int code, ListKind kind) {
  static const std::set<int> kErrors = {2001, 2003, 2004, 2005, 2006, 2007, 2008, 2009, 2010, 2015};
  static const std::set<int> kWarnings = {2012};
  return (kind == ListKind::Errors ? kErrors : kWarnings).count(code) > 0;
}

}  // namespace

// The Checker lives only for this call, while the returned Problems hold their own strings.
std::vector<Problem> CheckDrawing(std::string_view dxf) { return Checker(dxf).Run(); }

// Each line must end with CR LF and read as a known 4-digit code, a comma, a line number of 1 to
// 19 digits with no leading zero, and a second comma. For example "2001,15,x" passes, while
// "2001,015,x" and "2001,15" fail. An unclosed last line is reported and ends the scan; empty text
// gives no problems.
std::vector<Problem> CheckList(std::string_view text, ListKind kind) {
  Report report;
  size_t start = 0, line = 0;
  while (start < text.size()) {
    ++line;
    size_t end = text.find("\r\n", start);
    std::string_view l = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (end == std::string_view::npos) {
      report.Add("list", "line " + std::to_string(line) + " does not end with CR LF");
      break;
    }
    start = end + 2;
    // Splitting at CR LF leaves only a lone CR or LF inside a line.
    if (l.find_first_of("\r\n") != std::string_view::npos) {
      report.Add("list", "line " + std::to_string(line) + " holds a bare line end");
      continue;
    }
    size_t c1 = l.find(',');
    size_t c2 = c1 == std::string_view::npos ? c1 : l.find(',', c1 + 1);
    std::string_view code = l.substr(0, c1), number = c2 == std::string_view::npos ? "" : l.substr(c1 + 1, c2 - c1 - 1);
    // stoi is reached only after four digits are confirmed.
    bool codeOk = code.size() == 4 && Digits(code, 0) == 4 && ListCodeKnown(std::stoi(std::string(code)), kind);
    bool numberOk = !number.empty() && number[0] != '0' && Digits(number, 0) == number.size() && number.size() <= 19;
    if (!codeOk || !numberOk)
      report.Add("list", "line " + std::to_string(line) + " is not '<code>,<line number>,...': " + Shown(l));
  }
  return report.Take();
}

// One "kind: detail" line for each problem, in the order Take gave them.
std::string Describe(const std::vector<Problem>& problems) {
  std::string s;
  for (const Problem& p : problems) s += p.kind + ": " + p.detail + "\n";
  return s;
}

}  // namespace kvcheck
