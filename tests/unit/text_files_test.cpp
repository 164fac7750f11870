// Putting a finished file in place: the drawing is written under a working
// name and renamed over the file it replaces.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "text/File.h"

namespace {

std::string Bytes(const std::string& path) {
  std::string bytes;
  EXPECT_TRUE(kvtest::ReadBytes(path, bytes)) << path;
  return bytes;
}

// The file in the way is replaced whole and nothing of it stays behind; with
// nothing in the way the file simply takes the name; a folder in the way is
// refused and both stay as they were.
TEST(RenameFile, ReplacesTheFileInTheWayAndLeavesNothingElse) {
  const std::string dir = kvtest::MakeTempDir("rename");
  kvtest::WriteBytes(dir + "new.tmp", "new drawing");
  kvtest::WriteBytes(dir + "out.dxf", "old drawing, longer than the new one");
  ASSERT_TRUE(kv::RenameFile(dir + "new.tmp", dir + "out.dxf"));
  EXPECT_EQ(Bytes(dir + "out.dxf"), "new drawing");
  EXPECT_EQ(kvtest::ListDir(dir), std::vector<std::string>{"out.dxf"});

  kvtest::WriteBytes(dir + "second.tmp", "second");
  ASSERT_TRUE(kv::RenameFile(dir + "second.tmp", dir + "second.dxf"));
  EXPECT_EQ(Bytes(dir + "second.dxf"), "second");

  std::filesystem::create_directory(dir + "folder");
  kvtest::WriteBytes(dir + "third.tmp", "third");
  EXPECT_FALSE(kv::RenameFile(dir + "third.tmp", dir + "folder"));
  EXPECT_EQ(Bytes(dir + "third.tmp"), "third");
  EXPECT_TRUE(std::filesystem::is_directory(dir + "folder"));
  EXPECT_EQ(kvtest::ListDir(dir),
            (std::vector<std::string>{"folder", "out.dxf", "second.dxf", "third.tmp"}));
}

#ifndef _WIN32
// Only the name is given the new file: another name of the old file (a hard
// link) keeps the old bytes, and a symbolic link in the way is replaced by
// the file, its target left as it was.
TEST(RenameFile, OtherNamesOfTheOldFileKeepIt) {
  const std::string dir = kvtest::MakeTempDir("rename-links");
  kvtest::WriteBytes(dir + "out.dxf", "old drawing");
  std::filesystem::create_hard_link(dir + "out.dxf", dir + "kept.dxf");
  kvtest::WriteBytes(dir + "new.tmp", "new drawing");
  ASSERT_TRUE(kv::RenameFile(dir + "new.tmp", dir + "out.dxf"));
  EXPECT_EQ(Bytes(dir + "out.dxf"), "new drawing");
  EXPECT_EQ(Bytes(dir + "kept.dxf"), "old drawing");

  kvtest::WriteBytes(dir + "target.dxf", "target");
  std::filesystem::create_symlink("target.dxf", dir + "link.dxf");
  kvtest::WriteBytes(dir + "linked.tmp", "through the link");
  ASSERT_TRUE(kv::RenameFile(dir + "linked.tmp", dir + "link.dxf"));
  EXPECT_FALSE(std::filesystem::is_symlink(dir + "link.dxf"));
  EXPECT_EQ(Bytes(dir + "link.dxf"), "through the link");
  EXPECT_EQ(Bytes(dir + "target.dxf"), "target");
  EXPECT_EQ(kvtest::ListDir(dir),
            (std::vector<std::string>{"kept.dxf", "link.dxf", "out.dxf", "target.dxf"}));
}
#endif

}  // namespace
