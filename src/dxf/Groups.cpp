#include "dxf/Groups.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "text/Errors.h"
#include "text/Fields.h"
#include "text/File.h"
#include "text/LineReader.h"
#include "text/ShiftJis.h"

namespace kv {

namespace {

// Point members are found by the first 6 characters of their key.
constexpr size_t kKeyLength = 6;
constexpr uint32_t kHighestNumber = 999999;  // the highest key of 6 digits

// One line of a group record file, split at its commas: the kind, the handle
// and the next two fields ("" when the line has fewer). Every group name is a
// field cut at its first comma, so no field needs the rest of the line.
struct GroupRecord {
  RecordKind kind = RecordKind::NameLabel;
  std::string_view handle, third, fourth;
};

// The kind of a record from its line: the text before the first comma, an
// integer (a record that has none stops the run). The kinds are written as one
// digit, read here without the general parse.
RecordKind KindOf(std::string_view line) {
  if (!line.empty() && line[0] >= '0' && line[0] <= '9' && (line.size() == 1 || line[1] == ','))
    return static_cast<RecordKind>(line[0] - '0');
  return static_cast<RecordKind>(ParseStrictInt(line.substr(0, line.find(','))));
}

GroupRecord ReadRecord(std::string_view line) {
  // The fields are short: one look at each byte costs less than a search per field.
  std::string_view f[4];
  size_t start = 0;
  int n = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] != ',') continue;
    f[n++] = line.substr(start, i - start);
    start = i + 1;
    if (n == 4) break;
  }
  if (n < 4) f[n] = line.substr(start);
  return {KindOf(f[0]), f[1], f[2], f[3]};
}

void OpenRecords(LineReader& in, const std::string& path) {
  if (!in.Open(path)) ThrowCannotOpen(path);
}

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
  base_ = 0;
  far_.clear();
  byNumber_.clear();
  byKey_.clear();
}

uint32_t& GroupMemberTable::LastOf(std::string_view key) {
  uint32_t n;
  if (!CanonicalNumber(key, n)) return byKey_.try_emplace(std::string(key), kNone).first->second;
  if (n >= byNumber_.size()) byNumber_.resize(size_t{n} + 1, kNone);  // grows by doubling past its room
  return byNumber_[n];
}

uint32_t* GroupMemberTable::FindLast(std::string_view key) {
  uint32_t n;
  if (CanonicalNumber(key, n)) return n < byNumber_.size() ? &byNumber_[n] : nullptr;
  auto it = byKey_.find(std::string(key));
  return it == byKey_.end() ? nullptr : &it->second;
}

void GroupMemberTable::Reserve(size_t entries) {
  entries_.reserve(entries);
  byNumber_.reserve(kHighestNumber + 1);
}

uint32_t GroupMemberTable::Member(uint64_t handle) {
  if (entries_.empty() && far_.empty()) base_ = handle;
  if (handle >= base_ && handle - base_ < kFar) return static_cast<uint32_t>(handle - base_);
  if (far_.size() >= kFar) throw std::bad_alloc();
  far_.push_back(handle);
  return static_cast<uint32_t>(far_.size() - 1) | kFar;
}

void GroupMemberTable::Add(std::string_view key, std::string_view member) {
  uint64_t handle;
  if (ParseHandle(member, handle)) Add(key, handle);  // no handle, nothing to list
}

void GroupMemberTable::Add(std::string_view key, uint64_t handle) {
  if (entries_.size() >= kNone) throw std::bad_alloc();
  const auto index = static_cast<uint32_t>(entries_.size());
  entries_.push_back({Member(handle), index});  // a ring of one
  uint32_t& last = LastOf(key.substr(0, kKeyLength));
  if (last != kNone) {
    entries_[index].next = entries_[last].next;  // the first, after the new last
    entries_[last].next = index;
  }
  last = index;
}

bool GroupMemberTable::FindAndTake(std::string_view key, uint64_t& member) {
  if (key.size() > kKeyLength) return false;  // stored keys are never longer
  uint32_t* last = FindLast(key);
  if (!last || *last == kNone) return false;
  const uint32_t first = entries_[*last].next;
  member = Handle(entries_[first].member);
  if (first == *last) {
    *last = kNone;  // that was the only one left
  } else {
    entries_[*last].next = entries_[first].next;
  }
  return true;
}

