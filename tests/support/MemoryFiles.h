// A file system in memory, for tests and the fuzzing harness (kv::UseFiles):
// the program's own file calls, with no file on any disk. It keeps what a run
// writes as a disk would, down to what a power cut leaves: the bytes of each
// file as they were when it was last flushed (Sync), and the names of each
// folder as they were when it was last flushed (SyncFolder), or the names as
// they are (a file system that writes its names ahead of the data). A disk
// that fills is a limit of room; each call is logged.
//
// Paths are plain strings; a folder is a path ending in '/' made with
// AddFolder ("" and "/" always exist); the folder of a path is its part up to
// its last '/'.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "text/File.h"

namespace kvtest {

class MemoryFiles : public kv::FileSystem {
 public:
  struct Node;  // a file's bytes

  MemoryFiles();
  ~MemoryFiles() override;

  void AddFolder(const std::string& folder);
  // A file as if written long ago (on stable storage, its name too).
  void Put(const std::string& path, const std::string& bytes);
  // A FIFO, a device or a socket of that name.
  void PutSpecial(const std::string& path, kv::FileKind kind);
  void MarkReadOnly(const std::string& path);
  // The bytes of the file `path`; false when there is none.
  bool Get(const std::string& path, std::string& bytes) const;
  // The names of the files in `folder`, sorted.
  std::vector<std::string> Names(const std::string& folder) const;
  // Empties the whole file system but its folders; or only `folder`. Either
  // forgets that room ran out.
  void Clear();
  void Clear(const std::string& folder);
  // At most this many bytes in all files together: a write past them writes
  // what fits and fails (ENOSPC). kv::kToTheEnd: no limit.
  void SetRoom(uint64_t bytes);
  // A write failed for lack of room since the last Clear.
  bool RoomRanOut() const;
  // What a power cut leaves: every file's bytes as last flushed (none when it
  // never was), and with `namesAsFlushed` every folder's names as last
  // flushed; otherwise the names as they are.
  void PowerCut(bool namesAsFlushed);
  // After `calls` more calls that change or read something, the power is gone:
  // every call fails (EIO) until PowerCut.
  void CutPowerAfter(uint64_t calls);
  // The calls that changed or read something so far (writes included).
  uint64_t Calls() const;

  // Every call, in order: "open-read P", "create P", "empty P", "remove P",
  // "rename A B", "sync P" (the path the file was made under), "sync-folder F",
  // "lock P", "unlock P"; failed calls are not logged.
  std::vector<std::string> Log() const;
  void ClearLog();
  void KeepLog(bool keep);  // kept unless told otherwise

  std::unique_ptr<kv::File> OpenToRead(const std::string& path) override;
  std::unique_ptr<kv::File> CreateNew(const std::string& path) override;
  std::unique_ptr<kv::File> CreateOrEmpty(const std::string& path) override;
  kv::FileKind KindOf(const std::string& path, bool followLinks) override;
  bool IsReadOnly(const std::string& path) override;
  bool SameFile(const std::string& a, const std::string& b) override;
  bool Remove(const std::string& path) override;
  bool Rename(const std::string& from, const std::string& to) override;
  bool SyncFolder(const std::string& folder) override;
  bool List(const std::string& folder, std::string_view prefix, std::vector<std::string>& names) override;
  std::unique_ptr<kv::HeldLock> Lock(const std::string& path, bool& busy) override;
  bool NameFits(const std::string& path) override;
  std::string NameKey(std::string_view name) override { return std::string(name); }

 private:
  class OpenFile;
  class Held;
  friend class OpenFile;
  friend class Held;
  // Under the lock; a lack of memory loses the entry.
  void Note(std::string_view what, std::string_view path, std::string_view to = {}) noexcept;
  bool FolderExists(const std::string& path) const;
  static std::string FolderPart(const std::string& path);

  mutable std::mutex mutex_;
  // Sets of names with a comparator of their own (std::less<>): the fuzzing
  // harness links libFuzzer, built without exceptions, whose copy of the
  // std::set<std::string> insertion the linker may take, and that copy leaks
  // the node when the name's allocation fails.
  using NameSet = std::set<std::string, std::less<>>;
  NameSet folders_;
  std::map<std::string, std::shared_ptr<Node>> names_;    // as they are
  std::map<std::string, std::shared_ptr<Node>> durable_;  // as last flushed
  std::map<std::string, kv::FileKind> special_;
  NameSet readOnly_, locked_;
  uint64_t room_ = kv::kToTheEnd, used_ = 0;
  bool roomRanOut_ = false;
  uint64_t calls_ = 0, cutAfter_ = kv::kToTheEnd;
  bool Dead() const { return calls_ >= cutAfter_; }  // under the lock
  std::vector<std::string> log_;
  bool logging_ = true;
};

// Puts `files` in place of the system's file system for its lifetime.
class UsingFiles {
 public:
  explicit UsingFiles(kv::FileSystem& files) { kv::UseFiles(&files); }
  ~UsingFiles() { kv::UseFiles(nullptr); }
  UsingFiles(const UsingFiles&) = delete;
  UsingFiles& operator=(const UsingFiles&) = delete;
};

}  // namespace kvtest
