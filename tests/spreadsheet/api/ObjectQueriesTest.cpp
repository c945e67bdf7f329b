// The workbook object's queries of sheets, alignments, column and row settings, styles and
// fonts, and the setters that change them, on an XLSX written by openpyxl and its BIFF8 copy
// saved by gnumeric, against each writer's reading of its file (the fixture script writes
// both views and says what each line holds).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "OtherReaderView.h"
#include "TestFolders.h"
#include "platform/TextUtils.h"
#include "spreadsheet/api/XlsFile.h"
#include "spreadsheet/model/ColumnInfo.h"
#include "spreadsheet/model/RowRecord.h"
#include "spreadsheet/workbook/Sheet.h"

namespace moravex {
namespace {

using testing::TFileCase;
using testing::FileCaseName;

using TView = testing::TViewItems;

using testing::A1;

std::set<std::string> MergedAreas(const TXlsFile& book) {
  std::set<std::string> areas;
  for (int32_t k = 1; k <= book.Get_CellMergedListCount(); ++k) areas.insert(A1(book.CellMergedList(k)));
  return areas;
}

class ObjectQueries : public ::testing::TestWithParam<TFileCase> {
 protected:
  void SetUp() override {
    const std::string folder = std::string(MORAVEX_FIXTURES) + "/objectqueries/";
    FBook.Open(Utf8ToUtf16(folder + GetParam().File));
    FView = testing::ReadViewItems(folder + GetParam().View);
    FBook.Set_ActiveSheet(1);
  }

  TXlsFile FBook;
  TView FView;
};

// The directory stores 0 hidden, 1 very hidden, 2 visible; the object answers in its own
// order, 0 visible, 1 hidden, 2 very hidden.
TEST_P(ObjectQueries, SheetStatesAndKindsAreTheWritersOnes) {
  const std::map<std::string, int32_t> states = {{"visible", 0}, {"hidden", 1}, {"veryHidden", 2}};
  ASSERT_EQ(FBook.Get_SheetCount(), static_cast<int32_t>(FView["V"].size()));
  for (const auto& f : FView["V"]) EXPECT_EQ(FBook.GetSheetVisible(std::stoi(f[0]) + 1), states.at(f[1])) << f[0];
  for (const auto& f : FView["K"]) {
    const int32_t expected = f[1] == "chartsheet" ? SheetType::Chart : SheetType::Worksheet;
    EXPECT_EQ(FBook.GetSheetType(std::stoi(f[0]) + 1), expected) << f[0];
  }
  EXPECT_EQ(FBook.Get_SheetCountVisible(), static_cast<int32_t>(std::count_if(
                                               FView["V"].begin(), FView["V"].end(),
                                               [](const auto& f) { return f[1] == "visible"; })));
}

// A sheet keeps its id while sheets are inserted before it and deleted around it.
TEST_P(ObjectQueries, ASheetIsFoundByItsIdAfterAnInsertAndADelete) {
  std::vector<int64_t> ids;
  for (int32_t k = 1; k <= FBook.Get_SheetCount(); ++k) ids.push_back(FBook.GetSheetID(k));
  for (const auto& f : FView["I"]) EXPECT_EQ(ids[static_cast<size_t>(std::stoi(f[0]))], std::stoll(f[1]));
  FBook.InsertAndCopySheets(0, 1, 1);  // a new first sheet
  for (size_t k = 0; k < ids.size(); ++k) EXPECT_EQ(FBook.GetSheetIndexFromID(ids[k]), static_cast<int32_t>(k) + 2);
  const int64_t fresh = FBook.GetSheetID(1);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), fresh), 0) << "a new sheet takes an id no sheet has";
  FBook.Set_ActiveSheet(3);  // the second sheet of the file
  FBook.DeleteSheet(1);
  EXPECT_EQ(FBook.GetSheetIndexFromID(fresh), 1);
  EXPECT_EQ(FBook.GetSheetIndexFromID(ids[0]), 2);
  EXPECT_EQ(FBook.GetSheetIndexFromID(ids[1]), -1);
  for (size_t k = 2; k < ids.size(); ++k) EXPECT_EQ(FBook.GetSheetIndexFromID(ids[k]), static_cast<int32_t>(k) + 1);
}

