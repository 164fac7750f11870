// What the harnesses share: a work folder of their own for the process, whole
// files as bytes, and the way a finding is reported (a message, then abort).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kvfuzz {

// A fresh folder for this process (under $KAVREL_FUZZ_WORK, else /dev/shm
// when it exists, else the temporary folder), ending in '/'; removed when the
// process exits normally (a finding leaves it: run.sh removes its base).
const std::string& WorkFolder();

bool ReadBytes(const std::string& path, std::string& out);
uint64_t FileSize(const std::string& path);  // 0 when it cannot be read
void WriteBytes(const std::string& path, const std::string& bytes);
// Plain file names in `dir`, sorted.
std::vector<std::string> ListFolder(const std::string& dir);
// Removes every file in `dir` (not the folder).
void EmptyFolder(const std::string& dir);

// Prints "kavrel fuzz: <what>" and the details, then aborts, so that
// libFuzzer keeps the input as a crash.
[[noreturn]] void Finding(const std::string& what, const std::string& details);

}  // namespace kvfuzz
