/*
 * An in-memory file system for tests, with power cuts and a full disk. Each file is a shared Node
 * holding its current bytes and the bytes last synced. names_ maps paths to nodes as they are now,
 * and durable_ maps them as of the last SyncFolder. Open handles share the node with these maps,
 * so a file that is removed or renamed stays usable through its handle. PowerCut rolls contents
 * back to the synced bytes, and optionally the names back to durable_. Every call takes mutex_,
 * and most fail with EIO while Dead() holds.
 */
#include "MemoryFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace kvtest {

// data is what reads see and flushed is the copy made by Sync. createdAs stays the creation path
// after a rename, so sync log lines name the file as it was created.
struct MemoryFiles::Node {
  std::string data;
  std::string flushed;    // the bytes on stable storage
  std::string createdAs;  // for the log
};

// A handle of a file; every call under the file system's lock. A lack of
// memory fails the call (ENOMEM), as an error of the device would.
class MemoryFiles::OpenFile : public kv::File {
 public:
  OpenFile(MemoryFiles& files, std::shared_ptr<Node> node, bool writable)
      : files_(files), node_(std::move(node)), writable_(writable) {}

  // Reads stop at the end of the file. On a 15-byte file, offset 10 with size 8 gives got 5, and
  // an offset at or past the end gives got 0 and still returns true.
  bool ReadAt(uint64_t offset, char* into, size_t size, size_t& got) override {
    std::lock_guard lock(files_.mutex_);
    got = 0;
    if (files_.Dead()) return Fail(EIO);
    if (!node_) return Fail(EBADF);
    const std::string& d = node_->data;
    if (offset < d.size()) {
      got = static_cast<size_t>(std::min<uint64_t>(size, d.size() - offset));
      std::memcpy(into, d.data() + offset, got);
    }
    ++files_.calls_;
    return true;
  }
  bool WriteAt(uint64_t offset, const char* bytes, size_t size) override {
    std::lock_guard lock(files_.mutex_);
    if (files_.Dead()) return Fail(EIO);
    if (!node_ || !writable_) return Fail(EBADF);
    std::string& d = node_->data;
    const uint64_t end = offset + size;
    const uint64_t grows = end > d.size() ? end - d.size() : 0;
    // room is the unused part of the byte budget. room_ set to kToTheEnd means there is no limit.
    const uint64_t room = files_.room_ == kv::kToTheEnd ? kv::kToTheEnd : files_.room_ - files_.used_;
    // A full disk takes what fits, then fails.
    const uint64_t fits = grows <= room ? size : (d.size() + room > offset ? d.size() + room - offset : 0);
    try {
      if (offset + fits > d.size()) d.resize(static_cast<size_t>(offset + fits), '\0');
    } catch (const std::bad_alloc&) {
      return Fail(ENOMEM);
    }
    std::memcpy(d.data() + offset, bytes, static_cast<size_t>(fits));
    // Only the growth that fitted is charged, never more than room. Overwriting existing bytes
    // costs nothing.
    files_.used_ += std::min(grows, room);
    ++files_.calls_;
    if (fits == size) return true;
    files_.roomRanOut_ = true;
    return Fail(ENOSPC);
  }
  bool Size(uint64_t& size) override {
    std::lock_guard lock(files_.mutex_);
    if (!node_) return Fail(EBADF);
    size = node_->data.size();
    return true;
  }
  // Sync makes the contents survive PowerCut, but not the name. The name needs SyncFolder.
  bool Sync() override {
    std::lock_guard lock(files_.mutex_);
    if (files_.Dead()) return Fail(EIO);
    if (!node_) return Fail(EBADF);
    try {
      node_->flushed = node_->data;
      files_.Note("sync", node_->createdAs);
    } catch (const std::bad_alloc&) {
      return Fail(ENOMEM);
    }
    return true;
  }
  // Only the handle's owner closes it, once no other thread writes through
  // it; no lock is taken (a handle dropped while the lock is held, when a
  // call fails for lack of memory, must not wait for it).
  bool Close() override {
    // Later calls through this handle fail with EBADF. The node lives on while a map still holds
    // it.
    node_.reset();
    return true;
  }

 private:
  static bool Fail(int reason) {
    errno = reason;
    return false;
  }
  MemoryFiles& files_;
  std::shared_ptr<Node> node_;
  bool writable_;
};

class MemoryFiles::Held : public kv::HeldLock {
 public:
  Held(MemoryFiles& files, std::string path) : files_(files), path_(std::move(path)) {}
  // Only a lock that was actually taken removes its path from locked_ and its lock file from
  // names_.
  ~Held() override {
    if (!taken) return;
    std::lock_guard lock(files_.mutex_);
    if (files_.Dead()) return;  // the lock file stays, as a killed run leaves it
    files_.locked_.erase(path_);
    files_.names_.erase(path_);
    files_.Note("unlock", path_);
  }
  bool taken = false;

