#include "shell/IniFile.h"

#include <cerrno>
#include <cstdio>

#include "text/Errors.h"
#include "text/File.h"
#include "text/LineWriter.h"
#include "text/ShiftJis.h"
#include "text/WorkFiles.h"

namespace kv {

namespace {

constexpr size_t kMaxValueBytes = 2047;

// Blanks around names and values. None of these bytes can be the second byte
// of a double-byte character, so trimming from the end is safe.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view TrimView(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

struct IniLine {
  enum Kind { kBlank, kSection, kKey, kOther } kind = kBlank;
  std::string_view name;   // section or key name, trimmed
  bool hasValue = false;   // a key line with '='
  std::string_view value;  // trimmed
};

IniLine Classify(std::string_view raw) {
  IniLine l;
  std::string_view s = TrimView(raw);
  if (s.empty()) return l;
  if (s.front() == ';') {
    l.kind = IniLine::kOther;
    return l;
  }
  if (s.front() == '[') {
    // ']' (0x5D) can be the second byte of a double-byte character.
    for (size_t i = 1; i < s.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(s[i]);
      if (IsLeadByte(c)) {
        ++i;
      } else if (c == ']') {
        l.kind = IniLine::kSection;
        l.name = TrimView(s.substr(1, i - 1));
        return l;
      }
    }
    l.kind = IniLine::kOther;
    return l;
  }
  l.kind = IniLine::kKey;
  size_t eq = s.find('=');  // 0x3D is never a second byte
  if (eq == std::string_view::npos) {
    l.name = s;
    return l;
  }
  l.name = TrimView(s.substr(0, eq));
  l.hasValue = true;
  l.value = TrimView(s.substr(eq + 1));
  return l;
}

struct Place {
  size_t section = std::string::npos;  // line of the first matching section header
  size_t key = std::string::npos;      // line of the first matching key in it
  size_t lastFilled = std::string::npos;  // last non-blank line of that section
};

Place Find(const IniText& ini, std::string_view section, std::string_view key) {
  section = TrimView(section);
  key = TrimView(key);
  Place p;
  for (size_t i = 0; i < ini.lines.size(); ++i) {
    IniLine l = Classify(ini.lines[i]);
    if (p.section == std::string::npos) {
      if (l.kind == IniLine::kSection && SameNameIgnoringCase(l.name, section)) p.section = p.lastFilled = i;
      continue;
    }
    if (l.kind == IniLine::kSection) break;
    if (l.kind != IniLine::kBlank) p.lastFilled = i;
    if (l.kind == IniLine::kKey && p.key == std::string::npos && SameNameIgnoringCase(l.name, key)) p.key = i;
  }
  return p;
}

// Cuts at most `limit` bytes without splitting a double-byte character.
std::string_view CutBytes(std::string_view s, size_t limit) {
  if (s.size() <= limit) return s;
  size_t i = 0;
  while (i < s.size()) {
    size_t step = IsLeadByte(static_cast<unsigned char>(s[i])) ? 2 : 1;
    if (i + step > limit) break;
    i += step;
  }
  return s.substr(0, i);
}

// The bytes of a settings file: a file (not a FIFO nor a device: errno
// ENODEV), of at most kMaxSettingsBytes (errno EFBIG).
bool ReadSettingsBytes(const std::string& path, std::string& bytes) {
  const FileKind kind = Files().KindOf(path, true);
  if (kind != FileKind::Regular) {
    errno = kind == FileKind::None ? ENOENT : ENODEV;
    return false;
  }
  return ReadWholeFile(path, bytes, kMaxSettingsBytes);
}

}  // namespace

IniText ParseIniText(std::string_view bytes) {
  IniText ini;
  size_t start = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\r' && bytes[i] != '\n') continue;
    ini.lines.emplace_back(bytes.substr(start, i - start));
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < bytes.size()) ini.lines.emplace_back(bytes.substr(start));
  return ini;
}

std::string IniBytes(const IniText& ini) {
  std::string out;
  for (const std::string& l : ini.lines) {
    out += l;
    out += "\r\n";
  }
  return out;
}

