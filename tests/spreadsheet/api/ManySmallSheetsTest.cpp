// A workbook of thousands of sheets of one row each must cost what its cells cost: every
// sheet opens and reads its own row, and the open holds no fixed block per sheet that dwarfs
// the row (a cell store that reserved tens of kilobytes for a sheet's first cell made such a
// package of a few megabytes take gigabytes).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LargestAllocation.h"
#include "platform/TextUtils.h"
#include "platform/Stream.h"
#include "spreadsheet/api/XlsFile.h"
#include "spreadsheet/api/numfmt/UIColor.h"
#include "spreadsheet/xlsx/OpenXmlReaderTestPackage.h"

namespace moravex {
namespace {

constexpr int kSheets = 1000;

// Sheet k holds k, the text "s<k>" and a formula doubling k (its result stored).
std::string Row(int k) {
  const std::string n = std::to_string(k);
  return "<row r=\"1\"><c r=\"A1\"><v>" + n + "</v></c><c r=\"B1\" t=\"inlineStr\"><is><t>s" + n +
         "</t></is></c><c r=\"C1\"><f>A1*2</f><v>" + std::to_string(2 * k) + "</v></c></row>";
}

std::string Package() {
  oxtest::TPackage p;
  std::string sheets;
  for (int k = 1; k <= kSheets; ++k) {
    const std::string n = std::to_string(k);
    sheets += "<sheet name=\"S" + n + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
    p.WorkbookRels.push_back({"rId" + n, "worksheet", "worksheets/sheet" + n + ".xml"});
    p.Parts.emplace_back("xl/worksheets/sheet" + n + ".xml", "<worksheet xmlns=\"" + oxtest::TransitionalMain +
                                                                "\"><sheetData>" + Row(k) + "</sheetData></worksheet>");
  }
  p.WorkbookXml = "<workbook xmlns=\"" + oxtest::TransitionalMain + "\" xmlns:r=\"" + oxtest::TransitionalRels +
                  "\"><sheets>" + sheets + "</sheets></workbook>";
  return p.Build();
}

TEST(ManySmallSheets, EverySheetReadsItsRowAndTheOpenHoldsLittleMoreThanTheRows) {
  const std::string bytes = Package();
  TMemoryStream in(bytes);
  TXlsFile book;
  testing::ResetPeak();
  book.Open(in);
  const size_t peak = testing::PeakSinceReset();
  ASSERT_EQ(book.Get_SheetCount(), kSheets);
  // Each sheet's cells read where they are, as they display: switching the active sheet for
  // each would clear every sheet's selection mark each time, a walk of the square of the
  // sheet count that says nothing about what the open holds.
  int wrong = 0;
  for (int k = 1; k <= kSheets; ++k) {
    std::string got;
    for (int col = 1; col <= 3; ++col) {
      int32_t xf = 0;
      TUIColor color;
      got += (col > 1 ? "," : "") + Utf16ToUtf8(book.GetStringFromCell(k, 1, col, xf, color).ToString());
    }
    const std::string want = std::to_string(k) + ",s" + std::to_string(k) + "," + std::to_string(2 * k);
    if (got != want && ++wrong <= 3) ADD_FAILURE() << "sheet " << k << ": " << got;
  }
  EXPECT_EQ(wrong, 0);
  // A sheet of a row holds its directory entry, its settings, its few records and the
  // cells' room: some kilobytes, where a fixed first block of the cell store alone was 64.
  EXPECT_LT(peak / kSheets, size_t{16} * 1024) << "peak " << peak << " bytes";
}

}  // namespace
}  // namespace moravex
