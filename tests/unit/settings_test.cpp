// Settings file, profile text rules, control state rules and option gathering.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "TestFiles.h"
#include "platform/CodePage.h"
#include "platform/Shell.h"
#include "shell/ControlValues.h"
#include "shell/GatherOptions.h"
#include "shell/IniFile.h"
#include "shell/Settings.h"
#include "text/Errors.h"
#include "text/File.h"
#include "text/Literals.h"

namespace kv {
namespace {

using kvtest::FileOf;
using kvtest::Sjis;

// Fixture giving each test its own empty temporary folder, named from the steady clock count plus
// the test's name, so repeated or parallel runs never read one another's settings files.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clock count only has to differ between runs; it is never read back as a time.
    auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    dir_ = std::filesystem::temp_directory_path() /
           ("kavrel_settings_" + std::to_string(stamp) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // create_directories also makes any missing parents, so the folder exists before any test
    // writes a path under it.
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    // The error_code overload keeps a failed removal from throwing out of TearDown and hiding the
    // test's own result.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // Joins a bare file name onto the fixture folder; nothing is created on disk until a test writes
  // the file.
  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

  // Thin forwards to the shared helpers, so every test in the fixture writes and reads raw bytes
  // without any line-ending conversion.
  static void WriteBytes(const std::string& path, const std::string& bytes) { kvtest::WriteBytes(path, bytes); }
  static std::string ReadBytes(const std::string& path) { return kvtest::BytesOf(path); }
  // The window at start: design, rounding boxes filled, settings loaded.
  ControlValues Started(const std::string& path, std::string& seed) {
    // The order matters: FillRoundingCombos resets each rounding box to index -1 and empty text,
    // so running it after LoadSettings would wipe what the load selected.
    ControlValues c = DesignTimeControls();
    FillRoundingCombos(c);
    LoadSettings(path, c, seed);
    return c;
  }

  // Set in SetUp and removed in TearDown; every PathOf result lies inside it.
  std::filesystem::path dir_;
};

// --- Control state rules -------------------------------------------------

TEST(ComboBoxTest, SelectComboIndexFollowsTheComboBoxRules) {
  // Each row gives the box's state before the call, the index passed, and the state expected after
  // it, against the three items a, b, c.
  struct Case {
    int startIndex;
    const char* startText;
    int index;
    int wantIndex;
    const char* wantText;
  } cases[] = {
      {-1, "typed", -1, -1, "typed"},  // no selection, -1: unchanged
      {1, "b", -1, -1, ""},            // selection cleared
      {-1, "typed", 2, 2, "c"},        // item text replaces the text
      {-1, "typed", 3, -1, ""},        // outside the list: nothing selected
      {0, "a", 99, -1, ""},
      {-1, "typed", -5, -1, ""},
  };
  // Traced rows: index -1 with nothing selected keeps the typed text, while -1 on a selected box
  // clears both; 2 selects "c" and copies its text; 3, 99 and -5 lie outside 0..2, so the box ends
  // with index -1 and empty text.
  for (const Case& k : cases) {
    // A fresh box per row, so no row sees the state left by the previous one.
    ComboBox b{{"a", "b", "c"}, k.startIndex, k.startText};
    SelectComboIndex(b, k.index);
    EXPECT_EQ(b.itemIndex, k.wantIndex) << k.startIndex << " " << k.index;
    EXPECT_EQ(b.text, k.wantText) << k.startIndex << " " << k.index;
  }
}

TEST(ComboBoxTest, RadioPairAndItemLists) {
  bool a = false, b = true;
  // SetRadio(first, partner, checked): true checks the first button and unchecks its partner;
  // false only unchecks the first.
  SetRadio(a, b, false);
  EXPECT_FALSE(a);
  EXPECT_TRUE(b);  // unchecking leaves the partner
  SetRadio(a, b, true);
  EXPECT_TRUE(a);
  EXPECT_FALSE(b);

  // The design-time state holds the item lists and the checks a new window starts with, before any
  // settings are read.
  ControlValues c = DesignTimeControls();
  ASSERT_EQ(c.nameAlignCombo.items.size(), 9u);
  EXPECT_EQ(c.nameAlignCombo.items[2], Sjis("左下"));
  // The ninth alignment item is empty, so selecting index 8 shows blank text in the box.
  EXPECT_EQ(c.nameAlignCombo.items[8], "");
  EXPECT_EQ(c.heightSideCombo.items, c.nameSideCombo.items);
  EXPECT_EQ(c.scaleCombo.items.size(), 12u);
  EXPECT_EQ(c.scaleCombo.itemIndex, 0);
  EXPECT_EQ(c.scaleCombo.text, "1");
  EXPECT_TRUE(c.inputMetresRadio && !c.inputMillimetresRadio && c.drawingMetresRadio &&
              !c.drawingMillimetresRadio && c.surveyAxesRadio && c.lines2DCheck && c.groupLevel1Check &&
              !c.groupLevel2Check);

  // A one-item box put in first shows that FillRoundingCombos replaces the item list rather than
  // appending to it, and clears the selection.
  c.coordRoundingCombo = ComboBox{{"x"}, 0, "x"};
  FillRoundingCombos(c);
  // The coordinate list has one more item than the calculation and area lists, an extra first
  // entry, so the same text sits one index higher there: 整数止め is item 1 in the coordinate list but
  // item 0 in the calculation list.
  ASSERT_EQ(c.coordRoundingCombo.items.size(), 10u);
  ASSERT_EQ(c.calcRoundingCombo.items.size(), 9u);
  EXPECT_EQ(c.areaRoundingCombo.items, c.calcRoundingCombo.items);
  EXPECT_EQ(c.coordRoundingCombo.items[0], Sjis("変更無(有効桁内)"));
  EXPECT_EQ(c.coordRoundingCombo.items[1], Sjis("整数止め"));
  EXPECT_EQ(c.coordRoundingCombo.items[9], Sjis("少数点以下8位"));
  EXPECT_EQ(c.calcRoundingCombo.items[0], Sjis("整数止め"));
  EXPECT_EQ(c.calcRoundingCombo.items[3], Sjis("少数点以下3位"));
  EXPECT_EQ(c.coordRoundingCombo.itemIndex, -1);
  EXPECT_EQ(c.coordRoundingCombo.text, "");
}

// --- Profile text --------------------------------------------------------

TEST(IniFileTest, ProfileIntegers) {
  // Rows cover decimal with an optional sign, hexadecimal after '$' or 0x/0X, and rejects. Hex may
  // fill all 32 bits and wraps, so $FFFFFFFF gives -1, while decimal 2147483648 and the 33-bit
  // $100000000 fail. An empty string, a bare prefix, trailing letters, a decimal point and an
  // inner blank also fail.
  struct Case {
    const char* text;
    bool ok;
    int32_t value;
  } cases[] = {
      {"12", true, 12},           {"-1", true, -1},       {"+5", true, 5},
      {"$10", true, 16},          {"0x1F", true, 31},     {"0X1f", true, 31},
      {"-$10", true, -16},        {"$FFFFFFFF", true, -1}, {"2147483647", true, 2147483647},
      {"-2147483648", true, INT32_MIN},
      {"2147483648", false, 0},   {"$100000000", false, 0}, {"", false, 0},
      {"$", false, 0},            {"0x", false, 0},       {"12a", false, 0},
      {"1.0", false, 0},          {"yes", false, 0},      {"1 2", false, 0},
  };
  for (const Case& k : cases) {
    int32_t v = 0;
    // The output is checked only on success; what v holds after a rejected text is left
    // unasserted.
    EXPECT_EQ(ParseProfileInt(k.text, v), k.ok) << k.text;
    if (k.ok) {
      EXPECT_EQ(v, k.value) << k.text;
    }
  }
}

// Lookups ignore ASCII case in plain section and key names, as "sEC" and "k" show, yet the key
// whose bytes differ inside double-byte characters is not taken as a match, and a section name
// made of a double-byte character is still found whole.
TEST(IniFileTest, NamesMatchAsciiCaseOnlyOutsideDoubleByteCharacters) {
  // "フツペ" is "サイズ" with every second byte in lower case; "ゾ" ends in ']'.
  IniText ini = ParseIniText(FileOf({"[Sec]", "フツペ=wrong", "サイズ=right", "[ゾ]", "K=v"}));
  EXPECT_EQ(IniReadString(ini, "sEC", Sjis("サイズ"), "def"), "right");
  EXPECT_EQ(IniReadString(ini, Sjis("ゾ"), "k", "def"), "v");
}

TEST(IniFileTest, WritesReplaceInPlaceAppendToSectionOrFile) {
  // Input mixes CRLF with a lone LF, has a comment, a key padded with blanks, a blank line, and a
  // second section "[a]" that matches "A" when case is ignored.
  IniText ini = ParseIniText("; note\r\n[A]\r\n  Key = old \r\nother=1\r\n\r\n[B]\r\nx=2\n[a]\r\nkey=dup");
  // A write replaces the first matching key of the first matching section, keeping the file's
  // spelling "Key" but dropping the padding; the later "[a]" section keeps key=dup.
  IniWriteString(ini, "a", "KEY", "new");
  // A missing key is placed after the section's last key, ahead of its trailing blank line.
  IniWriteString(ini, "A", "added", "3");
  // A missing section is appended at the end of the file; as the expected bytes show, every line
  // then ends in CRLF, including the lone-LF line and the last one.
  IniWriteString(ini, "C", "k", "");
  EXPECT_EQ(IniBytes(ini),
            "; note\r\n[A]\r\nKey=new\r\nother=1\r\nadded=3\r\n\r\n[B]\r\nx=2\r\n[a]\r\nkey=dup\r\n"
            "[C]\r\nk=\r\n");
  EXPECT_EQ(IniReadString(ini, "C", "k", "def"), "");  // present but empty: not the default
}

TEST(IniFileTest, LongValuesAreCutAtACharacterBoundary) {
  // 2046 single bytes followed by one double-byte character: the value read stops before that
  // character, so no lone lead byte is returned.
  std::string value(2046, 'a');
  value += Sjis("あ");  // would end at byte 2048
  IniText ini = ParseIniText("[s]\r\nk=" + value + "\r\n");
  EXPECT_EQ(IniReadString(ini, "s", "k", ""), std::string(2046, 'a'));
}

// --- Settings file -------------------------------------------------------

TEST_F(SettingsTest, FirstStartShowsTheDefaults) {
  std::string seed;
  // The file does not exist, so every control keeps or receives its first-start value.
  ControlValues c = Started(PathOf("missing.Ini"), seed);
  // The seed comes back as the default text when the file has no handle section.
  EXPECT_EQ(seed, "111D");

  // Holding a reference means the table shows each control's value after loading; the control name
  // is printed when a row fails.
  struct Text {
    const char* control;
    const std::string& actual;
    std::string expected;
  } texts[] = {
      {"pointSizeEdit", c.pointSizeEdit, "0.5"}, {"pointLayerEdit", c.pointLayerEdit, Sjis("筆界点")},
      {"nameSizeEdit", c.nameSizeEdit, "1.2"}, {"nameOffsetEdit", c.nameOffsetEdit, "1.0"},
      {"nameStyleEdit", c.nameStyleEdit, "Standard"}, {"nameLayerEdit", c.nameLayerEdit, Sjis("筆界点名")},
      {"parcelLayerEdit", c.parcelLayerEdit, Sjis("筆")}, {"lotSizeEdit", c.lotSizeEdit, "2.0"},
      {"lotStyleEdit", c.lotStyleEdit, "Standard"}, {"lotLayerEdit", c.lotLayerEdit, Sjis("地番")},
      {"heightSizeEdit", c.heightSizeEdit, "1.5"}, {"heightOffsetEdit", c.heightOffsetEdit, "1.0"},
      {"heightStyleEdit", c.heightStyleEdit, "Standard"}, {"heightLayerEdit", c.heightLayerEdit, Sjis("Z値")},
      {"surveyOriginXEdit", c.surveyOriginXEdit, "0.0"}, {"surveyOriginYEdit", c.surveyOriginYEdit, "0.0"},
      {"surveyOriginZEdit", c.surveyOriginZEdit, "0.0"}, {"rotationEdit", c.rotationEdit, "0.0"},
      {"drawingOriginXEdit", c.drawingOriginXEdit, "0.0"},
      {"drawingOriginYEdit", c.drawingOriginYEdit, "0.0"},
      {"drawingOriginZEdit", c.drawingOriginZEdit, "0.0"}, {"scaleCombo", c.scaleCombo.text, "1"},
      {"outputNameEdit", c.outputNameEdit, ""}, {"areaGapEdit", c.areaGapEdit, "1"},
      {"nameSideCombo", c.nameSideCombo.text, Sjis("上")},
      {"nameAlignCombo", c.nameAlignCombo.text, Sjis("左下")},
      {"heightSideCombo", c.heightSideCombo.text, Sjis("下")},
      {"heightAlignCombo", c.heightAlignCombo.text, Sjis("左上")},
      {"coordRoundingCombo", c.coordRoundingCombo.text, ""},
      {"calcRoundingCombo", c.calcRoundingCombo.text, ""},
      {"areaRoundingCombo", c.areaRoundingCombo.text, ""},
  };
  for (const Text& t : texts) EXPECT_EQ(t.actual, t.expected) << t.control;

  // Side and alignment boxes start with items selected, while all three rounding boxes stay
  // unselected.
  EXPECT_EQ(c.nameSideCombo.itemIndex, 0);
  EXPECT_EQ(c.nameAlignCombo.itemIndex, 2);
  EXPECT_EQ(c.heightSideCombo.itemIndex, 1);
  EXPECT_EQ(c.heightAlignCombo.itemIndex, 4);
  EXPECT_EQ(c.coordRoundingCombo.itemIndex, -1);
  EXPECT_EQ(c.calcRoundingCombo.itemIndex, -1);
  EXPECT_EQ(c.areaRoundingCombo.itemIndex, -1);
  EXPECT_TRUE(c.pointsOnRadio && c.namesOnRadio && c.parcelLinesOnRadio && c.lotNumbersOnRadio &&
              c.heightsOnRadio && c.areaUnitCheck);
  EXPECT_FALSE(c.useOutputNameCheck);
  EXPECT_FALSE(c.tablesCheck);
  EXPECT_FALSE(c.showAreaRadio);  // neither 表示 ...
  EXPECT_FALSE(c.hideAreaRadio);  // ... nor 非表示
}

// Each line of the edited file exercises one reading rule: padding and quotes, duplicate keys and
// sections, keys without '=', hexadecimal and non-integer values, and out-of-range indexes.
TEST_F(SettingsTest, HandEditedFileIsReadAsTheProfileFunctionsReadIt) {
  const std::string path = PathOf("edited.Ini");
  WriteBytes(path, FileOf({
                       "; kept by hand",
                       "[ハンドル]",
                       "ヘキサ=2000",
                       "[筆界点名]",
                       "形状２ = 8",
                       "  サイズ  =  \"2.5\"  ",
                       "スタイル='Mincho",
                       "[筆界点]",
                       "有無=0",
                       "サイズ=0.7",
                       "サイズ=0.9",
                       "[z値]",
                       "形状１=$3",
                       "形状２=0x5",
                       "画層名",
                       "[筆界]",
                       "有無=$0",
                       "[面積値]",
                       "表示=yes",
                       "座標値丸め=少数点以下3位",
                       "面積値=整数止め",
                       "面積値数=1",
                       "単位表示=zz",
                       "[計算値]",
                       "座標値丸め=typed",
                       "座標値丸め数=42",
                       "[筆界点]",
                       "画層名=second section is not read",
                   }));
  std::string seed;
  ControlValues c = Started(path, seed);

  // The seed is read from ヘキサ in the [ハンドル] section.
  EXPECT_EQ(seed, "2000");
  EXPECT_EQ(c.nameAlignCombo.itemIndex, 8);  // the empty ninth item
  EXPECT_EQ(c.nameAlignCombo.text, "");
  EXPECT_EQ(c.nameSizeEdit, "2.5");       // blanks and one pair of quotes removed
  EXPECT_EQ(c.nameStyleEdit, "'Mincho");  // unmatched quote kept
  // 有無=0 unchecks only the On button of the pair.
  EXPECT_FALSE(c.pointsOnRadio);
  EXPECT_FALSE(c.pointsOffRadio);               // the second button is not touched
  // Two サイズ keys in one section: the first value is read.
  EXPECT_EQ(c.pointSizeEdit, "0.7");            // first occurrence wins
  EXPECT_EQ(c.pointLayerEdit, Sjis("筆界点"));  // only the first section of a name counts
  EXPECT_EQ(c.heightSideCombo.itemIndex, 3);    // "z値" matches "Z値"; "$3" is hexadecimal
  EXPECT_EQ(c.heightSideCombo.text, Sjis("右"));
  EXPECT_EQ(c.heightAlignCombo.itemIndex, 5);
  EXPECT_EQ(c.heightLayerEdit, Sjis("Z値"));  // a key without '=' gives the default
  // 有無=$0 reads as zero in hexadecimal, so the parcel-lines On button is unchecked.
  EXPECT_FALSE(c.parcelLinesOnRadio);
  EXPECT_FALSE(c.showAreaRadio);                  // not an integer: default false
  EXPECT_TRUE(c.areaUnitCheck);                   // not an integer: default true
  EXPECT_EQ(c.coordRoundingCombo.itemIndex, -1);  // text without index key: shown, nothing selected
  EXPECT_EQ(c.coordRoundingCombo.text, Sjis("少数点以下3位"));
  // 面積値数=1 selects item 1 of the area list even though 面積値 named a different item.
  EXPECT_EQ(c.areaRoundingCombo.itemIndex, 1);
  EXPECT_EQ(c.areaRoundingCombo.text, Sjis("少数点以下1位"));  // the item's text replaces the text read
  EXPECT_EQ(c.calcRoundingCombo.itemIndex, -1);                // outside the list: nothing selected
  EXPECT_EQ(c.calcRoundingCombo.text, "");
}

// What a save writes into a file that did not exist.
const std::initializer_list<const char*> kFirstSave = {
    "[筆界点]", "有無=1", "サイズ=0.5", "画層名=筆界点",
    "[筆界点名]", "有無=1", "形状１=0", "形状２=2", "サイズ=1.2", "離れ=1.0", "スタイル=Standard", "画層名=筆界点名",
    "[筆界]", "有無=1", "画層名=筆", "2D線=1",
    "[地番]", "有無=1", "サイズ=2.0", "スタイル=Standard", "画層名=地番",
    "[Z値]", "有無=1", "形状１=1", "形状２=4", "サイズ=1.5", "離れ=1.0", "スタイル=Standard", "画層名=Z値",
    "[変換元]", "X=0.0", "Y=0.0", "Z=0.0", "回転角度=0.0", "数学座標系=0", "単位mm=0",
    "[変換先]", "X=0.0", "Y=0.0", "Z=0.0", "縮尺=1", "テーブル=0", "添付=0", "名前=", "単位mm=0",
    "[グループ]", "レベル１=1", "レベル２=0",
    "[面積値]", "表示=0", "座標値丸め=", "面積値=", "単位表示=1", "座標値丸め数=-1", "面積値数=-1",
    "地番位置からのギャップ=1",
    "[計算値]", "座標値丸め=", "座標値丸め数=-1",
    "[GIS出力]", "GeoJSON=0", "座標系=-1", "面積CSV=0",
};

// From a missing file, a save writes every section in a fixed order. Unselected boxes are written
// with empty text and index -1, and no handle section is added.
TEST_F(SettingsTest, SaveFromNothingWritesTheSectionsInOrderAndIsStable) {
  const std::string path = PathOf("Kavrel.Ini");
  std::string seed;
  ControlValues c = Started(path, seed);
  SaveSettings(path, c);
  const std::string first = ReadBytes(path);
  EXPECT_EQ(first, FileOf(kFirstSave));

  // A second save over the file it just wrote must give the same bytes, so writing is
  // deterministic and rewrites keys in place rather than appending copies.
  SaveSettings(path, c);
  EXPECT_EQ(ReadBytes(path), first);
  // The working file used during the save is gone once the save ends.
  EXPECT_FALSE(FileExists(path + ".tmp"));

  // Read back, the file gives the same controls.
  ControlValues again = Started(path, seed);
  // Load, then save again, reproduces the first save, so load and save agree on every key.
  SaveSettings(path, again);
  EXPECT_EQ(ReadBytes(path), first);
}

// A file in which every key holds a value of its own: each value reaches its
// own control, and saving the controls gives the file back byte for byte (the
// handle seed's section stays where it stood, unwritten).
TEST_F(SettingsTest, EveryKeyLoadsIntoItsOwnControlAndSavesBackUnchanged) {
  // Every text key holds its control's name and every index key an in-range value that differs
  // from its default, so a value sent to the wrong control shows up.
  const std::string path = PathOf("Kavrel.Ini");
  const std::string file = FileOf({
      "[筆界点]", "有無=0", "サイズ=pointSizeEdit", "画層名=pointLayerEdit",
      "[筆界点名]", "有無=0", "形状１=3", "形状２=8", "サイズ=nameSizeEdit", "離れ=nameOffsetEdit",
      "スタイル=nameStyleEdit", "画層名=nameLayerEdit",
      "[筆界]", "有無=0", "画層名=parcelLayerEdit", "2D線=0",
      "[地番]", "有無=0", "サイズ=lotSizeEdit", "スタイル=lotStyleEdit", "画層名=lotLayerEdit",
      "[Z値]", "有無=0", "形状１=2", "形状２=5", "サイズ=heightSizeEdit", "離れ=heightOffsetEdit",
      "スタイル=heightStyleEdit", "画層名=heightLayerEdit",
      "[変換元]", "X=surveyOriginXEdit", "Y=surveyOriginYEdit", "Z=surveyOriginZEdit", "回転角度=rotationEdit",
      "数学座標系=1", "単位mm=1",
      "[変換先]", "X=drawingOriginXEdit", "Y=drawingOriginYEdit", "Z=drawingOriginZEdit", "縮尺=scaleCombo",
      "テーブル=1", "添付=1", "名前=outputNameEdit", "単位mm=1",
      "[グループ]", "レベル１=0", "レベル２=1",
      "[ハンドル]", "ヘキサ=2A0F",
      "[面積値]", "表示=1", "座標値丸め=少数点以下8位", "面積値=少数点以下7位", "単位表示=0",
      "座標値丸め数=9", "面積値数=7", "地番位置からのギャップ=areaGapEdit",
      "[計算値]", "座標値丸め=少数点以下3位", "座標値丸め数=3",
      "[GIS出力]", "GeoJSON=1", "座標系=19", "面積CSV=1",
  });
  WriteBytes(path, file);
  std::string seed;
  // The handle section sits between [グループ] and [面積値]; reading must find it there.
  ControlValues c = Started(path, seed);

  // The seed is taken as written, without interpreting it as a number.
  EXPECT_EQ(seed, "2A0F");
  struct Text {
    const char* control;
    const std::string& actual;
    std::string expected;
  } texts[] = {
      {"pointSizeEdit", c.pointSizeEdit, "pointSizeEdit"},
      {"pointLayerEdit", c.pointLayerEdit, "pointLayerEdit"},
      {"nameSizeEdit", c.nameSizeEdit, "nameSizeEdit"},
      {"nameOffsetEdit", c.nameOffsetEdit, "nameOffsetEdit"},
      {"nameStyleEdit", c.nameStyleEdit, "nameStyleEdit"},
      {"nameLayerEdit", c.nameLayerEdit, "nameLayerEdit"},
      {"parcelLayerEdit", c.parcelLayerEdit, "parcelLayerEdit"},
      {"lotSizeEdit", c.lotSizeEdit, "lotSizeEdit"}, {"lotStyleEdit", c.lotStyleEdit, "lotStyleEdit"},
      {"lotLayerEdit", c.lotLayerEdit, "lotLayerEdit"},
      {"heightSizeEdit", c.heightSizeEdit, "heightSizeEdit"},
      {"heightOffsetEdit", c.heightOffsetEdit, "heightOffsetEdit"},
      {"heightStyleEdit", c.heightStyleEdit, "heightStyleEdit"},
      {"heightLayerEdit", c.heightLayerEdit, "heightLayerEdit"},
      {"surveyOriginXEdit", c.surveyOriginXEdit, "surveyOriginXEdit"},
      {"surveyOriginYEdit", c.surveyOriginYEdit, "surveyOriginYEdit"},
      {"surveyOriginZEdit", c.surveyOriginZEdit, "surveyOriginZEdit"},
      {"rotationEdit", c.rotationEdit, "rotationEdit"},
      {"drawingOriginXEdit", c.drawingOriginXEdit, "drawingOriginXEdit"},
      {"drawingOriginYEdit", c.drawingOriginYEdit, "drawingOriginYEdit"},
      {"drawingOriginZEdit", c.drawingOriginZEdit, "drawingOriginZEdit"},
      {"scaleCombo", c.scaleCombo.text, "scaleCombo"}, {"outputNameEdit", c.outputNameEdit, "outputNameEdit"},
      {"areaGapEdit", c.areaGapEdit, "areaGapEdit"}, {"nameSideCombo", c.nameSideCombo.text, Sjis("右")},
      {"nameAlignCombo", c.nameAlignCombo.text, ""}, {"heightSideCombo", c.heightSideCombo.text, Sjis("左")},
      {"heightAlignCombo", c.heightAlignCombo.text, Sjis("右下")},
      {"coordRoundingCombo", c.coordRoundingCombo.text, Sjis("少数点以下8位")},
      {"calcRoundingCombo", c.calcRoundingCombo.text, Sjis("少数点以下3位")},
      {"areaRoundingCombo", c.areaRoundingCombo.text, Sjis("少数点以下7位")},
      {"zoneCombo", c.zoneCombo.text, Sjis("19系")},
  };
  for (const Text& t : texts) EXPECT_EQ(t.actual, t.expected) << t.control;
  // Item indexes as read; zoneCombo index 19 comes from 座標系=19 and its text from that item.
  struct Index {
    const char* control;
    int actual, expected;
  } indexes[] = {
      {"nameSideCombo", c.nameSideCombo.itemIndex, 3}, {"nameAlignCombo", c.nameAlignCombo.itemIndex, 8},
      {"heightSideCombo", c.heightSideCombo.itemIndex, 2},
      {"heightAlignCombo", c.heightAlignCombo.itemIndex, 5},
      {"coordRoundingCombo", c.coordRoundingCombo.itemIndex, 9},
      {"calcRoundingCombo", c.calcRoundingCombo.itemIndex, 3},
      {"areaRoundingCombo", c.areaRoundingCombo.itemIndex, 7},
      {"zoneCombo", c.zoneCombo.itemIndex, 19},
  };
  for (const Index& i : indexes) EXPECT_EQ(i.actual, i.expected) << i.control;
  // Every 有無=0 and 単位表示=0 left its On button or check cleared.
  EXPECT_FALSE(c.pointsOnRadio || c.namesOnRadio || c.parcelLinesOnRadio || c.lotNumbersOnRadio ||
               c.heightsOnRadio || c.areaUnitCheck);
  EXPECT_TRUE(c.showAreaRadio && c.useOutputNameCheck && c.geoJsonCheck && c.areaCsvCheck && c.tablesCheck);
  // Each pair kept by its second button: the first one no longer checked.
  EXPECT_FALSE(c.lines2DCheck || c.groupLevel1Check || c.surveyAxesRadio || c.inputMetresRadio ||
               c.drawingMetresRadio);
  EXPECT_TRUE(c.groupLevel2Check && c.mathAxesRadio && c.inputMillimetresRadio && c.drawingMillimetresRadio);

  // Byte-for-byte equal: each key is rewritten in place in its own section, and the handle
  // section, which the save never writes, stays where it was.
  SaveSettings(path, c);
  EXPECT_EQ(ReadBytes(path), file);
}

TEST_F(SettingsTest, SaveKeepsForeignLinesAndTheHandleSeed) {
  const std::string path = PathOf("edited.Ini");
  // Foreign content: a comment, the handle section, a padded key, an unknown key, a blank line and
  // an unknown section.
  WriteBytes(path, FileOf({"; mine", "[ハンドル]", "ヘキサ=2000", "[筆界点]", " サイズ = 0.7 ", "extra=keep", "",
                           "[Other]", "a=b"}));
  std::string seed;
  ControlValues c = Started(path, seed);
  // Only this control changes before the save.
  c.pointSizeEdit = "0.8";
  SaveSettings(path, c);
  // The padded key is rewritten without blanks and the unknown key stays; the section's missing
  // keys follow it, ahead of the blank line. Sections absent from the file are appended after
  // [Other], starting with [筆界点名].
  const std::string kept = FileOf({"; mine", "[ハンドル]", "ヘキサ=2000", "[筆界点]", "サイズ=0.8", "extra=keep",
                                   "有無=1", "画層名=筆界点", "", "[Other]", "a=b", "[筆界点名]"});
  // Only the prefix is compared because the appended sections follow.
  EXPECT_EQ(ReadBytes(path).substr(0, kept.size()), kept);
  // Reloading shows the save did not drop the handle seed.
  LoadSettings(path, c, seed);
  EXPECT_EQ(seed, "2000");
}

// The settings are written under a working name no file has: a user's files
// named like the old working file, or like the first working name, stay.
TEST_F(SettingsTest, SaveLeavesFilesNamedLikeItsWorkingFile) {
  const std::string path = PathOf("Kavrel.Ini");
  const std::string mine = "user's own file\r\n";
  // Two files that already carry working-file-like names must come through the save untouched.
  WriteBytes(path + ".tmp", mine);
  WriteBytes(path + ".part-1.tmp", mine);
  std::string seed;
  ControlValues c = Started(path, seed);
  SaveSettings(path, c);
  EXPECT_EQ(ReadBytes(path + ".tmp"), mine);
  EXPECT_EQ(ReadBytes(path + ".part-1.tmp"), mine);
  // Whatever working name the save chose, no file is left behind under the next name in the
  // series.
  EXPECT_FALSE(FileExists(path + ".part-2.tmp"));
  // The settings themselves did reach the target file.
  EXPECT_NE(ReadBytes(path).find(Sjis("[筆界点]")), std::string::npos);
}

TEST_F(SettingsTest, SaveToAnUnwritablePathStopsTheRun) {
  // The parent folder does not exist, and SaveSettings does not create it.
  const std::string path = PathOf("no_such_folder") + "/Kavrel.Ini";
  std::string seed;
  ControlValues c = Started(path, seed);
  // try and FAIL, rather than EXPECT_THROW, so the message text can be checked as well.
  try {
    SaveSettings(path, c);
    FAIL() << "no error";
  } catch (const RunStopped& e) {
    // The message is the path followed by a fixed Shift-JIS phrase.
    EXPECT_EQ(std::string(e.what()), path + Sjis(" に書き込めません"));
  }
}

TEST_F(SettingsTest, CreateFoldersMakesMissingParents) {
  // The path ends in a separator and passes through a double-byte folder name and two more levels
  // that do not yet exist.
  const std::string nested = PathOf(".") + "/" + Sjis("設定") + "/a/b/";
  EXPECT_TRUE(CreateFolders(nested));
  // A second call on existing folders still reports success.
  EXPECT_TRUE(CreateFolders(nested));  // already there
  // Once the folders exist, a save into them succeeds.
  SaveSettings(nested + "Kavrel.Ini", DesignTimeControls());
  EXPECT_TRUE(FileExists(nested + "Kavrel.Ini"));
}

TEST(ShellTest, FoldersEndInASeparator) {
  std::string folder = SettingsFolder();
  // The settings folder may be empty in some environments, and then its checks are skipped.
  if (!folder.empty()) {
    EXPECT_TRUE(folder.back() == '/' || folder.back() == '\\') << folder;
    // The six characters just before the trailing separator must be the folder name.
    EXPECT_EQ(folder.substr(folder.size() - 7, 6), "Kavrel");
  }
  std::string exe = ExecutableFolder();
  ASSERT_FALSE(exe.empty());
  EXPECT_TRUE(exe.back() == '/' || exe.back() == '\\');
  // rfind with position 0 returns 0 only when the name starts with the prefix, so a suffix such as
  // .exe is allowed.
  EXPECT_EQ(ExecutableName().rfind("kavrel_unit_tests", 0), 0u) << ExecutableName();
  // The folder is expected to end in a separator already; the file name is simply appended.
  EXPECT_EQ(SettingsFilePath("F/"), "F/Kavrel.Ini");
}

// --- Option gathering ----------------------------------------------------

class GatherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    c = DesignTimeControls();
    FillRoundingCombos(c);
    std::string seed;
    // An empty path: nothing is read, so the controls hold first-start values.
    LoadSettings("", c, seed);  // no file: the first-start values
  }
  ControlValues c;
  // The same options object lives for the whole test; fields GatherOptions does not set keep their
  // earlier values.
  ConversionOptions o;
};