std::string IniReadString(const IniText& ini, std::string_view section, std::string_view key,
                          std::string_view fallback) {
  Place p = Find(ini, section, key);
  std::string_view v = fallback;
  if (p.key != std::string::npos) {
    IniLine l = Classify(ini.lines[p.key]);
    if (l.hasValue) v = l.value;
  }
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    v = v.substr(1, v.size() - 2);
  return std::string(CutBytes(v, kMaxValueBytes));
}

bool ParseProfileInt(std::string_view t, int32_t& value) {
  size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  unsigned base = 10;
  if (i < t.size() && t[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < t.size() && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= t.size()) return false;
  // Decimal must fit the 32-bit range; hexadecimal is a 32-bit pattern.
  const uint64_t limit = base == 16 ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
  uint64_t acc = 0;
  for (; i < t.size(); ++i) {
    char c = t[i];
    unsigned d;
    if (c >= '0' && c <= '9') d = static_cast<unsigned>(c - '0');
    else if (base == 16 && c >= 'a' && c <= 'f') d = static_cast<unsigned>(c - 'a' + 10);
    else if (base == 16 && c >= 'A' && c <= 'F') d = static_cast<unsigned>(c - 'A' + 10);
    else return false;
    acc = acc * base + d;
    if (acc > limit) return false;
  }
  uint32_t bits = static_cast<uint32_t>(acc);
  if (negative) bits = 0u - bits;
  value = static_cast<int32_t>(bits);
  return true;
}

int32_t IniReadInt(const IniText& ini, std::string_view section, std::string_view key, int32_t fallback) {
  int32_t v;
  return ParseProfileInt(IniReadString(ini, section, key, ""), v) ? v : fallback;
}

bool IniReadBool(const IniText& ini, std::string_view section, std::string_view key, bool fallback) {
  return IniReadInt(ini, section, key, fallback ? 1 : 0) != 0;
}

void IniWriteString(IniText& ini, std::string_view section, std::string_view key, std::string_view value) {
  Place p = Find(ini, section, key);
  if (p.section == std::string::npos) {
    ini.lines.push_back("[" + std::string(TrimView(section)) + "]");
    ini.lines.push_back(std::string(TrimView(key)) + "=" + std::string(value));
    return;
  }
  if (p.key != std::string::npos) {
    std::string line = std::string(Classify(ini.lines[p.key]).name) + "=" + std::string(value);
    ini.lines[p.key] = std::move(line);
    return;
  }
  ini.lines.insert(ini.lines.begin() + static_cast<std::ptrdiff_t>(p.lastFilled + 1),
                   std::string(TrimView(key)) + "=" + std::string(value));
}

void IniWriteInt(IniText& ini, std::string_view section, std::string_view key, int32_t value) {
  IniWriteString(ini, section, key, std::to_string(value));
}

void IniWriteBool(IniText& ini, std::string_view section, std::string_view key, bool value) {
  IniWriteString(ini, section, key, value ? "1" : "0");
}

IniText ReadIniFile(const std::string& path) {
  std::string bytes;
  return ReadSettingsBytes(path, bytes) ? ParseIniText(bytes) : IniText{};
}

bool ReadExistingIniFile(const std::string& path, IniText& ini) {
  std::string bytes;
  if (!ReadSettingsBytes(path, bytes)) return false;
  ini = ParseIniText(bytes);
  return true;
}

bool ReadIniFileForUpdate(const std::string& path, IniText& ini) {
  ini = {};
  if (Files().KindOf(path, true) == FileKind::None) return true;
  // A read-only file is refused here, as writing into it would be, rather
  // than replaced by the rename.
  if (IsReadOnlyFile(path)) return false;
  std::string bytes;
  if (!ReadSettingsBytes(path, bytes)) return false;
  ini = ParseIniText(bytes);
  return true;
}

bool WriteIniFile(const std::string& path, const IniText& ini) {
  // Written under a working name of its own beside it (a user's file of that
  // name is never opened), put on stable storage and renamed into place.
  try {
    LineWriter out;
    out.CreateOutput(path, path);
    out.Raw(IniBytes(ini));
    out.Commit();
    SyncFolderOf(path);
    return true;
  } catch (const RunStopped&) {
    return false;
  }
}

}  // namespace kv
