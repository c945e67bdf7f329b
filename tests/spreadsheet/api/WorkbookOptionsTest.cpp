// The workbook object's calculation and compatibility options, sheet view, default row and
// print settings and workbook counts, on an XLSX written by openpyxl and its BIFF8 copy
// saved by gnumeric, against each file's own reading (the fixture script says how each
// view is read); and the object's own settings and operations.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "OtherReaderView.h"
#include "TestFolders.h"
#include "platform/TextUtils.h"
#include "spreadsheet/api/XlsFile.h"
#include "spreadsheet/core/Formula.h"
#include "spreadsheet/core/VadMessages.h"

namespace moravex {
namespace {

// One case of the file test: the workbook to open and the text file that holds its expected option
// values, both taken from the objectqueries fixture folder.
struct TFileCase {
  const char* File;
  const char* View;
};

// Splits each line into fields with ViewFields and keeps only lines of exactly three fields whose
// first field is "O", mapping the name to its value text. Any other line is skipped, and a
// repeated name keeps its last value.
std::map<std::string, std::string> ReadOptions(const std::string& path) {
  std::ifstream in(path);
  // A missing file fails only this check and returns an empty map, which the caller's ASSERT_FALSE
  // then stops on.
  EXPECT_TRUE(in.good()) << path;
  std::map<std::string, std::string> options;
  std::string line;
  while (std::getline(in, line)) {
    const std::vector<std::string> f = testing::ViewFields(line);
    if (f.size() == 3 && f[0] == "O") options[f[1]] = f[2];
  }
  return options;
}

using TRead = std::function<double(const TXlsFile&)>;

// Each option as the object reads it, as a number (true 1, false 0).
const std::map<std::string, TRead>& Readers() {
  // Built once, on the first call, and used by both the file test and the no-file test. Each
  // lambda returns a double, so a bool reads as 1 or 0, and the page break preview entry is the
  // result of comparing the view type.
  static const std::map<std::string, TRead> readers = {
      {"OptionsR1C1", [](const TXlsFile& b) { return b.Get_OptionsR1C1(); }},
      {"OptionsRecalcCircularReferences", [](const TXlsFile& b) { return b.Get_OptionsRecalcCircularReferences(); }},
      {"OptionsRecalcMaxIterations", [](const TXlsFile& b) { return b.Get_OptionsRecalcMaxIterations(); }},
      {"OptionsRecalcMaxChange", [](const TXlsFile& b) { return b.Get_OptionsRecalcMaxChange(); }},
      {"OptionsPrecisionAsDisplayed", [](const TXlsFile& b) { return b.Get_OptionsPrecisionAsDisplayed(); }},
      {"OptionsRecalcMode", [](const TXlsFile& b) { return b.Get_OptionsRecalcMode(); }},
      {"OptionsForceFullRecalc", [](const TXlsFile& b) { return b.Get_OptionsForceFullRecalc(); }},
      {"OptionsMultithreadRecalc", [](const TXlsFile& b) { return b.Get_OptionsMultithreadRecalc(); }},
      {"OptionsBackup", [](const TXlsFile& b) { return b.Get_OptionsBackup(); }},
      {"OptionsSaveExternalLinkValues", [](const TXlsFile& b) { return b.Get_OptionsSaveExternalLinkValues(); }},
      {"OptionsCheckCompatibility", [](const TXlsFile& b) { return b.Get_OptionsCheckCompatibility(); }},
      {"OptionsAutoCompressPictures", [](const TXlsFile& b) { return b.Get_OptionsAutoCompressPictures(); }},
      {"SheetIsRightToLeft", [](const TXlsFile& b) { return b.Get_SheetIsRightToLeft(); }},
      {"ShowGridHeadings", [](const TXlsFile& b) { return b.Get_ShowGridHeadings(); }},
      {"ShowFormulaText", [](const TXlsFile& b) { return b.Get_ShowFormulaText(); }},
      {"PageBreakPreview",
       [](const TXlsFile& b) { return b.Get_SheetView().ViewType == TSheetViewType::PageBreakPreview; }},
      {"Zoom", [](const TXlsFile& b) { return b.Get_SheetView().Zoom; }},
      {"DefaultRowHeightAutomatic", [](const TXlsFile& b) { return b.Get_DefaultRowHeightAutomatic(); }},
      {"DefaultRowHidden", [](const TXlsFile& b) { return b.Get_DefaultRowHidden(); }},
      {"PrintGridLines", [](const TXlsFile& b) { return b.Get_PrintGridLines(); }},
      {"PrintHeadings", [](const TXlsFile& b) { return b.Get_PrintHeadings(); }},
      {"PrintHCentered", [](const TXlsFile& b) { return b.Get_PrintHCentered(); }},
      {"PrintVCentered", [](const TXlsFile& b) { return b.Get_PrintVCentered(); }},
      {"ColFormatCount", [](const TXlsFile& b) { return b.Get_ColFormatCount(); }},
      {"NamedRangeCount", [](const TXlsFile& b) { return b.Get_NamedRangeCount(); }},
  };
  return readers;
}

class WorkbookOptions : public ::testing::TestWithParam<TFileCase> {};

TEST_P(WorkbookOptions, EveryOptionEqualsTheFilesOwnReading) {
  const std::string folder = std::string(MORAVEX_FIXTURES) + "/objectqueries/";
  TXlsFile book;
  book.Open(Utf8ToUtf16(folder + GetParam().File));
  const auto options = ReadOptions(folder + GetParam().View);
  // Without this check, a view file that yields no options would let the loop below pass without
  // testing anything.
  ASSERT_FALSE(options.empty());
  for (const auto& [name, value] : options) {
    // Every name in the view file needs an entry in Readers. An unknown name stops the test
    // instead of being skipped, so a new option in a view file also needs a reader.
    const auto reader = Readers().find(name);
    ASSERT_NE(reader, Readers().end()) << name;
    // The expected text goes through std::stod, so "1" and "1.0" compare equal. Text that is not a
    // number makes stod throw.
    EXPECT_DOUBLE_EQ(reader->second(book), std::stod(value)) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Files, WorkbookOptions,
                         ::testing::Values(TFileCase{"options.openpyxl.xlsx", "options.openpyxl.view.txt"},
                                           TFileCase{"options.gnumeric.xls", "options.gnumeric.view.txt"}),
                         [](const auto& info) {
                           // Dots may not appear in test names, so each one becomes an underscore:
                           // "options.gnumeric.xls" gives "options_gnumeric_xls".
                           std::string name = info.param.File;
                           std::replace(name.begin(), name.end(), '.', '_');
                           return name;
                         });

// The setters of one bit each change that bit and no other.
TEST(WorkbookOptionsSetters, EachViewAndRowSettingChangesItsOwnBitOnly) {
  TXlsFile book;
  book.NewFile(1);
  // Member-function pointers convert into these std::function fields, so each setter is called as
  // (book, value) and each getter as (book).
  struct TCase {
    const char* Name;
    std::function<void(TXlsFile&, bool)> Set;
    std::function<bool(const TXlsFile&)> Get;
  } cases[] = {
      {"right to left", &TXlsFile::Set_SheetIsRightToLeft, &TXlsFile::Get_SheetIsRightToLeft},
      {"headings", &TXlsFile::Set_ShowGridHeadings, &TXlsFile::Get_ShowGridHeadings},
      {"formulas", &TXlsFile::Set_ShowFormulaText, &TXlsFile::Get_ShowFormulaText},
      {"row height automatic", &TXlsFile::Set_DefaultRowHeightAutomatic, &TXlsFile::Get_DefaultRowHeightAutomatic},
      {"rows hidden", &TXlsFile::Set_DefaultRowHidden, &TXlsFile::Get_DefaultRowHidden},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The whole options word before the change, so the test can check that restoring the flag
    // gives back exactly the same bits, not just the same getter answer.
    const int32_t options = book.Get_SheetOptions();
    std::map<const TCase*, bool> before;
    // Records every flag, keyed by the case's address, before this case's flag is flipped.
    for (const TCase& other : cases) before[&other] = other.Get(book);
    const bool was = c.Get(book);
    // Sets the opposite of the current value, so the check works whatever default NewFile gives.
    c.Set(book, !was);
    EXPECT_EQ(c.Get(book), !was);
    for (const TCase& other : cases) {
      if (&other == &c) continue;
      EXPECT_EQ(other.Get(book), before[&other]) << other.Name;
    }
    // Restores the flag, so each case starts from the options word the previous case found.
    c.Set(book, was);
    EXPECT_EQ(book.Get_SheetOptions(), options);
  }
  // Changing the view type and zoom must leave the grid lines shown.
  book.Set_SheetView({TSheetViewType::PageBreakPreview, 75});
  EXPECT_EQ(book.Get_SheetView(), (TSheetView{TSheetViewType::PageBreakPreview, 75}));
  EXPECT_TRUE(book.Get_ShowGridLines());
}

TEST(WorkbookOptionsSetters, WithoutAnOpenFileTheOptionsRaiseInsteadOfReadingNothing) {
  TXlsFile book;
  // Every reader used by the file test must throw on a workbook that was never opened or created,
  // rather than return a default.
  for (const auto& [name, read] : Readers()) {
    SCOPED_TRACE(name);
    EXPECT_THROW(read(book), EVevoZedCoreException);
  }
  EXPECT_THROW(book.Set_DefaultRowHidden(true), EVevoZedCoreException);
  EXPECT_THROW(book.Set_SheetView(TSheetView{}), EVevoZedCoreException);
}

// Keep-together levels dump as the runs in force: a later run over part of an earlier one
// cuts it, and level 0 leaves rows out.
TEST(WorkbookOptionsSetters, KeepTogetherLevelsDumpAsTheRunsInForce) {
  TXlsFile book;
  book.NewFile(1);
  // Level 1 covers rows 2 to 10. Level 2 on rows 5 to 6 splits it into 2-4, 5-6 and 7-10. Level 0
  // on rows 9 to 12 removes 9 and 10 and adds no run, which leaves 2-4:1 5-6:2 7-8:1.
  book.KeepRowsTogether(2, 10, 1, true);
  book.KeepRowsTogether(5, 6, 2, true);
  book.KeepRowsTogether(9, 12, 0, true);
  std::string dump;
  for (const TKeepTogether& r : book.DumpKeepRowsTogetherLevels())
    dump += std::to_string(r.First) + "-" + std::to_string(r.Last) + ":" + std::to_string(r.Level) + " ";
  EXPECT_EQ(dump, "2-4:1 5-6:2 7-8:1 ");
  book.KeepColsTogether(3, 4, 1, true);
  ASSERT_EQ(book.DumpKeepColsTogetherLevels().size(), 1u);
  EXPECT_EQ(book.DumpKeepColsTogetherLevels()[0].Last, 4);
}

// A width set this way is no width of the user's own: the column's options stay.
TEST(WorkbookOptionsSetters, AnInternalWidthLeavesTheColumnsOptions) {
  TXlsFile book;
  book.NewFile(1);
  // Clears the options to 0 first, so any change made by the width setters can be seen.
  book.SetColOptions(3, 0);
  book.SetColWidthInternal(3, 4000);
  EXPECT_EQ(book.GetColWidth(1, 3), 4000);
  EXPECT_EQ(book.GetColOptions(1, 3), 0);
  // The ordinary width setter, here over columns 3 to 3, does change the options, unlike the
  // internal one.
  book.SetColWidth(3, 3, 4000);
  EXPECT_NE(book.GetColOptions(1, 3), 0);
}

}  // namespace
}  // namespace moravex

namespace moravex {
namespace {

// A reference into another workbook makes a link; one into this workbook does not.
TEST(WorkbookOptionsSetters, LinksCountTheOtherWorkbooksFormulasReferTo) {
  TXlsFile book;
  book.NewFile(2);
  // Writes a formula into column 1 of the given row, with 1.0 as its cached value.
  const auto formula = [&](int32_t row, const std::u16string& text) {
    book.SetCellValue(row, 1, TCellValue(TFormula::Create(text, TSingleFormulaValue(1.0))));
  };
  // This reference stays inside this workbook, so the count is still 0.
  formula(1, u"=Sheet2!A1");
  EXPECT_EQ(book.Get_LinkCount(), 0);
  // Two references into Rates.xlsx, on different sheets, make one link, and Other.xlsx makes a
  // second, so the count is 2.
  formula(2, u"='C:\\data\\[Rates.xlsx]Sheet1'!A1");
  formula(3, u"='C:\\data\\[Rates.xlsx]Sheet2'!B1");
  formula(4, u"='C:\\data\\[Other.xlsx]Sheet1'!A1");
  EXPECT_EQ(book.Get_LinkCount(), 2);
}

}  // namespace
}  // namespace moravex