TEST_F(GatherTest, FirstStartControlsGiveTheirOptions) {
  // Rotation is a lenient field: empty text gives 0.0 rather than an error.
  c.rotationEdit = "";
  c.surveyOriginXEdit = "12.5abc";  // lenient: the number at the start
  // The gap accepts a leading blank.
  c.areaGapEdit = " 7";
  c.pointLayerEdit = " layer ";
  // Set before gathering to show GatherOptions leaves the output name alone.
  o.OutputName = "kept";
  GatherOptions(c, o);
  EXPECT_EQ(o.RotationDeg, 0.0);
  EXPECT_EQ(o.InOriginX, 12.5);
  EXPECT_EQ(o.AreaGap, 7);
  EXPECT_EQ(o.PointLayer, " layer ");  // as typed
  EXPECT_EQ(o.OutputName, "kept");     // not decided here
  EXPECT_EQ(o.PointSize, 0.5);
  EXPECT_EQ(o.NameSize, 1.2);
  EXPECT_EQ(o.LotSize, 2.0);
  EXPECT_EQ(o.ZSize, 1.5);
  // Side and alignment options are the combo indexes themselves.
  EXPECT_EQ(o.NameSide, 0);
  EXPECT_EQ(o.NameAlign, 2);
  EXPECT_EQ(o.ZSide, 1);
  EXPECT_EQ(o.ZAlign, 4);
  // Unselected rounding boxes pass on -1.
  EXPECT_EQ(o.CoordRounding, -1);
  EXPECT_EQ(o.CalcRounding, -1);
  EXPECT_EQ(o.AreaRounding, -1);
  EXPECT_FALSE(o.ShowArea);
  EXPECT_TRUE(o.AreaUnitSuffix);
  EXPECT_TRUE(o.SurveyAxes);
  EXPECT_EQ(o.Units, kv::ConversionOptions::UnitChange::None);
  EXPECT_EQ(o.NameLayer, Sjis("筆界点名"));
  EXPECT_EQ(o.ZLayer, Sjis("Z値"));
  EXPECT_EQ(o.LotStyle, "Standard");
}

