// Handing the drawing to the CAD: the command strings byte for byte, their
// order and waits, the layers that are created, and the refusals.
#include <gtest/gtest.h>

#include "FakeWindows.h"
#include "cadlink/Channel.h"
#include "cadlink/HandOff.h"
#include "text/Literals.h"

namespace {

using kvtest::CadProduct;
using kvtest::FakeWindows;
using kvtest::Sjis;

kv::ConversionOptions Layers() {
  kv::ConversionOptions o;
  o.DrawPoints = o.DrawPointNames = o.DrawParcelLines = o.DrawLotNumbers = o.DrawZ = true;
  o.PointLayer = "FTEN";
  o.NameLayer = Sjis("点名");
  o.ParcelLayer = "FUDE";
  o.LotLayer = "CHIBAN";
  o.ZLayer = "Z";
  return o;
}

struct Fixture {
  FakeWindows desk;
  kvtest::FakeCad cad;
  kv::CadLink link;
  std::vector<std::string> shown;
  kv::ShowCadMessage show = [this](const std::string& m) { shown.push_back(m); };
  // The CAD's layers, as its listing shows them.
  std::string listing = "\"0\"  on\r\n\"FUDE\"  on\r\n\"FTEN2\"  on\r\n";

  explicit Fixture(bool unicode = true) {
    cad = kvtest::AddFakeCad(desk, CadProduct::AutoCad, 12, unicode);
    link.win = &desk;
    desk.onCommand = [this](kv::WindowId, const std::string& cmd) {
      if (cmd == kv::LayerListingCommand()) kvtest::AddHistory(desk, cad, listing);
    };
  }
  kv::HandOffOutcome Run(const kv::ConversionOptions& o, const std::string& path) {
    return kv::HandOffDrawing(link, o, path, show);
  }
};

TEST(CadHandOff, CommandStringsInOrder) {
  Fixture f;
  const std::string path = "C:\\Users\\a b\\" + Sjis("図面") + ".dxf";
  EXPECT_EQ(f.Run(Layers(), path), kv::HandOffOutcome::Done);
  const std::string name = Sjis("点名");
  const std::vector<std::string> expected{
      "\x03-LAYER ? *\r\r",
      "\x03-LAYER N FTEN\rC\rT\r0,0,255\rFTEN\r\r",
      "\x03-LAYER N " + name + "\rC\rT\r0,0,128\r" + name + "\r\r",
      // FUDE is listed: not created again. FTEN2 does not count for FTEN.
      "\x03-LAYER N CHIBAN\rC\rT\r0,255,0\rCHIBAN\r\r",
      "\x03-LAYER N Z\rC\rT\r0,255,0\rZ\r\r",
      "\x03_filedia 0\n",
      "\x03-INSERT\r\"C:\\Users\\a b\\" + Sjis("図面") + ".dxf\"\rS 1\rR 0\rB 0,0\r0,0\r",
      "\x03_filedia 1\n",
      "\x03_zoom _e\r",
  };
  EXPECT_EQ(f.desk.Commands(), expected);
  for (const kvtest::SentCopyData& s : f.desk.sent) {
    EXPECT_EQ(s.to, f.cad.main);
    EXPECT_EQ(s.dwData, 1u);
    EXPECT_TRUE(s.unicodeWindow);
  }
  EXPECT_EQ(f.shown, (std::vector<std::string>{std::string(kv::lit::kCadDone)}));

  // The CAD came to the front first; every send is followed by a posted
  // WM_NULL; the two file-dialog commands wait for the prompt.
  std::vector<std::string> kinds;
  for (const std::string& e : f.desk.events) {
    std::string k = e.substr(0, e.find(' '));
    if (k != "sleep" && k != "pump") {
      kinds.push_back(k);
    } else if (k == "sleep") {
      kinds.push_back(e);
    }
  }
  std::vector<std::string> expectedKinds{"foreground"};
  for (int i = 0; i < 9; ++i) {
    expectedKinds.push_back("copydata");
    expectedKinds.push_back("postnull");
    if (i == 5 || i == 7) expectedKinds.push_back("sleep 200");
  }
  EXPECT_EQ(kinds, expectedKinds);
}

// The layers the hand-off creates, in order.
std::vector<std::string> CreatedLayers(const FakeWindows& desk) {
  const std::string head = "\x03-LAYER N ";
  std::vector<std::string> names;
  for (const std::string& c : desk.Commands()) {
    if (c.compare(0, head.size(), head) == 0) names.push_back(c.substr(head.size(), c.find('\r') - head.size()));
  }
  return names;
}

// A listing further up in the history shows layers that the CAD has lost
// since (FTEN, CHIBAN): only what the CAD wrote after the listing was sent counts.
TEST(CadHandOff, LayersAreDecidedFromTheFreshListingOnly) {
  Fixture f;
  kvtest::AddHistory(f.desk, f.cad, "\"FTEN\"  on\r\n\"CHIBAN\"  on\r\n" + Sjis("コマンド: "));
  EXPECT_EQ(f.Run(Layers(), "C:\\a.dxf"), kv::HandOffOutcome::Done);
  EXPECT_EQ(CreatedLayers(f.desk), (std::vector<std::string>{"FTEN", Sjis("点名"), "CHIBAN", "Z"}));
}

// A CAD that handles typed input a little later, once the send has returned
// (here: when time passes): the hand-off waits for the listing's answer.
TEST(CadHandOff, ACadThatAnswersAfterTheSendReturned) {
  Fixture f;
  kvtest::AddHistory(f.desk, f.cad, "\"FTEN\"  on");
  std::vector<std::string> queued;
  f.desk.onCommand = [&](kv::WindowId, const std::string& cmd) { queued.push_back(cmd); };
  f.desk.onSleep = [&] {
    for (const std::string& cmd : queued) {
      if (cmd == kv::LayerListingCommand()) kvtest::AddHistory(f.desk, f.cad, f.listing);
    }
    queued.clear();
  };
  EXPECT_EQ(f.Run(Layers(), "C:\\a.dxf"), kv::HandOffOutcome::Done);
  // FUDE is in the fresh listing, FTEN only in the old one.
  EXPECT_EQ(CreatedLayers(f.desk), (std::vector<std::string>{"FTEN", Sjis("点名"), "CHIBAN", "Z"}));
  // One poll brought the answer.
  std::vector<std::string> between;
  bool listed = false;
  for (const std::string& e : f.desk.events) {
    if (e.rfind("copydata", 0) == 0 && listed) break;
    if (e.rfind("copydata", 0) == 0) listed = true;
    if (listed && e.rfind("sleep", 0) == 0) between.push_back(e);
  }
  EXPECT_EQ(between, (std::vector<std::string>{"sleep 200"}));
}

// An empty layer name would give layer 0 the row's colour: no layer command
// is sent for it; every other command stays as it is.
TEST(CadHandOff, AnEmptyLayerNameSendsNoLayerCommand) {
  Fixture f;
  kv::ConversionOptions o = Layers();
  o.PointLayer.clear();
  o.ZLayer.clear();
  EXPECT_EQ(f.Run(o, "C:\\a.dxf"), kv::HandOffOutcome::Done);
  const std::string name = Sjis("点名");
  const std::vector<std::string> expected{
      "\x03-LAYER ? *\r\r",
      "\x03-LAYER N " + name + "\rC\rT\r0,0,128\r" + name + "\r\r",
      "\x03-LAYER N CHIBAN\rC\rT\r0,255,0\rCHIBAN\r\r",
      "\x03_filedia 0\n",
      "\x03-INSERT\r\"C:\\a.dxf\"\rS 1\rR 0\rB 0,0\r0,0\r",
      "\x03_filedia 1\n",
      "\x03_zoom _e\r",
  };
  EXPECT_EQ(f.desk.Commands(), expected);
}

TEST(CadHandOff, AllSwitchesOffStillListsTheLayers) {
  Fixture f(false);
  kv::ConversionOptions o = Layers();
  o.DrawPoints = o.DrawPointNames = o.DrawParcelLines = o.DrawLotNumbers = o.DrawZ = false;
  EXPECT_EQ(f.Run(o, "C:\\a.dxf"), kv::HandOffOutcome::Done);
  const std::vector<std::string> expected{
      "\x03-LAYER ? *\r\r", "\x03_filedia 0\n", "\x03-INSERT\r\"C:\\a.dxf\"\rS 1\rR 0\rB 0,0\r0,0\r",
      "\x03_filedia 1\n",   "\x03_zoom _e\r",
  };
  EXPECT_EQ(f.desk.Commands(), expected);
  EXPECT_FALSE(f.desk.sent[0].unicodeWindow);
  EXPECT_EQ(f.desk.sent[0].bytes.size(), expected[0].size() + 1);
}

TEST(CadHandOff, NoCadAndAnUnreadableCommandLine) {
  Fixture none;
  none.desk.Close(none.cad.main);
  EXPECT_EQ(none.Run(Layers(), "C:\\a.dxf"), kv::HandOffOutcome::NoCad);
  EXPECT_TRUE(none.shown.empty());
  EXPECT_TRUE(none.desk.sent.empty());

  for (bool paneMissing : {false, true}) {
    Fixture f;
    if (paneMissing) {
      f.desk.Close(f.cad.input);
    } else {
      f.desk.W(f.cad.input).text.clear();
    }
    EXPECT_EQ(f.Run(Layers(), "C:\\a.dxf"), kv::HandOffOutcome::NotRecognised);
    EXPECT_EQ(f.shown, (std::vector<std::string>{std::string(kv::lit::kCadNotRecognised)}));
    EXPECT_TRUE(f.desk.sent.empty());
  }
}

TEST(CadHandOff, ACommandThatWouldNotFitIsNeverSent) {
  struct Case {
    bool unicode;
    std::string path;
    std::string pointLayer;
    bool fits;
  };
  std::string jp113;  // 113 double-byte characters: 226 bytes, 113 units
  for (int i = 0; i < 113; ++i) jp113 += Sjis("図");
  const Case cases[] = {
      {false, std::string(225, 'p'), "FTEN", true},
      {false, std::string(226, 'p'), "FTEN", false},
      {true, std::string(225, 'p'), "FTEN", true},
      {true, std::string(226, 'p'), "FTEN", false},
      {false, jp113, "FTEN", false},
      {true, jp113, "FTEN", true},
      {true, "C:\\a.dxf", std::string(115, 'L'), true},  // 2 x 115 + 25 = 255
      {true, "C:\\a.dxf", std::string(116, 'L'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.path.size()) + " " + std::to_string(c.pointLayer.size()) +
                 (c.unicode ? " unicode" : " ansi"));
    Fixture f(c.unicode);
    kv::ConversionOptions o = Layers();
    o.PointLayer = c.pointLayer;
    kv::HandOffOutcome r = f.Run(o, c.path);
    if (c.fits) {
      EXPECT_EQ(r, kv::HandOffOutcome::Done);
      EXPECT_EQ(f.desk.sent.size(), 9u);
    } else {
      EXPECT_EQ(r, kv::HandOffOutcome::TooLong);
      EXPECT_EQ(f.shown, (std::vector<std::string>{std::string(kv::lit::kCadTooLong)}));
      EXPECT_TRUE(f.desk.sent.empty());
    }
  }
  // A long name on a layer that is switched off is never sent, so it does not matter.
  Fixture f;
  kv::ConversionOptions o = Layers();
  o.DrawPoints = false;
  o.PointLayer = std::string(200, 'L');
  EXPECT_EQ(f.Run(o, "C:\\a.dxf"), kv::HandOffOutcome::Done);
}

TEST(CadHandOff, NothingWhileAnotherActionWaits) {
  Fixture f;
  f.link.busy = true;
  EXPECT_EQ(f.Run(Layers(), "C:\\a.dxf"), kv::HandOffOutcome::Busy);
  EXPECT_TRUE(f.desk.events.empty());
  EXPECT_TRUE(f.link.busy);

  // A hand-off started from inside a hand-off's wait does nothing.
  Fixture g;
  kv::HandOffOutcome inner = kv::HandOffOutcome::Done;
  bool tried = false;
  g.desk.onSleep = [&] {
    if (!tried) tried = true, inner = g.Run(Layers(), "C:\\b.dxf");
  };
  EXPECT_EQ(g.Run(Layers(), "C:\\a.dxf"), kv::HandOffOutcome::Done);
  EXPECT_EQ(inner, kv::HandOffOutcome::Busy);
  EXPECT_EQ(g.desk.sent.size(), 9u);
  EXPECT_FALSE(g.link.busy);
}

}  // namespace
