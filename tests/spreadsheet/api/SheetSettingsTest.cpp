// The settings outside the cells (merged areas, page setup, margins, print options, header
// and footer, page breaks, protection with what a protected sheet still allows, hyperlinks,
// zoom, tab colour, code name; the protection of the change history) as the workbook object
// reads them from XLSX and XLS files, against openpyxl's view of the same workbooks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "OtherReaderView.h"
#include "TestFolders.h"
#include "platform/TextUtils.h"
#include "spreadsheet/api/XlsFile.h"

namespace moravex {
namespace {

using testing::A1;

// Sorts its own copy of the items and joins them with single spaces, so two lists compare equal
// whatever their order; an empty list gives "". For example {"B2", "A1"} becomes "A1 B2".
std::string Joined(std::vector<std::string> items) {
  std::sort(items.begin(), items.end());
  std::string out;
  for (const auto& item : items) out += (out.empty() ? "" : " ") + item;
  return out;
}

// The NoOrientation bit wins over Portrait; with neither bit set the setup counts as landscape.
std::string Orientation(const TPageSetup& setup) {
  if ((setup.Options & TPrintOptionBits::NoOrientation) != 0) return "default";
  return (setup.Options & TPrintOptionBits::Portrait) != 0 ? "portrait" : "landscape";
}

// A workbook file and the view text it is checked against, both named inside the settings folder;
// the two files saved by the other program share one view.
struct TFileCase {
  const char* File;
  const char* View;
};

// What a protected sheet still allows, one digit an action in the order of the view.
std::string AllowedActions(int32_t options) {
  namespace B = TSheetProtectionBits;
  // One character for each of the 13 bits, in the listed order: '1' when the bit is set in
  // options.
  std::string digits;
  for (const int32_t bit : {B::FormatCells, B::FormatColumns, B::FormatRows, B::InsertColumns, B::InsertRows,
                            B::InsertHyperlinks, B::DeleteColumns, B::DeleteRows, B::SelectLockedCells, B::Sort,
                            B::AutoFilter, B::PivotTables, B::SelectUnlockedCells})
    digits += (options & bit) != 0 ? '1' : '0';
  return digits;
}


class SheetSettingsTest : public ::testing::TestWithParam<TFileCase> {};

TEST_P(SheetSettingsTest, EverySettingEqualsOpenpyxlsView) {
  const TFileCase c = GetParam();
  const std::string folder = std::string(MORAVEX_FIXTURES) + "/settings/";
  TXlsFile book;
  book.Open(Utf8ToUtf16(folder + c.File));
  std::ifstream view(folder + c.View);
  ASSERT_TRUE(view.good());
  std::vector<std::string> merged;
  // merged gathers the "M" areas of sheet mergedSheet; -1 means no sheet line has been read yet.
  int32_t mergedSheet = -1;
  // Compares our merged areas of mergedSheet with the gathered ones, both sorted, then empties the
  // list. It changes the active sheet, which is why each line sets the active sheet again.
  auto checkMerged = [&] {
    if (mergedSheet < 0) return;
    book.Set_ActiveSheet(mergedSheet + 1);
    std::vector<std::string> ours;
    // Merged areas are numbered from 1 to Get_CellMergedListCount().
    for (int32_t k = 1; k <= book.Get_CellMergedListCount(); ++k) ours.push_back(testing::ViewRange(book.CellMergedList(k).Dec()));
    EXPECT_EQ(Joined(ours), Joined(merged)) << "merged areas of sheet " << mergedSheet;
    merged.clear();
  };
  std::string line;
  while (std::getline(view, line)) {
    const std::vector<std::string> f = testing::ViewFields(line);
    SCOPED_TRACE(line);
    // "W" and "R" lines are about the whole workbook and carry no sheet index, so they skip the
    // sheet handling below.
    if (f[0] == "W") {
      const TWorkbookProtection protection = book.Get_WorkbookProtectionOptions();
      EXPECT_EQ(protection.LockStructure, f[1] == "1");
      EXPECT_EQ(protection.LockWindows, f[2] == "1");
      continue;
    }
    if (f[0] == "R") {
      const TSharedWorkbookProtection shared = book.Get_SharedWorkbookProtectionOptions();
      EXPECT_EQ(shared.SharingWithTrackChanges, f[1] == "1");
      EXPECT_EQ(testing::ViewHash(shared.PasswordHash), f[2]);
      EXPECT_EQ(book.Get_HasSharedWorkbookPassword(), f[2] != "-");
      continue;
    }
    // The view numbers sheets from 0, while Set_ActiveSheet counts from 1.
    const int32_t sheet = std::stoi(f[1]);
    // Merged areas are flushed when the sheet index changes, so each sheet's lines must sit
    // together in the view; a sheet seen twice would be compared in two partial batches.
    if (sheet != mergedSheet) {
      checkMerged();
      mergedSheet = sheet;
    }
    book.Set_ActiveSheet(sheet + 1);
    const TSheetSettings& s = book.Get_SheetSettings();
    if (f[0] == "M") {
      merged.push_back(f[2]);
    } else if (f[0] == "P") {
      EXPECT_EQ(s.PageSetup.PaperSize, std::stoi(f[2]));
      EXPECT_EQ(s.PageSetup.Scale, std::stoi(f[3]));
      EXPECT_EQ(s.PageSetup.FirstPageNumber, std::stoi(f[4]));
      EXPECT_EQ(Orientation(s.PageSetup), f[5]);
      // "default" orientation counts as not landscape here.
      EXPECT_EQ(book.Get_PrintLandscape(), f[5] == "landscape");
    } else if (f[0] == "G") {
      const double expected[] = {std::stod(f[2]), std::stod(f[3]), std::stod(f[4]),
                                 std::stod(f[5]), std::stod(f[6]), std::stod(f[7])};
      const TPrintMargins m = book.GetPrintMargins();
      const double ours[] = {m.Left, m.Right, m.Top, m.Bottom, m.Header, m.Footer};
      // Margins are compared within 1e-5, allowing for the decimals written in the view text.
      for (int k = 0; k < 6; ++k) EXPECT_NEAR(ours[k], expected[k], 1e-5) << "margin " << k;
    } else if (f[0] == "O") {
      EXPECT_EQ(s.PrintGridLines, f[2] == "1");
      EXPECT_EQ(s.PrintHeadings, f[3] == "1");
      EXPECT_EQ(s.PrintHCentered, f[4] == "1");
      EXPECT_EQ(s.PrintVCentered, f[5] == "1");
    } else if (f[0] == "B" || f[0] == "C") {
      const bool rows = f[0] == "B";
      std::vector<std::string> ours;
      for (const TPageBreak& at : rows ? s.HPageBreaks : s.VPageBreaks) ours.push_back(std::to_string(at.At));
      EXPECT_EQ(Joined(ours), f[2]);
      // std::stoi reads only up to the first space, so with several breaks only the first one
      // listed is queried.
      if (!f[2].empty()) {
        EXPECT_TRUE(rows ? book.HasHPageBreak(std::stoi(f[2])) : book.HasVPageBreak(std::stoi(f[2])));
      }
    } else if (f[0] == "S") {
      EXPECT_EQ((book.Get_SheetProtectionOptions() & TSheetProtectionBits::Contents) != 0, f[2] == "1");
      // The view's hash is upper-cased before comparison; "-" means no password and is kept as it
      // is.
      const std::string hash = f[3] == "-" ? f[3] : Utf16ToUtf8(UpperCase(Utf8ToUtf16(f[3])));
      EXPECT_EQ(testing::ViewHash(s.Protection.PasswordHash), hash);
      EXPECT_EQ(book.Get_HasSheetPassword(), f[3] != "-");
      EXPECT_EQ((book.Get_SheetProtectionOptions() & TSheetProtectionBits::FormatCells) != 0, f[4] == "1");
    } else if (f[0] == "L") {
      std::vector<std::string> ours;
      for (const THyperLink& link : s.HyperLinks) ours.push_back(testing::ViewRange(link.Range));
      EXPECT_EQ(Joined(ours), f[2]);
      EXPECT_EQ(book.Get_HyperLinkCount(), static_cast<int32_t>(ours.size()));
    } else if (f[0] == "H") {
      // The view holds only the text, while ours keeps its section code: "&C" for the centred
      // header and "&R" for the right footer.
      EXPECT_EQ(Utf16ToUtf8(book.Get_PageHeader()), f[2].empty() ? "" : "&C" + f[2]);
      EXPECT_EQ(Utf16ToUtf8(book.Get_PageFooter()), f[3].empty() ? "" : "&R" + f[3]);
    } else if (f[0] == "Z") {
      EXPECT_EQ(book.Get_SheetZoom(), std::stoi(f[2]));
    } else if (f[0] == "A") {
      EXPECT_EQ(AllowedActions(book.Get_SheetProtectionOptions()), f[2]);
    } else if (f[0] == "T") {
      EXPECT_EQ(testing::ViewColor(book.Get_SheetTabColor()), f[2]);
    } else if (f[0] == "N") {
      // A "-" in the view stands for no code name and is compared as an empty string.
      EXPECT_EQ(Utf16ToUtf8(book.Get_SheetCodeName()), f[2] == "-" ? "" : f[2]);
    }
  }
  // The loop flushes only when the sheet changes, so the last sheet's merged areas are checked
  // here.
  checkMerged();
}

// Dots become underscores in the test names, so "settings.lo.xls" runs as settings_lo_xls. The
// .xlsx and .xls files saved by the other program must both match the same view.
INSTANTIATE_TEST_SUITE_P(Files, SheetSettingsTest,
                         ::testing::Values(TFileCase{"settings.openpyxl.xlsx", "settings.openpyxl.view.txt"},
                                           TFileCase{"settings.lo.xlsx", "settings.lo.view.txt"},
                                           TFileCase{"settings.lo.xls", "settings.lo.view.txt"}),
                         [](const auto& info) {
                           std::string name = info.param.File;
                           std::replace(name.begin(), name.end(), '.', '_');
                           return name;
                         });

}  // namespace
}  // namespace moravex
