// The files of a run: on a file system in memory (tests/support/MemoryFiles.h),
// what a power cut or a disk that fills at any moment of a run leaves, and
// what the run opens by name; on the system's own, one run per drawing (the
// window's run and the command line's), the leftovers of a run killed
// outright, and a stop asked from outside.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "MemoryFiles.h"
#include "TestFiles.h"
#include "cli/CommandLine.h"
#include "shell/Run.h"
#include "shell/Settings.h"
#include "text/Errors.h"
#include "text/Literals.h"
#include "text/WorkFiles.h"

namespace {

const std::string kSima = kvtest::FileOf({
    "A01,1,P1,0.000,0.000,1.0", "A01,2,P2,10.000,0.000,2.0", "A01,3,P3,10.000,10.000,3.0",
    "A01,4,P4,0.000,10.000,4.0", "D00,1,1-1,1", "B01,1,P1", "B01,2,P2", "C01,0,8.0", "B01,3,P3", "B01,4,P4",
    "D99", "X99"});
const std::vector<std::string> kOutputs = {"out.dxf", "out.err", "out.war", "out.gr1", "out.gr2",
                                           "out" + kv::PathTail(kv::lit::kAreaTableSuffix)};
std::string Older(const std::string& name) { return "older " + name + "\r\n"; }

// A run with the areas shown and groups of level 2, as the command line runs.
kv::RunResult Convert(const std::string& dir, const std::string& settings) {
  kv::ConvertRequest req;
  std::string error;
  EXPECT_EQ(kv::ParseCommandLine({"convert", dir + "in.sim", "-o", dir + "out.dxf", "--settings", settings,
                                  "--group-level", "2"},
                                 req, error),
            kv::ParseOutcome::Convert)
      << error;
  kv::HandleCounter handles;
  kv::ConversionOptions opt;
  opt.TemplateFolder = kvtest::SourceDir() + "/templates/";
  kv::PassHost host;
  return kv::RunConvert(req, handles, host, opt);
}

const std::string kAreas =
    kvtest::Sjis("[面積値]\r\n表示=1\r\n座標値丸め数=4\r\n面積値数=2\r\n[計算値]\r\n座標値丸め数=6\r\n");

// The folder /w/ in memory, with the inputs, the templates and an older file
// of every output name, all on stable storage.
struct MemoryRun {
  kvtest::MemoryFiles files;
  std::map<std::string, std::string> templates;
  MemoryRun() {
    for (const char* name : {"SHEAD.HED", "SFOOT.FOT"})
      templates[name] = kvtest::BytesOf(kvtest::SourceDir() + "/templates/" + name);
  }
  kv::RunResult Run() {
    files.Clear();
    files.AddFolder("/w/");
    const std::string t = kvtest::SourceDir() + "/templates/";
    for (const auto& [name, bytes] : templates) files.Put(t + name, bytes);
    files.Put("/w/in.sim", kSima);
    files.Put("/w/settings.ini", kAreas);
    for (const std::string& name : kOutputs) files.Put("/w/" + name, Older(name));
    files.ClearLog();
    kvtest::UsingFiles using_(files);
    return Convert("/w/", "/w/settings.ini");
  }
  std::map<std::string, std::string> Outputs() const {
    std::map<std::string, std::string> now;
    for (const std::string& name : kOutputs) files.Get("/w/" + name, now[name]);
    return now;
  }
};

// After a run, a power cut leaves its files whole: each was flushed before
// its rename, and the folder after the renames.
TEST(RunFiles, APowerCutAfterARunLeavesItsFilesWhole) {
  for (bool namesAsFlushed : {false, true}) {
    MemoryRun run;
    ASSERT_EQ(run.Run().kind, kv::RunResult::Kind::Written);
    const auto written = run.Outputs();
    for (const auto& [name, bytes] : written) EXPECT_NE(bytes, Older(name)) << name;
    run.files.PowerCut(namesAsFlushed);
    EXPECT_EQ(run.Outputs(), written) << (namesAsFlushed ? "names as flushed" : "names as they are");
    // No working file is left (the drawing's lock file may be, as after a
    // run killed outright: the next run takes it).
    std::vector<std::string> names = run.files.Names("/w/");
    std::erase_if(names, [](const std::string& n) { return n.ends_with(".lock"); });
    EXPECT_EQ(names.size(), kOutputs.size() + 2) << testing::PrintToString(names);
  }
}

// The power goes at any call of the file system during a run (nothing more
// reaches the disk): every output is then the older file or the new one,
// whole, and a new drawing comes with every other new file of its run.
TEST(RunFiles, APowerCutAtAnyMomentLeavesTheOlderFilesOrTheNewOnes) {
  MemoryRun reference;
  ASSERT_EQ(reference.Run().kind, kv::RunResult::Kind::Written);
  const auto written = reference.Outputs();
  const uint64_t calls = reference.files.Calls();
  for (uint64_t cut = 0; cut <= calls; ++cut) {
    for (bool namesAsFlushed : {false, true}) {
      MemoryRun run;
      run.files.CutPowerAfter(cut);
      run.Run();
      run.files.PowerCut(namesAsFlushed);
      const auto now = run.Outputs();
      const bool newDrawing = now.at("out.dxf") == written.at("out.dxf");
      for (const std::string& name : kOutputs) {
        const std::string& bytes = now.at(name);
        EXPECT_TRUE(bytes == Older(name) || bytes == written.at(name))
            << name << " is neither the older file nor the new one, cut after call " << cut;
        if (newDrawing) {
          EXPECT_EQ(bytes, written.at(name)) << name << " with the new drawing, cut after call " << cut;
        }
      }
    }
  }
}

// What the run opens by name: its inputs, and files it creates itself; it
// never opens an output's name, nor one of its working files again. Every
// rename puts a working file flushed before in place, and the folder is
// flushed after the last.
TEST(RunFiles, WorkingFilesAreWrittenThroughTheirOwnHandles) {
  MemoryRun run;
  ASSERT_EQ(run.Run().kind, kv::RunResult::Kind::Written);
  const std::vector<std::string> log = run.files.Log();
  std::vector<std::string> created, synced;
  bool folderAfterRename = false;
  for (const std::string& entry : log) {
    const size_t space = entry.find(' ');
    const std::string what = entry.substr(0, space), path = entry.substr(space + 1);
    if (what == "create") created.push_back(path);
    if (what == "sync") synced.push_back(path);
    if (what == "open-read" || what == "empty") {
      EXPECT_EQ(std::find(created.begin(), created.end(), path), created.end()) << entry;
      for (const std::string& name : kOutputs) EXPECT_NE(path, "/w/" + name) << entry;
    }
    if (what == "create") {
      for (const std::string& name : kOutputs) EXPECT_NE(path, "/w/" + name) << entry;
      EXPECT_LT(kv::FileNameOf(path).size(), 30u) << entry;
    }
    if (what == "rename") {
      const std::string from = path.substr(0, path.find(' '));
      EXPECT_NE(std::find(synced.begin(), synced.end(), from), synced.end()) << entry << ": not flushed before";
      folderAfterRename = false;
    }
    if (entry == "sync-folder /w/") folderAfterRename = true;
  }
  EXPECT_TRUE(folderAfterRename) << "the folder was not flushed after the last rename";
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& e) { return e.rfind("rename ", 0) == 0; }),
            static_cast<long>(kOutputs.size()));
  // The drawing is the last put in place.
  std::string lastRename;
  for (const std::string& entry : log)
    if (entry.rfind("rename ", 0) == 0) lastRename = entry;
  EXPECT_TRUE(lastRename.ends_with(" /w/out.dxf")) << lastRename;
}

