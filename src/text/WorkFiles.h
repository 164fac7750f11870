// The working files of a run: short names of its own in the drawing's folder,
// "~kv<key>-<n>.tmp", where <key> (16 hexadecimal digits) is made from the
// drawing's name (the same for every spelling of it that the file system
// takes as one), so that a drawing of any legal name has them, and the files of
// one drawing are told from those of another. The run holds the drawing's lock,
// "~kv<key>.lock", for its whole length: a second run into the same drawing is
// refused, and working files of the drawing that a run killed outright left
// behind are known as such by the next.
#pragma once
#include <memory>
#include <string>

#include "text/File.h"

namespace kv {

// "<folder of the drawing>~kv<key>": the stem of the names below.
std::string WorkStem(const std::string& drawing);

// A new working file beside `drawing`: the first "<stem>-<n>.tmp" from 1 on
// that no file has (a file that exists is never opened); `path` gets its name.
// nullptr (errno set) on failure.
std::unique_ptr<File> CreateWorkFile(const std::string& drawing, std::string& path);

// Takes the lock of `drawing` (WorkStem + ".lock"): nullptr with `busy` when
// another run holds it, nullptr with errno on another failure.
std::unique_ptr<HeldLock> LockDrawing(const std::string& drawing, bool& busy);

// Removes the working files of `drawing` that are there: with the drawing's
// lock held, those of runs that ended without removing them. Throws nothing
// but a lack of memory; a file that cannot be removed stays.
void RemoveStaleWorkFiles(const std::string& drawing);

// The renames and removals in the folder of `path` on stable storage. Stops
// the run on failure (naming `path`).
void SyncFolderOf(const std::string& path);

}  // namespace kv
