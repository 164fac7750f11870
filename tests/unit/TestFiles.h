// Helpers of the tests: the source tree's fixtures, temporary folders, whole
// files as bytes, and comparison against golden files (rewritten on request).
#pragma once
#include <initializer_list>
#include <string>
#include <vector>

namespace kvtest {

// The source tree as a path this process can open (drive Z: under Wine).
std::string SourceDir();
// A new empty folder under the system's temporary folder, ending in '/'.
std::string MakeTempDir(const std::string& tag);
bool ReadBytes(const std::string& path, std::string& out);
void WriteBytes(const std::string& path, const std::string& bytes);
std::vector<std::string> ListDir(const std::string& dir);  // names, sorted
// Compares `actual` with the golden file; with KAVREL_UPDATE_GOLDEN=1 in the
// environment rewrites it instead. Returns an explanation on a mismatch.
std::string CompareWithGolden(const std::string& goldenPath, const std::string& actual);

// UTF-8 source text to code page 932 bytes (a test failure when impossible).
std::string Sjis(const std::string& utf8);
// Lines in UTF-8, each ended with CR LF, as code page 932.
std::string FileOf(std::initializer_list<const char*> lines);

}  // namespace kvtest
