// Groups of entities: read back the group record files of a run and write the
// group dictionary entries and the GROUP objects into the footer.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "dxf/DxfLines.h"

namespace kv {

// The point members (name labels and markers) that parcel groups take in at
// group level 2. Entries are kept in the order stored and found by key (the
// point number, cut to 6 characters), so a lookup costs the same for a
// million points as for ten. The table grows as needed: unlike a table of
// fixed size it never runs full, so no member is ever refused (no 2008 report).
class GroupMemberTable {
 public:
  void Clear();
  // Room for up to `entries` entries and every key of a point number, when a
  // bound is known ahead: the table then never moves. Room that stays unused
  // is never touched, and costs no memory.
  void Reserve(size_t entries);
  void Add(std::string_view key, std::string_view member);
  // The same with the member's handle already read from its text.
  void Add(std::string_view key, uint64_t member);
  // Takes the first entry not yet taken whose key equals `key`: true and its
  // member handle, or false when there is none.
  bool FindAndTake(std::string_view key, uint64_t& member);
  size_t Size() const { return entries_.size(); }

 private:
  static constexpr uint32_t kNone = UINT32_MAX;
  // 8 bytes an entry. The entries of a key form a ring: the key names its
  // last entry, whose `next` is the first not yet taken.
  struct Entry {
    uint32_t member;  // the member's handle (Handle)
    uint32_t next;    // the next entry with the same key
  };
  // A handle as an entry holds it: its distance from the first handle added,
  // or (top bit set) its index among the handles kept whole, in `far_`.
  static constexpr uint32_t kFar = uint32_t{1} << 31;
  uint32_t Member(uint64_t handle);
  uint64_t Handle(uint32_t member) const { return member & kFar ? far_[member & ~kFar] : base_ + member; }
  uint32_t& LastOf(std::string_view key);
  uint32_t* FindLast(std::string_view key);
  std::vector<Entry> entries_;
  uint64_t base_ = 0;          // the first handle added
  std::vector<uint64_t> far_;  // handles below it or 2^31 and more above it
  // Keys that are point numbers as written (decimal, no leading zero) index
  // `byNumber_` directly; any other key goes through `byKey_`. Each gives the
  // key's last entry, kNone when none is left.
  std::vector<uint32_t> byNumber_;
  std::unordered_map<std::string, uint32_t> byKey_;
};

// A set of handles, for telling whether every handle between two others
// belongs to it: one bit per handle from the lowest inserted to the highest,
// and the number of bits set before every 512 of them, so the count between
// two handles costs the same at any distance (a few bytes per thousand handles
// instead of eight per handle).
class HandleSet {
 public:
  void Clear();
  void Insert(uint64_t handle);
  // Counts the bits of every 512; once, after the last Insert.
  void Finish();
  // The number of handles of the set strictly between `a` and `b` (a < b).
  uint64_t CountBetween(uint64_t a, uint64_t b) const;

 private:
  // The number of handles of the set below `handle`.
  uint64_t CountBelow(uint64_t handle) const;
  static constexpr size_t kWordsPerRank = 8;  // 512 bits
  uint64_t base_ = 0;              // the handle of the first bit, a multiple of 64
  std::vector<uint64_t> words_;    // bit h - base_ stands for handle h
  std::vector<uint64_t> ranks_;    // bits set in the words before each 8 of them
};

// The groups of one footer as the record files give them, kept between the
// reading of the files (for the dictionary entries) and the writing of the
// GROUP objects, so that each file is read once: every member's handle in
// group order, packed as the difference from the member before it (a few
// bytes a member, about one for the members of a point group).
class GroupList {
 public:
  void Clear();
  // Room for `bytes` bytes of members (more are taken as they come).
  void Reserve(size_t bytes) { bytes_.reserve(bytes); }
  // A new group whose first member is `handle`; then its further members.
  void Open(uint64_t handle) { Put(handle, kOpens); }
  void Add(uint64_t handle) { Put(handle, 0); }
  // The same for a member whose record holds its handle in another form than
  // the counter writes (not upper-case hexadecimal without leading zeros): its
  // text is kept and written as it is.
  void OpenText(std::string_view text) { PutText(text, kOpens); }
  void AddText(std::string_view text) { PutText(text, 0); }
  size_t Groups() const { return groups_; }

  // Reads the list from its start, member by member.
  class Reader {
   public:
    explicit Reader(const GroupList& list) : list_(list) {}
    // False after the last member. `opens`: the member is its group's first;
    // `kept`: its handle as written when that was kept as text, else null
    // and `handle` its value.
    bool Next(bool& opens, uint64_t& handle, const std::string*& kept);
    // The same with the handle as written (as HandleText writes a value).
    bool Next(bool& opens, std::string_view& text);

