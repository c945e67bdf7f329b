// The workbook and sheet settings that only a writer or a printer uses (book-extension
// options, calculation id, write reservation; sync cell, transition and extension flags,
// filter mode, tab colours, the page-layout view and the other views' zooms, print options,
// the headers and footers of even and first pages, manual page breaks, default column
// width and row height) as the workbook object answers them for an XLSX probe, against
// openpyxl's reading of the same file; and the same settings from the records of a binary
// file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "OtherReaderView.h"
#include "TestFolders.h"
#include "spreadsheet/workbook/Sheet.h"
#include "spreadsheet/workbook/Workbook.h"
#include "platform/TextUtils.h"
#include "spreadsheet/api/XlsFile.h"

namespace moravex {
namespace {

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  size_t from = 0;
  for (size_t bar = line.find('|'); bar != std::string::npos; bar = line.find('|', from)) {
    fields.push_back(line.substr(from, bar - from));
    from = bar + 1;
  }
  fields.push_back(line.substr(from));
  return fields;
}

std::string B(bool value) { return value ? "1" : "0"; }

// A tab colour as the view writes it, the palette colours as the colours they stand for.
std::string ExpectedTabColor(const std::string& view) {
  if (view == "indexed:12") return "FF0000FF";  // default palette entry 5
  if (view == "indexed:2") return "FFFF0000";   // a fixed colour
  return view;
}

std::string TabColor(const TExcelColor& color) {
  if (color.ColorType == TColorType::Theme) {
    char tint[32];
    std::snprintf(tint, sizeof tint, "%g", color.Tint);
    return "theme:" + std::to_string(color.Value) + ":" + tint;
  }
  return testing::ViewColor(color);
}

std::string ViewName(const TXlsFile& book) {
  switch (book.Get_SheetView().ViewType) {
    case TSheetViewType::PageLayout:
      return "pageLayout";
    case TSheetViewType::PageBreakPreview:
      return "pageBreakPreview";
    default:
      return "normal";
  }
}

std::string Breaks(const std::vector<TPageBreak>& breaks) {
  std::string out;
  for (const TPageBreak& b : breaks)
    out.append(out.empty() ? "" : " ")
        .append(std::to_string(b.At))
        .append(":")
        .append(std::to_string(b.Min))
        .append(":")
        .append(std::to_string(b.Max));
  return out;
}

const std::map<std::string, int32_t> PrintErrors = {
    {"displayed", TPrintErrors::Displayed}, {"blank", TPrintErrors::Blank}, {"dash", TPrintErrors::Dash},
    {"NA", TPrintErrors::NA}};

TEST(SheetProperties, EverySettingEqualsOpenpyxlsReading) {
  const std::string folder = std::string(MORAVEX_FIXTURES) + "/sheetprops/";
  TXlsFile book;
  book.Open(Utf8ToUtf16(folder + "probe.openpyxl.xlsx"));
  std::ifstream view(folder + "probe.openpyxl.view.txt");
  ASSERT_TRUE(view.good());
  std::string line;
  while (std::getline(view, line)) {
    const std::vector<std::string> f = Fields(line);
    SCOPED_TRACE(line);
    if (f[0] == "K") {
      const std::optional<TBookExtension> ext = book.Get_BookExtension();
      EXPECT_TRUE(ext.has_value());
      if (!ext.has_value()) continue;
      EXPECT_EQ(B(ext->FilterPrivacy) + B(ext->HidePivotFieldList) + B(ext->PromptedSolutions) +
                    B(ext->PublishItems) + B(ext->ShowInkAnnotation) + B(ext->ShowPivotChartFilter),
                f[1] + f[2] + f[3] + f[4] + f[5] + f[6]);
      continue;
    }
    if (f[0] == "I") {
      EXPECT_EQ(std::to_string(book.Get_RecalcId()), f[1]);
      continue;
    }
    if (f[0] == "F") {
      EXPECT_EQ(B(book.Get_WriteProtected()), f[1]);
      continue;
    }
    book.Set_ActiveSheet(std::stoi(f[1]) + 1);
    const TSheetSettings& s = book.Get_SheetSettings();
    if (f[0] == "S") {
      EXPECT_EQ(s.Sync.has_value() ? "C5" : "-", f[2]);
      if (s.Sync.has_value()) {
        EXPECT_EQ(*s.Sync, (TSheetSync{4, 2}));
      }
      const TWsBool& flags = book.Workbook().Sheets().Get_Item(std::stoi(f[1])).SheetGlobals().WsBool;
      EXPECT_EQ(B(flags.SyncHoriz) + B(flags.SyncVert) + B(flags.AltFormulaEntry) + B(flags.AltExprEval) +
                    B(s.Published) + B(s.EnableFormatConditionsCalculation) + B(s.FilterMode),
                f[3] + f[4] + f[5] + f[6] + f[7] + f[8] + f[9]);
    } else if (f[0] == "T") {
      EXPECT_EQ(TabColor(book.Get_SheetTabColor()), ExpectedTabColor(f[2]));
    } else if (f[0] == "V") {
      EXPECT_EQ(ViewName(book), f[2]);
      const TPageLayoutView layout = s.PageLayoutView.value_or(TPageLayoutView());
      EXPECT_EQ(B(layout.ShowRuler) + B(layout.ShowWhiteSpace) + "|" + std::to_string(layout.Zoom), f[3] + f[4] + "|" + f[5]);
      EXPECT_EQ(B(s.ZoomToFit) + "|" + std::to_string(s.ZoomNormal) + "|" + std::to_string(s.ZoomPageBreakPreview),
                f[6] + "|" + f[7] + "|" + f[8]);
    } else if (f[0] == "P") {
      const int32_t options = book.Get_PageSetup().Options;
      EXPECT_EQ((options & TPrintOptionBits::NoPrinterSettings) == 0, f[2] == "1");
      EXPECT_EQ((options & TPrintOptionBits::ErrorsMask) >> TPrintOptionBits::ErrorsShift, PrintErrors.at(f[3]));
      EXPECT_EQ((options & TPrintOptionBits::Notes) != 0, f[4] != "none");
      EXPECT_EQ((options & TPrintOptionBits::NotesAtEnd) != 0, f[4] == "atEnd");
      EXPECT_EQ(B(s.PrintGridLinesSet), f[5]);
    } else if (f[0] == "H") {
      const THeaderFooterPages& hf = s.HeaderFooter;
      EXPECT_EQ(B(hf.DifferentOddEven) + B(hf.DifferentFirst) + B(hf.ScaleWithDoc) + B(hf.AlignWithMargins),
                f[2] + f[3] + f[4] + f[5]);
      EXPECT_EQ(Utf16ToUtf8(hf.EvenHeader), f[6]);
      EXPECT_EQ(Utf16ToUtf8(hf.EvenFooter), f[7]);
      EXPECT_EQ(Utf16ToUtf8(hf.FirstHeader), f[8]);
      EXPECT_EQ(Utf16ToUtf8(hf.FirstFooter), f[9]);
    } else if (f[0] == "B") {
      const bool rows = f[2] == "rows";
      EXPECT_EQ(Breaks(rows ? s.HPageBreaks : s.VPageBreaks), f[3]);
      EXPECT_EQ(rows ? book.Get_HPageBreakCount() : book.Get_VPageBreakCount(),
                f[3].empty() ? 0 : static_cast<int32_t>(std::count(f[3].begin(), f[3].end(), ' ') + 1));
    } else if (f[0] == "D") {
      // The default column width of the base width in characters of a 7-pixel font with
      // the column's margins, in 1/256 of a character: 8 gives 2340, 10 2925, 12 3510.
      const std::map<std::string, int32_t> widths = {{"8", 2340}, {"10", 2925}, {"12", 3510}};
      EXPECT_EQ(book.Get_DefaultColWidth(), widths.at(f[2]));
      // Without a height of its own a row is a line of the default font: 20 pixels, 15 points.
      EXPECT_EQ(book.Get_DefaultRowHeight(), f[3] == "-" ? 300 : static_cast<int32_t>(std::stod(f[3]) * 20));
    }
  }
}

}  // namespace
}  // namespace moravex