TEST_P(ObjectQueries, EveryHorizontalAlignmentReadsAsWritten) {
  const std::map<std::string, THVadAlignment> names = {
      {"general", THVadAlignment::General}, {"left", THVadAlignment::Left},
      {"center", THVadAlignment::Center},   {"right", THVadAlignment::Right},
      {"fill", THVadAlignment::Fill},       {"justify", THVadAlignment::Justify},
      {"centerContinuous", THVadAlignment::CenterContinuous}, {"distributed", THVadAlignment::Distributed}};
  ASSERT_EQ(FView["A"].size(), names.size());
  for (const auto& f : FView["A"])
    EXPECT_EQ(FBook.GetFormatHorizontalAlign(1, std::stoi(f[0]), 1), names.at(f[1])) << f[0];
}

TEST_P(ObjectQueries, ColumnAndRowOptionsHoldTheHiddenFlagAndOutlineLevel) {
  for (const auto& f : FView["C"]) {
    const int32_t options = FBook.GetColOptions(1, std::stoi(f[0]));
    EXPECT_EQ((options & ColOptions::Hidden) != 0, f[1] == "1") << "column " << f[0];
    EXPECT_EQ((options & ColOptions::OutlineMask) >> 8, std::stoi(f[2])) << "column " << f[0];
  }
  for (const auto& f : FView["R"]) {
    const int32_t options = FBook.GetRowOptions(1, std::stoi(f[0]));
    EXPECT_EQ((options & TRowRecord::Hidden) != 0, f[1] == "1") << "row " << f[0];
    EXPECT_EQ(options & 7, std::stoi(f[2])) << "row " << f[0];
  }
}

// A row without a record gets one; a row with cells keeps them.
TEST_P(ObjectQueries, RowOptionsSetOnAnyRowReadBackAndKeepTheCells) {
  const int32_t options = TRowRecord::Hidden | 3;
  for (const int32_t row : {21, 40}) {
    SCOPED_TRACE(row);
    int32_t xf = -1;
    const std::string before = Utf16ToUtf8(FBook.GetCellValue(1, row, 1, xf).ToString().ToString());
    FBook.SetRowOptions(row, options);
    EXPECT_EQ(FBook.GetRowOptions(1, row), options);
    EXPECT_TRUE(FBook.GetRowHidden(row));
    EXPECT_EQ(Utf16ToUtf8(FBook.GetCellValue(1, row, 1, xf).ToString().ToString()), before);
  }
  EXPECT_EQ(FBook.GetRowOptions(1, 41), 0);
}

// Only the areas wholly inside the range are unmerged.
TEST_P(ObjectQueries, UnmergingARangeTakesOnlyTheAreasWhollyInsideIt) {
  std::set<std::string> written;
  for (const auto& f : FView["M"]) written.insert(f[0]);
  EXPECT_EQ(MergedAreas(FBook), written);
  // B10:C11 lies wholly inside, E10:F12 partly, H10:I10 wholly, K14:L15 outside.
  FBook.UnMergeAllCellsInRange(TXlsCellRange::Create(9, 1, 11, 10));
  written.erase("B10:C11");
  written.erase("H10:I10");
  EXPECT_EQ(MergedAreas(FBook), written);
}

TEST_P(ObjectQueries, ClearingPageBreaksTakesBothKinds) {
  const auto breaks = [](const std::string& list) {
    std::vector<int32_t> at;
    for (size_t from = 0; from < list.size();) {
      const size_t blank = std::min(list.find(' ', from), list.size());
      at.push_back(std::stoi(list.substr(from, blank - from)));
      from = blank + 1;
    }
    return at;
  };
  const auto at = [](const std::vector<TPageBreak>& list) {
    std::vector<int32_t> rows;
    for (const TPageBreak& b : list) rows.push_back(b.At);
    return rows;
  };
  const TSheetSettings& settings = FBook.Get_SheetSettings();
  EXPECT_EQ(at(settings.HPageBreaks), breaks(FView["B"][0][0]));
  EXPECT_EQ(at(settings.VPageBreaks), breaks(FView["D"][0][0]));
  ASSERT_FALSE(settings.HPageBreaks.empty() || settings.VPageBreaks.empty());
  FBook.ClearPageBreaks();
  EXPECT_EQ(FBook.Get_HPageBreakCount(), 0);
  EXPECT_EQ(FBook.Get_VPageBreakCount(), 0);
  EXPECT_FALSE(FBook.HasHPageBreak(FView["B"][0][0].empty() ? 1 : breaks(FView["B"][0][0])[0]));
}

