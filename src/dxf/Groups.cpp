#include "dxf/Groups.h"

#include <algorithm>
#include <functional>
#include <new>

#include "text/Errors.h"
#include "text/Fields.h"
#include "text/File.h"
#include "text/LineReader.h"

namespace kv {

namespace {

// Point members are found by the first 6 characters of their key.
constexpr size_t kKeyLength = 6;

// One line of a group record file, split at its commas: the kind, the handle
// and the next two fields ("" when the line has fewer). Every group name is a
// field cut at its first comma, so no field needs the rest of the line.
struct GroupRecord {
  RecordKind kind = RecordKind::NameLabel;
  std::string_view handle, third, fourth;
};

GroupRecord ReadRecord(std::string_view line) {
  std::string_view f[4];
  size_t start = 0;
  for (int n = 0; n < 4; ++n) {
    size_t comma = line.find(',', start);
    f[n] = line.substr(start, comma == std::string_view::npos ? comma : comma - start);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return {static_cast<RecordKind>(ParseStrictInt(f[0])), f[1], f[2], f[3]};
}

void OpenRecords(LineReader& in, const std::string& path) {
  if (!in.Open(path)) ThrowCannotOpen(path);
}

// A group name as DXF readers and the CAD compare dictionary keys: ASCII
// letters without regard to case. Both bytes of a double-byte character stay
// as they are (a trail byte may look like an ASCII letter).
std::string NameKey(std::string_view name) {
  std::string key(name);
  for (size_t i = 0; i < key.size(); ++i) {
    auto c = static_cast<unsigned char>(key[i]);
    if ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) {
      ++i;
    } else if (c >= 'a' && c <= 'z') {
      key[i] = static_cast<char>(c - 'a' + 'A');
    }
  }
  return key;
}

// The name of group `number` when its own cannot serve.
std::string GeneratedName(uint32_t number) { return "*A" + std::to_string(number); }

// True for "*A" and a number without leading zero (any letter case): the form
// of the generated names, which belongs to the group of that number alone.
bool IsGeneratedForm(std::string_view key) {
  if (key.size() < 3 || key[0] != '*' || key[1] != 'A' || key[2] == '0') return false;
  return std::all_of(key.begin() + 2, key.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A set of group name keys, exact and compact: the keys back to back in one
// string, found through an open-addressing table of their offsets and lengths
// (8 bytes a slot, at most three quarters full). A million names cost their
// bytes and about 16 bytes each, not a hash node and a string apiece.
class NameSet {
 public:
  // Adds `key` (never empty): true when it was not there before.
  bool Insert(std::string_view key) {
    if ((count_ + 1) * 4 > slots_.size() * 3) Grow();
    size_t i = Find(key);
    if (slots_[i].offset != kEmpty) return false;
    if (keys_.size() + key.size() > kEmpty) throw std::bad_alloc();  // offsets are 32-bit
    const auto offset = static_cast<uint32_t>(keys_.size());
    keys_.append(key);
    slots_[i] = {offset, static_cast<uint32_t>(key.size())};
    ++count_;
    return true;
  }

 private:
  static constexpr uint32_t kEmpty = UINT32_MAX;
  struct Slot {
    uint32_t offset = kEmpty;  // of the key in keys_
    uint32_t length = 0;
  };
  std::string_view KeyOf(const Slot& s) const {
    return std::string_view(keys_).substr(s.offset, s.length);
  }
  // The slot that holds `key`, or the empty slot where it would go.
  size_t Find(std::string_view key) const {
    const size_t mask = slots_.size() - 1;
    for (size_t i = std::hash<std::string_view>{}(key) & mask;; i = (i + 1) & mask) {
      if (slots_[i].offset == kEmpty || KeyOf(slots_[i]) == key) return i;
    }
  }
  void Grow() {
    std::vector<Slot> old(slots_.empty() ? 16 : slots_.size() * 2);
    old.swap(slots_);
    for (const Slot& s : old)
      if (s.offset != kEmpty) slots_[Find(KeyOf(s))] = s;
  }

  std::string keys_;
  std::vector<Slot> slots_;  // a power of two of them
  size_t count_ = 0;
};

// The dictionary names given so far, and the number of their groups.
struct GroupNames {
  uint32_t count = 0;
  NameSet used;  // as NameKey gives them
};

// The dictionary name of the next group in dictionary order (groups count
// from 1): its own name when it is the first group with that name; "*A" and
// its number when its name is empty, was used before, or has the generated
// form of another group's number.
std::string UniqueName(GroupNames& names, std::string_view name) {
  const uint32_t number = ++names.count;
  const std::string generated = GeneratedName(number);
  const std::string key = NameKey(name);
  const bool usable = !key.empty() && (!IsGeneratedForm(key) || key == generated);
  if (usable && names.used.Insert(key)) return std::string(name);
  names.used.Insert(generated);
  return generated;
}

}  // namespace

// The value of a key written as a point number is ("12", not "012" or "+12").
static bool CanonicalNumber(std::string_view key, uint32_t& value) {
  if (key.empty() || key.size() > kKeyLength || (key[0] == '0' && key.size() > 1)) return false;
  value = 0;
  for (char c : key) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  return true;
}

void GroupMemberTable::Clear() {
  entries_.clear();
  byNumber_.clear();
  byKey_.clear();
}

GroupMemberTable::Chain& GroupMemberTable::ChainOf(std::string_view key) {
  uint32_t n;
  if (!CanonicalNumber(key, n)) return byKey_[std::string(key)];
  if (n >= byNumber_.size()) byNumber_.resize(std::max<size_t>(n + 1, byNumber_.size() * 2));
  return byNumber_[n];
}

GroupMemberTable::Chain* GroupMemberTable::FindChain(std::string_view key) {
  uint32_t n;
  if (CanonicalNumber(key, n)) return n < byNumber_.size() ? &byNumber_[n] : nullptr;
  auto it = byKey_.find(std::string(key));
  return it == byKey_.end() ? nullptr : &it->second;
}

void GroupMemberTable::Add(std::string_view key, std::string_view member) {
  uint64_t handle;
  if (!ParseHandle(member, handle)) return;  // no handle, nothing to list
  auto index = static_cast<uint32_t>(entries_.size());
  entries_.push_back({handle, kNone});
  Chain& c = ChainOf(key.substr(0, kKeyLength));
  if (c.first == kNone) {
    c.first = index;
  } else {
    entries_[c.last].next = index;
  }
  c.last = index;
}

bool GroupMemberTable::FindAndTake(std::string_view key, std::string& member) {
  if (key.size() > kKeyLength) return false;  // stored keys are never longer
  Chain* c = FindChain(key);
  if (!c || c->first == kNone) return false;
  Entry& e = entries_[c->first];
  member = HandleText(e.member);
  c->first = e.next;  // the entries before `first` are the ones taken
  return true;
}

GroupWriter::GroupWriter(const std::string& outputName, const ConversionOptions& opt,
                         HandleCounter& handles)
    : gr1_(ChangeExtension(outputName, ".gr1")),
      gr2_(ChangeExtension(outputName, ".gr2")),
      opt_(opt),
      handles_(handles),
      g0_(handles.last) {
  members_.Clear();
}

void GroupWriter::WriteDictionaryEntries(LineWriter& out) {
  g0_ = handles_.last;
  GroupNames names;
  std::string line;
  LineReader in;
  OpenRecords(in, gr1_);
  while (in.Next(line)) {
    GroupRecord r = ReadRecord(line);
    if (r.kind != RecordKind::NameLabel) continue;
    DxfPair(out, "  3", UniqueName(names, r.fourth));
    DxfPair(out, "350", NextHandle(handles_));
  }
  in.Close();
  if (!opt_.DrawParcelLines) return;
  OpenRecords(in, gr2_);
  while (in.Next(line)) {
    GroupRecord r = ReadRecord(line);
    if (r.kind != RecordKind::Polyline) continue;
    DxfPair(out, "  3", UniqueName(names, r.third));
    DxfPair(out, "350", NextHandle(handles_));
  }
}

void GroupWriter::WriteGroupObjects(LineWriter& out) {
  HandleCounter g;
  g.started = true;
  g.last = g0_;
  members_.Clear();
  recorded1_.clear();
  WritePointGroups(out, g);
  if (opt_.DrawParcelLines) WriteParcelGroups(out, g);
}

void GroupWriter::OpenGroup(LineWriter& out, const std::string& handle,
                            std::string_view firstMember) {
  DxfPair(out, "  0", "GROUP");
  DxfPair(out, "  5", handle);
  DxfPair(out, "102", "{ACAD_REACTORS");
  DxfPair(out, "330", owner_);
  DxfPair(out, "102", "}");
  DxfPair(out, "330", owner_);
  DxfPair(out, "100", "AcDbGroup");
  DxfPair(out, "300", "");
  DxfPair(out, " 70", "     1");
  DxfPair(out, " 71", "     1");
  DxfPair(out, "340", firstMember);
}

// A point's records follow one another: name label, marker, height label,
// each at most once. A marker or height label joins the group opened by the
// name label just before it, when it is of the same point; one of a point
// without a name label joins no group (it would land in the previous point's).
void GroupWriter::WritePointGroups(LineWriter& out, HandleCounter& g) {
  std::string line;
  LineReader in;
  OpenRecords(in, gr1_);
  bool open = false;
  std::string point;  // the point number of the open group
  RecordKind lastKind = RecordKind::NameLabel;
  while (in.Next(line)) {
    GroupRecord r = ReadRecord(line);
    if (uint64_t h; ParseHandle(r.handle, h)) recorded1_.push_back(h);
    switch (r.kind) {
      case RecordKind::NameLabel:
        OpenGroup(out, NextHandle(g), r.handle);
        open = true;
        point = r.third;
        lastKind = RecordKind::NameLabel;
        if (opt_.GroupLevel2) members_.Add(r.third, r.handle);
        break;
      case RecordKind::Marker:
      case RecordKind::HeightLabel: {
        std::string_view number = r.kind == RecordKind::Marker ? r.third : r.fourth;
        if (open && number == point && r.kind > lastKind) {
          DxfPair(out, "340", r.handle);
          lastKind = r.kind;
        } else {
          open = false;
        }
        // Height labels stay out of the table: their key would be the
        // height text, which matches a vertex's point number only by chance.
        if (r.kind == RecordKind::Marker && opt_.GroupLevel2) members_.Add(r.third, r.handle);
        break;
      }
      default:
        break;
    }
  }
  if (!std::is_sorted(recorded1_.begin(), recorded1_.end()))
    std::sort(recorded1_.begin(), recorded1_.end());
}

bool GroupWriter::OnlyRecordedBetween(std::string_view a, std::string_view b) const {
  uint64_t ha, hb;
  if (!ParseHandle(a, ha) || !ParseHandle(b, hb) || hb <= ha) return true;  // cannot tell
  auto lo = std::upper_bound(recorded1_.begin(), recorded1_.end(), ha);
  auto hi = std::lower_bound(lo, recorded1_.end(), hb);
  return static_cast<uint64_t>(hi - lo) == hb - ha - 1;
}

// A block's records follow one another: polyline head, vertices, SEQEND, lot
// labels. A 2D open line leaves no polyline record, yet takes a handle; its
// lot labels follow the previous block's records, and that unrecorded handle
// between them is what keeps them out of the previous block's group.
void GroupWriter::WriteParcelGroups(LineWriter& out, HandleCounter& g) {
  std::string line, member;
  LineReader in;
  OpenRecords(in, gr2_);
  bool open = false;
  std::string last;  // the handle of the open group's latest record
  while (in.Next(line)) {
    GroupRecord r = ReadRecord(line);
    switch (r.kind) {
      case RecordKind::Polyline:
        OpenGroup(out, NextHandle(g), r.handle);
        open = true;
        last = r.handle;
        break;
      case RecordKind::Vertex:
        if (!open) break;
        last = r.handle;
        if (opt_.GroupLevel2)
          while (members_.FindAndTake(r.third, member)) DxfPair(out, "340", member);
        break;
      case RecordKind::SeqEnd:
        if (open) last = r.handle;
        break;
      case RecordKind::LotLabel:
        if (open && OnlyRecordedBetween(last, r.handle)) {
          DxfPair(out, "340", r.handle);
          last = r.handle;
        } else {
          open = false;
        }
        break;
      default:
        break;
    }
  }
}

}  // namespace kv
