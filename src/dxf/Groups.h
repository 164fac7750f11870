// Groups of entities: read back the group record files of a run and write the
// group dictionary entries and the GROUP objects into the footer.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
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
  // Room for `entries` entries and keys up to the point number `highestNumber`,
  // when they are known ahead: the table then never grows by doubling.
  void Reserve(size_t entries, uint32_t highestNumber);
  void Add(std::string_view key, std::string_view member);
  // The same with the member's handle already read from its text.
  void Add(std::string_view key, uint64_t member);
  // Takes the first entry not yet taken whose key equals `key`: true and its
  // member handle, or false when there is none.
  bool FindAndTake(std::string_view key, std::string& member);
  size_t Size() const { return entries_.size(); }

 private:
  static constexpr uint32_t kNone = UINT32_MAX;
  // 12 bytes an entry: a table of millions stays a third smaller than with
  // the padding of a 64-bit member.
#pragma pack(push, 4)
  struct Entry {
    uint64_t member;        // the member's handle (handles are hexadecimal)
    uint32_t next = kNone;  // the next entry with the same key
  };
#pragma pack(pop)
  struct Chain {
    uint32_t first = kNone;  // the first entry not yet taken
    uint32_t last = kNone;
  };
  Chain& ChainOf(std::string_view key);
  Chain* FindChain(std::string_view key);
  std::vector<Entry> entries_;
  // Keys that are point numbers as written (decimal, no leading zero) index
  // `byNumber_` directly; any other key goes through `byKey_`.
  std::vector<Chain> byNumber_;
  std::unordered_map<std::string, Chain> byKey_;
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

// Writes the groups of one footer. Point groups (one per name label, with the
// point's marker and height label) come first, in the order of the first
// group record file; then, with parcel lines drawn, parcel groups (one per
// polyline, with its lot labels and, at group level 2, the name labels and
// markers of its vertices), in the order of the second file.
class GroupWriter {
 public:
  GroupWriter(const std::string& outputName, const ConversionOptions& opt, HandleCounter& handles);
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
  void WritePointGroups(LineWriter& out, HandleCounter& g);
  void WriteParcelGroups(LineWriter& out, HandleCounter& g);
  void OpenGroup(LineWriter& out, std::string_view handle, std::string_view firstMember);
  // True when every handle strictly between `a` and `b` belongs to a record
  // of the first file: no entity without a record was written in between.
  bool OnlyRecordedBetween(std::string_view a, std::string_view b) const;

  std::string gr1_, gr2_;
  const ConversionOptions& opt_;
  HandleCounter& handles_;
  uint64_t g0_;        // the counter before the first group handle
  std::string owner_;  // the group dictionary's handle
  std::string groupHead_;  // a GROUP object's lines after its handle, up to the members
  GroupMemberTable members_;
  // What the dictionary entries saw of the first file, for sizing the member
  // table: the records that go into it and the highest point number as key.
  size_t memberRecords_ = 0;
  uint32_t highestNumber_ = 0;
  HandleSet recorded1_;  // handles of the first file
};

}  // namespace kv
