// The origin and rotation picks: the parsing of the CAD's answers, and the
// whole exchange against a scripted CAD.
#include <gtest/gtest.h>

#include "FakeWindows.h"
#include "cadlink/Channel.h"
#include "cadlink/Picks.h"
#include "text/Literals.h"

namespace {

using kvtest::CadProduct;
using kvtest::FakeWindows;
using kvtest::Sjis;

// SplitPickedPoint cuts the value at commas and keeps each piece exactly as written. The blanks in
// " 1 " stay, pieces after the third are dropped, and a missing piece comes back empty. So "10,20"
// gets an empty z, and ",," gives three empty fields.
TEST(CadPickParsing, PickedPointFields) {
  struct Case {
    const char* value;
    const char *x, *y, *z;
  };
  const Case cases[] = {
      {"12.345,67.89,0.0", "12.345", "67.89", "0.0"},
      {"10,20", "10", "20", ""},
      {"", "", "", ""},
      {" 1 , 2 ,3,4,5", " 1 ", " 2 ", "3"},
      {",,", "", "", ""},
  };
  for (const Case& c : cases) {
    kv::OriginFields f = kv::SplitPickedPoint(c.value);
    EXPECT_EQ(f.x, c.x) << c.value;
    EXPECT_EQ(f.y, c.y) << c.value;
    EXPECT_EQ(f.z, c.z) << c.value;
  }
}

// AngleTextOfHistory returns the text between the last "平面の角度 =" and the first "、" after it,
// blanks included. In the second case the phrase occurs twice, and the later value 2.5 wins. With
// no phrase, or no "、" after it, the result is empty.
TEST(CadPickParsing, AngleAfterTheLastPhrase) {
  const std::pair<const char*, const char*> cases[] = {
      {"距離 = 10.0000、XY 平面の角度 = 45、XY 平面からの角度 = 0\r\nデルタ X = 7.0711", "45"},
      {"平面の角度 = 1、\r\n平面の角度 = 2.5、 x", "2.5"},
      {"平面の角度 =  30 、", " 30 "},  // blanks stay
      {"平面の角度 = 30", ""},          // no "、"
      {"平面の角度 =", ""},
      {"角度 = 30、", ""},  // no phrase
      {"", ""},
  };
  // History and expected angle both go through Sjis, so the parser gets the CAD's own byte form of
  // the text rather than the source file's encoding.
  for (const auto& [history, angle] : cases) EXPECT_EQ(kv::AngleTextOfHistory(Sjis(history)), Sjis(angle)) << history;
}

// Under survey axes the field gets 90 minus the angle, with 360 added to a negative result,
// printed with six decimals. For example, 30 gives 60.000000, 135 gives -45 and so 315.000000, 300
// gives -210 and so 150.000000, and 12.3456789 gives 77.6543211, printed as 77.654321. Under the
// other axes the text passes through untouched, even blank or empty. Under survey axes, text that
// does not parse yields NotANumber and a message quoting it.
TEST(CadPickParsing, RotationFieldFromTheAngle) {
  struct Case {
    const char* angle;
    bool survey;
    kv::RotationResult::Kind kind;
    const char* text;
  };
  using K = kv::RotationResult::Kind;
  const Case cases[] = {
      {"30", true, K::Angle, "60.000000"},
      {"90", true, K::Angle, "0.000000"},
      {"135", true, K::Angle, "315.000000"},
      {"300", true, K::Angle, "150.000000"},
      {" 12.3456789 ", true, K::Angle, "77.654321"},
      {"0", true, K::Angle, "90.000000"},
      {"45", false, K::Angle, "45"},
      {" 45 ", false, K::Angle, " 45 "},
      {"", false, K::Angle, ""},
      {"abc", true, K::NotANumber, "'abc' は浮動小数点数ではありません"},
      {"", true, K::NotANumber, "'' は浮動小数点数ではありません"},
  };
  for (const Case& c : cases) {
    kv::RotationResult r = kv::RotationFieldText(c.angle, c.survey);
    EXPECT_EQ(r.kind, c.kind) << c.angle;
    EXPECT_EQ(r.text, Sjis(c.text)) << c.angle;
  }
}

// A CAD that answers ID and DIST after a few polls, as a user picking points.
struct Fixture {
  FakeWindows desk;
  kvtest::FakeCad cad;
  kv::CadLink link;
  kvtest::CadScript script;
  // These references alias the script's own fields. Through them a test sets what the CAD answers
  // and how many polls it waits, and reads how many polls have passed.
  std::string& lastPoint = script.lastPoint;
  std::vector<std::string>& answer = script.answer;
  int& pollsToAnswer = script.pollsToAnswer;
  int& polls = script.polls;

