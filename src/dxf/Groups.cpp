#include "dxf/Groups.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "text/ShiftJis.h"

namespace kv {

namespace {

// The decimal digits of a group number, in `buf`.
std::string_view Digits(uint32_t number, char (&buf)[10]) {
  return std::string_view(buf, static_cast<size_t>(std::to_chars(buf, buf + 10, number).ptr - buf));
}

// The name of group `number` when its own cannot serve: "*A" and the number. Into `name`.
void GeneratedName(uint32_t number, std::string& name) {
  char buf[10];
  name.assign("*A");
  name.append(Digits(number, buf));
}

// True for "*A" and a number without leading zero (any letter case): the form
// of the generated names, which belongs to the group of that number alone.
bool IsGeneratedForm(std::string_view key) {
  if (key.size() < 3 || key[0] != '*' || key[1] != 'A' || key[2] == '0') return false;
  return std::all_of(key.begin() + 2, key.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A set of group names found by their keys (NameKey), exact and compact: the
// names as given back to back in one string, each after its length (one byte,
// or 255 and four bytes), in the order added, found through an
// open-addressing table of their offsets (at most three quarters full) with a
// byte of each key's hash beside each in the same slot, so that a search
// reads one slot and no name but the one it finds. A million names cost their
// bytes and about 12 bytes each, not a hash node and a string apiece.
class NameSet {
 public:
  // Room for names of `bytes` bytes in all, lengths included, so that they
  // are not moved as they come (room never used is never touched).
  void ReserveKeys(size_t bytes) { keys_.reserve(bytes); }
  size_t KeyBytes() const { return keys_.size(); }
  // Adds `name`, whose key is `key` (never empty): true when no name of that
  // key was there before.
  bool Insert(std::string_view key, std::string_view name) {
    if ((count_ + 1) * 4 > size_ * 3) Grow();
    const uint64_t hash = HashOf(key);
    const size_t i = Find(key, hash);
    if (TagAt(i) != kEmpty) return false;
    if (keys_.size() + name.size() + 5 > UINT32_MAX) throw std::bad_alloc();  // offsets are 32-bit
    Place(i, static_cast<uint32_t>(keys_.size()), TagOf(hash));
    if (name.size() < kLongKey) {
      keys_.push_back(static_cast<char>(name.size()));
    } else {
      const auto length = static_cast<uint32_t>(name.size());
      char bytes[4];
      std::memcpy(bytes, &length, 4);
      keys_.push_back(static_cast<char>(kLongKey));
      keys_.append(bytes, 4);
    }
    keys_.append(name);
    ++count_;
    return true;
  }
  // The names in the order added: the one at `offset` (0 for the first), and
  // `offset` moved to the next.
  std::string_view NameAt(size_t& offset) const { return KeyAt(static_cast<uint32_t>(offset), &offset); }

 private:
  static constexpr uint8_t kEmpty = 0;      // the tag of an empty slot
  static constexpr uint8_t kLongKey = 255;  // a length byte: four bytes of length follow
  static constexpr size_t kSlot = 5;        // a slot: the name's offset (4 bytes), its tag
  // A hash of the key's bytes, eight at a time, mixed so that both its low
  // bits (the slot) and its top byte (the tag) depend on every byte.
  static uint64_t HashOf(std::string_view key) {
    uint64_t h = 0x9E3779B97F4A7C15u * (key.size() + 1);
    size_t i = 0;
    for (; i + 8 <= key.size(); i += 8) {
      uint64_t word;
      std::memcpy(&word, key.data() + i, 8);
      h = (h ^ word) * 0xFF51AFD7ED558CCDu;
      h ^= h >> 32;
    }
    uint64_t rest = 0;
    for (unsigned shift = 0; i < key.size(); ++i, shift += 8) rest |= uint64_t{static_cast<uint8_t>(key[i])} << shift;
    h = (h ^ rest) * 0xC4CEB9FE1A85EC53u;
    h ^= h >> 29;
    h *= 0xFF51AFD7ED558CCDu;
    return h ^ (h >> 32);
  }
  // The top byte of a key's hash, never kEmpty.
  static uint8_t TagOf(uint64_t hash) {
    const auto tag = static_cast<uint8_t>(hash >> 56);
    return tag == kEmpty ? 1 : tag;
  }
  uint8_t TagAt(size_t i) const { return slots_[i * kSlot + 4]; }
  uint32_t OffsetAt(size_t i) const {
    uint32_t offset;
    std::memcpy(&offset, &slots_[i * kSlot], 4);
    return offset;
  }
  void Place(size_t i, uint32_t offset, uint8_t tag) {
    std::memcpy(&slots_[i * kSlot], &offset, 4);
    slots_[i * kSlot + 4] = tag;
  }
  // The key at `offset` of `keys_`, and the offset after it.
  std::string_view KeyAt(uint32_t offset, size_t* end = nullptr) const {
    const auto length = static_cast<uint8_t>(keys_[offset]);
    size_t start = offset + 1, size = length;
    if (length == kLongKey) {
      uint32_t longLength;
      std::memcpy(&longLength, keys_.data() + offset + 1, 4);
      start = offset + 5;
      size = longLength;
    }
    if (end) *end = start + size;
    return std::string_view(keys_).substr(start, size);
  }
  // The slot that holds the name of key `key`, or the empty slot where it would go.
  size_t Find(std::string_view key, uint64_t hash) const {
    const size_t mask = size_ - 1;
    const uint8_t tag = TagOf(hash);
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      const uint8_t t = TagAt(i);
      if (t == kEmpty || (t == tag && SameNameIgnoringCase(KeyAt(OffsetAt(i)), key))) return i;
    }
  }
  // Twice the slots, the names placed anew in the order stored: they are read
  // one after another, not from wherever the old slots sent them.
  void Grow() {
    size_ = size_ == 0 ? 16 : size_ * 2;
    slots_.reset();  // the names tell where they go: the old slots can go first
    slots_.reset(new uint8_t[size_ * kSlot]());  // every tag kEmpty
    std::string key;
    for (size_t offset = 0, end; offset < keys_.size(); offset = end) {
      NameKey(KeyAt(static_cast<uint32_t>(offset), &end), key);
      const uint64_t hash = HashOf(key);
      Place(Find(key, hash), static_cast<uint32_t>(offset), TagOf(hash));
    }
  }

  std::string keys_;  // the names
  std::unique_ptr<uint8_t[]> slots_;  // size_ of them, a power of two
  size_t size_ = 0;
  size_t count_ = 0;
};

}  // namespace

// The dictionary names given so far, and the number of their groups.
struct GroupNames {
  uint32_t count = 0;
  NameSet used;  // one name a group, in group order, found by NameKey
  std::string key, generated;  // room for the name at hand
};

namespace {

// The dictionary name of the next group in dictionary order (groups count
// from 1): its own name when it is the first group with that name; "*A" and
// its number when its name is empty, was used before, or has the generated
// form of another group's number. The view lasts until the next call or `name`.
std::string_view UniqueName(GroupNames& names, std::string_view name) {
  const uint32_t number = ++names.count;
  NameKey(name, names.key);
  const std::string_view key = names.key;
  char buf[10];
  const bool usable = !key.empty() && (!IsGeneratedForm(key) || key.substr(2) == Digits(number, buf));
  if (usable && names.used.Insert(key, name)) return name;
  GeneratedName(number, names.generated);
  names.used.Insert(names.generated, names.generated);
  return names.generated;
}

}  // namespace

void GroupMemberTable::Add(uint32_t number, uint64_t handle) {
  if (entries_.size() >= kNone) throw std::bad_alloc();
  const auto index = static_cast<uint32_t>(entries_.size());
  entries_.push_back({Member(handle), index});  // a ring of one
  if (number >= last_.size()) last_.resize(size_t{number} + 1, kNone);  // grows by doubling past its room
  uint32_t& last = last_[number];
  if (last != kNone) {
    entries_[index].next = entries_[last].next;  // the first, after the new last
    entries_[last].next = index;
  }
  last = index;
}

uint32_t GroupMemberTable::Member(uint64_t handle) {
  if (entries_.empty() && far_.empty()) base_ = handle;
  if (handle >= base_ && handle - base_ < kFar) return static_cast<uint32_t>(handle - base_);
  if (far_.size() >= kFar) throw std::bad_alloc();
  far_.push_back(handle);
  return static_cast<uint32_t>(far_.size() - 1) | kFar;
}

bool GroupMemberTable::FindAndTake(uint32_t number, uint64_t& member) {
  if (number >= last_.size() || last_[number] == kNone) return false;
  uint32_t& last = last_[number];
  const uint32_t first = entries_[last].next;
  member = Handle(entries_[first].member);
  if (first == last) {
    last = kNone;  // that was the only one left
  } else {
    entries_[last].next = entries_[first].next;
  }
  return true;
}

void GroupList::PutValue(uint64_t value, uint8_t flags) {
  if (flags & kOpens) ++groups_;
  auto first = static_cast<uint8_t>(flags | (value & 0x1F) << 2);
  value >>= 5;
  if (value == 0) {
    bytes_.push_back(static_cast<char>(first));
    return;
  }
  bytes_.push_back(static_cast<char>(first | 0x80));
  for (; value >= 0x80; value >>= 7) bytes_.push_back(static_cast<char>((value & 0x7F) | 0x80));
  bytes_.push_back(static_cast<char>(value));
}

void GroupList::Put(uint64_t handle, uint8_t flags) {
  // The difference modulo 2^64 as a signed number, zig-zag: small either way.
  const auto difference = static_cast<int64_t>(handle - last_);
  last_ = handle;
  PutValue((static_cast<uint64_t>(difference) << 1) ^ static_cast<uint64_t>(difference >> 63), flags);
}

bool GroupList::Reader::Next(bool& opens, bool& vertex, uint64_t& value) {
  const std::string& bytes = list_.bytes_;
  if (pos_ >= bytes.size()) return false;
  auto byte = static_cast<uint8_t>(bytes[pos_++]);
  opens = byte & kOpens;
  vertex = byte & kVertex;
  uint64_t v = (byte >> 2) & 0x1F;
  for (int shift = 5; byte & 0x80; shift += 7) {
    byte = static_cast<uint8_t>(bytes[pos_++]);
    v |= static_cast<uint64_t>(byte & 0x7F) << shift;
  }
  if (vertex) {
    value = v;
    return true;
  }
  last_ += (v >> 1) ^ (~(v & 1) + 1);
  value = last_;
  return true;
}

namespace {

// A group's name: the text of its point's name or its block's key up to the
// first comma (the field a record of the group record files gives).
std::string_view NameField(std::string_view text) { return text.substr(0, text.find(',')); }

// A name's length: one byte, or 255 and four bytes.
constexpr uint8_t kLongName = 255;

}  // namespace

void DrawingGroups::NameList::Add(std::string_view name) {
  if (name.size() < kLongName) {
    bytes_.push_back(static_cast<char>(name.size()));
  } else {
    const auto length = static_cast<uint32_t>(std::min<size_t>(name.size(), UINT32_MAX));
    char bytes[4];
    std::memcpy(bytes, &length, 4);
    bytes_.push_back(static_cast<char>(kLongName));
    bytes_.append(bytes, 4);
    name = name.substr(0, length);
  }
  bytes_.append(name);
}

std::string_view DrawingGroups::NameList::Next(size_t& at) const {
  size_t length = static_cast<uint8_t>(bytes_[at++]);
  if (length == kLongName) {
    uint32_t longLength;
    std::memcpy(&longLength, bytes_.data() + at, 4);
    at += 4;
    length = longLength;
  }
  const std::string_view name = std::string_view(bytes_).substr(at, length);
  at += length;
  return name;
}

void DrawingGroups::OpenPointGroup(uint64_t nameLabel, std::string_view name, int32_t number) {
  pointNames_.Add(NameField(name));
  points_.Open(nameLabel);
  if (level2_) members_.Add(static_cast<uint32_t>(number), nameLabel);
}

void DrawingGroups::PointMarker(uint64_t marker, int32_t number, bool inGroup) {
  if (inGroup) points_.Add(marker);
  // Height labels stay out of the table: only a point's name label and marker join parcels.
  if (level2_) members_.Add(static_cast<uint32_t>(number), marker);
}

void DrawingGroups::AddToPointGroup(uint64_t handle) { points_.Add(handle); }

void DrawingGroups::OpenParcelGroup(uint64_t polyline, std::string_view key) {
  parcelNames_.Add(NameField(key));
  parcels_.Open(polyline);
}

void DrawingGroups::ParcelVertex(int32_t number) {
  if (level2_) parcels_.AddVertex(static_cast<uint32_t>(number));
}

void DrawingGroups::AddToParcelGroup(uint64_t handle) { parcels_.Add(handle); }

void DrawingGroups::WriteDictionaryEntries(LineWriter& out, HandleCounter& handles) {
  // Point groups come first, then parcel groups; each name is made unique
  // among those before it. A footer with "$A2" more than once names them
  // all again, alike.
  GroupNames names;
  names.used.ReserveKeys(pointNames_.Bytes() + parcelNames_.Bytes());
  g0_ = handles.last;
  for (const NameList* list : {&pointNames_, &parcelNames_}) {
    for (size_t at = 0; at < list->Bytes();) {
      DxfPair(out, "  3", UniqueName(names, list->Next(at)));
      DxfPair(out, "350", NextHandle(handles));
    }
  }
  named_ = true;
}

namespace {

// Text laid out in a block of its own and handed to the writer when full:
// the many short pieces of the GROUP objects go out in a few large moves.
class BlockOut {
 public:
  explicit BlockOut(LineWriter& out) : out_(out) {}
  BlockOut(const BlockOut&) = delete;
  BlockOut& operator=(const BlockOut&) = delete;
  void Put(std::string_view text) {
    if (static_cast<size_t>(std::end(block_) - at_) < text.size()) {
      Flush();
      if (text.size() > sizeof block_) return out_.Raw(text);
    }
    at_ = std::copy(text.begin(), text.end(), at_);
  }
  void Flush() {
    out_.Raw(std::string_view(block_, static_cast<size_t>(at_ - block_)));
    at_ = block_;
  }

