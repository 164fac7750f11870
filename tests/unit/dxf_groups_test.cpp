// Groups: the member table and the list of members, the footer with its
// dictionary entries and GROUP objects written from groups collected in
// memory, and whole runs whose drawings hold the groups their entities make.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "cli/CommandLine.h"
#include "dxf/Assembly.h"
#include "dxf/Groups.h"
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

// Writes the footer of groups collected by `collect`. The counter starts at
// 111D, so the groups get 1506, 1507, ... (1000 handles are skipped first).
struct FooterRun {
  kv::ConversionOptions opt;
  kv::HandleCounter handles;
  std::string dir = kvtest::MakeTempDir("groups");
  Lines Run(const std::function<void(kv::DrawingGroups&)>& collect, const Lines& footer = kFooter) {
    kv::DrawingGroups groups(opt.GroupLevel2);
    collect(groups);
    kvtest::WriteBytes(dir + "SFOOT.FOT", Joined(footer));
    opt.TemplateFolder = dir;
    kv::LineWriter out;
    out.Create(dir + "footer");
    kv::WriteFooterAndGroups(out, opt, handles, groups);
    out.Close();
    return Split(kvtest::BytesOf(dir + "footer"));
  }
};

TEST(GroupMemberTable, TakesTheFirstMemberOfANumberOnce) {
  kv::GroupMemberTable t;
  t.Add(12, 0xA1);
  t.Add(7, 0xB1);
  t.Add(12, 0xA2);
  t.Add(999999, 0xC1);
  uint64_t m;
  ASSERT_TRUE(t.FindAndTake(12, m));
  EXPECT_EQ(m, 0xA1u);
  ASSERT_TRUE(t.FindAndTake(12, m));
  EXPECT_EQ(m, 0xA2u);
  EXPECT_FALSE(t.FindAndTake(12, m));
  EXPECT_FALSE(t.FindAndTake(1, m));
  EXPECT_FALSE(t.FindAndTake(1000000, m));  // beyond every number stored
  t.Add(12, 0xA3);  // stored after the others were taken
  ASSERT_TRUE(t.FindAndTake(12, m));
  EXPECT_EQ(m, 0xA3u);
  ASSERT_TRUE(t.FindAndTake(7, m));
  EXPECT_EQ(m, 0xB1u);
  ASSERT_TRUE(t.FindAndTake(999999, m));
  EXPECT_EQ(m, 0xC1u);
  EXPECT_EQ(t.Size(), 5u);
}

// Handles far from the first one added (below it, 2^31 and more above it)
// come back whole; members added while others of the number wait behind
// them are taken after them, in the order stored.
TEST(GroupMemberTable, FarHandlesAndMembersAddedBetweenTakes) {
  kv::GroupMemberTable t;
  const uint64_t base = 0x100000;
  const std::vector<uint64_t> far = {base, base - 1, 0x10, base + (uint64_t{1} << 31) - 1,
                                     base + (uint64_t{1} << 31), UINT64_MAX};
  for (uint64_t h : far) t.Add(5, h);
  uint64_t m;
  for (uint64_t h : far) {
    ASSERT_TRUE(t.FindAndTake(5, m));
    EXPECT_EQ(m, h);
  }
  EXPECT_FALSE(t.FindAndTake(5, m));
  t.Add(9, 1);
  t.Add(9, 2);
  ASSERT_TRUE(t.FindAndTake(9, m));
  EXPECT_EQ(m, 1u);
  t.Add(9, 3);
  t.Add(9, 4);
  for (uint64_t h : {2, 3, 4}) {
    ASSERT_TRUE(t.FindAndTake(9, m));
    EXPECT_EQ(m, h);
  }
  EXPECT_FALSE(t.FindAndTake(9, m));
}

