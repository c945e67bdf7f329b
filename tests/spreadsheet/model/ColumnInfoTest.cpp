/*
 * Tests for the column information list. Each test builds 12-byte COLINFO bodies, feeds them
 * through AddBiff8Record, then reads the stored runs back as first, last and width triples. The
 * cases check how runs merge, split and get trimmed, per-column queries and the column count,
 * SetColFormat over gaps, default width rules, and CopyFrom. They also check the
 * character-to-width conversions of TExcelMetrics in both directions.
 */
#include <gtest/gtest.h>

#include <vector>

#include "SpreadsheetErrorCodes.h"
#include "spreadsheet/model/ColumnInfo.h"
#include "spreadsheet/model/ExcelMetrics.h"

namespace moravex {
namespace {

using testing::CoreErrorCode;
using testing::ReaderErrorCode;

constexpr int32_t kEnd = 16384;  // one past the last column: "to the end of the grid"

// Lays out first, last, width, XF and options as little-endian 16-bit words, then two zero bytes.
// For example, a width of 500 (0x01F4) is written as F4 01.
TBytes ColInfoBody(uint16_t first, uint16_t last, uint16_t width, uint16_t xf, uint16_t options) {
  return {static_cast<uint8_t>(first), static_cast<uint8_t>(first >> 8), static_cast<uint8_t>(last),
          static_cast<uint8_t>(last >> 8), static_cast<uint8_t>(width), static_cast<uint8_t>(width >> 8),
          static_cast<uint8_t>(xf), static_cast<uint8_t>(xf >> 8), static_cast<uint8_t>(options),
          static_cast<uint8_t>(options >> 8), 0, 0};
}

// XF defaults to 15 and options to 0, so the runs built with this helper differ only in their
// columns and width.
void AddRecord(TColInfoList& list, uint16_t first, uint16_t last, uint16_t width, uint16_t xf = 15,
               uint16_t options = 0) {
  list.AddBiff8Record(TColInfoRecord(TColInfoRecord::RecordId, ColInfoBody(first, last, width, xf, options), nullptr));
}

struct ColRun {
  int32_t first, last, width;
  friend bool operator==(const ColRun&, const ColRun&) = default;
};

// Walks positions 0 to Get_Count() - 1, so the expected vectors must list the runs in the order
// the list stores them.
std::vector<ColRun> Runs(const TColInfoList& list) {
  std::vector<ColRun> out;
  for (int32_t i = 0; i < list.Get_Count(); ++i) {
    const TColInfo* c = list.ColumnAtPos(i);
    out.push_back({c->FirstCol, c->LastCol, c->Width});
  }
  return out;
}

// Lets gtest print a run as first-last:width, such as 0-5:500, when an expectation fails.
void PrintTo(const ColRun& r, std::ostream* os) { *os << r.first << "-" << r.last << ":" << r.width; }

// Runs merge when equal and touching, split when a different run lands inside, and are
// trimmed or replaced where a new run covers them.
TEST(ColInfoListTest, RunsMergeSplitAndReplace) {
  struct Step {
    uint16_t first, last, width;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<ColRun> runs;
  };
  const Case cases[] = {
      {"touching equal runs merge", {{0, 2, 500}, {3, 5, 500}}, {{0, 5, 500}}},
      {"equal run added first merges too", {{3, 5, 500}, {0, 2, 500}}, {{0, 5, 500}}},
      {"different touching runs stay apart", {{0, 2, 500}, {3, 5, 600}}, {{0, 2, 500}, {3, 5, 600}}},
      {"a run inside a wider one splits it in three", {{0, 9, 500}, {3, 5, 600}},
       {{0, 2, 500}, {3, 5, 600}, {6, 9, 500}}},
      {"a run over several replaces and trims",
       {{0, 2, 100}, {3, 4, 200}, {5, 6, 300}, {7, 9, 400}, {1, 8, 900}},
       {{0, 0, 100}, {1, 8, 900}, {9, 9, 400}}},
      {"a run bridging two equal ones joins them", {{0, 2, 500}, {6, 8, 500}, {3, 5, 500}}, {{0, 8, 500}}},
      {"a later record for the same columns wins", {{4, 4, 100}, {4, 4, 200}}, {{4, 4, 200}}},
      {"last below first is skipped", {{5, 4, 100}}, {}},
      {"255 reaches the end of the grid", {{255, 255, 100}}, {{255, kEnd, 100}}},
  };
  // Each case starts from a fresh list, so steps from one case cannot carry into the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TColInfoList list;
    for (const Step& s : c.steps) AddRecord(list, s.first, s.last, s.width);
    EXPECT_EQ(Runs(list), c.runs);
  }
}

TEST(ColInfoListTest, QueriesAndColumnCount) {
  TColInfoList list;
  EXPECT_EQ(list.Get_ColCount(), 0);
  // The same options word is expected back unchanged, and the column reads as hidden with outline
  // level 2.
  AddRecord(list, 2, 3, 800, 21, ColOptions::Hidden | 0x0200);
  AddRecord(list, 200, 255, 900);
  EXPECT_EQ(list.Get_ColCount(), 4);  // the run to the end of the grid does not count
  // The 200-255 run is stored as reaching kEnd, just as 255-255 does in the merge cases.
  EXPECT_EQ(list.Get_LastCol(), kEnd);
  EXPECT_EQ(list.GetXF(3), 21);
  EXPECT_EQ(list.GetXF(4), 0);
  EXPECT_EQ(list.GetColOptions(2), ColOptions::Hidden | 0x0200);
  EXPECT_TRUE(list.ColumnAtCol(2)->IsHidden());
  EXPECT_EQ(list.ColumnAtCol(2)->Get_OutlineLevel(), 2);
  // Column 16000 falls inside the run that reaches the grid's end; -1 and kEnd + 1 fall outside
  // every column.
  EXPECT_TRUE(list.HasCol(16000));
  EXPECT_FALSE(list.HasCol(-1));
  EXPECT_FALSE(list.HasCol(kEnd + 1));

  TColInfoList only;
  // A list holding only a run that starts at 255 counts no columns.
  AddRecord(only, 255, 300, 900);
  EXPECT_EQ(only.Get_ColCount(), 0);

  // These eight bytes are four short of the twelve ColInfoBody writes, so the read raises reader
  // error 14.
  const TBytes shortBody{0, 0, 5, 0, 0, 1, 15, 0};
  EXPECT_EQ(ReaderErrorCode([&] { list.AddBiff8Record(TColInfoRecord(TColInfoRecord::RecordId, shortBody, nullptr)); }),
            14);
}

TEST(ColInfoListTest, SetColFormatCoversGapsAndKeepsWidths) {
  TColInfoList list;
  AddRecord(list, 2, 3, 800, 21);
  // Columns 0-1 and 4-5 had no run, so they get new runs at the default 2340. Columns 2-3 keep
  // their width of 800, and only their XF becomes 30.
  list.SetColFormat(0, 5, 30);
  EXPECT_EQ(Runs(list), (std::vector<ColRun>{{0, 1, 2340}, {2, 3, 800}, {4, 5, 2340}}));
  for (int32_t col = 0; col <= 5; ++col) EXPECT_EQ(list.GetXF(col), 30);
  // A negative XF adds no run where there is none and sets 0 where there is one.
  list.SetColFormat(5, 8, -1);
  EXPECT_EQ(list.GetXF(5), 0);
  EXPECT_FALSE(list.HasCol(6));
}

TEST(ColInfoListTest, DefaultColumnWidth) {
  // This list starts at 2340, the same width DefColWidthAdapt gives for 8 characters.
  TColInfoList biffSheet(true);
  EXPECT_EQ(biffSheet.Get_DefColWidth(), 2340);
  biffSheet.SetStandardWidth(3000);
  EXPECT_EQ(biffSheet.Get_DefColWidth(), 3000);
  // Ten characters convert to 2925, matching the metrics table further down.
  biffSheet.SetDefColWidthChars(10);
  EXPECT_EQ(biffSheet.Get_DefColWidth(), 2925);

  TColInfoList xlsxSheet(false);
  xlsxSheet.Set_FixedDefaultWidth(true);
  EXPECT_EQ(xlsxSheet.Get_DefColWidth(), 256);

  // Changing the width: runs that followed the standard width take the new one, runs with
  // a custom width keep theirs.
  TColInfoList sheet(true);
  sheet.SetStandardWidth(2000);
  // Column 0's run is built with true at the standard width, so it follows the new default. Column
  // 2's run is built with false, so it keeps 700.
  sheet.AddCol(std::make_unique<TColInfo>(0, 0, 2000, 15, 0, true));
  sheet.AddCol(std::make_unique<TColInfo>(2, 2, 700, 15, 0, false));
  sheet.Set_DefColWidth(2500);
  EXPECT_EQ(sheet.Get_DefColWidth(), 2500);
  EXPECT_EQ(sheet.ColumnAtCol(0)->Width, 2500);
  EXPECT_EQ(sheet.ColumnAtCol(2)->Width, 700);

  // Set_DefColWidth still takes effect on a list that had no standard width set.
  TColInfoList noStandard(false);
  noStandard.Set_DefColWidth(2925);
  EXPECT_EQ(noStandard.Get_DefColWidth(), 2925);
}

TEST(ColInfoListTest, CopyFromClonesAndRefusesItself) {
  TColInfoList a(true);
  AddRecord(a, 1, 2, 500);
  a.SetStandardWidth(1234);
  TColInfoList b(true);
  // Changing b's run afterwards leaves a's at 500, so the copy does not share its runs with the
  // source.
  b.CopyFrom(a);
  EXPECT_EQ(Runs(b), Runs(a));
  EXPECT_EQ(b.Get_DefColWidth(), 1234);
  b.ColumnAtCol(1)->Width = 9;
  EXPECT_EQ(a.ColumnAtCol(1)->Width, 500);
  // Copying a list onto itself gives core error code 0.
  EXPECT_EQ(CoreErrorCode([&] { a.CopyFrom(a); }), 0);
}

TEST(ExcelMetricsTest, DefaultWidthConversions) {
  // Each character count pairs with the width at the same index. Both directions are checked, for
  // example 10 to 2925 and 2925 back to 10.
  const int32_t chars[] = {8, 10, 0, 12, 20};
  const int32_t widths[] = {2340, 2925, 120, 3468, 5701};
  for (size_t k = 0; k < std::size(chars); ++k) {
    EXPECT_EQ(TExcelMetrics::DefColWidthAdapt(chars[k]), widths[k]);
    EXPECT_EQ(TExcelMetrics::InverseDefColWidthAdapt(widths[k]), chars[k]);
  }
}

}  // namespace
}  // namespace moravex
