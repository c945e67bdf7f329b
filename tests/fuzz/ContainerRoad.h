// The workbook road of the fuzz targets that feed a record stream: the bytes become a stream
// of a small, sound compound file, which the workbook object opens from memory with
// automatic detection and saves as delimited text, as the window's workbook road does.
// Damaged record streams may only fail with the readers' own errors (numbered messages, the
// index and overflow errors of damaged data), never crash, hang or allocate beyond what the
// input can back.
//
// A load that succeeds must stay within the format's grid, and export the shape the text
// writer promises: one line for each row up to the last value of the active sheet, each with
// one delimiter fewer than the columns up to the last value.
#pragma once

#include <string>
#include <string_view>

#include "ExportShape.h"
#include "FuzzTargets.h"
#include "platform/Encoding.h"
#include "platform/Errors.h"
#include "platform/Stream.h"
#include "spreadsheet/api/TextDelim.h"
#include "spreadsheet/api/XlsFile.h"
#include "spreadsheet/core/VevoZedException.h"
#include "spreadsheet/xls/ole2/Ole2Builder.h"

namespace moravex::fuzz {

inline void OpenStreamAndExport(const std::u16string& streamName, std::string_view bytes) {
  testing::TOle2Builder container;
  container.AddStream(streamName, std::string(bytes));
  const std::string built = container.Build();
  TMemoryStream input(built);
  try {
    TXlsFile workbook;
    workbook.Open(input);
    TMemoryStream text;
    workbook.Save(text, TFileFormats::Text, u',', CP_UTF8);
    const int32_t columns = workbook.ColCountOnlyData();
    // The format's grid: cell records carry 16-bit columns, but a sheet has 256 of them.
    // A column past it would let a few bytes of input make a text of gigabytes.
    FuzzCheck(workbook.RowCount() <= 65536 && columns <= 256, "the sheet stays within 65,536 rows and 256 columns");
    const TXlsCellRange area = TextDelim::ValueArea(workbook);
    FuzzCheck(area.Bottom <= workbook.RowCount() && area.Right <= columns, "the values lie inside the used area");
    CheckExportShape(text.Bytes(), area.Bottom, area.Right);
    CheckClosingSave(built, text.Bytes());
  } catch (const EVevoZedException&) {
  } catch (const ERangeError&) {
  } catch (const EArgumentOutOfRangeException&) {
  } catch (const EIntOverflow&) {
  }
}

// A bare record stream of the older formats (an Excel 2-4 worksheet file or a Pocket Excel
// workbook) opened by the workbook object with automatic detection and saved as delimited
// text; damaged streams fail only with the readers' own errors (every one derives from
// ERunTimeError: a standard-library error, an unchecked index or a failed allocation, does
// not and reaches the fuzzer). A load that succeeds stays within the 256 columns and 65,536
// rows of these sheets and exports in the promised shape.
inline void OpenBareStreamAndExport(std::string_view bytes) {
  TMemoryStream input(bytes);
  try {
    TXlsFile workbook;
    workbook.Open(input);
    const TXlsCellRange area = TextDelim::ValueArea(workbook);
    FuzzCheck(area.Right <= 256, "a cell of these formats stays within 256 columns");
    FuzzCheck(area.Bottom <= 65536, "a cell of these formats stays within 65,536 rows");
    TMemoryStream text;
    workbook.Save(text, TFileFormats::Text, u',', CP_UTF8);
    CheckExportShape(text.Bytes(), area.Bottom, area.Right);
    CheckClosingSave(bytes, text.Bytes());
  } catch (const ERunTimeError&) {
  }
}

}  // namespace moravex::fuzz