// The group list gives back every member as added, in order, with its
// group's start: handles near and far apart, descending, at both ends of the
// 64-bit range, and vertex numbers among them.
TEST(GroupList, GivesBackEveryMemberInOrder) {
  struct Member {
    bool opens, vertex;
    uint64_t value;
  };
  const std::vector<Member> members = {
      {true, false, 0x111E}, {false, false, 0x111F}, {false, false, 0x1120},  // one apart
      {true, false, 0x1F}, {false, false, UINT64_MAX}, {false, false, 1},   // the ends of the range
      {true, false, 0x8000000000000000}, {false, false, 0x7FFFFFFFFFFFFFFF}, {false, false, 0x20},  // far, descending
      {true, false, 0x20}, {false, true, 999999}, {false, true, 1}, {false, false, 0x21},  // vertices between
      {true, false, 0x3F}, {true, false, 0x40}, {false, true, 0}, {false, false, 0x1000}};
  kv::GroupList list;
  for (const Member& m : members) {
    if (m.vertex) list.AddVertex(static_cast<uint32_t>(m.value));
    else if (m.opens) list.Open(m.value);
    else list.Add(m.value);
  }
  EXPECT_EQ(list.Groups(), 6u);
  kv::GroupList::Reader reader(list);
  bool opens, vertex;
  uint64_t value;
  for (const Member& m : members) {
    ASSERT_TRUE(reader.Next(opens, vertex, value));
    EXPECT_EQ(opens, m.opens) << m.value;
    EXPECT_EQ(vertex, m.vertex) << m.value;
    EXPECT_EQ(value, m.value);
  }
  EXPECT_FALSE(reader.Next(opens, vertex, value));
}

TEST(Groups, PointGroupsComeFirstThenParcelGroups) {
  FooterRun r;
  // A parcel's group opened between points still comes after every point group.
  Lines got = r.Run([](kv::DrawingGroups& g) {
    g.OpenPointGroup(0x111E, "P1", 1);
    g.PointMarker(0x111F, 1, true);
    g.AddToPointGroup(0x1120);
    g.OpenParcelGroup(0x1121, "A,B");  // named up to the comma
    g.OpenPointGroup(0x1122, " P 2 ", 2);
    g.AddToParcelGroup(0x1123);
    g.AddToParcelGroup(0x1124);
  });
  Lines want = Footer(Entry("P1", "1506") + Entry(" P 2 ", "1507") + Entry("A", "1508"),
                      Group("1506", {"111E", "111F", "1120"}) + Group("1507", {"1122"}) +
                          Group("1508", {"1121", "1123", "1124"}));
  EXPECT_EQ(got, want);
  EXPECT_EQ(r.handles.text, "1508");  // the last group's handle
}

// A marker outside its point's group (the point has no name label) joins
// none; at level 2 name labels and markers join the first parcel that has
// their point as a vertex, each once, and a vertex of a point no parcel
// before took adds them in vertex order.
TEST(Groups, LevelTwoTakesVertexPointsIntoTheFirstParcelOnly) {
  auto collect = [](kv::DrawingGroups& g) {
    g.OpenPointGroup(0x111E, "P1", 1);
    g.PointMarker(0x111F, 1, true);
    g.AddToPointGroup(0x1120);  // a height label: never a parcel's
    g.OpenPointGroup(0x1121, "P2", 2);
    g.PointMarker(0x1122, 2, true);
    g.PointMarker(0x1124, 3, false);  // point 3 has no name label
    g.OpenParcelGroup(0x1125, "K1");
    for (int32_t n : {1, 2, 2, 3}) g.ParcelVertex(n);
    g.AddToParcelGroup(0x112B);
    g.OpenParcelGroup(0x112C, "K2");
    for (int32_t n : {2, 1, 4}) g.ParcelVertex(n);
    g.AddToParcelGroup(0x1130);
    g.OpenPointGroup(0x1131, "P4", 4);  // defined after the parcels
  };
  FooterRun r;
  r.opt.GroupLevel2 = true;
  Lines want = Footer(Entry("P1", "1506") + Entry("P2", "1507") + Entry("P4", "1508") + Entry("K1", "1509") +
                          Entry("K2", "150A"),
                      Group("1506", {"111E", "111F", "1120"}) + Group("1507", {"1121", "1122"}) +
                          Group("1508", {"1131"}) +
                          Group("1509", {"1125", "111E", "111F", "1121", "1122", "1124", "112B"}) +
                          Group("150A", {"112C", "1131", "1130"}));
  EXPECT_EQ(r.Run(collect), want);

  FooterRun level1;
  want = Footer(Entry("P1", "1506") + Entry("P2", "1507") + Entry("P4", "1508") + Entry("K1", "1509") +
                    Entry("K2", "150A"),
                Group("1506", {"111E", "111F", "1120"}) + Group("1507", {"1121", "1122"}) + Group("1508", {"1131"}) +
                    Group("1509", {"1125", "112B"}) + Group("150A", {"112C", "1130"}));
  EXPECT_EQ(level1.Run(collect), want);
}

