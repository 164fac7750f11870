// Runs in which memory runs out: each allocation of a whole conversion made
// to fail in turn. Nothing may leave the run, and the older drawing stays as
// it was unless the run says it wrote the new one (the chosen allocation
// fails through FailingAllocation.h).
#include <gtest/gtest.h>

#include "DrawingCheck.h"
#include "FailingAllocation.h"
#include "TestFiles.h"
#include "cli/CommandLine.h"
#include "text/Literals.h"

namespace {

const char kOlder[] = "older drawing\r\n";

TEST(OutOfMemory, EveryFailedAllocationStopsTheRunWithTheOlderDrawingIntact) {
  const std::string sima = kvtest::FileOf({
      "A00,Z,", "A01,1,P1,0.000,0.000,1.0", "A01,2,P2,10.000,0.000,2.0",
      "A01,3,P3,10.000,10.000,3.0", "D00,1,1-1,1", "B01,1,P1", "B01,2,P2", "C01,0,8.0",
      "A01,4,P4,0.000,10.000,4.0", "B01,3,P3", "B01,4,P4", "D99", "X99"});
  const std::string dir = kvtest::MakeTempDir("oom");
  kvtest::WriteBytes(dir + "in.sim", sima);
  // Without and with the area table.
  const std::string settings[] = {
      "", kvtest::Sjis("[面積値]\r\n表示=1\r\n座標値丸め数=4\r\n面積値数=2\r\n[計算値]\r\n座標値丸め数=6\r\n")};
  for (const std::string& ini : settings) {
    SCOPED_TRACE(ini.empty() ? "area table off" : "area table on");
    kvtest::WriteBytes(dir + "settings.ini", ini);
    int outOfMemory = 0, written = 0;
    for (long n = 1;; ++n) {
      kvtest::WriteBytes(dir + "out.dxf", kOlder);
      kv::ConvertRequest req;
      std::string error;
      ASSERT_EQ(kv::ParseCommandLine({"convert", dir + "in.sim", "-o", dir + "out.dxf", "--settings",
                                      dir + "settings.ini", "--group-level", "2"},
                                     req, error),
                kv::ParseOutcome::Convert);
      kv::HandleCounter handles;
      kv::ConversionOptions opt;
      kv::PassHost host;
      kv::RunResult r;
      kvtest::FailAllocation(n);
      try {
        r = kv::RunConvert(req, handles, host, opt);
      } catch (...) {
        kvtest::FailNoAllocation();
        FAIL() << "an exception left the run when allocation " << n << " failed";
      }
      kvtest::FailNoAllocation();

      std::string dxf;
      ASSERT_TRUE(kvtest::ReadBytes(dir + "out.dxf", dxf)) << n;
      if (r.kind == kv::RunResult::Kind::Written) {
        ++written;
        EXPECT_NE(dxf, kOlder) << n;
        EXPECT_EQ(kvcheck::Describe(kvcheck::CheckDrawing(dxf)), "") << n;
      } else {
        EXPECT_EQ(dxf, kOlder) << "allocation " << n << " failed, the run stopped and the older drawing changed";
        EXPECT_FALSE(r.message.empty()) << n;
        if (r.message == kv::lit::kOutOfMemory) ++outOfMemory;
      }
      for (const std::string& name : kvtest::ListDir(dir))
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << "allocation " << n << " left " << name;
      if (!kvtest::AllocationFailed()) break;  // the run made fewer allocations than n
    }
    EXPECT_GT(outOfMemory, 10);
    EXPECT_GE(written, 1);
  }
}

}  // namespace
