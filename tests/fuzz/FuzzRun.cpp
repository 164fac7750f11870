// libFuzzer harness of the whole run: command-line options, a settings file
// and a SIMA file taken from one input, converted as "kavrel convert" does.
//
// The input:
//   byte 0   command-line options: bits 0-1 the group level (0, 1, 2; 3: not
//            given), bit 2 --lines 3d (else 2d), bit 3 --axes math (else
//            survey), bit 4 --input-unit mm, bit 5 --drawing-unit mm
//   byte 1   with bit 7 set, settings written over the settings text: bit 0
//            points, 1 point names, 2 heights, 3 parcel lines, 4 lot numbers,
//            5 areas shown (with the three rounding choices), 6 the area unit
//   byte 2-3 when the low four bits of byte 2 are all set, allocation number
//            1 + (byte 2 >> 4) + 16 * byte 3 of the run fails (std::bad_alloc)
//   then     the settings file, "@SIMA@\n", the SIMA file (without the
//            separator, the settings file is empty and the rest is the SIMA file)
//
// The run's files live in a file system in memory (tests/support/
// MemoryFiles.h): the run's own file calls, no file on any disk.
//
// After every run: the inputs are unchanged; a drawing written passes the
// structural check (tests/support/DrawingCheck.h); a run that wrote none left
// the older drawing as it was; the lists are well formed and hold as many lines
// as the run counted; the area table holds at most one section per block; no
// other file is left (no working file, no lock); and a power cut right after
// the run leaves the drawing the run's result says it left, whole. The files
// together are capped at 128 MB (a write past it fails, as on a full disk): a
// run that reaches the cap is a finding too. Anything else is a finding
// (abort).
//
// KAVREL_FUZZ_KNOWN=1 tolerates the faults known to be open (each only where
// the input shows its cause) and counts them, printed at exit.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "DrawingCheck.h"
#include "FailingAllocation.h"
#include "FuzzSupport.h"
#include "MemoryFiles.h"
#include "platform/CodePage.h"
#include "platform/Shell.h"
#include "cli/CommandLine.h"
#include "shell/IniFile.h"
#include "shell/Settings.h"
#include "text/Literals.h"

// ---------------------------------------------------------------------------
// Allocation failure: while a run is armed, the chosen allocation throws
// (FailingAllocation.h replaces this program's operator new and delete).

