// The area table report: sections byte for byte against golden files (code
// page 932, CR LF), column widths that grow from one parcel to the next, and
// one writer for every section of a run.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "area/AreaTable.h"
#include "TestFiles.h"
#include "text/Errors.h"
#include "text/Fields.h"
#include "text/LineWriter.h"

namespace {

using kvtest::PointBook;
using kvtest::Sjis;

class AreaTable : public ::testing::Test {
 protected:
  // What the pass does while it reads the point records.
  void Widen(const PointBook& book) {
    for (const auto& [n, p] : book.points) table.WidenNameWidth(static_cast<int>(kv::Trim(p.Name()).size()));
  }
  // The area table's golden files are in tests/golden/area.
  static void ExpectGolden(const std::string& name, const std::string& actual) {
    ASSERT_FALSE(actual.empty()) << name << ": nothing was written";
    EXPECT_EQ(kvtest::CompareWithGolden(kvtest::SourceDir() + "/tests/golden/area/" + name, actual), "");
  }
  const std::string temp = kvtest::MakeTempDir("area");
  kv::AreaTableWriter table;  // the writer of one run
  kvtest::TestBlock block;    // the block as the reader hands it on at its end
  // Hands the block over with its key.
  void Write(kv::AreaTableWriter& writer, kvtest::TestBlock& b, const std::string& key,
             const kv::ConversionOptions& o) {
    b.key = key;
    writer.WriteParcel(b.Record(), o);
  }
};

// The square of side 10 in survey axes, with short names.
PointBook SquareBook() {
  PointBook book;
  book.Add(1, 0, 0, 3, "K1");
  book.Add(2, 10, 0, 3, "K2");
  book.Add(3, 10, 10, 3, "K3");
  book.Add(4, 0, 10, 3, "K4");
  return book;
}

// A surveyed parcel in survey axes (drawing x east, y north), names of every
// kind: Japanese, long, and one blank that the arc rows show by number.
PointBook SurveyedBook() {
  PointBook book;
  book.Add(101, 12040.350L, -35210.125L, 3, Sjis("境界1"));
  book.Add(102, 12045.918L, -35190.412L, 3, "KS-102");
  book.Add(103, 12071.233L, -35185.007L, 3, Sjis("金属標103"));
  book.Add(104, 12080.501L, -35202.664L, 3, "  ");
  book.Add(105, 12066.014L, -35221.870L, 3, "105");
  book.Add(106, 12049.772L, -35224.300L, 3, Sjis("コンクリート杭106"));
  return book;
}

void FeedSurveyed(kvtest::TestBlock& block, const PointBook& book) {
  book.Feed(block, {101, 102, 103, 104, 105, 106});
  book.Arc(block, 102, 103, 30, 1);
  book.Arc(block, 104, 105, -25, 1);
}

TEST_F(AreaTable, SquareWithoutArcs) {
  const PointBook book = SquareBook();
  const std::string path = temp + "square.txt";
  table.Create(path);
  Widen(book);
  const kv::ConversionOptions o = kvtest::AreaOptions(0, 3, 2, /*survey=*/true);
  book.Feed(block, {1, 2, 3, 4});
  Write(table, block, "1-2", o);
  table.Close();
  ExpectGolden("square.txt", kvtest::BytesOf(path));
}

TEST_F(AreaTable, SurveyedParcelWithArcsOfBothSigns) {
  const PointBook book = SurveyedBook();
  const std::string path = temp + "arcs.txt";
  table.Create(path);
  Widen(book);
  const kv::ConversionOptions o = kvtest::AreaOptions(0, 3, 2, /*survey=*/true, /*suffix=*/false);
  FeedSurveyed(block, book);
  Write(table, block, Sjis("123番4"), o);
  table.Close();
  const std::string file = kvtest::BytesOf(path);
  ExpectGolden("arcs.txt", file);
  // The table's own lines carry " ㎡ " whatever the suffix.
  EXPECT_NE(file.find(std::string(" \x87\x75 \r\n")), std::string::npos);
}

TEST_F(AreaTable, ColumnsWidenFromOneParcelToTheNext) {
  PointBook book = SquareBook();
  const PointBook surveyed = SurveyedBook();
  book.points.insert(surveyed.points.begin(), surveyed.points.end());
  book.Add(7, 5, 5, 3, Sjis("長い名前の境界点です"));  // 20 bytes: the name column
  const std::string path = temp + "widening.txt";
  table.Create(path);
  Widen(book);
  const kv::ConversionOptions o = kvtest::AreaOptions(0, 4, 3, /*survey=*/true);

  book.Feed(block, {1, 2, 3, 4});
  Write(table, block, "1", o);
  const kv::AreaColumnWidths first = table.Widths();
  EXPECT_EQ(first.NameWidth, 20);
  EXPECT_EQ(first.XWidth, 6);
  EXPECT_EQ(first.XDiffYWidth, 20);

  block = {};
  FeedSurveyed(block, book);
  Write(table, block, "2", o);
  const kv::AreaColumnWidths second = table.Widths();
  EXPECT_EQ(second.XWidth, 10);  // -35210.125
  EXPECT_EQ(second.YWidth, 9);   // 12040.350
  EXPECT_EQ(second.XDiffYWidth, first.XDiffYWidth);  // products still fit 20

  // A third, small parcel keeps the wider layout.
  block = {};
  book.Feed(block, {1, 2, 3, 4});
  Write(table, block, "3", o);
  EXPECT_EQ(table.Widths().XWidth, 10);
  table.Close();
  ExpectGolden("widening.txt", kvtest::BytesOf(path));
}

// One writer takes every section of a run, one after the other, in a file
// created empty.
TEST_F(AreaTable, AppendsEachSectionAndEndsIt) {
  const PointBook book = SquareBook();
  const PointBook surveyed = SurveyedBook();
  const kv::ConversionOptions o = kvtest::AreaOptions(0, 3, 2, true);
  kvtest::WriteBytes(temp + "once.txt", "older table");
  table.Create(temp + "once.txt");
  book.Feed(block, {1, 2, 3, 4});
  Write(table, block, "A", o);
  table.Close();
  const std::string once = kvtest::BytesOf(temp + "once.txt");
  // Without arcs a section ends with the indented rule.
  const std::string indentedRule = std::string(27, ' ') + std::string(29, '-') + "\r\n";
  ASSERT_GE(once.size(), indentedRule.size());
  EXPECT_EQ(once.substr(0, Sjis("地番").size()), Sjis("地番"));  // nothing older kept
  EXPECT_EQ(once.substr(once.size() - indentedRule.size()), indentedRule);

  kv::AreaTableWriter both;
  both.Create(temp + "twice.txt");
  Write(both, block, "A", o);
  kvtest::TestBlock arcs;
  FeedSurveyed(arcs, surveyed);
  Write(both, arcs, "B", o);
  both.Close();
  const std::string twice = kvtest::BytesOf(temp + "twice.txt");
  EXPECT_EQ(twice.substr(0, once.size()), once);
  // With arcs it ends with the long rule.
  const std::string longRule = std::string(70, '-') + "\r\n";
  EXPECT_EQ(twice.substr(twice.size() - longRule.size()), longRule);
}

// A run of many parcels: the writer hands them to its worker in batches, yet
// the file holds every section in the order given, laid out as one after the
// other would be, with the name column as wide as it was when each parcel
// was handed over.
TEST_F(AreaTable, ManyParcelsAreWrittenInOrderAsOneAfterTheOther) {
  PointBook book;
  constexpr int kParcels = 3000, kSides = 24;  // several batches of points
  for (int32_t n = 1; n <= kParcels * kSides; ++n) {
    const int parcel = (n - 1) / kSides, k = (n - 1) % kSides;
    const long double angle = 6.283185307179586L * k / kSides;
    // Coordinates that grow with the parcel widen the columns now and then.
    const long double x = parcel * 37.25L + 9.5L * std::cos(angle), y = parcel * parcel * 0.75L - 9.5L * std::sin(angle);
    book.Add(n, x, y, 3, "P" + std::string(static_cast<size_t>(parcel % 7), 'n') + std::to_string(n));
  }
  const kv::ConversionOptions o = kvtest::AreaOptions(0, 4, 2, /*survey=*/true);
  // As the writer of a run has it, and one whose run computes every batch's
  // sections itself (as it does when the worker is behind).
  for (size_t behind : {size_t{8192}, size_t{0}}) {
    SCOPED_TRACE("behind from " + std::to_string(behind));
    kv::AreaTableWriter writer(behind);
    const std::string path = temp + "many" + std::to_string(behind) + ".txt";
    writer.Create(path);
    kv::AreaColumnWidths widths;
    std::string expected;
    for (int parcel = 0; parcel < kParcels; ++parcel) {
      const int nameWidth = 9 + parcel / 500;  // names accepted while the run goes on
      writer.WidenNameWidth(nameWidth);
      widths.NameWidth = nameWidth;
      block = {};
      std::vector<int32_t> ring;
      for (int k = 0; k < kSides; ++k) ring.push_back(parcel * kSides + k + 1);
      book.Feed(block, ring);
      if (parcel % 3 == 0) book.Arc(block, parcel * kSides + 1, parcel * kSides + 2, 9.5L, 1);
      const std::string key = std::to_string(parcel) + "-1";
      Write(writer, block, key, o);

      const kv::AreaSection section = kvtest::Section(block, key, o);
      kv::WidenAreaColumns(widths, section);
      for (const std::string& line : kv::AreaSectionLines(section, widths)) expected += line + "\r\n";
    }
    writer.Close();
    const std::string file = kvtest::BytesOf(path);
    ASSERT_EQ(file.size(), expected.size());
    EXPECT_TRUE(file == expected);
  }
}

TEST_F(AreaTable, UnwritableFileStopsTheRun) {
  EXPECT_THROW(table.Create(temp + "no_such_folder/x.txt"), kv::RunStopped);
}

}  // namespace
