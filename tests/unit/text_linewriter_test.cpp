// The line writer: a file, or a part of it, appended between buffered lines
// (the copy of the drawing's body into the drawing) keeps every byte in its
// place; two writers of one file; a disk that fills; working files and outputs.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <random>
#include <string>

#include "MemoryFiles.h"
#include "TestFiles.h"
#include "text/Errors.h"
#include "text/LineWriter.h"
#include "text/WorkFiles.h"

namespace {

// Bytes of every value, more than the copy's largest block (4 MB), so that
// the copy goes on past its first block and past the writer's buffer.
std::string Body(size_t size) {
  std::mt19937_64 rng(5);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(rng());
  return bytes;
}

// The file `path` open to read, for an append.
std::unique_ptr<kv::File> Source(const std::string& path) {
  std::unique_ptr<kv::File> file = kv::OpenToRead(path);
  EXPECT_NE(file, nullptr) << path;
  return file;
}

TEST(LineWriter, AppendLandsBetweenTheLinesAroundIt) {
  const std::string dir = kvtest::MakeTempDir("linewriter");
  for (size_t size : {size_t{0}, size_t{1}, size_t{5} << 20}) {
    const std::string body = Body(size);
    kvtest::WriteBytes(dir + "body.tmp", body);
    const auto source = Source(dir + "body.tmp");
    kv::LineWriter out;
    out.Create(dir + "out.dxf");
    out.Line("head");  // still in the writer's buffer
    out.Append(*source, "body.tmp");
    out.Line("tail");
    out.Append(*source, "body.tmp");
    out.Close();
    std::string written;
    ASSERT_TRUE(kvtest::ReadBytes(dir + "out.dxf", written));
    EXPECT_TRUE(written == "head\r\n" + body + "tail\r\n" + body) << size << " bytes appended";
  }
  kv::LineWriter memory{kv::LineWriter::InMemory{}};
  memory.Line("head");
  memory.Append(*Source(dir + "body.tmp"), "body.tmp");
  EXPECT_TRUE(memory.Buffer() == "head\r\n" + Body(size_t{5} << 20));
}

// A part of a file: from a byte on, a number of bytes at most (the entities
// of the body, then its footer), into a file and into memory; the bytes
// written count what was appended.
TEST(LineWriter, AppendTakesTheRangeAskedFor) {
  const std::string dir = kvtest::MakeTempDir("linewriter");
  const std::string body = Body((size_t{5} << 20) + 3);
  kvtest::WriteBytes(dir + "body.tmp", body);
  const auto source = Source(dir + "body.tmp");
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
    out.Append(*source, "body.tmp", r.from, r.count);
    EXPECT_EQ(out.Written(), 6 + part.size()) << r.from;
    out.Line("tail");
    out.Close();
    std::string written;
    ASSERT_TRUE(kvtest::ReadBytes(dir + "out.dxf", written));
    EXPECT_TRUE(written == "head\r\n" + part + "tail\r\n") << r.from << " " << r.count;
    kv::LineWriter memory{kv::LineWriter::InMemory{}};
    memory.Append(*source, "body.tmp", r.from, r.count);
    EXPECT_TRUE(memory.Buffer() == part) << r.from << " " << r.count;
  }
}

// Two writers of one file, as the drawing is made: the second writes its part
// after the room the first fills with a copy, beyond the file's end at first,
// and the first then goes on after the second's part. The second shares the
// first one's handle: the file is never opened again by name.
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
  second.WriteInto(first, lastAt);
  second.Line("last part");
  second.Close();
  EXPECT_EQ(second.Written(), lastAt + 11);
  first.Append(*Source(dir + "middle.tmp"), "middle.tmp");
  first.MoveTo(second.Written());
  first.Line("end");
  EXPECT_EQ(first.Written(), lastAt + 16);
  first.Close();
  std::string written;
  ASSERT_TRUE(kvtest::ReadBytes(dir + "out.dxf", written));
  EXPECT_TRUE(written == "head\r\n" + middle + "last part\r\nend\r\n");

  kv::LineWriter none, into;
  EXPECT_THROW(into.WriteInto(none, 0), kv::RunStopped);
}