namespace {

using kvfuzz::Finding;

constexpr std::string_view kSeparator = "@SIMA@\n";
constexpr uint64_t kFileCap = 128u << 20;
const std::string kDir = "/fuzz/";  // the run's folder, in memory

// The file system of every run: in memory, with the templates beside the
// program as on disk.
kvtest::MemoryFiles& Memory() {
  static kvtest::MemoryFiles* files = [] {
    auto* m = new kvtest::MemoryFiles;  // outlives the exit handlers
    for (const char* name : {"SHEAD.HED", "SFOOT.FOT"}) {
      std::string text;
      if (!kvfuzz::ReadBytes(kv::ExecutableFolder() + name, text))
        Finding("the template " + std::string(name) + " is not beside the harness", "");
      m->Put(kv::ExecutableFolder() + name, text);
    }
    m->AddFolder(kDir);
    m->SetRoom(kFileCap);
    m->KeepLog(false);
    kv::UseFiles(m);
    return m;
  }();
  return *files;
}
constexpr std::string_view kOlderDrawing = "  0\r\nEOF\r\n";  // stands where the drawing goes

struct FuzzCase {
  uint8_t flags = 0, toggles = 0;
  long failAllocation = 0;  // 0: none
  std::string settings, sima;
};

FuzzCase Decode(const uint8_t* data, size_t size) {
  FuzzCase c;
  uint8_t head[4] = {0, 0, 0, 0};
  size_t n = std::min<size_t>(size, 4);
  std::memcpy(head, data, n);
  c.flags = head[0];
  c.toggles = head[1];
  if ((head[2] & 0x0F) == 0x0F) c.failAllocation = 1 + (head[2] >> 4) + 16L * head[3];
  std::string_view rest(reinterpret_cast<const char*>(data) + n, size - n);
  size_t sep = rest.find(kSeparator);
  if (sep == std::string_view::npos) {
    c.sima = rest;
  } else {
    c.settings = rest.substr(0, sep);
    c.sima = rest.substr(sep + kSeparator.size());
  }
  return c;
}

// The settings text with the toggles of byte 1 written over it, as the
// window would save them.
std::string SettingsFile(const FuzzCase& c) {
  if (!(c.toggles & 0x80)) return c.settings;
  using namespace kv::lit;
  kv::IniText ini = kv::ParseIniText(c.settings);
  auto flag = [&](std::string_view sec, std::string_view key, int bit) {
    kv::IniWriteBool(ini, sec, key, (c.toggles >> bit) & 1);
  };
  flag(kSecPoint, kKeyOnOff, 0);
  flag(kSecPointName, kKeyOnOff, 1);
  flag(kSecZ, kKeyOnOff, 2);
  flag(kSecParcel, kKeyOnOff, 3);
  flag(kSecLot, kKeyOnOff, 4);
  flag(kSecArea, kKeyShow, 5);
  if (c.toggles & 0x20) {
    kv::IniWriteInt(ini, kSecArea, kKeyCoordRoundIndex, 4);
    kv::IniWriteInt(ini, kSecCalc, kKeyCoordRoundIndex, 6);
    kv::IniWriteInt(ini, kSecArea, kKeyAreaValueIndex, 2);
  }
  flag(kSecArea, kKeyUnitShow, 6);
  return kv::IniBytes(ini);
}

std::vector<std::string> Arguments(const FuzzCase& c, const std::string& dir) {
  std::vector<std::string> a{"convert", dir + "in.sim", "-o", dir + "out.dxf", "--settings", dir + "settings.ini"};
  int level = c.flags & 3;
  if (level != 3) a.insert(a.end(), {"--group-level", std::to_string(level)});
  a.insert(a.end(), {"--lines", c.flags & 4 ? "3d" : "2d"});
  a.insert(a.end(), {"--axes", c.flags & 8 ? "math" : "survey"});
  a.insert(a.end(), {"--input-unit", c.flags & 16 ? "mm" : "m"});
  a.insert(a.end(), {"--drawing-unit", c.flags & 32 ? "mm" : "m"});
  return a;
}

// --- What the input shows of the faults known to be open -------------------

struct Causes {
  bool pointInsideBlock = false;  // an A01 while a polyline may be open
  bool recordsAfterBlockEnd = false;  // B01 or D99 after a D99, before D00/F00
  long lines = 0;
  long blocks = 0;  // D00 records
  bool badAllocEscaped = false;  // set after the run
};

// Follows the record codes as the reader splits lines. A polyline may be open
// from a D00 to its D99, and also from a B01 after that D99 (such a vertex
// opens a new one until the mend of the records after a block's end).
Causes ScanSima(std::string_view sima) {
  Causes k;
  bool open = false, ended = false;
  if (sima.substr(0, 3) == "\xEF\xBB\xBF") sima.remove_prefix(3);  // a UTF-8 byte-order mark
  size_t start = 0;
  while (start <= sima.size()) {
    size_t lf = sima.find('\n', start);
    std::string_view line = sima.substr(start, lf == std::string_view::npos ? std::string_view::npos : lf - start);
    line = line.substr(0, line.find('\r'));
    size_t eof = line.find('\x1A');
    bool last = eof != std::string_view::npos || lf == std::string_view::npos;
    line = line.substr(0, eof);
    ++k.lines;
    std::string_view code = line.substr(0, line.find(','));
    if (code == "D00") {
      ++k.blocks;
      open = true;
      ended = false;
    } else if (code == "F00") {
      open = ended = false;
    } else if (code == "D99") {
      if (ended) k.recordsAfterBlockEnd = true;
      open = false;
      ended = true;
    } else if (code == "B01" && ended) {
      k.recordsAfterBlockEnd = true;
      open = true;
    } else if (code == "A01" && open) {
      k.pointInsideBlock = true;
    }
    if (last) break;
    start = lf + 1;
  }
  return k;
}

// The highest handle of the templates beside this program.
uint64_t HighestTemplateHandle() {
  static const uint64_t highest = [] {
    uint64_t h = 0;
    for (const char* name : {"SHEAD.HED", "SFOOT.FOT"}) {
      std::string text;
      if (!Memory().Get(kv::ExecutableFolder() + name, text))
        Finding("the template " + std::string(name) + " is not beside the harness", "");
      std::vector<std::string> lines;
      size_t start = 0;
      for (size_t i; (i = text.find('\n', start)) != std::string::npos; start = i + 1) {
        std::string l = text.substr(start, i - start);
        if (!l.empty() && l.back() == '\r') l.pop_back();
        lines.push_back(l);
      }
      for (size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i] == "  5" || lines[i] == "105") {
          char* end = nullptr;
          uint64_t v = std::strtoull(lines[i + 1].c_str(), &end, 16);
          if (end && *end == '\0') h = std::max(h, v);
        }
      }
    }
    return h;
  }();
  return highest;
}

