// Reading SIMA files: line ends, the D00 header rules, the point table, the
// coordinate transformation and the handle counter.
#include <gtest/gtest.h>

#include "TestFiles.h"
#include "dxf/DxfLines.h"
#include "options/ConversionOptions.h"
#include "sima/Pass.h"
#include "sima/PointTable.h"
#include "sima/Transform.h"
#include "text/Errors.h"
#include "text/File.h"
#include "text/LineReader.h"

namespace {

std::vector<std::string> ReadAll(const std::string& bytes) {
  std::string dir = kvtest::MakeTempDir("lines");
  kvtest::WriteBytes(dir + "in.txt", bytes);
  kv::LineReader r;
  EXPECT_TRUE(r.Open(dir + "in.txt"));
  std::vector<std::string> lines;
  for (std::string l; r.Next(l);) lines.push_back(l);
  // The lines as views give the same, and so does a mix of both kinds of call.
  EXPECT_TRUE(r.Open(dir + "in.txt"));
  std::vector<std::string> views;
  for (std::string_view l; r.Next(l);) views.emplace_back(l);
  EXPECT_EQ(views, lines);
  EXPECT_TRUE(r.Open(dir + "in.txt"));
  std::vector<std::string> mixed;
  for (bool more = true; more;) {
    std::string copy;
    std::string_view view;
    more = mixed.size() % 2 ? r.Next(copy) : r.Next(view);
    if (more) mixed.push_back(mixed.size() % 2 ? copy : std::string(view));
  }
  EXPECT_EQ(mixed, lines);
  return lines;
}

TEST(LineReader, LineEnds) {
  using V = std::vector<std::string>;
  EXPECT_EQ(ReadAll("a\r\nb\nc"), (V{"a", "b", "c"}));
  EXPECT_EQ(ReadAll("a\r\n\r\n"), (V{"a", ""}));
  EXPECT_EQ(ReadAll(""), V{});
  // A lone CR ends the line's text; the rest up to LF is skipped.
  EXPECT_EQ(ReadAll("ab\rcd\nef\r\n"), (V{"ab", "ef"}));
  EXPECT_EQ(ReadAll("ab\r"), (V{"ab"}));
  // Ctrl-Z ends the input.
  EXPECT_EQ(ReadAll("a\r\nb\x1A" "c\r\nd\r\n"), (V{"a", "b"}));
  EXPECT_EQ(ReadAll("a\r\n\x1A"), (V{"a"}));
  // The same in lines around the length up to which bytes are looked at one by one.
  for (size_t n : {63, 64, 65, 200}) {
    const std::string text(n, 'm');
    EXPECT_EQ(ReadAll(text + "\rcd\n" + text + "\r\n" + text + "\x1A" "z\r\n"), (V{text, text, text})) << n;
  }
  // Long lines cross the reader's buffer.
  std::string big(200000, 'x');
  EXPECT_EQ(ReadAll(big + "\r\ny"), (V{big, "y"}));
}

TEST(LineReader, MissingFile) {
  kv::LineReader r;
  EXPECT_FALSE(r.Open(kvtest::MakeTempDir("missing") + "nothing.sim"));
}

TEST(ParcelHeader, SplitAndRecover) {
  struct Case {
    const char* line;
    const char* key;
    int type;
    bool bad;
  } cases[] = {
      {"D00,1,123-4,1", "123-4", 1, false},
      {"D00,7,A,B,2", "A,B", 2, false},
      {"D00,1,123-4,1,", "123-4", 1, false},
      {"D00,3,12-1,5", "12-1", 2, false},
      {"D00,3, 12-1 ,1", "12-1", 1, false},
      {"D00,1,A,B,2,", "A,B", 2, true},
      {"D00,1,123-4,x", "", 2, true},
      {"D00,1,123-4", "123-4", 2, true},  // no type field at all
      {"D00,1,,x", "", 1, true},          // the only ',' comes first
      {"D00,1", "", 2, true},
      {"D00,1,,A,,B,,1", "A,,B,", 1, false},  // empty fields before the first one dropped
      {"D00,1,,,2", "", 2, false},
  };
  for (const Case& c : cases) {
    kv::ParcelHeader h = kv::SplitParcelHeader(c.line);
    EXPECT_EQ(h.key, c.key) << c.line;
    EXPECT_EQ(h.type, c.type) << c.line;
    EXPECT_EQ(h.typeWasBad, c.bad) << c.line;
  }
  EXPECT_THROW(kv::SplitParcelHeader("D00,x,1-1,1"), kv::RunStopped);
}

TEST(PointTable, GrowsWithUseAndKeepsEntriesAcrossRuns) {
  kv::PointTable t;
  EXPECT_EQ(t.PagesInUse(), 0u);
  EXPECT_EQ(t.Find(5), nullptr);
  kv::SurveyPoint& p = t.At(999999);
  p.status = kv::PointStatus::Defined;
  p.x = 12.5L;
  p.SetName(std::string(80, 'n'));
  p.SetZText("1234567890123456");
  EXPECT_EQ(t.PagesInUse(), 1u);
  EXPECT_EQ(p.Name().size(), 61u);
  EXPECT_EQ(p.ZText(), "123456789012");
  t.ClearStatus();
  ASSERT_NE(t.Find(999999), nullptr);
  EXPECT_EQ(t.Find(999999)->status, kv::PointStatus::Undefined);
  EXPECT_EQ(t.Find(999999)->x, 12.5L);
  EXPECT_FALSE(kv::PointTable::InRange(0));
  EXPECT_FALSE(kv::PointTable::InRange(1000000));
}

TEST(Transform, AxesOriginsRotationUnits) {
  using Units = kv::ConversionOptions::UnitChange;
  constexpr Units Same = Units::None, MToMm = Units::MetresToMillimetres, MmToM = Units::MillimetresToMetres;
  struct Case {
    bool survey;
    double angle, inX, inY, outX, outY;
    Units unit;
    const char *x, *y, *wantX, *wantY;
  } cases[] = {
      {true, 0, 0, 0, 0, 0, Same, "100.000", "200.000", "200.000", "100.000"},
      {false, 0, 0, 0, 0, 0, Same, "100.000", "200.000", "100.000", "200.000"},
      {true, 0, 100, 200, 10, 30, Same, "150.00", "260.00", "70.00", "80.00"},
      {false, 30, 0, 0, 0, 0, Same, "10.000", "0.000", "8.660", "5.000"},
      {true, 30, 0, 0, 0, 0, Same, "10.000", "0.000", "5.000", "8.660"},
      {false, 0, 0, 0, 0, 0, MToMm, "1.234", "5000", "1234.000", "5000000"},
      {false, 0, 0, 0, 0, 0, MmToM, "12345.6", "12.345", "12.3", ".012"},
      {false, 0, 0, 0, 0, 0, Same, "0.25", "-0.5", ".25", "-0.5"},
      {true, 90, 0, 0, 0, 0, Same, "10.000", "0.000", "10.000", ".000"},  // no "-.000"
      {false, 0, 0, 0, 0, 0, Same, " 7.5 ", "   ", "7.5", ""},
  };
  for (const Case& c : cases) {
    kv::ConversionOptions o;
    o.SurveyAxes = c.survey;
    o.RotationDeg = c.angle;
    o.InOriginX = c.inX;
    o.InOriginY = c.inY;
    o.OutOriginX = c.outX;
    o.OutOriginY = c.outY;
    o.Units = c.unit;
    std::string x, y;
    kv::TransformCoordinates(o, c.x, c.y, x, y);
    EXPECT_EQ(x, c.wantX) << c.x << " " << c.y;
    EXPECT_EQ(y, c.wantY) << c.x << " " << c.y;
  }
}

TEST(HandleCounter, AdvancesInUpperCaseHexPastTheTemplatesAndPast32Bits) {
  struct Case {
    const char* seed;
    uint64_t highestTaken;
    const char* first;
    const char* second;
  } cases[] = {
      {"111D", 0x29, "111E", "111F"},
      {"11FF", 0x29, "1200", "1201"},
      {"ab", 0x29, "AC", "AD"},
      {" 2000", 0x29, "", ""},  // blanks are the settings reader's to remove
      {"0", 0x29, "2A", "2B"},
      {"0", 0, "1", "2"},  // never 0
      {"29", 0x29, "2A", "2B"},
      {"FFFFFFFE", 0x29, "FFFFFFFF", "100000000"},
      {"7FFFFFFFFFFFFFFE", 0x29, "7FFFFFFFFFFFFFFF", "8000000000000000"},
  };
  for (const Case& c : cases) {
    kv::HandleCounter h;
    h.seed = c.seed;
    if (!*c.first) {
      EXPECT_THROW(kv::StartHandles(h, c.highestTaken), kv::RunStopped) << c.seed;
      continue;
    }
    kv::StartHandles(h, c.highestTaken);
    EXPECT_EQ(kv::NextHandle(h), c.first) << c.seed;
    EXPECT_EQ(kv::NextHandle(h), c.second) << c.seed;
    // A later run goes on from there; the seed is read once.
    h.seed = "zz";
    kv::StartHandles(h, c.highestTaken);
    EXPECT_NE(kv::NextHandle(h), c.second) << c.seed;
  }
  for (const char* bad : {"", "12G", "0x10", "$10", "-1", "8000000000000000", "10000000000000000"}) {
    kv::HandleCounter h;
    h.seed = bad;
    try {
      kv::StartHandles(h, 0x29);
      ADD_FAILURE() << bad;
    } catch (const kv::RunStopped& e) {
      EXPECT_EQ(std::string(e.what()), "'$" + std::string(bad) + kvtest::Sjis("' は整数ではありません")) << bad;
    }
    EXPECT_FALSE(h.started) << bad;
  }
}

// The text of every handle given out is its value, over long runs of handles
// across added digits, with handles passed over and runs started again.
TEST(HandleCounter, EveryHandleTextIsItsValue) {
  kv::HandleCounter h;
  h.seed = "FFF0";
  kv::StartHandles(h, 0);
  for (int i = 1; i <= 70000; ++i) {
    if (i % 997 == 0) kv::SkipHandles(h, static_cast<uint64_t>(i % 5));
    if (i % 9973 == 0) kv::StartHandles(h, h.last + 0x100);  // a later run past a template's handles
    const uint64_t next = h.last + 1;
    ASSERT_EQ(kv::NextHandle(h), kv::HandleText(next)) << i;
    ASSERT_EQ(h.last, next);
  }
  char buf[16];
  EXPECT_EQ(kv::HandleText(0, buf), "0");
  EXPECT_EQ(kv::HandleText(UINT64_MAX, buf), "FFFFFFFFFFFFFFFF");
}

// Paths are code page 932 on Windows (separators '\\', '/' and ':'), the
// bytes of names elsewhere ('/' alone).
TEST(Paths, ChangeExtension) {
  EXPECT_EQ(kv::ChangeExtension("C:\\w\\a.dxf", ".err"), "C:\\w\\a.err");
  EXPECT_EQ(kv::ChangeExtension("C:\\w\\a.dxf", "1.dxf"), "C:\\w\\a1.dxf");
  EXPECT_EQ(kv::ChangeExtension("/tmp/x.y/a", ".war"), "/tmp/x.y/a.war");
  EXPECT_EQ(kv::ChangeExtension("a.b.dxf", ".gr1"), "a.b.gr1");
#ifdef _WIN32
  // 0x95 0x5C is one Shift-JIS character whose second byte looks like '\'.
  EXPECT_EQ(kv::ChangeExtension("\x95\x5C.dxf", ".err"), "\x95\x5C.err");
  EXPECT_EQ(kv::ChangeExtension("x.y\\a", ".war"), "x.y\\a.war");
#else
  // UTF-8: "\xC3\x81" (Á) ends in a byte that would lead a Shift-JIS character.
  EXPECT_EQ(kv::ChangeExtension("\xC3\x81.dxf", ".err"), "\xC3\x81.err");
  EXPECT_EQ(kv::ChangeExtension("x.y\\a", ".war"), "x.war");  // '\\' is no separator
#endif
}

TEST(Paths, FileNameOf) {
  EXPECT_EQ(kv::FileNameOf("/tmp/x.y/b.sim"), "b.sim");
  EXPECT_EQ(kv::FileNameOf("d.sim"), "d.sim");
  EXPECT_EQ(kv::FolderOf("/tmp/x.y/b.sim"), "/tmp/x.y/");
  EXPECT_EQ(kv::FolderOf("d.sim"), "");
#ifdef _WIN32
  EXPECT_EQ(kv::FileNameOf("C:\\w\\a.sim"), "a.sim");
  EXPECT_EQ(kv::FileNameOf("C:c.sim"), "c.sim");
  EXPECT_EQ(kv::FileNameOf("\x95\x5C.sim"), "\x95\x5C.sim");
  EXPECT_EQ(kv::FileNameOf("w\\\x95\x5C\\\x95\x5C.sim"), "\x95\x5C.sim");
  EXPECT_EQ(kv::FolderOf("w\\\x95\x5C\\\x95\x5C.sim"), "w\\\x95\x5C\\");
#else
  EXPECT_EQ(kv::FileNameOf("C:\\w\\a.sim"), "C:\\w\\a.sim");  // a name of its own on Linux
  EXPECT_EQ(kv::FileNameOf("w/\xE5\x9C\xB0\xC3\x81.sim"), "\xE5\x9C\xB0\xC3\x81.sim");
#endif
}

}  // namespace
