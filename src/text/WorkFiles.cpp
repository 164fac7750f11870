/*
 * Names, creates, locks and clears the working files of one drawing. Every name comes from
 * WorkStem: the drawing's folder, "~kv", and a 16-digit hexadecimal FNV-1a hash of the file
 * system's name key for the drawing's file name. Spellings the file system treats as one therefore
 * share files and lock.
 */
#include "text/WorkFiles.h"

#include <cerrno>
#include <cstdio>
#include <vector>

#include "text/Errors.h"

namespace kv {

namespace {

constexpr std::string_view kWorkTail = ".tmp";

// FNV-1a, 64 bits: names of one folder that differ give different keys, as far
// as anything short can.
uint64_t KeyOf(std::string_view bytes) {
  uint64_t h = 14695981039346656037ull;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

}  // namespace

std::string WorkStem(const std::string& drawing) {
  char key[24];
  // %016llx pads to exactly 16 digits, which fit in key together with the terminator.
  std::snprintf(key, sizeof key, "%016llx",
                static_cast<unsigned long long>(KeyOf(Files().NameKey(FileNameOf(drawing)))));
  return FolderOf(drawing) + "~kv" + key;
}

std::unique_ptr<File> CreateWorkFile(const std::string& drawing, std::string& path) {
  const std::string stem = WorkStem(drawing) + "-";
  for (int n = 1; n <= 10000; ++n) {
    path = stem + std::to_string(n);
    path.append(kWorkTail);
    if (std::unique_ptr<File> file = Files().CreateNew(path)) return file;
    // Only a name that already exists moves the search to the next number; any other failure ends
    // it at once.
    if (errno != EEXIST) return nullptr;
  }
  return nullptr;
}

std::unique_ptr<HeldLock> LockDrawing(const std::string& drawing, bool& busy) {
  return Files().Lock(WorkStem(drawing) + ".lock", busy);
}

void RemoveStaleWorkFiles(const std::string& drawing) {
  const std::string stem = WorkStem(drawing);
  const std::string folder = FolderOf(drawing);
  const std::string prefix = FileNameOf(stem) + "-";
  std::vector<std::string> names;
  Files().List(folder, prefix, names);
  for (const std::string& name : names) {
    // "<n>.tmp" after the prefix, n a number: nothing else is ours.
    std::string_view rest = std::string_view(name).substr(prefix.size());
    // The rest needs at least one character before ".tmp": "12.tmp" passes, ".tmp" alone does not.
    // The digit check below then rejects "12a.tmp".
    if (rest.size() <= kWorkTail.size() || rest.substr(rest.size() - kWorkTail.size()) != kWorkTail) continue;
    rest.remove_suffix(kWorkTail.size());
    if (rest.find_first_not_of("0123456789") != std::string_view::npos) continue;
    const std::string path = folder + name;
    if (Files().KindOf(path, false) == FileKind::Regular) Files().Remove(path);
  }
}

void SyncFolderOf(const std::string& path) {
  if (!Files().SyncFolder(FolderOf(path))) ThrowCannotWrite(path);
}

}  // namespace kv
