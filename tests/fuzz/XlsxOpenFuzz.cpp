// Bytes from outside opened by the workbook object with automatic detection, as the window
// opens a workbook whose name ends in ".xlsx", and saved as delimited text. Damaged
// packages may only fail with the readers' own errors (numbered messages, the ZIP and XML
// layers' errors, conversions of numbers and dates that are none, the index and overflow
// errors of damaged data), never crash, hang or allocate beyond what the input can back.
//
// A load that succeeds must stay within the grid, and its export must have the shape the
// text writer promises: one line for each row of the active sheet, each with one delimiter
// fewer than the used columns. The export is skipped for a used area of more than a few
// million fields: a sheet may legitimately hold a cell in its last row and column, and its
// text is then gigabytes of delimiters that prove nothing more.
#include <string>

#include "ExportShape.h"
#include "FuzzTargets.h"
#include "platform/Encoding.h"
#include "platform/Errors.h"
#include "platform/Stream.h"
#include "spreadsheet/api/TextDelim.h"
#include "spreadsheet/api/XlsFile.h"

namespace moravex::fuzz {

namespace {

constexpr int64_t MaxExportedFields = 4'000'000;

}  // namespace

void XlsxOpenFuzz(std::string_view bytes) {
  TMemoryStream input(bytes);
  try {
    TXlsFile workbook;
    workbook.Open(input);
    const int64_t rows = workbook.RowCount();
    const int64_t columns = workbook.ColCountOnlyData();
    FuzzCheck(rows <= 1048576 && columns <= 16384, "the sheet stays within 1,048,576 rows and 16,384 columns");
    // Formatted blanks may reach the sheet's last cell; only the values' area is exported.
    const TXlsCellRange area = TextDelim::ValueArea(workbook);
    FuzzCheck(area.Bottom <= rows && area.Right <= columns, "the values lie inside the used area");
    if (int64_t{area.Bottom} * area.Right > MaxExportedFields) return;
    TMemoryStream text;
    workbook.Save(text, TFileFormats::Text, u',', CP_UTF8);
    CheckExportShape(text.Bytes(), area.Bottom, area.Right);
    CheckClosingSave(bytes, text.Bytes());
  } catch (const ERunTimeError&) {
    // Every error of the readers and the model derives from it; a standard-library error
    // (an unchecked index, a failed allocation) does not, and reaches the fuzzer.
  }
}

}  // namespace moravex::fuzz

MORAVEX_FUZZ_TARGET(moravex::fuzz::XlsxOpenFuzz)
