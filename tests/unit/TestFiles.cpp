/*
 * Implements the test helpers over std::filesystem and file streams. Paths are UTF-8 strings
 * opened through u8path. Temporary folders get names unique to each process and each call, and
 * files are read and written whole in binary mode. A golden comparison either rewrites the golden
 * file or reports the first differing byte with the text around it. Sjis and FileOf convert
 * through kv::Utf8ToCp932 and record a test failure when that fails.
 */
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/CodePage.h"

namespace fs = std::filesystem;

namespace kvtest {

std::string SourceDir() {
  const char* env = std::getenv("KAVREL_SOURCE_DIR");
  // A non-empty environment value overrides the compiled-in path; an empty one counts as unset.
  std::string dir = env && *env ? env : KAVREL_SOURCE_DIR;
#ifdef _WIN32
  // On Windows builds, a POSIX absolute path gets the Z: drive put in front so that it can be
  // opened.
  if (!dir.empty() && dir[0] == '/') dir = "Z:" + dir;
#endif
  return dir;
}

std::string MakeTempDir(const std::string& tag) {
  // Tests may run as parallel processes: a random tag per process keeps
  // their folders apart.
  static const unsigned process = std::random_device{}();
  static std::atomic<int> counter{0};
  fs::path base = fs::temp_directory_path() / "kavrel-tests";
  // The name is tag-random-counter. remove_all first clears anything a run left under the same
  // name.
  std::string name = tag + "-" + std::to_string(process) + "-" + std::to_string(counter++);
  fs::path dir = base / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  // The generic form uses '/' separators, and a trailing '/' is added.
  return dir.generic_string() + "/";
}

bool ReadBytes(const std::string& path, std::string& out) {
  std::ifstream in(fs::u8path(path), std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  return true;
}

std::string BytesOf(const std::string& path) {
  std::string bytes;
  // A failed read is ignored, so the result stays empty.
  ReadBytes(path, bytes);
  return bytes;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(fs::u8path(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> ListDir(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  // The error_code overload gives an empty list for a missing or unreadable folder instead of
  // throwing.
  for (auto& e : fs::directory_iterator(fs::u8path(dir), ec)) {
    auto u8 = e.path().filename().u8string();
    names.emplace_back(u8.begin(), u8.end());
  }
  std::sort(names.begin(), names.end());
  return names;
}

static std::string Lines(const std::string& bytes, size_t at) {
  // The context starts at the last newline at or before 200 bytes ahead of `at` and takes up to
  // 400 bytes. For example, with at = 500 the search starts back from byte 300.
  size_t from = bytes.rfind('\n', at > 200 ? at - 200 : 0);
  from = from == std::string::npos ? 0 : from;
  return bytes.substr(from, 400);
}

std::string CompareWithGolden(const std::string& goldenPath, const std::string& actual) {
  const char* update = std::getenv("KAVREL_UPDATE_GOLDEN");
  // Only the exact value "1" switches to rewriting.
  if (update && std::string(update) == "1") {
    fs::create_directories(fs::u8path(goldenPath).parent_path());
    WriteBytes(goldenPath, actual);
    return "";
  }
  std::string expected;
  if (!ReadBytes(goldenPath, expected)) return "golden file missing: " + goldenPath;
  if (expected == actual) return "";
  size_t i = 0;
  while (i < expected.size() && i < actual.size() && expected[i] == actual[i]) ++i;
  size_t line = static_cast<size_t>(std::count(expected.begin(), expected.begin() + static_cast<long>(i), '\n')) + 1;
  return goldenPath + ": differs at byte " + std::to_string(i) + " (line " + std::to_string(line) +
         ")\n--- expected near there:\n" + Lines(expected, i) + "\n--- actual:\n" + Lines(actual, i);
}

std::string Sjis(const std::string& utf8) {
  std::string out;
  EXPECT_TRUE(kv::Utf8ToCp932(utf8, out)) << utf8;
  return out;
}

std::string FileOf(std::initializer_list<const char*> lines) {
  std::string s;
  // Each line is converted on its own, then CR LF is added.
  for (const char* l : lines) s += Sjis(l) + "\r\n";
  return s;
}

}  // namespace kvtest
