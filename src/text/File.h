// Opening files by code page 932 path. The program holds every path as code
// page 932 bytes (as the window and the CAD see them); the platform layer
// turns them into the system's own form (UTF-16 on Windows, UTF-8 elsewhere).
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

namespace kv {

// fopen with a code page 932 path; nullptr (errno set) on failure.
std::FILE* OpenFile(const std::string& cp932Path, const char* mode);
// Creates a file for binary writing only when no file of that name exists;
// nullptr (errno EEXIST) when one does, or on another failure.
std::FILE* CreateNewFile(const std::string& cp932Path);
bool FileExists(const std::string& cp932Path);
bool RemoveFile(const std::string& cp932Path);
// Replaces `to` if it exists.
bool RenameFile(const std::string& from, const std::string& to);
// A folder exists at `path`.
bool IsFolder(const std::string& cp932Path);
// A file exists at `path` that is marked read-only (no write permission on
// Linux, the read-only attribute on Windows) or that this user cannot write.
bool IsReadOnlyFile(const std::string& cp932Path);
// `a` and `b` name the same file: when both exist, by identity (device and
// inode on Linux, volume and file index on Windows), so links and different
// spellings count; otherwise by their full paths, normalised.
bool SameFile(const std::string& a, const std::string& b);
// Appends the file `cp932From` to `to`, from byte `from` on and at most
// `count` bytes (to its end by default): what `to` buffers is written first,
// then the file's bytes in large blocks (or by the system's own copy, which
// never brings them into the program), and `to` stands at its end. `copied`
// gets the number of bytes appended. The file may still be written by another
// writer beyond the bytes asked for.
enum class AppendResult { Done, SourceFailed, TargetFailed };  // errno set on failure
inline constexpr uint64_t kToTheEnd = UINT64_MAX;
AppendResult AppendFileTo(const std::string& cp932From, std::FILE* to, uint64_t& copied,
                          uint64_t from = 0, uint64_t count = kToTheEnd);
// Moves `file` to byte `offset` from its start (past its end, a later write
// leaves a gap that reads as zeros). False (errno set) on failure.
bool SeekFile(std::FILE* file, uint64_t offset);
// The text of the last failed file call (errno), ASCII.
std::string LastFileError();

// The name of the file `path` names, without its folder.
std::string FileNameOf(const std::string& cp932Path);

// `path` with its extension (from the last '.' after the last separator)
// replaced by `newTail`; appended when there is none.
std::string ChangeExtension(const std::string& path, std::string_view newTail);

}  // namespace kv