// A source that cannot be read stops the run, naming it.
TEST(LineWriter, AppendOfASourceThatCannotBeReadStopsTheRun) {
  struct Unreadable : kv::File {
    bool ReadAt(uint64_t, char*, size_t, size_t&) override {
      errno = EIO;
      return false;
    }
    bool WriteAt(uint64_t, const char*, size_t) override { return false; }
    bool Size(uint64_t&) override { return false; }
    bool Sync() override { return false; }
    bool Close() override { return true; }
  } source;
  const std::string dir = kvtest::MakeTempDir("linewriter");
  for (bool memory : {false, true}) {
    kv::LineWriter out = memory ? kv::LineWriter(kv::LineWriter::InMemory{}) : kv::LineWriter();
    if (!memory) out.Create(dir + "out.dxf");
    try {
      out.Append(source, "unreadable.tmp");
      FAIL() << "no stop";
    } catch (const kv::RunStopped& e) {
      EXPECT_NE(std::string(e.what()).find("unreadable.tmp"), std::string::npos) << e.what();
    }
  }
}

// A disk that fills: the write that fails stops the run, and nothing more
// goes into the file, also once room is made again (the run removes its
// working files as it stops): what the file holds is the start of what was
// written, no line twice.
TEST(LineWriter, NothingIsWrittenAfterAFailedWrite) {
  kvtest::MemoryFiles files;
  kvtest::UsingFiles using_(files);
  files.AddFolder("/w/");
  files.SetRoom(100000);
  std::string lines;
  kv::LineWriter out;
  out.Create("/w/list.err");
  bool stopped = false;
  for (int i = 0; i < 20000 && !stopped; ++i) {
    const std::string line = "2007," + std::to_string(i + 1) + ",text";
    try {
      out.Line(line);
      lines += line + "\r\n";
    } catch (const kv::RunStopped& e) {
      stopped = true;
      EXPECT_NE(std::string(e.what()).find("/w/list.err"), std::string::npos) << e.what();
    }
  }
  ASSERT_TRUE(stopped);
  EXPECT_TRUE(out.Failed());
  files.SetRoom(kv::kToTheEnd);
  EXPECT_THROW(out.Line(std::string(70000, 'x')), kv::RunStopped);
  out.CloseQuietly();
  std::string written;
  ASSERT_TRUE(files.Get("/w/list.err", written));
  EXPECT_EQ(written.size(), 100000u);
  EXPECT_TRUE(lines.compare(0, written.size(), written) == 0) << "the file holds more than what was written, in order";
}

// An output is written under a working name of its own (a short one, whatever
// the length of its name), put on stable storage when closed, and renamed into
// place by Commit: the older file stays whole until then. A working file or an
// output that was not put in place goes with its writer.
TEST(LineWriter, OutputsTakeTheirPlaceOnlyWhenCommitted) {
  kvtest::MemoryFiles files;
  kvtest::UsingFiles using_(files);
  files.AddFolder("/w/");
  const std::string drawing = "/w/" + std::string(251, 'a') + ".dxf";
  const std::string list = kv::ChangeExtension(drawing, ".err");
  files.Put(list, "older\r\n");
  {
    kv::LineWriter out, work;
    out.CreateOutput(list, drawing);
    work.CreateWorkFile(drawing, drawing);
    out.Line("2007,1,x");
    work.Line("body");
    out.Close();
    std::string bytes;
    ASSERT_TRUE(files.Get(list, bytes));
    EXPECT_EQ(bytes, "older\r\n");
    const std::vector<std::string> names = files.Names("/w/");
    ASSERT_EQ(names.size(), 3u);
    for (const std::string& name : names) {
      if (name == kv::FileNameOf(list)) continue;
      EXPECT_LT(name.size(), 30u) << name;
    }
    files.PowerCut(false);  // the working file's bytes are on stable storage
    out.Commit();
    ASSERT_TRUE(files.Get(list, bytes));
    EXPECT_EQ(bytes, "2007,1,x\r\n");
  }
  EXPECT_EQ(files.Names("/w/"), std::vector<std::string>{kv::FileNameOf(list)});
  {
    kv::LineWriter out;
    out.CreateOutput(list, drawing);
    out.Line("2007,2,y");
    out.Close();
  }  // never committed
  std::string bytes;
  ASSERT_TRUE(files.Get(list, bytes));
  EXPECT_EQ(bytes, "2007,1,x\r\n");
  EXPECT_EQ(files.Names("/w/"), std::vector<std::string>{kv::FileNameOf(list)});
}

}  // namespace