 private:
  MemoryFiles& files_;
  std::string path_;
};

MemoryFiles::MemoryFiles() = default;
MemoryFiles::~MemoryFiles() = default;

// "a/b/c" gives "a/b/" and "c" gives "", so folder keys always end in '/'.
std::string MemoryFiles::FolderPart(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// Paths at the top level or directly under "/" need no AddFolder.
bool MemoryFiles::FolderExists(const std::string& path) const {
  const std::string folder = FolderPart(path);
  return folder.empty() || folder == "/" || folders_.count(folder) > 0;
}

// Every noted operation counts toward calls_, even with logging off. A failure to store the entry
// is swallowed, so logging never fails a call.
void MemoryFiles::Note(std::string_view what, std::string_view path, std::string_view to) noexcept {
  ++calls_;
  if (!logging_) return;
  try {
    std::string entry(what);
    entry.append(" ").append(path);
    if (!to.empty()) entry.append(" ").append(to);
    log_.push_back(std::move(entry));
  } catch (...) {
  }
}

void MemoryFiles::AddFolder(const std::string& folder) {
  std::lock_guard lock(mutex_);
  // Stored with a trailing slash, so it matches what FolderPart returns.
  folders_.insert(folder.empty() || folder.back() == '/' ? folder : folder + "/");
}

void MemoryFiles::Put(const std::string& path, const std::string& bytes) {
  std::lock_guard lock(mutex_);
  auto node = std::make_shared<Node>();
  // A seeded file is already flushed and present in durable_, so it survives any PowerCut. Put
  // does not check room_, but it does replace the old size in used_.
  node->data = node->flushed = bytes;
  node->createdAs = path;
  if (auto it = names_.find(path); it != names_.end()) used_ -= it->second->data.size();
  used_ += bytes.size();
  names_[path] = node;
  durable_[path] = node;
  special_.erase(path);
}

// The path stops being a regular file. OpenToRead then fails with EISDIR for Folder and ENODEV for
// any other kind.
void MemoryFiles::PutSpecial(const std::string& path, kv::FileKind kind) {
  std::lock_guard lock(mutex_);
  names_.erase(path);
  durable_.erase(path);
  special_[path] = kind;
}

void MemoryFiles::MarkReadOnly(const std::string& path) {
  std::lock_guard lock(mutex_);
  readOnly_.insert(path);
}

bool MemoryFiles::Get(const std::string& path, std::string& bytes) const {
  std::lock_guard lock(mutex_);
  auto it = names_.find(path);
  if (it == names_.end()) return false;
  bytes = it->second->data;
  return true;
}

// The folder must be given with its trailing slash. Names come back relative to it, special
// entries included, in sorted order.
std::vector<std::string> MemoryFiles::Names(const std::string& folder) const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> names;
  for (const auto& [path, node] : names_)
    if (FolderPart(path) == folder) names.push_back(path.substr(folder.size()));
  for (const auto& [path, kind] : special_)
    if (FolderPart(path) == folder) names.push_back(path.substr(folder.size()));
  std::sort(names.begin(), names.end());
  return names;
}

// Folders, the log, locks and the power limit are kept.
void MemoryFiles::Clear() {
  std::lock_guard lock(mutex_);
  names_.clear();
  durable_.clear();
  special_.clear();
  readOnly_.clear();
  used_ = 0;
  roomRanOut_ = false;
}

void MemoryFiles::Clear(const std::string& folder) {
  std::lock_guard lock(mutex_);
  for (auto it = names_.begin(); it != names_.end();) {
    if (FolderPart(it->first) != folder) {
      ++it;
      continue;
    }
    // The room taken by each dropped file is given back to the budget.
    used_ -= it->second->data.size();
    readOnly_.erase(it->first);
    it = names_.erase(it);
  }
  std::erase_if(durable_, [&](const auto& entry) { return FolderPart(entry.first) == folder; });
  std::erase_if(special_, [&](const auto& entry) { return FolderPart(entry.first) == folder; });
  roomRanOut_ = false;
}

bool MemoryFiles::RoomRanOut() const {
  std::lock_guard lock(mutex_);
  return roomRanOut_;
}

void MemoryFiles::SetRoom(uint64_t bytes) {
  std::lock_guard lock(mutex_);
  room_ = bytes;
}

uint64_t MemoryFiles::Calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