// A disk that fills at any point of a run: the run stops, no working file is
// left, the drawing, the area table and the group record files are the older
// ones, and each list is the older one or the stopped run's, whole (each of
// its lines once, in the order of the SIMA file).
TEST(RunFiles, ADiskThatFillsLeavesTheOlderFilesWhole) {
  MemoryRun reference;
  ASSERT_EQ(reference.Run().kind, kv::RunResult::Kind::Written);
  uint64_t total = 0;
  for (const auto& [name, bytes] : reference.Outputs()) total += bytes.size();
  std::string inputs;
  for (const char* name : {"/w/in.sim", "/w/settings.ini"}) {
    std::string bytes;
    reference.files.Get(name, bytes);
    inputs += bytes;
  }
  uint64_t before = inputs.size() + reference.templates["SHEAD.HED"].size() +
                    reference.templates["SFOOT.FOT"].size();
  for (const std::string& name : kOutputs) before += Older(name).size();
  int stopped = 0;
  const uint64_t step = std::max<uint64_t>(1, 3 * total / 300);
  for (uint64_t room = before; room < before + 3 * total; room += step) {
    MemoryRun run;
    run.files.SetRoom(room);
    const kv::RunResult r = run.Run();
    const auto now = run.Outputs();
    if (r.kind == kv::RunResult::Kind::Written) continue;
    ++stopped;
    EXPECT_EQ(r.kind, kv::RunResult::Kind::Stopped) << room;
    for (const char* name : {"out.dxf", "out.gr1", "out.gr2"}) EXPECT_EQ(now.at(name), Older(name)) << room;
    EXPECT_EQ(now.at(kOutputs.back()), Older(kOutputs.back())) << room;
    for (const char* name : {"out.err", "out.war"}) {
      const std::string& bytes = now.at(name);
      EXPECT_TRUE(bytes == Older(name) || bytes == reference.Outputs().at(name)) << name << " at room " << room;
    }
    EXPECT_EQ(run.files.Names("/w/").size(), kOutputs.size() + 2) << "working files left at room " << room;
  }
  EXPECT_GT(stopped, 10);
}

