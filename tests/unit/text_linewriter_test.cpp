// The line writer: a file, or a part of it, appended between buffered lines
// (the copy of the drawing's body into the drawing) keeps every byte in its place.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "TestFiles.h"
#include "text/Errors.h"
#include "text/LineWriter.h"

namespace {

// Bytes of every value, more than the copy's largest block (4 MB), so that
// the copy goes on past its first block and past the writer's buffer.
std::string Body(size_t size) {
  std::mt19937_64 rng(5);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(rng());
  return bytes;
}

TEST(LineWriter, AppendFileLandsBetweenTheLinesAroundIt) {
  const std::string dir = kvtest::MakeTempDir("linewriter");
  for (size_t size : {size_t{0}, size_t{1}, size_t{5} << 20}) {
    const std::string body = Body(size);
    kvtest::WriteBytes(dir + "body.tmp", body);
    kv::LineWriter out;
    out.Create(dir + "out.dxf");
    out.Line("head");  // still in the writer's buffer
    out.AppendFile(dir + "body.tmp");
    out.Line("tail");
    out.AppendFile(dir + "body.tmp");
    out.Close();
    std::string written;
    ASSERT_TRUE(kvtest::ReadBytes(dir + "out.dxf", written));
    EXPECT_TRUE(written == "head\r\n" + body + "tail\r\n" + body) << size << " bytes appended";
  }
  kv::LineWriter memory{kv::LineWriter::InMemory{}};
  memory.Line("head");
  memory.AppendFile(dir + "body.tmp");
  EXPECT_TRUE(memory.Buffer() == "head\r\n" + Body(size_t{5} << 20));
}

// A part of a file: from a byte on, a number of bytes at most (the entities
// of the body, then its footer), into a file and into memory; the bytes
// written count what was appended.
TEST(LineWriter, AppendFileTakesTheRangeAskedFor) {
  const std::string dir = kvtest::MakeTempDir("linewriter");
  const std::string body = Body((size_t{5} << 20) + 3);
  kvtest::WriteBytes(dir + "body.tmp", body);
  struct Range {
    uint64_t from, count;
  };
  const uint64_t size = body.size();
  for (const Range& r : {Range{0, 0}, Range{0, 7}, Range{5, size - 9}, Range{(4u << 20) + 1, UINT64_MAX},
                         Range{size - 2, 10}, Range{size, UINT64_MAX}}) {
    const std::string part = body.substr(r.from, r.count);
    kv::LineWriter out;
    out.Create(dir + "out.dxf");
    out.Line("head");
    out.AppendFile(dir + "body.tmp", r.from, r.count);
    EXPECT_EQ(out.Written(), 6 + part.size()) << r.from;
    out.Line("tail");
    out.Close();
    std::string written;
    ASSERT_TRUE(kvtest::ReadBytes(dir + "out.dxf", written));
    EXPECT_TRUE(written == "head\r\n" + part + "tail\r\n") << r.from << " " << r.count;
    kv::LineWriter memory{kv::LineWriter::InMemory{}};
    memory.AppendFile(dir + "body.tmp", r.from, r.count);
    EXPECT_TRUE(memory.Buffer() == part) << r.from << " " << r.count;
  }
}

// Two writers of one file, as the drawing is made: the second writes its part
// after the room the first fills with a copy, beyond the file's end at first,
// and the first then goes on after the second's part.
TEST(LineWriter, TwoWritersPutTheirPartsInPlace) {
  const std::string dir = kvtest::MakeTempDir("linewriter");
  const std::string middle = Body((size_t{4} << 20) + 5);
  kvtest::WriteBytes(dir + "middle.tmp", middle);
  kv::LineWriter first;
  first.Create(dir + "out.dxf");
  first.Line("head");
  first.Flush();
  const uint64_t lastAt = first.Written() + middle.size();
  kv::LineWriter second;
  second.OpenAt(dir + "out.dxf", lastAt);
  second.Line("last part");
  second.Close();
  EXPECT_EQ(second.Written(), lastAt + 11);
  first.AppendFile(dir + "middle.tmp");
  first.MoveTo(second.Written());
  first.Line("end");
  EXPECT_EQ(first.Written(), lastAt + 16);
  first.Close();
  std::string written;
  ASSERT_TRUE(kvtest::ReadBytes(dir + "out.dxf", written));
  EXPECT_TRUE(written == "head\r\n" + middle + "last part\r\nend\r\n");

  kv::LineWriter missing;
  EXPECT_THROW(missing.OpenAt(dir + "missing.dxf", 0), kv::RunStopped);
}

TEST(LineWriter, AppendFileThatCannotBeReadStopsTheRun) {
  const std::string dir = kvtest::MakeTempDir("linewriter");
  kv::LineWriter out;
  out.Create(dir + "out.dxf");
  try {
    out.AppendFile(dir + "missing.tmp");
    FAIL() << "no stop";
  } catch (const kv::RunStopped& e) {
    EXPECT_NE(std::string(e.what()).find("missing.tmp"), std::string::npos) << e.what();
  }
  out.CloseQuietly();
}

}  // namespace