void MemoryFiles::CutPowerAfter(uint64_t calls) {
  std::lock_guard lock(mutex_);
  // The limit counts from the current calls_, so n means n more counted calls.
  cutAfter_ = calls_ + calls;
}

void MemoryFiles::PowerCut(bool namesAsFlushed) {
  std::lock_guard lock(mutex_);
  cutAfter_ = kv::kToTheEnd;
  // With namesAsFlushed, names created or removed since the last SyncFolder are undone. Without
  // it, only the contents roll back.
  if (namesAsFlushed) names_ = durable_;
  used_ = 0;
  for (auto& [path, node] : names_) {
    node->data = node->flushed;
    // used_ is rebuilt from the rolled-back contents, because unsynced growth is lost.
    used_ += node->data.size();
  }
  // Any lock held before the cut can be taken again.
  locked_.clear();
}

std::vector<std::string> MemoryFiles::Log() const {
  std::lock_guard lock(mutex_);
  return log_;
}

void MemoryFiles::KeepLog(bool keep) {
  std::lock_guard lock(mutex_);
  logging_ = keep;
}

void MemoryFiles::ClearLog() {
  std::lock_guard lock(mutex_);
  log_.clear();
}

namespace {
// Sets errno and yields the failure value in a single return statement.
template <class T>
T Failed(int reason, T value) {
  errno = reason;
  return value;
}
}  // namespace

std::unique_ptr<kv::File> MemoryFiles::OpenToRead(const std::string& path) {
  try {
    std::lock_guard lock(mutex_);
    if (Dead()) return Failed(EIO, nullptr);
    // Special entries and folders are checked before regular names, so a path that is both a
    // folder and a file reads as a folder.
    if (auto s = special_.find(path); s != special_.end())
      return Failed(s->second == kv::FileKind::Folder ? EISDIR : ENODEV, nullptr);
    if (folders_.count(path) || folders_.count(path + "/")) return Failed(EISDIR, nullptr);
    auto it = names_.find(path);
    if (it == names_.end()) return Failed(ENOENT, nullptr);
    auto file = std::make_unique<OpenFile>(*this, it->second, false);
    Note("open-read", path);
    return file;
  } catch (const std::bad_alloc&) {
    return Failed(ENOMEM, nullptr);
  }
}

std::unique_ptr<kv::File> MemoryFiles::CreateNew(const std::string& path) {
  try {
    std::lock_guard lock(mutex_);
    if (Dead()) return Failed(EIO, nullptr);
    if (!FolderExists(path)) return Failed(ENOENT, nullptr);
    if (names_.count(path) || special_.count(path) || folders_.count(path + "/")) return Failed(EEXIST, nullptr);
    auto node = std::make_shared<Node>();
    node->createdAs = path;
    auto file = std::make_unique<OpenFile>(*this, node, true);
    Note("create", path);
    // The new name is visible at once, but it is not durable until SyncFolder covers its folder.
    names_[path] = node;
    return file;
  } catch (const std::bad_alloc&) {
    return Failed(ENOMEM, nullptr);
  }
}

std::unique_ptr<kv::File> MemoryFiles::CreateOrEmpty(const std::string& path) {
  try {
    std::lock_guard lock(mutex_);
    if (Dead()) return Failed(EIO, nullptr);
    if (!FolderExists(path)) return Failed(ENOENT, nullptr);
    if (special_.count(path) || folders_.count(path + "/")) return Failed(EISDIR, nullptr);
    auto it = names_.find(path);
    std::shared_ptr<Node> node;
    // An existing node is emptied in place, so other open handles see it empty too. Its flushed
    // bytes stay until the next Sync.
    if (it != names_.end()) {
      node = it->second;
      used_ -= node->data.size();
      node->data.clear();
    } else {
      node = std::make_shared<Node>();
      node->createdAs = path;
    }
    auto file = std::make_unique<OpenFile>(*this, node, true);
    Note("empty", path);
    names_[path] = node;
    return file;
  } catch (const std::bad_alloc&) {
    return Failed(ENOMEM, nullptr);
  }
}

// The second argument is ignored.
kv::FileKind MemoryFiles::KindOf(const std::string& path, bool) {
  std::lock_guard lock(mutex_);
  if (auto s = special_.find(path); s != special_.end()) return s->second;
  if (path.empty() || path == "/" || folders_.count(path) || folders_.count(path + "/")) return kv::FileKind::Folder;
  return names_.count(path) ? kv::FileKind::Regular : kv::FileKind::None;
}

bool MemoryFiles::IsReadOnly(const std::string& path) {
  std::lock_guard lock(mutex_);
  // A path marked read-only counts only while a regular file has that name.
  return names_.count(path) && readOnly_.count(path);
}