   private:
    const GroupList& list_;
    size_t pos_ = 0;
    uint64_t last_ = 0;
    char buf_[16];
  };

 private:
  // The first byte of a member: bit 0 opens a group, bit 1 marks a kept text
  // (the value is then its index), bits 2 to 6 the value's lowest 5 bits, bit 7
  // more bytes (7 bits each, lowest first). The value of a handle is the
  // difference from the last handle, zig-zag coded.
  static constexpr uint8_t kOpens = 1, kText = 2;
  void Put(uint64_t handle, uint8_t flags);
  void PutText(std::string_view text, uint8_t flags);
  void PutValue(uint64_t value, uint8_t flags);
  std::string bytes_;
  std::vector<std::string> texts_;
  uint64_t last_ = 0;
  size_t groups_ = 0;
};

struct GroupNames;  // the dictionary names given so far

// The point groups of the first group record file as read so far: their
// names, members and the reading's state.
struct PointGroups;
struct PointGroupsDeleter {
  void operator()(PointGroups* groups) const;
};
using PointGroupsPtr = std::unique_ptr<PointGroups, PointGroupsDeleter>;

// Reads the first group record file while the pass still writes it, on a
// thread of its own, so that the footer finds its point groups read. The pass
// tells how many of the file's bytes are written out (Written) and when it is
// complete (Closed). The file's lines are read as LineReader reads them.
class PointGroupFeed {
 public:
  // `sizeHint`: about as many bytes as the file may reach (the SIMA file's
  // size), for room taken ahead.
  PointGroupFeed(std::string gr1Path, const ConversionOptions& opt, uint64_t sizeHint);
  ~PointGroupFeed();  // stops the reading
  PointGroupFeed(const PointGroupFeed&) = delete;
  PointGroupFeed& operator=(const PointGroupFeed&) = delete;
  // The file's first `bytes` bytes are written out.
  void Written(uint64_t bytes);
  // The file is complete: `bytes` bytes.
  void Closed(uint64_t bytes);
  // Waits until the whole file is read, and gives its point groups; rethrows
  // what stopped the reading. Null when no thread could be started: the file
  // is then read where the groups are needed.
  PointGroupsPtr Take();

 private:
  void Work();
  std::string path_;
  PointGroupsPtr groups_;
  std::mutex mutex_;
  std::condition_variable more_;
  uint64_t written_ = 0;  // under the lock
  bool closed_ = false, stopping_ = false;
  std::exception_ptr failure_;
  std::thread worker_;
};

// Writes the groups of one footer. Point groups (one per name label, with the
// point's marker and height label) come first, in the order of the first
// group record file; then, with parcel lines drawn, parcel groups (one per
// polyline, with its lot labels and, at group level 2, the name labels and
// markers of its vertices), in the order of the second file. Each file is read
// once, for the dictionary entries; the GROUP objects are written from what
// that reading kept (GroupList).
class GroupWriter {
 public:
  // `feed`, when given, reads the first file (it is taken once).
  GroupWriter(const std::string& outputName, const ConversionOptions& opt, HandleCounter& handles,
              PointGroupFeed* feed = nullptr);
  // The handle that the GROUP objects name as their owner: the group
  // dictionary's. Empty until set.
  void SetOwner(std::string_view dictionaryHandle) { owner_ = dictionaryHandle; }
  // One "  3" name / "350" handle pair per group; allocates the group handles.
  // Names are unique: a group whose name is empty or was used before (ASCII
  // letter case aside) is named "*A" and its number among all groups.
  void WriteDictionaryEntries(LineWriter& out);
  // One GROUP object per group, with the handles of the entries above.
  void WriteGroupObjects(LineWriter& out);

 private:
  // Reads both record files into `groups_`, writing the dictionary entries
  // into `dictionary` when given.
  void ReadGroups(LineWriter* dictionary);
  PointGroupsPtr ReadPointGroups();
  // One "  3" name / "350" handle pair per point group.
  void WritePointDictionary(LineWriter& out, const PointGroups& points);
  void ReadParcelGroups(LineWriter* dictionary, GroupNames& names);

  std::string gr1_, gr2_;
  const ConversionOptions& opt_;
  HandleCounter& handles_;
  PointGroupFeed* feed_;
  uint64_t g0_;        // the counter before the first group handle
  std::string owner_;  // the group dictionary's handle
  GroupList groups_;
  bool read_ = false;  // `groups_` holds the files' groups
  // While the files are read: the point members of parcel groups (level 2)
  // and the handles of the first file.
  GroupMemberTable members_;
  HandleSet recorded1_;
};

}  // namespace kv