// Readers keep one group per dictionary name, and the CAD compares names
// without regard to ASCII letter case: a later group whose name is empty or
// taken is named "*A" and its number among all groups; so is one that bears
// the generated name of another group's number.
TEST(Groups, DictionaryNamesAreUnique) {
  FooterRun r;
  // "ア" is 83 41 and "ヂ" 83 61: trail bytes that read as "A" and "a".
  const Lines points = {"P1", "P1", "p1", "\x83\x41", "\x83\x61", "*a6", "*A2", "K1", "*A01"};
  const Lines keys = {"K1", "", "A,B", "a,C", "K5"};
  Lines got = r.Run([&](kv::DrawingGroups& g) {
    uint64_t h = 0x111E;
    for (const std::string& name : points) g.OpenPointGroup(h++, name, 1);
    for (const std::string& key : keys) g.OpenParcelGroup(h++, key);
  });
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
  EXPECT_EQ(got, want);
}

// The names stay unique over many groups, as the set of names given grows:
// 150 names, the same again in small letters, a generated form of a group's
// own number and one of a later number, a first name once more, and long names.
TEST(Groups, DictionaryNamesStayUniqueOverManyGroups) {
  Lines names, want;
  auto add = [&](const std::string& name, const std::string& given) {
    names.push_back(name);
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
  Lines out = r.Run([&](kv::DrawingGroups& g) {
    for (size_t i = 0; i < names.size(); ++i) g.OpenPointGroup(0x2000 + i, names[i], 1);
  });
  Lines given;
  for (size_t i = 0; i + 1 < out.size(); ++i)
    if (out[i] == "  3" && out[i + 1] != "ACAD_GROUP") given.push_back(out[i + 1]);
  EXPECT_EQ(given, want);
}

// A footer with "$A2" twice names the same groups twice, the second time with
// the handles after the first's; the GROUP objects take the second's.
TEST(Groups, DictionaryWrittenTwiceNamesTheGroupsAlike) {
  Lines twice = kFooter;
  twice.insert(twice.begin() + 33, "$A2");
  FooterRun r;
  r.opt.GroupLevel2 = true;
  Lines out = r.Run(
      [](kv::DrawingGroups& g) {
        g.OpenPointGroup(0x111E, "P1", 1);
        g.OpenParcelGroup(0x111F, "P1");
        g.ParcelVertex(1);
      },
      twice);
  Lines want(kFooter.begin(), kFooter.begin() + 32);
  Append(want, Entry("P1", "1506") + Entry("*A2", "1507") + Entry("P1", "1508") + Entry("*A2", "1509"));
  want.insert(want.end(), kFooter.begin() + 33, kFooter.begin() + 41);
  Append(want, Group("1508", {"111E"}) + Group("1509", {"111F", "111E"}));
  want.insert(want.end(), kFooter.begin() + 42, kFooter.end());
  EXPECT_EQ(out, want);
}

TEST(Groups, FooterWithoutMarkersIsCopiedAndStillSkipsHandles) {
  FooterRun r;
  Lines plain = {"  0", "SECTION", "  2", "OBJECTS", "  0", "ENDSEC"};
  EXPECT_EQ(r.Run([](kv::DrawingGroups& g) { g.OpenPointGroup(0x111E, "P1", 1); }, plain), plain);
  EXPECT_EQ(r.handles.last, 0x1505u);
}

TEST(Groups, MissingFooterTemplateStopsTheRun) {
  kv::ConversionOptions opt;
  opt.TemplateFolder = kvtest::MakeTempDir("no-templates");
  kv::LineWriter out;
  out.Create(opt.TemplateFolder + "footer");
  kv::HandleCounter handles;
  kv::DrawingGroups groups(false);
  EXPECT_THROW(kv::WriteFooterAndGroups(out, opt, handles, groups), kv::RunStopped);
  out.Close();
}

// --- Whole runs: which entities the drawing's groups hold ------------------

// Converts `sima` with `flags` and the default settings; gives each group of
// the drawing by its dictionary name, as the list of its members, each
// member as its entity's type and, for a TEXT, its text ("TEXT P1").
std::map<std::string, Lines> GroupsOfRun(const std::string& sima, std::vector<std::string> flags) {
  const std::string dir = kvtest::MakeTempDir("group-run");
  kvtest::WriteBytes(dir + "in.sim", sima);
  kvtest::WriteBytes(dir + "empty.ini", "");
  std::vector<std::string> words{"convert", dir + "in.sim", "-o", dir + "out.dxf", "--settings", dir + "empty.ini"};
  words.insert(words.end(), flags.begin(), flags.end());
  kv::ConvertRequest req;
  std::string error;
  EXPECT_EQ(kv::ParseCommandLine(words, req, error), kv::ParseOutcome::Convert) << error;
  kv::HandleCounter handles;
  kv::ConversionOptions opt;
  kv::PassHost host;
  EXPECT_EQ(kv::RunConvert(req, handles, host, opt).kind, kv::RunResult::Kind::Written);
  const Lines l = Split(kvtest::BytesOf(dir + "out.dxf"));
  // Each entity and object by handle: its type and text; each group's members.
  std::map<std::string, std::string> entity;
  std::map<std::string, std::string> groupName;  // by the group's handle
  std::map<std::string, Lines> members;
  std::string type, handle;
  for (size_t i = 0; i + 1 < l.size(); i += 2) {
    if (l[i] == "  0") type = l[i + 1], handle.clear();
    if (l[i] == "  5") handle = l[i + 1], entity[handle] = type;
    if (l[i] == "  1" && type == "TEXT") entity[handle] += " " + l[i + 1];
    if (l[i] == "  3" && i + 3 < l.size() && l[i + 2] == "350") groupName[l[i + 3]] = l[i + 1];
    if (l[i] == "340" && type == "GROUP") members[groupName[handle]].push_back(entity[l[i + 1]]);
  }
  return members;
}

const std::string kPointsAndBlocks = kvtest::FileOf({
    "A01,1,P1,0.000,0.000,1.0",
    "A01,2,,10.000,0.000,2.0",  // no name: its marker and height label join no group
    "A01,3,P3,10.000,10.000,3.0",
    "D00,1,K1,1",
    "B01,1,P1",
    "B01,2,",
    "A01,4,P4,0.000,10.000,4.0",  // read inside the block
    "B01,3,P3",
    "B01,4,P4",
    "D99",
    "D00,2,L1,2",  // an open line
    "B01,1,P1",
    "B01,3,P3",
    "D99",
});

TEST(GroupsOfARun, PointsAndParcelsAtLevelOne) {
  for (const char* lines : {"2d", "3d"}) {
    SCOPED_TRACE(lines);
    const auto groups = GroupsOfRun(kPointsAndBlocks, {"--group-level", "1", "--lines", lines});
    EXPECT_EQ(groups.at("P1"), (Lines{"TEXT P1", "CIRCLE", "TEXT 1.0"}));
    EXPECT_EQ(groups.at("P3"), (Lines{"TEXT P3", "CIRCLE", "TEXT 3.0"}));
    EXPECT_EQ(groups.at("P4"), (Lines{"TEXT P4", "CIRCLE", "TEXT 4.0"}));
    EXPECT_EQ(groups.count(""), 0u);
    const std::string polyline = std::string(lines) == "2d" ? "LWPOLYLINE" : "POLYLINE";
    EXPECT_EQ(groups.at("K1"), (Lines{polyline, "TEXT K1"}));
    // An open line in 2D is an LWPOLYLINE without a group: its lot label
    // joins none (nor the parcel's before it); in 3D its POLYLINE has one.
    if (polyline == "POLYLINE") EXPECT_EQ(groups.at("L1"), (Lines{polyline, "TEXT L1"}));
    else EXPECT_EQ(groups.count("L1"), 0u);
    EXPECT_EQ(groups.size(), polyline == "POLYLINE" ? 5u : 4u);
  }
}

TEST(GroupsOfARun, LevelTwoParcelsTakeTheirVertexPointsIn3D) {
  auto groups = GroupsOfRun(kPointsAndBlocks, {"--group-level", "2", "--lines", "3d"});
  // Name labels and markers of the vertices, the nameless point's marker
  // included, in vertex order, in the first parcel only; height labels stay
  // in their point groups.
  EXPECT_EQ(groups.at("K1"), (Lines{"POLYLINE", "TEXT P1", "CIRCLE", "CIRCLE", "TEXT P3", "CIRCLE", "TEXT P4",
                                    "CIRCLE", "TEXT K1"}));
  EXPECT_EQ(groups.at("L1"), (Lines{"POLYLINE", "TEXT L1"}));
  EXPECT_EQ(groups.at("P1"), (Lines{"TEXT P1", "CIRCLE", "TEXT 1.0"}));
  // In 2D a polyline has no vertex entities: level 2 adds nothing.
  groups = GroupsOfRun(kPointsAndBlocks, {"--group-level", "2", "--lines", "2d"});
  EXPECT_EQ(groups.at("K1"), (Lines{"LWPOLYLINE", "TEXT K1"}));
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