// A handle seed that makes handles run into the templates' or past 32 bits.
bool SeedCollides(const std::string& settingsFile, long simaLines) {
  using namespace kv::lit;
  std::string seed = kv::IniReadString(kv::ParseIniText(settingsFile), kSecHandle, kKeyHex,
                                       kv::kDefaultHandleSeed);
  if (seed.empty() || seed.size() > 8 || seed.find_first_not_of("0123456789ABCDEFabcdef") != std::string::npos)
    return false;  // the run stops on it
  uint64_t v = std::strtoull(seed.c_str(), nullptr, 16);
  uint64_t most = 2000 + 8 * static_cast<uint64_t>(simaLines);
  return v < HighestTemplateHandle() || v + most > 0xFFFFFFFFull;
}

// Tolerated findings by class, printed at exit.
std::map<std::string, long>& Tolerated() {
  static auto* counts = new std::map<std::string, long>;  // outlives the exit handlers
  return *counts;
}

bool TolerateKnown() {
  static const bool on = [] {
    const char* v = std::getenv("KAVREL_FUZZ_KNOWN");
    if (v && *v && std::string(v) != "0") {
      std::atexit([] {
        std::fprintf(stderr, "kavrel fuzz: known faults tolerated:");
        if (Tolerated().empty()) std::fprintf(stderr, " none");
        for (auto& [k, n] : Tolerated()) std::fprintf(stderr, " %s=%ld", k.c_str(), n);
        std::fprintf(stderr, "\n");
      });
      return true;
    }
    return false;
  }();
  return on;
}

// The open fault each problem class belongs to, when the input shows its cause.
std::string KnownFault(const std::string& kind, const Causes& causes, bool seedCollides) {
  if (kind == "lwpolyline-count") return "lwpolyline-count";
  if (kind == "group-name") return "group-names";
  if (kind == "polyline-interrupted" && causes.pointInsideBlock) return "point-inside-block";
  if ((kind == "area-sections" || kind == "amplification") && causes.recordsAfterBlockEnd)
    return "records-after-block-end";
  if (seedCollides && (kind == "handle" || kind == "handseed" || kind == "pointer" || kind == "group-member" ||
                       kind == "group-dictionary"))
    return "handle-seed";
  // A bad_alloc that left the run, and what it left behind: a drawing
  // replaced by a run that did not end (the allocation failed after the
  // rename), a temporary drawing (it failed in the rename).
  if (kind == "bad-alloc" || ((kind == "old-drawing" || kind == "leftover-file") && causes.badAllocEscaped))
    return "out-of-memory";
  return "";
}

