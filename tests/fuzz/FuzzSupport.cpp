/*
 * Gives each fuzz harness a scratch folder of its own, made once per process, along with
 * whole-file reading and writing, folder listing and clearing, and a reporting call that prints a
 * message and aborts. The folder's path is computed on the first call to WorkFolder and kept for
 * the rest of the process.
 */
#include "FuzzSupport.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace kvfuzz {

const std::string& WorkFolder() {
  // The lambda runs only once, on the first call, so every later call gets the same folder.
  static const std::string folder = [] {
    const char* given = std::getenv("KAVREL_FUZZ_WORK");
    std::string base = given && *given ? given
                       : fs::is_directory("/dev/shm") && access("/dev/shm", W_OK) == 0
                           ? "/dev/shm"
                           : fs::temp_directory_path().string();
    std::string pattern = base + "/kavrel-fuzz-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so `pattern` then holds the path it created.
    if (!mkdtemp(pattern.data())) {
      std::perror("kavrel fuzz: mkdtemp");
      std::abort();
    }
    // The atexit handler must be captureless, so the path is kept in a static that the handler can
    // reach.
    static const std::string made = pattern;
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(made, ec);
    });
    // The trailing '/' lets callers append a file name directly.
    return pattern + "/";
  }();
  return folder;
}

bool ReadBytes(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  return true;
}

uint64_t FileSize(const std::string& path) {
  std::error_code ec;
  uintmax_t n = fs::file_size(path, ec);
  // A missing file and an empty file both give 0.
  return ec ? 0 : n;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The stream's state is checked only after the write, so a failed open is caught here too.
  if (!out) Finding("cannot write " + path, "");
}

std::vector<std::string> ListFolder(const std::string& dir) {
  std::vector<std::string> names;
  for (auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

void EmptyFolder(const std::string& dir) {
  for (auto& e : fs::directory_iterator(dir)) {
    std::error_code ec;
    fs::remove_all(e.path(), ec);
  }
}

void Finding(const std::string& what, const std::string& details) {
  std::fprintf(stderr, "\nkavrel fuzz: %s\n%s\n", what.c_str(), details.c_str());
  std::fflush(stderr);
  std::abort();
}

}  // namespace kvfuzz