// --- On the system's own file system ---------------------------------------

struct Folder {
  std::string dir = kvtest::MakeTempDir("runfiles");
  std::string settings = dir + "settings.ini";
  Folder() {
    kvtest::WriteBytes(dir + "in.sim", kSima);
    kvtest::WriteBytes(settings, kAreas);
  }
};

// One run per drawing at a time: while another run holds the drawing, the
// window's run and the command line's are refused before they write anything;
// once it is gone they run.
TEST(RunFiles, ASecondRunIntoADrawingIsRefused) {
  Folder f;
  const std::string out = f.dir + "out.dxf";
  bool busy = false;
  std::unique_ptr<kv::HeldLock> other = kv::LockDrawing(out, busy);
  ASSERT_NE(other, nullptr);
  const std::vector<std::string> before = kvtest::ListDir(f.dir);

  kv::ControlValues c = kv::DesignTimeControls();
  kv::FillRoundingCombos(c);
  std::string seed;
  kv::LoadSettings(f.settings, c, seed);
  c.simaNameEdit = kv::PathText(f.dir + "in.sim");
  c.useOutputNameCheck = true;
  c.outputNameEdit = kv::PathText(out);
  kv::ConversionOptions opt;
  opt.TemplateFolder = kvtest::SourceDir() + "/templates/";
  kv::HandleCounter handles;
  kv::PassHost host;
  kv::RunResult r = kv::RunProper(c, f.dir, f.settings, opt, handles, host);
  EXPECT_EQ(r.kind, kv::RunResult::Kind::FilesRefused) << r.message;
  EXPECT_EQ(r.message, kv::PathText(out) + std::string(kv::lit::kBusyTail));
  r = Convert(f.dir, f.settings);
  EXPECT_EQ(r.kind, kv::RunResult::Kind::FilesRefused);
  EXPECT_EQ(r.message, kv::PathText(out) + std::string(kv::lit::kBusyTail));
  EXPECT_EQ(kvtest::ListDir(f.dir), before);

  other.reset();
  r = kv::RunProper(c, f.dir, f.settings, opt, handles, host);
  EXPECT_EQ(r.kind, kv::RunResult::Kind::Written) << r.message;
  EXPECT_EQ(Convert(f.dir, f.settings).kind, kv::RunResult::Kind::Written);
}

// A run removes the working files of its drawing that a run killed outright
// left, and only those: another drawing's, and a user's files of such names,
// stay.
TEST(RunFiles, ARunRemovesWhatAKilledRunOfItsDrawingLeft) {
  Folder f;
  const std::string stem = kv::WorkStem(f.dir + "out.dxf"), other = kv::WorkStem(f.dir + "other.dxf");
  ASSERT_NE(stem, other);
  const std::vector<std::string> left = {stem + "-1.tmp", stem + "-12.tmp", stem + ".lock"};
  const std::vector<std::string> kept = {other + "-1.tmp", stem + "-x.tmp", stem + "-1.tmp.keep",
                                         f.dir + "out.dxf.part-1.tmp", f.dir + "~kv.tmp"};
  for (const std::string& path : left) kvtest::WriteBytes(path, "left by a killed run");
  for (const std::string& path : kept) kvtest::WriteBytes(path, "not ours");
  ASSERT_EQ(Convert(f.dir, f.settings).kind, kv::RunResult::Kind::Written);
  for (const std::string& path : left) EXPECT_FALSE(kv::FileExists(path)) << path;
  for (const std::string& path : kept) EXPECT_EQ(kvtest::BytesOf(path), "not ours") << path;
}

// A stop asked from outside (a signal, the console closed) stops the run as
// any stop does: its working files go, the older drawing stays, the lists
// that explain the stop replace the older ones.
TEST(RunFiles, AStopAskedFromOutsideStopsTheRun) {
  Folder f;
  kvtest::WriteBytes(f.dir + "out.dxf", "older drawing\r\n");
  kv::RequestStop();
  const kv::RunResult r = Convert(f.dir, f.settings);
  kv::ClearStopRequest();
  EXPECT_EQ(r.kind, kv::RunResult::Kind::Stopped);
  EXPECT_EQ(r.message.rfind(std::string(kv::lit::kStopRequested), 0), 0u) << r.message;
  EXPECT_EQ(kvtest::BytesOf(f.dir + "out.dxf"), "older drawing\r\n");
  EXPECT_EQ(kvtest::ListDir(f.dir), (std::vector<std::string>{"in.sim", "out.dxf", "out.err", "out.war", "settings.ini"}));
}

}  // namespace