// Reports the problems that are not tolerated; counts the others.
void Judge(const std::vector<kvcheck::Problem>& problems, const FuzzCase& c, const Causes& causes,
           bool seedCollides, const std::string& what) {
  if (problems.empty()) return;
  std::vector<kvcheck::Problem> open;
  std::map<std::string, bool> known;
  for (const auto& p : problems) {
    std::string fault = TolerateKnown() ? KnownFault(p.kind, causes, seedCollides) : "";
    if (fault.empty()) open.push_back(p);
    else known[fault] = true;
  }
  if (open.empty()) {
    for (auto& [fault, _] : known) ++Tolerated()[fault];
    return;
  }
  char head[96];
  std::snprintf(head, sizeof head, "(options %02X, settings %02X, allocation %ld)\n", c.flags, c.toggles,
                c.failAllocation);
  Finding(what, head + kvcheck::Describe(open) + (open.size() < problems.size() ? "(and known faults)\n" : ""));
}

// Sections of the area table: lines that begin with its lot-number head.
long AreaSections(const std::string& table) {
  const std::string head = std::string(kv::lit::kAreaLot) + "   [ ";
  long n = 0;
  for (size_t at = 0; at < table.size();) {
    if (table.compare(at, head.size(), head) == 0) ++n;
    size_t lf = table.find('\n', at);
    if (lf == std::string::npos) break;
    at = lf + 1;
  }
  return n;
}

// Puts the inputs and the older drawing (all on stable storage) into `dir`
// of the memory and runs the conversion as the command line does, the chosen
// allocation made to fail; what escapes the run goes into `problems`.
kv::RunResult Convert(const FuzzCase& c, const std::string& settings, const std::string& dir,
                      std::vector<kvcheck::Problem>& problems) {
  kvtest::MemoryFiles& m = Memory();
  m.Clear(dir);
  m.Put(dir + "in.sim", c.sima);
  m.Put(dir + "settings.ini", settings);
  m.Put(dir + "out.dxf", std::string(kOlderDrawing));

  kv::ConvertRequest req;
  std::string error;
  if (kv::ParseCommandLine(Arguments(c, dir), req, error) != kv::ParseOutcome::Convert)
    Finding("the harness's command line is refused", error);

  kv::RunResult r;
  kv::HandleCounter handles;
  kv::ConversionOptions opt;
  kv::PassHost host;
  kvtest::FailAllocation(c.failAllocation);
  try {
    r = kv::RunConvert(req, handles, host, opt);
  } catch (const std::bad_alloc&) {
    problems.push_back({"bad-alloc", "std::bad_alloc left the run"});
    r.kind = kv::RunResult::Kind::Stopped;
  } catch (const std::exception& e) {
    problems.push_back({"exception", std::string("an exception left the run: ") + e.what()});
    r.kind = kv::RunResult::Kind::Stopped;
  }
  kvtest::FailNoAllocation();
  return r;
}

