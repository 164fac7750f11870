// The line writer: a whole file appended between buffered lines (the copy of
// the drawing's body into the drawing) keeps every byte in its place.
#include <gtest/gtest.h>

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