TEST_P(ObjectQueries, NamedStylesAreListedByName) {
  std::set<std::string> ours;
  for (int32_t k = 1; k <= FBook.Get_StyleCount(); ++k) ours.insert(Utf16ToUtf8(FBook.GetStyleName(k)));
  for (const auto& f : FView["S"]) EXPECT_EQ(ours.count(f[0]), 1u) << f[0];
}

// Fonts are numbered without a font 4: setting one past it changes that font and no other.
TEST_P(ObjectQueries, FontsPastTheGapAreReadAndSetByTheirOwnIndex) {
  std::map<int32_t, std::string> written;
  for (const auto& f : FView["F"]) {
    if (f[1] == "None") continue;  // a font without a name of its own
    written[std::stoi(f[0])] = f[1];
    EXPECT_EQ(Utf16ToUtf8(FBook.GetFont(std::stoi(f[0])).Name), f[1]) << f[0];
    EXPECT_EQ((FBook.GetFont(std::stoi(f[0])).Style & TVadFontStyles::Bold) != 0, f[2] == "1") << f[0];
  }
  ASSERT_TRUE(written.count(5) && written.count(6) && written.count(3));
  TVadFont font = FBook.GetFont(6);
  font.Name = u"Consolas";
  FBook.SetFont(6, font);
  for (const auto& [index, name] : written)
    EXPECT_EQ(Utf16ToUtf8(FBook.GetFont(index).Name), index == 6 ? "Consolas" : name) << index;
}

// The workbook's facts: its default font (font 0, also the Normal style's), the palette
// entries its fonts, fills and borders use, its window's options, its links.
TEST_P(ObjectQueries, WorkbookFactsAreTheWritersOnes) {
  std::string fontZero;
  for (const auto& f : FView["F"])
    if (f[0] == "0") fontZero = f[1];
  EXPECT_EQ(Utf16ToUtf8(FBook.Get_GetDefaultFont().Name), fontZero);
  EXPECT_EQ(Utf16ToUtf8(FBook.Get_GetDefaultFontNormalStyle().Name), fontZero);
  std::set<int32_t> written;
  for (const auto& f : FView["P"]) written.insert(std::stoi(f[0]));
  std::set<int32_t> used;
  const std::vector<bool> marks = FBook.Get_GetUsedPaletteColors();
  ASSERT_EQ(marks.size(), 56u);
  for (size_t k = 0; k < marks.size(); ++k)
    if (marks[k]) used.insert(static_cast<int32_t>(k) + 1);
  EXPECT_EQ(used, written);
  EXPECT_EQ(FBook.Get_SheetWindowOptions() & 0x3B, std::stoi(FView["W"][0][0]));
  EXPECT_EQ(FBook.Get_LinkCount(), 0);
}

// Keep-together levels are the object's own: no file stores them.
TEST_P(ObjectQueries, KeepColsTogetherLevelsReadBackOverTheirColumns) {
  EXPECT_FALSE(FBook.HasKeepColsTogether());
  FBook.KeepColsTogether(2, 4, 1, false);
  EXPECT_TRUE(FBook.HasKeepColsTogether());
  EXPECT_EQ(FBook.GetKeepColsTogether(1), 0);
  EXPECT_EQ(FBook.GetKeepColsTogether(2), 1);
  EXPECT_EQ(FBook.GetKeepColsTogether(4), 1);
  EXPECT_EQ(FBook.GetKeepColsTogether(5), 0);
}

INSTANTIATE_TEST_SUITE_P(Files, ObjectQueries,
                         ::testing::Values(TFileCase{"queries.openpyxl.xlsx", "queries.openpyxl.view.txt"},
                                           TFileCase{"queries.gnumeric.xls", "queries.gnumeric.view.txt"}),
                         FileCaseName);

}  // namespace
}  // namespace moravex