void HandleSet::Clear() {
  base_ = 0;
  words_.clear();
  ranks_.clear();
}

void HandleSet::Insert(uint64_t handle) {
  const uint64_t word = handle / 64;  // among all handles
  if (words_.empty()) {
    base_ = word * 64;
  } else if (handle < base_) {
    // A pass writes its handles in ascending order. Any other order grows the
    // set downwards by at least its size, so that it moves a few times only.
    const uint64_t first = base_ / 64;
    const uint64_t more = std::max<uint64_t>(first - word, std::min<uint64_t>(words_.size(), first));
    words_.insert(words_.begin(), more, 0);
    base_ -= more * 64;
  }
  const uint64_t index = word - base_ / 64;
  if (index >= words_.size()) words_.resize(index + 1);
  words_[index] |= uint64_t{1} << (handle % 64);
}

void HandleSet::Finish() {
  ranks_.assign(words_.size() / kWordsPerRank + 1, 0);
  uint64_t count = 0;
  for (size_t i = 0; i < words_.size(); ++i) {
    if (i % kWordsPerRank == 0) ranks_[i / kWordsPerRank] = count;
    count += static_cast<uint64_t>(std::popcount(words_[i]));
  }
  // The last count stands after the last word when the words fill all their 8s.
  if (words_.size() % kWordsPerRank == 0) ranks_.back() = count;
}

uint64_t HandleSet::CountBelow(uint64_t handle) const {
  if (words_.empty() || handle <= base_) return 0;
  const uint64_t bit = std::min<uint64_t>(handle - base_, words_.size() * 64);
  const size_t word = bit / 64;
  const size_t start = word / kWordsPerRank * kWordsPerRank;
  uint64_t count = ranks_[word / kWordsPerRank];
  for (size_t i = start; i < word; ++i) count += static_cast<uint64_t>(std::popcount(words_[i]));
  if (bit % 64 != 0) count += static_cast<uint64_t>(std::popcount(words_[word] & ((uint64_t{1} << (bit % 64)) - 1)));
  return count;
}

uint64_t HandleSet::CountBetween(uint64_t a, uint64_t b) const { return CountBelow(b) - CountBelow(a + 1); }

