#include "dxf/Groups.h"

#include <algorithm>
#include <array>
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

// A name's length before its bytes: one byte, or 255 and four bytes.
constexpr uint8_t kLongName = 255;

// Appends `name` after its length to `bytes`.
void PutName(std::string& bytes, std::string_view name) {
  if (name.size() < kLongName) {
    bytes.push_back(static_cast<char>(name.size()));
  } else {
    const auto length = static_cast<uint32_t>(std::min<size_t>(name.size(), UINT32_MAX));
    char four[4];
    std::memcpy(four, &length, 4);
    bytes.push_back(static_cast<char>(kLongName));
    bytes.append(four, 4);
    name = name.substr(0, length);
  }
  bytes.append(name);
}

// The name at `at` of `bytes` (as PutName puts it); `at` moves past it.
std::string_view NameAt(std::string_view bytes, size_t& at) {
  size_t length = static_cast<uint8_t>(bytes[at++]);
  if (length == kLongName) {
    uint32_t longLength;
    std::memcpy(&longLength, bytes.data() + at, 4);
    at += 4;
    length = longLength;
  }
  const std::string_view name = bytes.substr(at, length);
  at += length;
  return name;
}

// A set of group names found by their keys (NameKey), exact and compact: an
// open-addressing table (at most three quarters full) of where each name
// stands, with a byte of its key's hash beside it in the same slot, so that a
// search reads one slot and no name but the one it finds. The names stay where
// they are (the lists of names as given, of which the set takes an offset);
// only the names it makes up itself are kept here. A million names cost
// about 7 bytes each, not a hash node and a string apiece.
class NameSet {
 public:
  // Names stand in these texts, each as PutName puts it: a name is
  // referred to by its text's index and its offset there.
  static constexpr uint32_t kTexts = 3;
  explicit NameSet(std::array<const std::string*, kTexts - 1> texts) : texts_(texts) {}
  // Room for `names` names, so that the table does not grow as they come.
  void Reserve(size_t names) {
    size_t size = 16;
    while (size * 3 < names * 4 + 4) size *= 2;
    if (size > size_) Rehash(size);
  }
  // Adds the name at `offset` of text `text`, whose key is `key` (never
  // empty): true when no name of that key was there before.
  bool Insert(std::string_view key, uint32_t text, size_t offset) { return Add(key, Ref(text, offset)); }
  // Adds `name`, kept here: true when no name of its key was there before.
  bool InsertOwn(std::string_view key, std::string_view name) {
    if ((count_ + 1) * 4 > size_ * 3) Rehash(size_ == 0 ? 16 : size_ * 2);
    const uint64_t hash = HashOf(key);
    const size_t i = Find(key, hash);
    if (TagAt(i) != kEmpty) return false;
    const uint32_t ref = Ref(kTexts - 1, own_.size());
    PutName(own_, name);
    Place(i, ref, TagOf(hash));
    ++count_;
    return true;
  }