bool MemoryFiles::SameFile(const std::string& a, const std::string& b) {
  std::lock_guard lock(mutex_);
  auto ia = names_.find(a), ib = names_.find(b);
  // Two names on one node are one file. Otherwise only identical paths match.
  if (ia != names_.end() && ib != names_.end()) return ia->second == ib->second;
  return a == b;
}

bool MemoryFiles::Remove(const std::string& path) {
  std::lock_guard lock(mutex_);
  if (Dead()) return Failed(EIO, false);
  auto it = names_.find(path);
  if (it == names_.end()) return Failed(ENOENT, false);
  // The room comes back once no handle holds the file.
  used_ -= it->second->data.size();
  names_.erase(it);
  Note("remove", path);
  return true;
}

bool MemoryFiles::Rename(const std::string& from, const std::string& to) {
  try {
    std::lock_guard lock(mutex_);
    if (Dead()) return Failed(EIO, false);
    auto it = names_.find(from);
    if (it == names_.end()) return Failed(ENOENT, false);
    if (folders_.count(to) || folders_.count(to + "/")) return Failed(EISDIR, false);
    if (!FolderExists(to)) return Failed(ENOENT, false);
    std::shared_ptr<Node> node = it->second;
    auto old = names_.find(to);
    // The target's bytes are freed when it is replaced. The source's bytes stay charged because
    // its node is unchanged.
    const uint64_t freed = old != names_.end() ? old->second->data.size() : 0;
    // The target is inserted before the source is erased, so an allocation failure here leaves the
    // source name in place.
    names_[to] = node;
    used_ -= freed;
    names_.erase(from);
    special_.erase(to);
    Note("rename", from, to);
    return true;
  } catch (const std::bad_alloc&) {
    return Failed(ENOMEM, false);
  }
}

bool MemoryFiles::SyncFolder(const std::string& folder) {
  try {
    std::lock_guard lock(mutex_);
    if (Dead()) return Failed(EIO, false);
    // All the folder's names or none: made aside, then put in place (a lack
    // of memory on the way leaves the names as last flushed).
    auto next = durable_;
    for (auto it = next.begin(); it != next.end();) {
      if (FolderPart(it->first) == folder) it = next.erase(it);
      else ++it;
    }
    // Names in the folder are copied as they are now, so removed names drop out of durable_ and
    // new ones enter it.
    for (const auto& [path, node] : names_)
      if (FolderPart(path) == folder) next[path] = node;
    durable_.swap(next);
    Note("sync-folder", folder);
    return true;
  } catch (const std::bad_alloc&) {
    return Failed(ENOMEM, false);
  }
}

// Matches are appended to names, which is not cleared first. Special entries are skipped and the
// order follows the map. The call always succeeds.
bool MemoryFiles::List(const std::string& folder, std::string_view prefix, std::vector<std::string>& names) {
  std::lock_guard lock(mutex_);
  for (const auto& [path, node] : names_) {
    if (FolderPart(path) != folder) continue;
    std::string_view name = std::string_view(path).substr(folder.size());
    if (name.substr(0, prefix.size()) == prefix) names.emplace_back(name);
  }
  return true;
}

std::unique_ptr<kv::HeldLock> MemoryFiles::Lock(const std::string& path, bool& busy) {
  busy = false;
  try {
    // Everything that can throw is allocated before mutex_ is taken.
    auto held = std::make_unique<Held>(*this, path);
    auto node = std::make_shared<Node>();
    node->createdAs = path;
    std::lock_guard lock(mutex_);
    if (Dead()) return Failed(EIO, nullptr);
    if (!FolderExists(path)) return Failed(ENOENT, nullptr);
    // A second Lock on a held path sets busy and fails with EAGAIN.
    if (locked_.count(path)) {
      busy = true;
      return Failed(EAGAIN, nullptr);
    }
    locked_.insert(path);
    try {
      // The lock file shows up as an empty regular file. If inserting it throws, the path is
      // unmarked, so a failed Lock leaves nothing held.
      names_[path] = node;
    } catch (...) {
      locked_.erase(path);
      throw;
    }
    held->taken = true;
    Note("lock", path);
    return held;
  } catch (const std::bad_alloc&) {
    return Failed(ENOMEM, nullptr);
  }
}

bool MemoryFiles::NameFits(const std::string& path) {
  const size_t slash = path.rfind('/');
  // Only the last component is measured. It must be 255 bytes or fewer, and the folder part is not
  // limited.
  return (slash == std::string::npos ? path.size() : path.size() - slash - 1) <= 255;
}

}  // namespace kvtest