void GroupList::Clear() {
  bytes_.clear();
  texts_.clear();
  last_ = 0;
  groups_ = 0;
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

void GroupList::PutText(std::string_view text, uint8_t flags) {
  PutValue(texts_.size(), flags | kText);
  texts_.emplace_back(text);
}

bool GroupList::Reader::Next(bool& opens, uint64_t& handle, const std::string*& kept) {
  const std::string& bytes = list_.bytes_;
  if (pos_ >= bytes.size()) return false;
  auto byte = static_cast<uint8_t>(bytes[pos_++]);
  opens = byte & kOpens;
  const bool text = byte & kText;
  uint64_t value = (byte >> 2) & 0x1F;
  for (int shift = 5; byte & 0x80; shift += 7) {
    byte = static_cast<uint8_t>(bytes[pos_++]);
    value |= static_cast<uint64_t>(byte & 0x7F) << shift;
  }
  if (text) {
    kept = &list_.texts_[value];
    return true;
  }
  kept = nullptr;
  last_ += (value >> 1) ^ (~(value & 1) + 1);
  handle = last_;
  return true;
}

bool GroupList::Reader::Next(bool& opens, std::string_view& text) {
  uint64_t handle = 0;
  const std::string* kept = nullptr;
  if (!Next(opens, handle, kept)) return false;
  text = kept ? std::string_view(*kept) : HandleText(handle, buf_);
  return true;
}

// The handle of a record, read as ParseHandle reads it: false when its text
// is none. `counterForm`: the text is as the counter writes it (upper-case
// hexadecimal without leading zeros), so that the number gives it back.
static bool ReadHandle(std::string_view text, uint64_t& handle, bool& counterForm) {
  if (text.empty() || text.size() > 16) return false;
  uint64_t h = 0;
  bool upper = true;
  for (char c : text) {
    unsigned d;
    if (c >= '0' && c <= '9') {
      d = static_cast<unsigned>(c - '0');
    } else if (c >= 'A' && c <= 'F') {
      d = static_cast<unsigned>(c - 'A' + 10);
    } else if (c >= 'a' && c <= 'f') {
      d = static_cast<unsigned>(c - 'a' + 10);
      upper = false;
    } else {
      return false;
    }
    h = h * 16 + d;
  }
  handle = h;
  counterForm = upper && (text[0] != '0' || text.size() == 1);
  return true;
}

// A point's records follow one another: name label, marker, height label,
// each at most once. A marker or height label joins the group opened by the
// name label just before it, when it is of the same point; one of a point
// without a name label joins no group (it would land in the previous point's).
// Every name label opens a group and takes its dictionary name.
struct PointGroups {
  GroupNames names;  // the first `groups` of them are the point groups'
  GroupList list;
  GroupMemberTable members;  // at group level 2
  HandleSet recorded1;       // every handle of the file
  uint32_t groups = 0;
  bool level2 = false;
  bool open = false;
  std::string point;  // the point number of the open group
  RecordKind lastKind = RecordKind::NameLabel;

  explicit PointGroups(bool groupLevel2) : level2(groupLevel2) {}
  // Room for a file of about `bytes` bytes: a member record takes at least 6
  // bytes ("1,F," and CR LF), and a name with its length mostly less than its record.
  void Reserve(uint64_t bytes) {
    if (level2) members.Reserve(bytes / 6);
    names.used.ReserveKeys(bytes);
    list.Reserve(bytes / 4);  // the members of a point take a byte or two each
  }
  void Take(std::string_view line) {
    GroupRecord r = ReadRecord(line);
    uint64_t handle = 0;
    bool counterForm = false;
    const bool known = ReadHandle(r.handle, handle, counterForm);
    const bool counted = known && counterForm;
    if (known) recorded1.Insert(handle);
    switch (r.kind) {
      case RecordKind::NameLabel:
        UniqueName(names, r.fourth);
        ++groups;
        if (counted) list.Open(handle);
        else list.OpenText(r.handle);
        open = true;
        point = r.third;
        lastKind = RecordKind::NameLabel;
        if (level2 && known) members.Add(r.third, handle);
        break;
      case RecordKind::Marker:
      case RecordKind::HeightLabel: {
        std::string_view number = r.kind == RecordKind::Marker ? r.third : r.fourth;
        if (open && number == point && r.kind > lastKind) {
          if (counted) list.Add(handle);
          else list.AddText(r.handle);
          lastKind = r.kind;
        } else {
          open = false;
        }
        // Height labels stay out of the table: their key would be the
        // height text, which matches a vertex's point number only by chance.
        if (r.kind == RecordKind::Marker && level2 && known) members.Add(r.third, handle);
        break;
      }
      default:
        break;
    }
  }
};

void PointGroupsDeleter::operator()(PointGroups* groups) const { delete groups; }

GroupWriter::GroupWriter(const std::string& outputName, const ConversionOptions& opt,
                         HandleCounter& handles, PointGroupFeed* feed)
    : gr1_(ChangeExtension(outputName, ".gr1")),
      gr2_(ChangeExtension(outputName, ".gr2")),
      opt_(opt),
      handles_(handles),
      feed_(feed),
      g0_(handles.last) {}

void GroupWriter::WriteDictionaryEntries(LineWriter& out) {
  g0_ = handles_.last;
  ReadGroups(&out);
}

void GroupWriter::ReadGroups(LineWriter* dictionary) {
  groups_.Clear();
  PointGroupsPtr points;
  if (feed_) points = std::exchange(feed_, nullptr)->Take();
  if (!points) points = ReadPointGroups();
  if (dictionary) WritePointDictionary(*dictionary, *points);
  groups_ = std::move(points->list);
  members_ = std::move(points->members);
  recorded1_ = std::move(points->recorded1);
  recorded1_.Finish();
  if (opt_.DrawParcelLines) ReadParcelGroups(dictionary, points->names);
  read_ = true;
  // Only the list is needed from here on.
  members_ = GroupMemberTable();
  recorded1_ = HandleSet();
}

void GroupWriter::WriteGroupObjects(LineWriter& out) {
  if (!read_) ReadGroups(nullptr);  // no dictionary entries before the groups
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
  // Every group: "  0" GROUP, "  5" its handle, the head, and a "340" pair
  // per member. They are laid out in a block of their own, the handles'
  // digits written in place, and the block handed to the writer when full.
  char block[1 << 14];
  char* at = block;
  char* const end = block + sizeof block;
  auto flush = [&] {
    out.Raw(std::string_view(block, static_cast<size_t>(at - block)));
    at = block;
  };
  auto put = [&](std::string_view text) {
    if (static_cast<size_t>(end - at) < text.size()) {
      flush();
      if (text.size() > sizeof block) return out.Raw(text);
    }
    at = std::copy(text.begin(), text.end(), at);
  };
  auto putHandle = [&](uint64_t handle) {  // as HandleText writes it
    if (end - at < 16) flush();
    const int digits = handle == 0 ? 1 : (std::bit_width(handle) + 3) / 4;
    for (int i = digits - 1; i >= 0; --i, handle >>= 4) at[i] = "0123456789ABCDEF"[handle & 15];
    at += digits;
  };
  uint64_t g = g0_;
  GroupList::Reader members(groups_);
  bool opens;
  uint64_t handle = 0;
  const std::string* kept = nullptr;
  bool first = true;
  while (members.Next(opens, handle, kept)) {
    if (opens) {
      put(first ? "  0\r\nGROUP\r\n  5\r\n" : "\r\n  0\r\nGROUP\r\n  5\r\n");
      first = false;
      putHandle(++g);
      put("\r\n");
      put(head);
      put("340\r\n");
    } else {
      put("\r\n340\r\n");
    }
    if (kept) put(*kept);
    else putHandle(handle);
  }
  if (!first) put("\r\n");
  flush();
}


PointGroupsPtr GroupWriter::ReadPointGroups() {
  PointGroupsPtr points(new PointGroups(opt_.GroupLevel2));
  std::string_view line;
  LineReader in;
  OpenRecords(in, gr1_);
  points->Reserve(in.Size());
  while (in.Next(line)) points->Take(line);
  return points;
}

void GroupWriter::WritePointDictionary(LineWriter& out, const PointGroups& points) {
  size_t offset = 0;
  for (uint32_t i = 0; i < points.groups; ++i) {
    DxfPair(out, "  3", points.names.used.NameAt(offset));
    DxfPair(out, "350", NextHandle(handles_));
  }
}

PointGroupFeed::PointGroupFeed(std::string gr1Path, const ConversionOptions& opt, uint64_t sizeHint)
    : path_(std::move(gr1Path)) {
  groups_.reset(new PointGroups(opt.GroupLevel2));
  groups_->Reserve(sizeHint);
  try {
    worker_ = std::thread(&PointGroupFeed::Work, this);
  } catch (...) {
    groups_.reset();  // no thread: the footer reads the file
  }
}

PointGroupFeed::~PointGroupFeed() {
  if (!worker_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  more_.notify_one();
  worker_.join();
}

void PointGroupFeed::Written(uint64_t bytes) {
  {
    std::lock_guard lock(mutex_);
    written_ = bytes;
  }
  more_.notify_one();
}

void PointGroupFeed::Closed(uint64_t bytes) {
  {
    std::lock_guard lock(mutex_);
    written_ = bytes;
    closed_ = true;
  }
  more_.notify_one();
}

PointGroupsPtr PointGroupFeed::Take() {
  if (!worker_.joinable()) return nullptr;
  worker_.join();
  if (failure_) std::rethrow_exception(failure_);
  return std::move(groups_);
}

// Reads the file's bytes as they are written out and takes its lines; the
// text of a line ends at LF, CR or Ctrl-Z, and Ctrl-Z ends the input (as
// LineReader has it).
void PointGroupFeed::Work() {
  try {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(OpenFile(path_, "rb"), &std::fclose);
    if (!in) ThrowCannotOpen(path_);
    std::setvbuf(in.get(), nullptr, _IONBF, 0);
    constexpr size_t kBlock = 1 << 20;
    const std::unique_ptr<char[]> block(new char[kBlock]);
    std::string carry;  // a line not yet ended
    bool ended = false;  // a Ctrl-Z was read
    // One line: `carry` and then `bytes`, without its LF (`lineEnd`: it had one).
    auto takeLine = [&](std::string_view bytes, bool lineEnd) {
      const std::string_view line = carry.empty() ? bytes : std::string_view(carry.append(bytes));
      size_t stop = 0;
      while (stop < line.size() && line[stop] != '\r' && line[stop] != '\x1A') ++stop;
      if (stop == line.size()) {
        if (lineEnd || !line.empty()) groups_->Take(line);
      } else if (line[stop] == '\r') {
        ended = line.find('\x1A', stop) != std::string_view::npos;
        groups_->Take(line.substr(0, stop));
      } else {
        ended = true;
        if (stop > 0) groups_->Take(line.substr(0, stop));
      }
      carry.clear();
    };
    uint64_t read = 0;
    for (;;) {
      uint64_t written;
      bool closed;
      {
        std::unique_lock lock(mutex_);
        more_.wait(lock, [&] { return stopping_ || closed_ || written_ > read; });
        if (stopping_) return;
        written = written_;
        closed = closed_;
      }
      while (read < written && !ended) {
        const size_t n = std::fread(block.get(), 1, static_cast<size_t>(std::min<uint64_t>(written - read, kBlock)), in.get());
        if (n == 0) ThrowCannotOpen(path_);
        read += n;
        std::string_view bytes(block.get(), n);
        while (!bytes.empty() && !ended) {
          const size_t lf = bytes.find('\n');
          if (lf == std::string_view::npos) {
            carry.append(bytes);
            break;
          }
          takeLine(bytes.substr(0, lf), true);
          bytes.remove_prefix(lf + 1);
        }
      }
      if (ended || (closed && read >= written)) break;
    }
    if (!ended && !carry.empty()) takeLine({}, false);
  } catch (...) {
    failure_ = std::current_exception();
  }
}

// A block's records follow one another: polyline head, vertices, SEQEND, lot
// labels. A 2D open line leaves no polyline record, yet takes a handle; its
// lot labels follow the previous block's records, and that unrecorded handle
// between them is what keeps them out of the previous block's group: a lot
// label joins only when every handle between it and the group's latest record
// belongs to a record of the first file. A pass gives every handle out once,
// so the first file names each at most once and its set counts its records.
void GroupWriter::ReadParcelGroups(LineWriter* dictionary, GroupNames& names) {
  std::string_view line;
  LineReader in;
  OpenRecords(in, gr2_);
  names.used.ReserveKeys(names.used.KeyBytes() + in.Size());
  bool open = false;
  bool lastKnown = false;  // the open group's latest record has a handle
  uint64_t last = 0;       // and this is it
  while (in.Next(line)) {
    GroupRecord r = ReadRecord(line);
    uint64_t handle = 0;
    bool counterForm = false;
    const bool known = ReadHandle(r.handle, handle, counterForm);
    const bool counted = known && counterForm;
    switch (r.kind) {
      case RecordKind::Polyline:
        if (dictionary) {
          DxfPair(*dictionary, "  3", UniqueName(names, r.third));
          DxfPair(*dictionary, "350", NextHandle(handles_));
        }
        if (counted) groups_.Open(handle);
        else groups_.OpenText(r.handle);
        open = true;
        lastKnown = known;
        last = handle;
        break;
      case RecordKind::Vertex:
        if (!open) break;
        lastKnown = known;
        last = handle;
        if (opt_.GroupLevel2) {
          uint64_t member;
          while (members_.FindAndTake(r.third, member)) groups_.Add(member);
        }
        break;
      case RecordKind::SeqEnd:
        if (!open) break;
        lastKnown = known;
        last = handle;
        break;
      case RecordKind::LotLabel: {
        // Whether only recorded handles lie between (true when it cannot tell).
        const bool near = !lastKnown || !known || handle <= last ||
                          recorded1_.CountBetween(last, handle) == handle - last - 1;
        if (open && near) {
          if (counted) groups_.Add(handle);
          else groups_.AddText(r.handle);
          lastKnown = known;
          last = handle;
        } else {
          open = false;
        }
        break;
      }
      default:
        break;
    }
  }
}

}  // namespace kv