  // ScriptCad hooks the desk's onSleep, so each wait the link takes advances the script by one
  // poll. Later tests keep that hook and wrap it to act between polls.
  Fixture() {
    cad = kvtest::AddFakeCad(desk, CadProduct::AutoCad, 31);
    link.win = &desk;
    kvtest::ScriptCad(desk, cad, script);
  }
};

// The origin fields come from the LASTPOINT value read with the transparent SETVAR, not from the
// "X = ..." line, which only has to appear. The second fixture sets LASTPOINT to "10,20", so z is
// empty. The closing lone cancel ends the variable query.
TEST(CadPicks, OriginFromLastPoint) {
  Fixture f;
  f.answer = {"コマンド: ID", "点を指定:  X = 12.345     Y = 67.89     Z = 0.0"};
  std::optional<kv::OriginFields> o = kv::PickOrigin(f.link);
  ASSERT_TRUE(o);
  EXPECT_EQ(o->x, "12.345");
  EXPECT_EQ(o->y, "67.89");
  EXPECT_EQ(o->z, "0.0");
  EXPECT_EQ(f.desk.Commands(), (std::vector<std::string>{"\x03ID ", "'SETVAR LASTPOINT\r", "\x03"}));
  EXPECT_FALSE(f.link.busy);

  Fixture two;
  two.lastPoint = "10,20";
  two.answer = {"X = 10  Y = 20"};
  o = kv::PickOrigin(two.link);
  ASSERT_TRUE(o);
  EXPECT_EQ(o->x, "10");
  EXPECT_EQ(o->y, "20");
  EXPECT_EQ(o->z, "");
}

// These answers leave the origin unset: one ending in "*キャンセル*", one with the cancel before X, one
// without a capital X, and no answer at all. Only the ID command is sent, so no variable query
// follows a failed pick.
TEST(CadPicks, OriginLeftAloneWhenCancelledOrUnexpected) {
  const std::vector<std::string> answers[] = {
      {"X = 1 Y = 2", "*キャンセル*"},
      {"点を指定: *キャンセル* X"},
      {"x = 1 y = 2"},  // no capital X
      {},
  };
  for (const auto& a : answers) {
    Fixture f;
    f.answer = a;
    f.pollsToAnswer = 1;
    EXPECT_FALSE(kv::PickOrigin(f.link));
    EXPECT_EQ(f.desk.Commands(), (std::vector<std::string>{"\x03ID "}));
  }
}

TEST(CadPicks, NothingWithoutACadOrACommandLine) {
  Fixture gone;
  gone.desk.Close(gone.cad.main);
  EXPECT_FALSE(kv::PickOrigin(gone.link));
  // Without a CAD, PickRotation returns Nothing before its axes callback matters.
  EXPECT_EQ(kv::PickRotation(gone.link, [] { return true; }).kind, kv::RotationResult::Kind::Nothing);

  Fixture blank;
  blank.desk.W(blank.cad.input).text.clear();
  EXPECT_FALSE(kv::PickOrigin(blank.link));
  EXPECT_TRUE(blank.desk.sent.empty());

  // The clipboard cannot be used: the pick ends silently.
  Fixture clip;
  clip.answer = {"X = 1 Y = 2"};
  clip.desk.clipboardFails = true;
  EXPECT_FALSE(kv::PickOrigin(clip.link));
  // busy is cleared again on the clipboard failure, so later picks are not refused.
  EXPECT_FALSE(clip.link.busy);
}

// PickRotation sends only "DIST ". It reads the angle from the history once a "デルタ X" line shows,
// and only then asks the axes callback. A cancel, or a history that never shows the delta line,
// returns Nothing without asking. A delta line with no angle phrase still asks and gives
// NotANumber for the empty text.
TEST(CadPicks, RotationFromTheDistance) {
  using K = kv::RotationResult::Kind;
  struct Case {
    bool survey;
    std::vector<std::string> answer;
    K kind;
    const char* text;
  };
  const Case cases[] = {
      {true,
       {"コマンド: DIST", "距離 = 10.0000、  XY 平面の角度 = 30、  XY 平面からの角度 = 0",
        "デルタ X = 8.6603、デルタ Y = 5.0000、デルタ Z = 0.0000"},
       K::Angle,
       "60.000000"},
      {false,
       {"距離 = 1、 XY 平面の角度 = 45、 XY 平面からの角度 = 0", "デルタ X = 1"},
       K::Angle,
       "45"},
      {true, {"平面の角度 = 1、", "デルタ X = 1", "*キャンセル*"}, K::Nothing, ""},
      {true, {"平面の角度 = 1、", "距離 = 1"}, K::Nothing, ""},
      {true, {"デルタ X = 1"}, K::NotANumber, "'' は浮動小数点数ではありません"},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.answer = c.answer;
    bool asked = false;
    kv::RotationResult r = kv::PickRotation(f.link, [&] {
      asked = true;
      return c.survey;
    });
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.text, Sjis(c.text));
    EXPECT_EQ(asked, c.kind != K::Nothing);
    // The literal is split after "\x03" because the escape would otherwise also swallow the hex
    // digit D.
    EXPECT_EQ(f.desk.Commands(), (std::vector<std::string>{"\x03" "DIST "}));
  }
}

