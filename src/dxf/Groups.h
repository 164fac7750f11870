// Groups of entities: collected in memory as the drawing's entities are
// given their handles, and written into the footer as the group dictionary's
// entries and the GROUP objects.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dxf/DxfLines.h"

namespace kv {

// The point members (name labels and markers) that parcel groups take in at
// group level 2, found by point number: each number's members are taken in
// the order stored, each once. A lookup costs the same for a million points
// as for ten, and the table grows as needed: it never runs full, so no member
// is ever refused (no 2008 report).
class GroupMemberTable {
 public:
  void Add(uint32_t number, uint64_t member);
  // Takes the first member of `number` not yet taken: true and its handle,
  // or false when there is none.
  bool FindAndTake(uint32_t number, uint64_t& member);
  size_t Size() const { return entries_.size(); }

 private:
  static constexpr uint32_t kNone = UINT32_MAX;
  // 8 bytes an entry. The entries of a number form a ring: the number names
  // its last entry, whose `next` is the first not yet taken.
  struct Entry {
    uint32_t member;  // the member's handle (Handle)
    uint32_t next;    // the next entry of the same number
  };
  // A handle as an entry holds it: its distance from the first handle added,
  // or (top bit set) its index among the handles kept whole, in `far_`.
  static constexpr uint32_t kFar = uint32_t{1} << 31;
  uint32_t Member(uint64_t handle);
  uint64_t Handle(uint32_t member) const { return member & kFar ? far_[member & ~kFar] : base_ + member; }
  std::vector<Entry> entries_;
  uint64_t base_ = 0;          // the first handle added
  std::vector<uint64_t> far_;  // handles below it or 2^31 and more above it
  std::vector<uint32_t> last_;  // by number: its last entry, kNone when none is left
};

// The members of a list of groups in order, packed as the difference from
// the member before (a byte or two a member): a member's handle, or at group
// level 2 the number of a vertex whose point members join when the GROUP
// objects are written.
class GroupList {
 public:
  // A new group whose first member is `handle`; then its further members.
  void Open(uint64_t handle) { Put(handle, kOpens); }
  void Add(uint64_t handle) { Put(handle, 0); }
  void AddVertex(uint32_t number) { PutValue(number, kVertex); }
  size_t Groups() const { return groups_; }

  // Reads the list from its start, member by member.
  class Reader {
   public:
    explicit Reader(const GroupList& list) : list_(list) {}
    // False after the last member. `opens`: the member is its group's first;
    // `vertex`: `value` is a vertex's point number, else a member's handle.
    bool Next(bool& opens, bool& vertex, uint64_t& value);

   private:
    const GroupList& list_;
    size_t pos_ = 0;
    uint64_t last_ = 0;
  };

 private:
  // The first byte of a member: bit 0 opens a group, bit 1 marks a vertex's
  // number (the value as it is), bits 2 to 6 the value's lowest 5 bits, bit 7
  // more bytes (7 bits each, lowest first). A handle's value is the difference
  // from the last handle, zig-zag coded.
  static constexpr uint8_t kOpens = 1, kVertex = 2;
  void Put(uint64_t handle, uint8_t flags);
  void PutValue(uint64_t value, uint8_t flags);
  std::string bytes_;
  uint64_t last_ = 0;
  size_t groups_ = 0;
};

// The groups of one drawing, in the order of the footer: point groups (one
// per name label, with the point's marker and height label) as the points
// come, then parcel groups (one per polyline that opens one, with its lot
// labels and, at group level 2, the name labels and markers of its
// vertices). Each member is added as its entity is given its handle.
class DrawingGroups {
 public:
  explicit DrawingGroups(bool level2) : level2_(level2) {}
  DrawingGroups(const DrawingGroups&) = delete;
  DrawingGroups& operator=(const DrawingGroups&) = delete;

  // A point's name label opens the point's group, named after the point's name.
  void OpenPointGroup(uint64_t nameLabel, std::string_view name, int32_t number);
  // The point's marker: a member of the group its own name label opened
  // (`inGroup`); at level 2 it waits, as the name label does, for the first
  // parcel that has the point as a vertex.
  void PointMarker(uint64_t marker, int32_t number, bool inGroup);
  // A member of the point group opened last (the point's height label).
  void AddToPointGroup(uint64_t handle);
  // A polyline opens the parcel's group, named after the block's key.
  void OpenParcelGroup(uint64_t polyline, std::string_view key);
  // A vertex of the parcel group opened last: at level 2 its point's name
  // label and marker join that group, unless a parcel before took them.
  void ParcelVertex(int32_t number);
  // A member of the parcel group opened last (a lot label).
  void AddToParcelGroup(uint64_t handle);
  // Groups opened so far: one group handle each in the footer.
  uint64_t Count() const { return points_.Groups() + parcels_.Groups(); }

  // The handle that the GROUP objects name as their owner: the group
  // dictionary's. Empty until set.
  void SetOwner(std::string_view dictionaryHandle) { owner_ = dictionaryHandle; }
  // One "  3" name / "350" handle pair per group, the handles given out from
  // `handles` (the group handles). A name is the text of the point's name or
  // the block's key up to its first comma; names are unique: a group whose
  // name is empty or was used before (ASCII letter case aside) is named "*A"
  // and its number among all groups.
  void WriteDictionaryEntries(LineWriter& out, HandleCounter& handles);
  // One GROUP object per group, with the handles of the entries above (the
  // entries are written first, or the handles are given out here).
  void WriteGroupObjects(LineWriter& out, HandleCounter& handles);

 private:
  // The names of a list's groups as given, each after its length, until
  // the dictionary entries make them unique.
  class NameList {
   public:
    void Add(std::string_view name);
    // The next name from byte `at` on; `at` moves past it.
    std::string_view Next(size_t& at) const;
    const std::string& Bytes() const { return bytes_; }

   private:
    std::string bytes_;
  };

  bool level2_;
  GroupList points_, parcels_;
  NameList pointNames_, parcelNames_;
  GroupMemberTable members_;  // at level 2
  std::string owner_;
  uint64_t g0_ = 0;  // the counter before the first group handle
  bool named_ = false;  // the dictionary entries are written
  bool membersTaken_ = false;  // the vertices' point members are in `parcels_`
  // At level 2: each vertex of `parcels_` replaced by the point members it takes.
  void TakeVertexMembers();
};

}  // namespace kv