// Each control holds a value of its own, so an option taken from another
// control's text, or converted by another rule, shows.
TEST_F(GatherTest, EveryControlFeedsItsOwnOption) {
  // Every edit gets a distinct number and every name field its own control name, so a swapped or
  // misconverted option fails its row.
  c.rotationEdit = "1.5x";  // lenient: the number at the start
  c.surveyOriginXEdit = "2.5", c.surveyOriginYEdit = "3.5";
  c.drawingOriginXEdit = "4.5", c.drawingOriginYEdit = "5.5y";
  c.pointSizeEdit = "6.5", c.nameSizeEdit = "7.5", c.nameOffsetEdit = "8.5";
  c.lotSizeEdit = "9.5", c.heightSizeEdit = "10.5", c.heightOffsetEdit = "11.5";
  c.pointLayerEdit = "pointLayerEdit", c.nameLayerEdit = "nameLayerEdit";
  c.parcelLayerEdit = "parcelLayerEdit", c.lotLayerEdit = "lotLayerEdit";
  c.heightLayerEdit = "heightLayerEdit";
  c.nameStyleEdit = "nameStyleEdit", c.heightStyleEdit = "heightStyleEdit", c.lotStyleEdit = "lotStyleEdit";
  c.nameSideCombo.itemIndex = 3, c.nameAlignCombo.itemIndex = 7;
  c.heightSideCombo.itemIndex = 2, c.heightAlignCombo.itemIndex = 6;
  c.coordRoundingCombo.itemIndex = 9, c.calcRoundingCombo.itemIndex = 4, c.areaRoundingCombo.itemIndex = 5;
  c.areaGapEdit = "12";
  c.groupLevel1Check = false, c.groupLevel2Check = true;
  // Checking the second-named button unchecks its partner, so the first-start On buttons go off
  // here.
  SetRadio(c.mathAxesRadio, c.surveyAxesRadio, true);
  SetRadio(c.pointsOffRadio, c.pointsOnRadio, true);
  SetRadio(c.parcelLinesOffRadio, c.parcelLinesOnRadio, true);
  SetRadio(c.lotNumbersOffRadio, c.lotNumbersOnRadio, true);
  SetRadio(c.showAreaRadio, c.hideAreaRadio, true);
  c.areaUnitCheck = false;
  c.tablesCheck = true;
  // Name and height drawing stay at their first-start On state and are expected true below.
  GatherOptions(c, o);

  struct Real {
    const char* option;
    double actual, expected;
  } reals[] = {
      {"RotationDeg", o.RotationDeg, 1.5}, {"InOriginX", o.InOriginX, 2.5},   {"InOriginY", o.InOriginY, 3.5},
      {"OutOriginX", o.OutOriginX, 4.5},   {"OutOriginY", o.OutOriginY, 5.5}, {"PointSize", o.PointSize, 6.5},
      {"NameSize", o.NameSize, 7.5},       {"NameOffset", o.NameOffset, 8.5}, {"LotSize", o.LotSize, 9.5},
      {"ZSize", o.ZSize, 10.5},            {"ZOffset", o.ZOffset, 11.5},
  };
  for (const Real& r : reals) EXPECT_EQ(r.actual, r.expected) << r.option;
  struct Text {
    const char* option;
    const std::string& actual;
    const char* expected;
  } texts[] = {
      {"PointLayer", o.PointLayer, "pointLayerEdit"},    {"NameLayer", o.NameLayer, "nameLayerEdit"},
      {"ParcelLayer", o.ParcelLayer, "parcelLayerEdit"}, {"LotLayer", o.LotLayer, "lotLayerEdit"},
      {"ZLayer", o.ZLayer, "heightLayerEdit"},           {"NameStyle", o.NameStyle, "nameStyleEdit"},
      {"ZStyle", o.ZStyle, "heightStyleEdit"},           {"LotStyle", o.LotStyle, "lotStyleEdit"},
  };
  for (const Text& t : texts) EXPECT_EQ(t.actual, t.expected) << t.option;
  struct Int {
    const char* option;
    int actual, expected;
  } ints[] = {
      {"NameSide", o.NameSide, 3},           {"NameAlign", o.NameAlign, 7},     {"ZSide", o.ZSide, 2},
      {"ZAlign", o.ZAlign, 6},               {"CoordRounding", o.CoordRounding, 9},
      {"CalcRounding", o.CalcRounding, 4},   {"AreaRounding", o.AreaRounding, 5}, {"AreaGap", o.AreaGap, 12},
  };
  // Indexes pass through as set, including 9 on the ten-item coordinate list.
  for (const Int& i : ints) EXPECT_EQ(i.actual, i.expected) << i.option;
  EXPECT_FALSE(o.GroupLevel1);
  EXPECT_TRUE(o.GroupLevel2);
  EXPECT_FALSE(o.SurveyAxes);
  EXPECT_FALSE(o.DrawPoints);
  EXPECT_TRUE(o.DrawPointNames);
  EXPECT_FALSE(o.DrawParcelLines);
  EXPECT_FALSE(o.DrawLotNumbers);
  EXPECT_TRUE(o.ShowArea);
  EXPECT_FALSE(o.AreaUnitSuffix);
  EXPECT_TRUE(o.DrawZ);
  EXPECT_TRUE(o.DrawingTables);
}