// A command left open in the CAD takes typed input as its own until it is
// cancelled: each pick cancels it first, as the hand-off's commands do.
TEST(CadPicks, APickCancelsACommandLeftOpen) {
  Fixture f;
  // OpenCommand leaves a command waiting for input. The pick's leading \x03 cancels it, so ID is
  // taken as a new command.
  kvtest::OpenCommand(f.desk, f.cad, f.script);
  f.answer = {"X = 1  Y = 2  Z = 3"};
  int sleeps = 0;
  auto cadSleep = f.desk.onSleep;
  f.desk.onSleep = [&] { ++sleeps, cadSleep(); };
  std::optional<kv::OriginFields> o = kv::PickOrigin(f.link);
  ASSERT_TRUE(o);
  EXPECT_EQ(o->x, "12.345");
  EXPECT_EQ(f.desk.Commands(), (std::vector<std::string>{"\x03ID ", "'SETVAR LASTPOINT\r", "\x03"}));
  EXPECT_EQ(sleeps, 2 + kv::kVariableWaitPolls);  // the pick's two polls, the query's ten

  Fixture g;
  kvtest::OpenCommand(g.desk, g.cad, g.script);
  g.answer = {"距離 = 1、 XY 平面の角度 = 30、 XY 平面からの角度 = 0", "デルタ X = 1"};
  kv::RotationResult r = kv::PickRotation(g.link, [] { return true; });
  EXPECT_EQ(r.kind, kv::RotationResult::Kind::Angle);
  EXPECT_EQ(r.text, "60.000000");
  EXPECT_EQ(g.desk.Commands(), (std::vector<std::string>{"\x03" "DIST "}));
  // The CAD window is a Unicode one, so the command goes as two-byte units, low byte first, with a
  // two-byte terminator: seven units, fourteen bytes.
  EXPECT_EQ(g.desk.sent[0].bytes, (std::vector<std::uint8_t>{3, 0, 'D', 0, 'I', 0, 'S', 0, 'T', 0, ' ', 0, 0, 0}));
}

// While the first pick waits at its second poll, both a second origin pick and a rotation pick
// return nothing and send nothing. Their results start as non-empty markers, so the checks show
// that both calls ran and returned empty.
TEST(CadPicks, ASecondPickDuringTheWaitDoesNothing) {
  Fixture f;
  f.answer = {"X = 1 Y = 2"};
  f.pollsToAnswer = 3;
  std::optional<kv::OriginFields> inner{kv::OriginFields{"not", "run", ""}};
  kv::RotationResult innerRotation{kv::RotationResult::Kind::Angle, "not run"};
  auto cadSleep = f.desk.onSleep;
  f.desk.onSleep = [&] {
    if (f.polls == 1) {
      inner = kv::PickOrigin(f.link);
      innerRotation = kv::PickRotation(f.link, [] { return true; });
    }
    cadSleep();
  };
  EXPECT_TRUE(kv::PickOrigin(f.link));
  EXPECT_FALSE(inner);
  EXPECT_EQ(innerRotation.kind, kv::RotationResult::Kind::Nothing);
  EXPECT_EQ(f.desk.Commands(), (std::vector<std::string>{"\x03ID ", "'SETVAR LASTPOINT\r", "\x03"}));
}

}  // namespace
