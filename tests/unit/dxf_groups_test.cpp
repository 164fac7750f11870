// Groups: the member table, and the footer with its dictionary entries and
// GROUP objects written from hand-made group record files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "dxf/Assembly.h"
#include "dxf/Groups.h"
#include "cli/CommandLine.h"
#include "text/Errors.h"

namespace {

using Lines = std::vector<std::string>;

std::string Joined(const Lines& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

Lines Split(const std::string& text) {
  Lines out;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    out.push_back(text.substr(start, end - start));
  if (start < text.size()) out.push_back(text.substr(start) + "<no line end>");
  return out;
}

void Append(Lines& to, const Lines& more) { to.insert(to.end(), more.begin(), more.end()); }
Lines operator+(Lines a, const Lines& b) {
  Append(a, b);
  return a;
}

// A footer template whose group dictionary has the handle 2B.
const Lines kFooter = {"  0", "SECTION", "  2", "OBJECTS", "  0", "DICTIONARY", "  5", "C",
                       "330", "0", "100", "AcDbDictionary", "  3", "ACAD_GROUP", "350", "2B",
                       "  0", "DICTIONARY", "  5", "2B", "102", "{ACAD_REACTORS", "330", "C",
                       "102", "}", "330", "C", "100", "AcDbDictionary", "281", "     1", "$A2",
                       "  0", "DICTIONARY", "  5", "2C", "330", "C", "100", "AcDbDictionary",
                       "$GROUP", "  0", "ENDSEC"};

// The footer above with the given dictionary entries and groups in place.
Lines Footer(const Lines& entries, const Lines& groups) {
  Lines out(kFooter.begin(), kFooter.begin() + 32);
  Append(out, entries);
  out.insert(out.end(), kFooter.begin() + 33, kFooter.begin() + 41);
  Append(out, groups);
  out.insert(out.end(), kFooter.begin() + 42, kFooter.end());
  return out;
}

Lines Entry(const std::string& name, const std::string& handle) { return {"  3", name, "350", handle}; }

Lines Group(const std::string& handle, const Lines& members) {
  Lines out = {"  0", "GROUP", "  5", handle, "102", "{ACAD_REACTORS", "330", "2B", "102", "}",
               "330", "2B", "100", "AcDbGroup", "300", "", " 70", "     1", " 71", "     1"};
  for (const std::string& m : members) Append(out, {"340", m});
  return out;
}

// Runs the footer over the given group record files. The counter starts at
// 111D, so the groups get 1506, 1507, ... (1000 handles are skipped first).
struct FooterRun {
  kv::ConversionOptions opt;
  kv::HandleCounter handles;
  std::string dir = kvtest::MakeTempDir("groups");
  Lines Run(const Lines& gr1, const Lines& gr2, const Lines& footer = kFooter) {
    return RunBytes(Joined(gr1), gr2, footer);
  }
  // The same with the first file's bytes as they are.
  Lines RunBytes(const std::string& gr1, const Lines& gr2, const Lines& footer = kFooter) {
    kvtest::WriteBytes(dir + "out.gr1", gr1);
    return Footer(gr2, footer, nullptr);
  }
  // The same with the first file read by a feed while it is written, in
  // pieces of `piece` bytes.
  Lines RunFed(const std::string& gr1, const Lines& gr2, size_t piece) {
    kvtest::WriteBytes(dir + "out.gr1", "");
    kv::PointGroupFeed feed(dir + "out.gr1", opt, gr1.size());
    kv::LineWriter file;
    file.Create(dir + "out.gr1", true);
    for (size_t at = 0; at < gr1.size(); at += piece) {
      file.Raw(gr1.substr(at, piece));
      file.Flush();
      feed.Written(file.Flushed());
    }
    file.Close();
    feed.Closed(file.Flushed());
    return Footer(gr2, kFooter, &feed);
  }

 private:
  Lines Footer(const Lines& gr2, const Lines& footer, kv::PointGroupFeed* feed) {
    kvtest::WriteBytes(dir + "SFOOT.FOT", Joined(footer));
    kvtest::WriteBytes(dir + "out.gr2", Joined(gr2));
    opt.TemplateFolder = dir;
    kv::LineWriter body;
    body.Create(dir + "body");
    kv::WriteFooterAndGroups(body, dir + "out.dxf", opt, handles, feed);
    body.Close();
    std::string text;
    kvtest::ReadBytes(dir + "body", text);
    return Split(text);
  }
};

TEST(GroupMemberTable, TakesTheFirstEntryOfAKeyOnce) {
  kv::GroupMemberTable t;
  t.Add("12", "A1");
  t.Add("7", "B1");
  t.Add("12", "A2");
  t.Add("1234567", "C1");  // keys are cut to 6 characters
  t.Add("012", "D1");      // a key is text: "012" is not "12"
  t.Add("3.0", "E1");
  uint64_t m;
  ASSERT_TRUE(t.FindAndTake("12", m));
  EXPECT_EQ(m, 0xA1u);
  ASSERT_TRUE(t.FindAndTake("12", m));
  EXPECT_EQ(m, 0xA2u);
  EXPECT_FALSE(t.FindAndTake("12", m));
  EXPECT_FALSE(t.FindAndTake("1", m));
  EXPECT_FALSE(t.FindAndTake("1234567", m));
  ASSERT_TRUE(t.FindAndTake("123456", m));
  EXPECT_EQ(m, 0xC1u);
  t.Add("12", "A3");  // stored after the others were taken
  ASSERT_TRUE(t.FindAndTake("12", m));
  EXPECT_EQ(m, 0xA3u);
  ASSERT_TRUE(t.FindAndTake("7", m));
  EXPECT_EQ(m, 0xB1u);
  ASSERT_TRUE(t.FindAndTake("012", m));
  EXPECT_EQ(m, 0xD1u);
  EXPECT_FALSE(t.FindAndTake("3", m));
  ASSERT_TRUE(t.FindAndTake("3.0", m));
  EXPECT_EQ(m, 0xE1u);
  EXPECT_EQ(t.Size(), 7u);
  t.Clear();
  EXPECT_EQ(t.Size(), 0u);
  EXPECT_FALSE(t.FindAndTake("7", m));
}

// A table sized ahead answers as one that grows: Reserve is room, not content.
TEST(GroupMemberTable, ReservedTableAnswersAsAGrowingOne) {
  kv::GroupMemberTable t;
  t.Reserve(4);
  t.Add("12", uint64_t{0xA1});
  t.Add("30", "B1");  // a key above the reserved numbers
  t.Add("12", "0a2");  // the handle is read, and written back upper-case without leading zero
  EXPECT_EQ(t.Size(), 3u);
  uint64_t m;
  EXPECT_FALSE(t.FindAndTake("20", m));
  ASSERT_TRUE(t.FindAndTake("12", m));
  EXPECT_EQ(m, 0xA1u);
  ASSERT_TRUE(t.FindAndTake("12", m));
  EXPECT_EQ(m, 0xA2u);
  ASSERT_TRUE(t.FindAndTake("30", m));
  EXPECT_EQ(m, 0xB1u);
}

// Handles far from the first one added (below it, 2^31 and more above it)
// come back whole; entries added while others of the key wait behind them
// are taken after them, in the order stored.
TEST(GroupMemberTable, FarHandlesAndEntriesAddedBetweenTakes) {
  kv::GroupMemberTable t;
  const uint64_t base = 0x100000;
  const std::vector<uint64_t> far = {base, base - 1, 0x10, base + (uint64_t{1} << 31) - 1,
                                     base + (uint64_t{1} << 31), UINT64_MAX};
  for (uint64_t h : far) t.Add("5", h);
  uint64_t m;
  for (uint64_t h : far) {
    ASSERT_TRUE(t.FindAndTake("5", m));
    EXPECT_EQ(m, h);
  }
  EXPECT_FALSE(t.FindAndTake("5", m));
  t.Add("9", 1);
  t.Add("9", 2);
  ASSERT_TRUE(t.FindAndTake("9", m));
  EXPECT_EQ(m, 1u);
  t.Add("9", 3);
  t.Add("9", 4);
  for (uint64_t h : {2, 3, 4}) {
    ASSERT_TRUE(t.FindAndTake("9", m));
    EXPECT_EQ(m, h);
  }
  EXPECT_FALSE(t.FindAndTake("9", m));
}

// The handle set counts as a sorted list of the handles would: ascending,
// descending and scattered handles, near and far apart, across the words of
// 64 and the counts of 512, and at both ends of the 64-bit range.
TEST(HandleSet, CountsAsASortedListOfTheHandles) {
  const std::vector<std::vector<uint64_t>> cases = {
      {},
      {0x111E},
      {0x111E, 0x111F, 0x1121, 0x1124},
      {5000, 4000, 3000, 70, 1},  // descending: the set grows downwards
      {0, 63, 64, 511, 512, 513, 1023, 1024, 4095, 4096, 100000},
      {UINT64_MAX - 1000, UINT64_MAX - 1, UINT64_MAX},
  };
  std::vector<uint64_t> dense;  // 3 of every 4 handles over several thousand
  for (uint64_t h = 0x2000; h < 0x4000; ++h)
    if (h % 4 != 1) dense.push_back(h);
  std::vector<std::vector<uint64_t>> all = cases;
  all.push_back(dense);
  for (const auto& handles : all) {
    kv::HandleSet set;
    for (uint64_t h : handles) set.Insert(h);
    set.Finish();
    std::vector<uint64_t> sorted = handles;
    std::sort(sorted.begin(), sorted.end());
    std::vector<uint64_t> probes = {0, 1, 2, UINT64_MAX - 2, UINT64_MAX - 1, UINT64_MAX};
    for (uint64_t h : handles)
      for (uint64_t d : {0, 1, 2, 63, 64, 65, 511, 512, 513}) {
        probes.push_back(h + d);
        probes.push_back(h - d);
      }
    std::sort(probes.begin(), probes.end());
    probes.erase(std::unique(probes.begin(), probes.end()), probes.end());
    for (size_t i = 0; i < probes.size(); i += 1 + probes.size() / 300)
      for (size_t j = i + 1; j < probes.size(); j += 1 + probes.size() / 300) {
        const uint64_t a = probes[i], b = probes[j];
        auto lo = std::upper_bound(sorted.begin(), sorted.end(), a);
        auto hi = std::lower_bound(lo, sorted.end(), b);
        ASSERT_EQ(set.CountBetween(a, b), static_cast<uint64_t>(hi - lo))
            << "between " << a << " and " << b << " of " << handles.size() << " handles";
      }
  }
}

// The group list gives back every member as written, in order, with its
// group's start: handles near and far apart, descending, at both ends of the
// 64-bit range, and texts in another form than the counter's.
TEST(GroupList, GivesBackEveryMemberInOrder) {
  struct Member {
    bool opens;
    std::string text;
  };
  const std::vector<Member> members = {
      {true, "111E"}, {false, "111F"}, {false, "1120"},            // one apart
      {true, "1F"},   {false, "FFFFFFFFFFFFFFFF"}, {false, "1"},     // the ends of the range
      {true, "0a2"},  {false, "A2"}, {false, ""}, {false, "1234567890ABCDEF"},
      {true, "8000000000000000"}, {false, "7FFFFFFFFFFFFFFF"}, {false, "20"},  // far, descending
      {true, "20"},   {true, "3F"}, {true, "40"}, {false, "FFF"}, {false, "1000"}};
  kv::GroupList list;
  for (const Member& m : members) {
    uint64_t h = 0;
    const bool counterForm = kv::ParseHandle(m.text, h) && kv::HandleText(h) == m.text;
    if (m.opens) {
      if (counterForm) list.Open(h);
      else list.OpenText(m.text);
    } else {
      if (counterForm) list.Add(h);
      else list.AddText(m.text);
    }
  }
  EXPECT_EQ(list.Groups(), 7u);
  kv::GroupList::Reader reader(list);
  bool opens;
  std::string_view text;
  for (const Member& m : members) {
    ASSERT_TRUE(reader.Next(opens, text));
    EXPECT_EQ(opens, m.opens) << m.text;
    EXPECT_EQ(text, m.text);
  }
  EXPECT_FALSE(reader.Next(opens, text));
}

// Handles in another form than the counter's (small letters, leading zeros)
// are written into the groups as the records give them.
TEST(Groups, HandlesInAnotherFormAreWrittenAsGiven) {
  FooterRun r;
  // Also a text that is no handle at all, longer than any block the groups are laid out in.
  const std::string longText(40000, 'x');
  Lines got = r.Run({"0,0111e,1,P1", "1,111f,1", "2,01120,1.0,1", "0," + longText + ",2,P2"},
                    {"4,0113a,K1", "7,113b,1"});
  Lines want = Footer(Entry("P1", "1506") + Entry("P2", "1507") + Entry("K1", "1508"),
                      Group("1506", {"0111e", "111f", "01120"}) + Group("1507", {longText}) +
                          Group("1508", {"0113a", "113b"}));
  EXPECT_EQ(got, want);
}

TEST(Groups, PointGroupsHoldNameMarkerAndHeight) {
  FooterRun r;
  Lines got = r.Run({"0,111E,1,P1", "1,111F,1", "2,1120,12.5,1",   //
                     "0,1121,2,P2", "1,1122,2", "2,1123,12.6,2",   //
                     "0,1124,3, P 3 ", "1,1125,3", "2,1126,3.0,3"},
                    {});
  Lines want = Footer(Entry("P1", "1506") + Entry("P2", "1507") + Entry(" P 3 ", "1508"),
                      Group("1506", {"111E", "111F", "1120"}) + Group("1507", {"1121", "1122", "1123"}) +
                          Group("1508", {"1124", "1125", "1126"}));
  EXPECT_EQ(got, want);
  EXPECT_EQ(r.handles.text, "1508");  // the last group's handle
}

TEST(Groups, MembersOfAPointWithoutNameJoinNoGroup) {
  FooterRun r;
  // A nameless point before any group, one between two named points, and
  // a named point drawn without its marker.
  Lines got = r.Run({"1,111E,4", "2,111F,1.0,4",                  //
                     "0,1120,1,P1", "1,1121,1", "2,1122,1.0,1",   //
                     "1,1123,2", "2,1124,2.0,2",                  //
                     "0,1125,3,P3", "2,1126,3.0,3", "2,1127,9,9"},
                    {});
  Lines want = Footer(Entry("P1", "1506") + Entry("P3", "1507"),
                      Group("1506", {"1120", "1121", "1122"}) + Group("1507", {"1125", "1126"}));
  EXPECT_EQ(got, want);
}

TEST(Groups, ParcelGroupsHoldPolylineAndLotLabels) {
  FooterRun r;
  // 2D lines: parcel A,B (a key with a comma) with two labels; K2 without
  // labels, then an open line (its LWPOLYLINE took 1122 and left no record,
  // so its labels join nothing); K3; another open line (1127); K4, whose
  // label follows the entities of a point written inside the block.
  Lines got = r.Run({"0,112A,1,P1", "1,112B,1"},
                    {"4,111E,A,B", "7,111F,12-3", "7,1120,100.00",  //
                     "4,1121,K2",                                  //
                     "7,1123,5", "7,1124,50.00",                   //
                     "4,1125,K3", "7,1126,6",                      //
                     "7,1128,7",                                   //
                     "4,1129,K4", "7,112C,8"});
  Lines want = Footer(Entry("P1", "1506") + Entry("A", "1507") + Entry("K2", "1508") +
                          Entry("K3", "1509") + Entry("K4", "150A"),
                      Group("1506", {"112A", "112B"}) + Group("1507", {"111E", "111F", "1120"}) +
                          Group("1508", {"1121"}) + Group("1509", {"1125", "1126"}) +
                          Group("150A", {"1129", "112C"}));
  EXPECT_EQ(got, want);
}

TEST(Groups, LevelTwoTakesVertexPointsIntoTheFirstParcelOnly) {
  FooterRun r;
  r.opt.GroupLevel2 = true;
  // 3D lines. Point 2 is a vertex of both parcels and twice of the first;
  // the height label of point 1 reads "3", the number of another vertex.
  Lines gr1 = {"0,111E,1,P1", "1,111F,1", "2,1120,3,1",  //
               "0,1121,2,P2", "1,1122,2", "2,1123,5,2",  //
               "1,1124,3"};
  Lines gr2 = {"4,1125,K1", "5,1126,1", "5,1127,2", "5,1128,2", "5,1129,3", "6,112A", "7,112B,1",
               "4,112C,K2", "5,112D,2", "5,112E,1", "6,112F", "7,1130,2"};
  Lines want = Footer(Entry("P1", "1506") + Entry("P2", "1507") + Entry("K1", "1508") +
                          Entry("K2", "1509"),
                      Group("1506", {"111E", "111F", "1120"}) + Group("1507", {"1121", "1122", "1123"}) +
                          Group("1508", {"1125", "111E", "111F", "1121", "1122", "1124", "112B"}) +
                          Group("1509", {"112C", "1130"}));
  EXPECT_EQ(r.Run(gr1, gr2), want);

  FooterRun level1;
  want = Footer(Entry("P1", "1506") + Entry("P2", "1507") + Entry("K1", "1508") + Entry("K2", "1509"),
                Group("1506", {"111E", "111F", "1120"}) + Group("1507", {"1121", "1122", "1123"}) +
                    Group("1508", {"1125", "112B"}) + Group("1509", {"112C", "1130"}));
  EXPECT_EQ(level1.Run(gr1, gr2), want);
}

// Readers keep one group per dictionary name, and the CAD compares names
// without regard to ASCII letter case: a later group whose name is empty or
// taken is named "*A" and its number among all groups; so is one that bears
// the generated name of another group's number.
TEST(Groups, DictionaryNamesAreUnique) {
  FooterRun r;
  // "ア" is 83 41 and "ヂ" 83 61: trail bytes that read as "A" and "a".
  Lines gr1 = {"0,111E,1,P1",     "0,111F,2,P1",       "0,1120,3,p1",    "0,1121,4,\x83\x41",
               "0,1122,5,\x83\x61", "0,1123,6,*a6",      "0,1124,7,*A2",   "0,1125,8,K1",
               "0,1126,9,*A01"};
  Lines gr2 = {"4,1127,K1", "4,1128,", "4,1129,A,B", "4,112A,a,C", "4,112B,K5"};
  Lines want = Footer(Entry("P1", "1506") + Entry("*A2", "1507") + Entry("*A3", "1508") +
                          Entry("\x83\x41", "1509") + Entry("\x83\x61", "150A") +
                          Entry("*a6", "150B") + Entry("*A7", "150C") + Entry("K1", "150D") +
                          Entry("*A01", "150E") + Entry("*A10", "150F") + Entry("*A11", "1510") +
                          Entry("A", "1511") + Entry("*A13", "1512") + Entry("K5", "1513"),
                      Group("1506", {"111E"}) + Group("1507", {"111F"}) + Group("1508", {"1120"}) +
                          Group("1509", {"1121"}) + Group("150A", {"1122"}) + Group("150B", {"1123"}) +
                          Group("150C", {"1124"}) + Group("150D", {"1125"}) + Group("150E", {"1126"}) +
                          Group("150F", {"1127"}) + Group("1510", {"1128"}) + Group("1511", {"1129"}) +
                          Group("1512", {"112A"}) + Group("1513", {"112B"}));
  EXPECT_EQ(r.Run(gr1, gr2), want);
}

// The names stay unique over many groups, as the set of names given grows:
// 150 names, the same again in small letters, a generated form of a group's
// own number and one of a later number, a first name once more, and long names.
TEST(Groups, DictionaryNamesStayUniqueOverManyGroups) {
  Lines gr1, want;
  auto add = [&](const std::string& name, const std::string& given) {
    gr1.push_back("0," + std::to_string(0x2000 + gr1.size()) + ",1," + name);
    want.push_back(given);
  };
  for (int i = 0; i < 150; ++i) add("N" + std::to_string(i), "N" + std::to_string(i));
  for (int i = 0; i < 150; ++i) add("n" + std::to_string(i), "*A" + std::to_string(151 + i));
  add("*a301", "*a301");
  add("*A999", "*A302");
  add("N7", "*A303");
  add("", "*A304");
  // Long names, about the length that no longer fits in one byte.
  add(std::string(300, 'L'), std::string(300, 'L'));
  add(std::string(300, 'l'), "*A306");
  add(std::string(254, 'M'), std::string(254, 'M'));
  add(std::string(255, 'M'), std::string(255, 'M'));
  add(std::string(255, 'm'), "*A309");
  add(std::string(254, 'm'), "*A310");
  FooterRun r;
  Lines out = r.Run(gr1, {});
  Lines names;
  for (size_t i = 0; i + 1 < out.size(); ++i)
    if (out[i] == "  3" && out[i + 1] != "ACAD_GROUP") names.push_back(out[i + 1]);
  EXPECT_EQ(names, want);
}

TEST(Groups, NoParcelGroupsWithoutParcelLines) {
  FooterRun r;
  r.opt.DrawParcelLines = false;
  Lines got = r.Run({"0,111E,1,P1"}, {"4,111F,K1", "7,1120,1"});
  EXPECT_EQ(got, Footer(Entry("P1", "1506"), Group("1506", {"111E"})));
  EXPECT_EQ(r.handles.text, "1506");
}

TEST(Groups, FooterWithoutMarkersIsCopiedAndStillSkipsHandles) {
  FooterRun r;
  Lines plain = {"  0", "SECTION", "  2", "OBJECTS", "  0", "ENDSEC"};
  EXPECT_EQ(r.Run({"0,111E,1,P1"}, {}, plain), plain);
  EXPECT_EQ(r.handles.last, 0x1505u);
}

// The first record file read while it is written, in pieces of any size
// (its lines cut anywhere), gives the footer what reading the whole file
// gives: its names in any letter case, members at level 2, a line whose text
// a lone CR ends, and a Ctrl-Z that ends the file.
TEST(PointGroupFeed, GivesWhatTheWholeFileGives) {
  const std::string gr1 = Joined({"0,111E,1,P1", "1,111F,1", "2,1120,1.0,1", "0,1121,2,p2", "1,1122,2",
                                  "0,1123,3,\x83\x61", "1,1124,3"}) +
                          "0,1125,4,Q\rjunk\r\n1,1126,4\r\n0,1127,5,Z\x1A" "0,1128,6,after\r\n";
  const Lines gr2 = {"4,1130,K1", "5,1131,1", "5,1132,2", "5,1133,4", "6,1134", "7,1135,K1"};
  for (bool level2 : {false, true}) {
    FooterRun whole;
    whole.opt.GroupLevel2 = level2;
    const Lines want = whole.RunBytes(gr1, gr2);
    ASSERT_NE(std::find(want.begin(), want.end(), "p2"), want.end());
    for (size_t piece : {size_t{1}, size_t{2}, size_t{7}, size_t{64}, gr1.size()}) {
      SCOPED_TRACE("level 2: " + std::to_string(level2) + ", pieces of " + std::to_string(piece));
      FooterRun fed;
      fed.opt.GroupLevel2 = level2;
      EXPECT_EQ(fed.RunFed(gr1, gr2, piece), want);
      EXPECT_EQ(fed.handles.last, whole.handles.last);
    }
  }
  // Without its last line end, and empty.
  for (const std::string& bytes : {std::string("0,111E,1,P1\r\n1,111F,1"), std::string()}) {
    FooterRun whole, fed;
    EXPECT_EQ(fed.RunFed(bytes, {}, 5), whole.RunBytes(bytes, {}));
  }
}

// A record the feed cannot read stops the run where the footer needs it.
TEST(PointGroupFeed, ARecordWhoseKindIsNoIntegerStopsTheFooter) {
  FooterRun r;
  EXPECT_THROW(r.RunFed("0,111E,1,P1\r\nX,111F,1\r\n", {}, 4), kv::RunStopped);
}

TEST(Groups, StopsOnARecordWhoseKindIsNoInteger) {
  FooterRun r;
  EXPECT_THROW(r.Run({"0,111E,1,P1", "x,111F,1"}, {}), kv::RunStopped);
}

TEST(Groups, MissingFooterTemplateStopsTheRun) {
  kv::ConversionOptions opt;
  opt.TemplateFolder = kvtest::MakeTempDir("no-templates");
  kv::LineWriter body;
  body.Create(opt.TemplateFolder + "body");
  kv::HandleCounter handles;
  EXPECT_THROW(kv::WriteFooterAndGroups(body, opt.TemplateFolder + "out.dxf", opt, handles),
               kv::RunStopped);
  body.Close();
}

// A run with groups whose header or footer template is missing stops, and
// the drawing of an earlier run under the same name stays as it was.
TEST(Assembly, MissingTemplateLeavesAnOlderDrawingUntouched) {
  for (std::string present : {"SHEAD.HED", "SFOOT.FOT", ""}) {
    std::string dir = kvtest::MakeTempDir("templates");
    kvtest::WriteBytes(dir + "in.sim", "A01,1,P1,1.0,2.0,3.0,\r\n");
    kvtest::WriteBytes(dir + "out.dxf", "older drawing");
    if (!present.empty()) {
      std::string t;
      ASSERT_TRUE(kvtest::ReadBytes(kvtest::SourceDir() + "/templates/" + present, t));
      kvtest::WriteBytes(dir + present, t);
    }
    kv::ConvertRequest req;
    req.simaFile = dir + "in.sim";
    req.outputFile = dir + "out.dxf";
    req.settingsFile = dir + "empty.ini";  // no settings: the defaults
    kvtest::WriteBytes(req.settingsFile, "");
    req.groupLevel = 1;
    kv::HandleCounter handles;
    kv::ConversionOptions opt;
    opt.TemplateFolder = dir;
    kv::PassHost host;
    kv::RunResult result = kv::RunConvert(req, handles, host, opt);
    EXPECT_EQ(result.kind, kv::RunResult::Kind::Stopped) << "only " << present;
    std::string drawing;
    kvtest::ReadBytes(dir + "out.dxf", drawing);
    EXPECT_EQ(drawing, "older drawing") << "only " << present;
  }
}

// The header names the handle after the last one given out: the entities',
// the 1000 passed over, and one per group for each "$A2" of the footer
// template (none, one or two). The header is written while the groups are,
// so this holds also where the footer gives out handles otherwise.
TEST(Assembly, HeaderSeedFollowsTheGroupsWhateverTheFooterTemplate) {
  std::string footer, header;
  ASSERT_TRUE(kvtest::ReadBytes(kvtest::SourceDir() + "/templates/SFOOT.FOT", footer));
  ASSERT_TRUE(kvtest::ReadBytes(kvtest::SourceDir() + "/templates/SHEAD.HED", header));
  const size_t a2 = footer.find("$A2\r\n");
  ASSERT_NE(a2, std::string::npos);
  std::string none = footer, twice = footer;
  none.erase(a2, 5);
  twice.insert(a2, "$A2\r\n");
  const std::string sima =
      "A01,1,P1,0.000,0.000,1.0\r\nA01,2,P2,0.000,10.000,1.0\r\nA01,3,P3,10.000,10.000,1.0\r\n"
      "D00,1,1-1,1\r\nB01,1,P1\r\nB01,2,P2\r\nB01,3,P3\r\nD99\r\n";
  std::map<int, std::string> entitiesAt;  // the drawing's entities with the template as it comes, by level
  for (const std::string* f : {&footer, &none, &twice}) {
    for (int level : {1, 2}) {
      SCOPED_TRACE((f == &footer ? "one $A2" : f == &none ? "no $A2" : "two $A2") + std::string(" level ") +
                   std::to_string(level));
      std::string dir = kvtest::MakeTempDir("seed");
      kvtest::WriteBytes(dir + "SFOOT.FOT", *f);
      kvtest::WriteBytes(dir + "SHEAD.HED", header);
      kvtest::WriteBytes(dir + "in.sim", sima);
      kv::ConvertRequest req;
      req.simaFile = dir + "in.sim";
      req.outputFile = dir + "out.dxf";
      req.settingsFile = dir + "empty.ini";
      kvtest::WriteBytes(req.settingsFile, "");
      req.groupLevel = level;
      kv::HandleCounter handles;
      kv::ConversionOptions opt;
      opt.TemplateFolder = dir;
      kv::PassHost host;
      ASSERT_EQ(kv::RunConvert(req, handles, host, opt).kind, kv::RunResult::Kind::Written);
      std::string dxf;
      ASSERT_TRUE(kvtest::ReadBytes(dir + "out.dxf", dxf));
      const Lines lines = Split(dxf);
      auto at = std::find(lines.begin(), lines.end(), "$HANDSEED");
      ASSERT_TRUE(at != lines.end() && at + 2 < lines.end());
      uint64_t seed = 0, highest = 0, h = 0;
      ASSERT_TRUE(kv::ParseHandle(at[2], seed));
      // Entities' handles (code 5 in the body), then the group handles of
      // the dictionary entries (code 350 after a "  3" name).
      auto entities = std::find(lines.begin(), lines.end(), "ENTITIES");
      auto objects = std::find(entities, lines.end(), "OBJECTS");
      for (auto l = entities; l + 1 < objects; ++l)
        if (*l == "  5" && kv::ParseHandle(l[1], h)) highest = std::max(highest, h);
      highest += 1000;
      for (auto l = objects; l + 3 < lines.end(); ++l)
        if (*l == "  3" && l[2] == "350" && kv::ParseHandle(l[3], h)) highest = std::max(highest, h);
      EXPECT_EQ(seed, highest + 1);
      EXPECT_EQ(handles.last, seed) << "the next run goes on after the seed";
      // A drawing put together again holds the same entities, byte for byte.
      const size_t from = dxf.find("ENTITIES\r\n"), to = dxf.find("OBJECTS\r\n");
      ASSERT_TRUE(from != std::string::npos && to != std::string::npos);
      const std::string section = dxf.substr(from, to - from);
      if (f == &footer) entitiesAt[level] = section;
      else EXPECT_EQ(section, entitiesAt[level]);
    }
  }
}

}  // namespace
