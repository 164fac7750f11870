// Files by path, through one file system: the system's own (platform/File_*.cpp),
// or one a test puts in its place (an in-memory one, tests/support).
//
// Paths are held in the system's own 8-bit form: on Linux the bytes of a name
// as the system gives them (UTF-8 as a rule), so that a name given is the name
// written, byte for byte; on Windows code page 932, which the platform layer
// turns into the system's wide names. Texts for the user (messages, the
// window's boxes) are code page 932: PathText and TextPath convert between the
// two, and are nothing on Windows.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

// The result of a copy between files; errno is set on failure.
enum class CopyResult { Done, SourceFailed, TargetFailed };
inline constexpr uint64_t kToTheEnd = UINT64_MAX;

// An open file, read and written at explicit offsets, so that several writers
// share it, each at its own place (on threads of their own). Closed when
// destroyed. Every call returns false (errno set) on failure.
class File {
 public:
  virtual ~File() = default;
  File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Up to `size` bytes from `offset`; `got` is 0 at the end.
  virtual bool ReadAt(uint64_t offset, char* into, size_t size, size_t& got) = 0;
  // Every byte at `offset` (past the end, the gap reads as zeros).
  virtual bool WriteAt(uint64_t offset, const char* bytes, size_t size) = 0;
  virtual bool Size(uint64_t& size) = 0;
  // Everything written so far on stable storage (its data, and its size).
  virtual bool Sync() = 0;
  // Starts writing `size` bytes from `offset` to stable storage without
  // waiting for them, so that a Sync later has less left to wait for. Only a
  // hint: nothing is reported.
  virtual void StartSync(uint64_t offset, uint64_t size) {}
  // Closes (also done by the destructor, without a report).
  virtual bool Close() = 0;
  // Copies `count` bytes of `source` from its byte `from` (fewer at its end)
  // to byte `to` of this file; `copied` counts them. In blocks through memory
  // unless the system copies between the files itself.
  virtual CopyResult CopyFrom(File& source, uint64_t from, uint64_t to, uint64_t count, uint64_t& copied);
};

enum class FileKind {
  None,     // nothing of that name
  Regular,  // a file
  Folder,
  Link,     // a symbolic link (only when links are not followed)
  Pipe,     // a FIFO: read as it comes, never replaced
  Other,    // a device, a socket: nothing a run reads or replaces
};

// A lock held on a name for as long as the object lives.
class HeldLock {
 public:
  virtual ~HeldLock() = default;
};

// What the program asks of a file system.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // A file to read: only a regular file or a pipe is opened (a device or a
  // socket gives errno ENODEV), and never blocks on a pipe without writer.
  virtual std::unique_ptr<File> OpenToRead(const std::string& path) = 0;
  // A new file to write and read back, created only when no file of that name
  // exists (errno EEXIST), never through a link.
  virtual std::unique_ptr<File> CreateNew(const std::string& path) = 0;
  // Creates `path` or empties the file there.
  virtual std::unique_ptr<File> CreateOrEmpty(const std::string& path) = 0;
  virtual FileKind KindOf(const std::string& path, bool followLinks) = 0;
  // A file marked read-only (no write permission on Linux, the read-only
  // attribute on Windows) or that this user cannot write.
  virtual bool IsReadOnly(const std::string& path) = 0;
  // By identity when both exist (device and inode, volume and file index),
  // otherwise by the full paths.
  virtual bool SameFile(const std::string& a, const std::string& b) = 0;
  virtual bool Remove(const std::string& path) = 0;
  // Replaces the name `to` (a file, or a link: never what it points to).
  virtual bool Rename(const std::string& from, const std::string& to) = 0;
  // The renames and removals in `folder` ("" the current one) on stable storage.
  virtual bool SyncFolder(const std::string& folder) = 0;
  // The names in `folder` ("" the current one) that begin with `prefix`.
  virtual bool List(const std::string& folder, std::string_view prefix, std::vector<std::string>& names) = 0;
  // Takes the lock file `path` (made when missing) for this process alone:
  // nullptr with `busy` when another holder has it, nullptr with errno on
  // another failure. Released (and the file removed) when the object goes; a
  // process that ends releases it in any case.
  virtual std::unique_ptr<HeldLock> Lock(const std::string& path, bool& busy) = 0;
  // Whether the last part of `path` is short enough for its folder's file
  // system (255 bytes on Linux, 255 UTF-16 units on Windows, as a rule).
  virtual bool NameFits(const std::string& path) = 0;
  // The bytes that name the same file for every spelling of `name` this file
  // system takes as one (Windows: letters without regard to case).
  virtual std::string NameKey(std::string_view name) = 0;
};

// The system's own file system.
FileSystem& SystemFiles();
// The file system every call below uses: the system's, unless a test put
// another in its place (nullptr: the system's again). Not for use while a
// run goes on.
FileSystem& Files();
void UseFiles(FileSystem* files);

// Shorthands of Files().
inline std::unique_ptr<File> OpenToRead(const std::string& path) { return Files().OpenToRead(path); }
bool FileExists(const std::string& path);  // a regular file
bool IsFolder(const std::string& path);    // links followed
inline bool IsReadOnlyFile(const std::string& path) { return Files().IsReadOnly(path); }
inline bool SameFile(const std::string& a, const std::string& b) { return Files().SameFile(a, b); }
inline bool RemoveFile(const std::string& path) { return Files().Remove(path); }
inline bool RenameFile(const std::string& from, const std::string& to) { return Files().Rename(from, to); }
// Reads a whole file of at most `limit` bytes: false (errno set; EFBIG when it
// holds more) on failure.
bool ReadWholeFile(const std::string& path, std::string& bytes, uint64_t limit);

// A path as a text for the user (code page 932; on Linux a character that code
// page 932 lacks is shown as '?').
std::string PathText(const std::string& path);
// A text (a name typed in the window) as a path: on Linux where code page 932
// stands for several characters (〜 and ～, − and －), the spelling of the
// file or folder that exists wins, and the usual one where none does.
std::string TextPath(const std::string& cp932);
// A code page 932 text that ends a path (".err", "面計表.txt"), in the form
// of paths.
std::string PathTail(std::string_view cp932);

// The name of the file `path` names, without its folder; its folder, with its
// last separator ("" for a name alone). Separators are '/' on Linux, '\', '/'
// and ':' on Windows.
std::string FileNameOf(const std::string& path);
std::string FolderOf(const std::string& path);

// `path` with its extension (from the last '.' after the last separator)
// replaced by `newTail` (in the form of paths); appended when there is none.
std::string ChangeExtension(const std::string& path, std::string_view newTail);

}  // namespace kv