 private:
  LineWriter& out_;
  char block_[1 << 14];
  char* at_ = block_;
};

}  // namespace

void DrawingGroups::WriteGroupObjects(LineWriter& out, HandleCounter& handles) {
  // Without dictionary entries before them, the groups take the handles
  // after the counter's (which stays where it is).
  if (!named_) g0_ = handles.last;
  // The lines between a group's handle and its first member are the same in
  // every group: written once, copied into each.
  LineWriter headLines{LineWriter::InMemory{}};
  DxfPair(headLines, "102", "{ACAD_REACTORS");
  DxfPair(headLines, "330", owner_);
  DxfPair(headLines, "102", "}");
  DxfPair(headLines, "330", owner_);
  DxfPair(headLines, "100", "AcDbGroup");
  DxfPair(headLines, "300", "");
  DxfPair(headLines, " 70", "     1");
  DxfPair(headLines, " 71", "     1");
  const std::string head = std::move(headLines.Buffer());
  // Every group: "  0" GROUP, "  5" its handle, the head, and a "340" pair per member.
  BlockOut block(out);
  char digits[16];
  uint64_t g = g0_;
  bool first = true;
  auto member = [&](bool opens, uint64_t handle) {
    if (opens) {
      block.Put(first ? "  0\r\nGROUP\r\n  5\r\n" : "\r\n  0\r\nGROUP\r\n  5\r\n");
      first = false;
      block.Put(HandleText(++g, digits));
      block.Put("\r\n");
      block.Put(head);
      block.Put("340\r\n");
    } else {
      block.Put("\r\n340\r\n");
    }
    block.Put(HandleText(handle, digits));
  };
  TakeVertexMembers();
  bool opens = false, vertex = false;
  uint64_t value = 0;
  for (const GroupList* list : {&points_, &parcels_})
    for (GroupList::Reader r(*list); r.Next(opens, vertex, value);) member(opens, value);
  if (!first) block.Put("\r\n");
  block.Flush();
}

void DrawingGroups::TakeVertexMembers() {
  if (!level2_ || membersTaken_) return;
  // Each vertex in parcel order: every point member of its number that a
  // parcel before did not take.
  GroupList resolved;
  bool opens = false, vertex = false;
  uint64_t value = 0;
  for (GroupList::Reader r(parcels_); r.Next(opens, vertex, value);) {
    if (!vertex) {
      if (opens) resolved.Open(value);
      else resolved.Add(value);
      continue;
    }
    uint64_t member;
    while (members_.FindAndTake(static_cast<uint32_t>(value), member)) resolved.Add(member);
  }
  parcels_ = std::move(resolved);
  members_ = GroupMemberTable();
  membersTaken_ = true;
}

}  // namespace kv