 private:
  static constexpr uint8_t kEmpty = 0;  // the tag of an empty slot
  static constexpr size_t kSlot = 5;    // a slot: where the name stands (4 bytes), its tag
  static constexpr uint32_t kOffsetBits = 30;
  static uint32_t Ref(uint32_t text, size_t offset) {
    if (offset >> kOffsetBits) throw std::bad_alloc();  // a text of a gigabyte of names
    return text << kOffsetBits | static_cast<uint32_t>(offset);
  }
  bool Add(std::string_view key, uint32_t ref) {
    if ((count_ + 1) * 4 > size_ * 3) Rehash(size_ == 0 ? 16 : size_ * 2);
    const uint64_t hash = HashOf(key);
    const size_t i = Find(key, hash);
    if (TagAt(i) != kEmpty) return false;
    Place(i, ref, TagOf(hash));
    ++count_;
    return true;
  }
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
  uint32_t RefAt(size_t i) const {
    uint32_t ref;
    std::memcpy(&ref, &slots_[i * kSlot], 4);
    return ref;
  }
  void Place(size_t i, uint32_t ref, uint8_t tag) {
    std::memcpy(&slots_[i * kSlot], &ref, 4);
    slots_[i * kSlot + 4] = tag;
  }
  // The name a slot refers to.
  std::string_view NameOf(uint32_t ref) const {
    const uint32_t text = ref >> kOffsetBits;
    size_t at = ref & ((uint32_t{1} << kOffsetBits) - 1);
    return NameAt(text == kTexts - 1 ? own_ : *texts_[text], at);
  }
  // The slot that holds the name of key `key`, or the empty slot where it would go.
  size_t Find(std::string_view key, uint64_t hash) const {
    const size_t mask = size_ - 1;
    const uint8_t tag = TagOf(hash);
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      const uint8_t t = TagAt(i);
      if (t == kEmpty || (t == tag && SameNameIgnoringCase(NameOf(RefAt(i)), key))) return i;
    }
  }
  // `size` slots, the names placed anew.
  void Rehash(size_t size) {
    std::unique_ptr<uint8_t[]> old = std::move(slots_);
    const size_t oldSize = size_;
    size_ = size;
    slots_.reset(new uint8_t[size_ * kSlot]());  // every tag kEmpty
    std::string key;
    for (size_t i = 0; i < oldSize; ++i) {
      if (old[i * kSlot + 4] == kEmpty) continue;
      uint32_t ref;
      std::memcpy(&ref, &old[i * kSlot], 4);
      NameKey(NameOf(ref), key);
      const uint64_t hash = HashOf(key);
      Place(Find(key, hash), ref, TagOf(hash));
    }
  }

  std::array<const std::string*, kTexts - 1> texts_;  // the lists of names as given
  std::string own_;  // the names made up here
  std::unique_ptr<uint8_t[]> slots_;  // size_ of them, a power of two
  size_t size_ = 0;
  size_t count_ = 0;
};

}  // namespace

// The dictionary names given so far, and the number of their groups.
struct GroupNames {
  uint32_t count = 0;
  NameSet used;  // one name a group, found by NameKey
  std::string key, generated;  // room for the name at hand
  explicit GroupNames(std::array<const std::string*, NameSet::kTexts - 1> texts) : used(texts) {}
};

namespace {

// The dictionary name of the next group in dictionary order (groups count
// from 1), whose name as given stands at `offset` of text `text`: its own
// name when it is the first group with that name; "*A" and its number when
// its name is empty, was used before, or has the generated form of another
// group's number. The view lasts until the next call or the text changes.
std::string_view UniqueName(GroupNames& names, uint32_t text, size_t offset, std::string_view name) {
  const uint32_t number = ++names.count;
  NameKey(name, names.key);
  const std::string_view key = names.key;
  char buf[10];
  const bool usable = !key.empty() && (!IsGeneratedForm(key) || key.substr(2) == Digits(number, buf));
  if (usable && names.used.Insert(key, text, offset)) return name;
  GeneratedName(number, names.generated);
  names.used.InsertOwn(names.generated, names.generated);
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

}  // namespace

void DrawingGroups::NameList::Add(std::string_view name) { PutName(bytes_, name); }

std::string_view DrawingGroups::NameList::Next(size_t& at) const { return NameAt(bytes_, at); }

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
  GroupNames names({&pointNames_.Bytes(), &parcelNames_.Bytes()});
  names.used.Reserve(Count());
  g0_ = handles.last;
  uint32_t text = 0;
  for (const NameList* list : {&pointNames_, &parcelNames_}) {
    for (size_t at = 0; at < list->Bytes().size();) {
      const size_t offset = at;
      const std::string_view name = list->Next(at);
      DxfPair(out, "  3", UniqueName(names, text, offset, name));
      DxfPair(out, "350", NextHandle(handles));
    }
    ++text;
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