// Runs of every kind once, before the first input, so that what the program
// keeps between runs (tables that grow, buffers kept) is in place: a failing
// allocation then falls on the same one whatever ran before, and an input
// replays alone as it ran among others. Their results are not checked.
void WarmUp(const std::string& dir) {
  const std::string sima =
      "A01,1,P1,0.000,0.000,1.0\r\nA01,2,P2,10.000,0.000,2.0\r\nA01,3,P3,10.000,10.000,3.0\r\n"
      "A01,999999,P4,0.000,10.000,4.0\r\nD00,1,1-1,1\r\nB01,1,P1\r\nB01,2,P2\r\nC01,0,8.0\r\n"
      "B01,3,P3\r\nB01,999999,P4\r\nD99\r\nD00,2,L1,2\r\nB01,1\r\nB01,3\r\nD99\r\nX99\r\n";
  for (uint8_t flags : {0x00, 0x02, 0x06}) {
    FuzzCase c;
    c.flags = flags;
    c.toggles = 0xFF;
    c.sima = sima;
    std::vector<kvcheck::Problem> ignored;
    Convert(c, SettingsFile(c), dir, ignored);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kvtest::MemoryFiles& m = Memory();
  const std::string& dir = kDir;
  static const bool warm = (WarmUp(dir), true);
  (void)warm;
  const FuzzCase c = Decode(data, size);
  const std::string settings = SettingsFile(c);
  Causes causes = ScanSima(c.sima);
  const bool seedCollides = SeedCollides(settings, causes.lines);

  std::vector<kvcheck::Problem> problems;
  const kv::RunResult r = Convert(c, settings, dir, problems);
  causes.badAllocEscaped = !problems.empty() && problems.front().kind == "bad-alloc";

  // Inputs untouched.
  std::string bytes;
  if (!m.Get(dir + "in.sim", bytes) || bytes != c.sima)
    problems.push_back({"input-changed", "the SIMA file changed"});
  if (!m.Get(dir + "settings.ini", bytes) || bytes != settings)
    problems.push_back({"input-changed", "the settings file changed"});

  // The drawing: new and sound, or the older one as it was.
  std::string dxf;
  bool haveDrawing = m.Get(dir + "out.dxf", dxf);
  if (r.kind == kv::RunResult::Kind::Written) {
    if (!haveDrawing) problems.push_back({"old-drawing", "the run says written, but there is no drawing"});
    else for (auto& p : kvcheck::CheckDrawing(dxf)) problems.push_back(p);
  } else if (!haveDrawing || dxf != kOlderDrawing) {
    problems.push_back({"old-drawing", "a run that wrote no drawing changed the older one"});
  }

  // The lists: well formed, as many lines as counted.
  struct ListFile {
    const char* name;
    kvcheck::ListKind kind;
    int64_t counted;
  };
  for (const ListFile& l : {ListFile{"out.err", kvcheck::ListKind::Errors, r.errorCount},
                            ListFile{"out.war", kvcheck::ListKind::Warnings, r.warningCount}}) {
    std::string text;
    if (!m.Get(dir + l.name, text)) continue;
    for (auto& p : kvcheck::CheckList(text, l.kind)) problems.push_back(p);
    long lines = 0;
    for (size_t i = 0; (i = text.find("\r\n", i)) != std::string::npos; i += 2) ++lines;
    if (lines != l.counted && !kvtest::AllocationFailed())
      problems.push_back({"list", std::string(l.name) + " holds " + std::to_string(lines) + " lines, the run counted " +
                                      std::to_string(l.counted)});
  }

  // The area table: one section at most per block.
  const std::string areaTable = "out" + kv::PathTail(kv::lit::kAreaTableSuffix);
  if (m.Get(dir + areaTable, bytes) && AreaSections(bytes) > causes.blocks)
    problems.push_back({"area-sections", "the area table holds " + std::to_string(AreaSections(bytes)) +
                                             " sections for " + std::to_string(causes.blocks) + " blocks"});

  // No other file left (no working file, no lock); the cap not reached.
  static const std::vector<std::string> kAllowed = {
      "in.sim", "settings.ini", "out.dxf", "out.err", "out.war", "out.gr1", "out.gr2", areaTable};
  for (const std::string& name : m.Names(dir)) {
    if (std::find(kAllowed.begin(), kAllowed.end(), name) == kAllowed.end())
      problems.push_back({"leftover-file", "the run left " + name});
  }
  if (m.RoomRanOut())
    problems.push_back({"amplification", std::to_string(size) + " input bytes filled the files to the cap"});

  // A power cut now leaves the drawing that the run's result says, whole: the
  // new one once written (flushed before its rename, the folder after), else
  // the older one.
  m.PowerCut(true);
  std::string durable;
  m.Get(dir + "out.dxf", durable);
  if (haveDrawing && durable != dxf)
    problems.push_back({"power-cut", "a power cut after the run leaves another drawing (" +
                                         std::to_string(durable.size()) + " of " + std::to_string(dxf.size()) +
                                         " bytes)"});

  Judge(problems, c, causes, seedCollides, "a run broke a rule");
  // What the run wrote goes with it: what a run allocates, it frees (libFuzzer
  // then sees no memory kept from run to run, and looks for leaks only where
  // there are some).
  m.Clear(dir);
  return 0;
}