TEST_F(GatherTest, GapIsOneWhenNotAnInteger) {
  // Only plain decimal integers count: "$2" and "0x3" fall back to 1 even though ParseProfileInt
  // would accept them, as do empty text and "1.5".
  for (const char* text : {"x", "$2", "", "1.5", "0x3"}) {
    c.areaGapEdit = text;
    GatherOptions(c, o);
    EXPECT_EQ(o.AreaGap, 1) << text;
  }
}

// A unit change is reported only when input and drawing units differ; equal units give None either
// way.
TEST_F(GatherTest, UnitChangeFromTheUnitPairs) {
  using Units = kv::ConversionOptions::UnitChange;
  struct Case {
    bool inMm, outMm;
    Units units;
  } cases[] = {{true, true, Units::None},
               {true, false, Units::MillimetresToMetres},
               {false, true, Units::MetresToMillimetres},
               {false, false, Units::None}};
  for (const Case& k : cases) {
    // Each row sets both pairs through SetRadio, so exactly one button of each pair is checked
    // whatever the previous row left.
    SetRadio(k.inMm ? c.inputMillimetresRadio : c.inputMetresRadio,
             k.inMm ? c.inputMetresRadio : c.inputMillimetresRadio, true);
    SetRadio(k.outMm ? c.drawingMillimetresRadio : c.drawingMetresRadio,
             k.outMm ? c.drawingMetresRadio : c.drawingMillimetresRadio, true);
    GatherOptions(c, o);
    EXPECT_EQ(o.Units, k.units) << k.inMm << k.outMm;
    // The raw unit choices are passed on alongside the derived change.
    EXPECT_EQ(o.InputUnitMm, k.inMm);
    EXPECT_EQ(o.DrawingUnitMm, k.outMm);
  }
}

// No range check: -1 and an index of 8 are copied as they stand.
TEST_F(GatherTest, ItemIndexesArePassedUnchanged) {
  c.nameSideCombo.itemIndex = -1;
  c.heightAlignCombo.itemIndex = 8;
  c.areaRoundingCombo.itemIndex = 5;
  GatherOptions(c, o);
  EXPECT_EQ(o.NameSide, -1);
  EXPECT_EQ(o.ZAlign, 8);
  EXPECT_EQ(o.AreaRounding, 5);
}

// Point size is gathered before name size, so its text is the one quoted in the error; the flags
// gathered earlier are already in o when it throws.
TEST_F(GatherTest, FirstStrictRealThatIsNotANumberStopsTheRun) {
  c.pointSizeEdit = "abc";
  c.nameSizeEdit = "def";
  c.groupLevel2Check = true;
  c.pointsOnRadio = false;
  try {
    GatherOptions(c, o);
    FAIL() << "no error";
  } catch (const RunStopped& e) {
    // The bad text is quoted in single quotes before a fixed Shift-JIS phrase.
    EXPECT_EQ(std::string(e.what()), Sjis("'abc' は浮動小数点数ではありません"));
  }
  // A partly filled o remains after the throw, so callers must not use it.
  EXPECT_TRUE(o.GroupLevel2);  // filled before the failing field
  EXPECT_FALSE(o.DrawPoints);

  c.pointSizeEdit = "0.5";
  // A comma is not read as a decimal point, so heightOffsetEdit fails too once point size is
  // valid.
  c.heightOffsetEdit = "1,0";
  EXPECT_THROW(GatherOptions(c, o), RunStopped);
}

}  // namespace
}  // namespace kv
