// The workbook interface the converter talks to: open a workbook whatever its format, walk
// the cells of its active sheet, and save the active sheet as delimited text. The readers
// of the binary and XML workbook formats stand behind it; the converter never sees their
// cell model.
//
// Rows, columns, sheets and cell indexes are 1-based in every operation here; the model
// behind is 0-based. The operations that name no sheet work on the active sheet and raise
// core message 2 ("There is no open file.") while no file is open.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Stream.h"
#include "platform/TextUtils.h"
#include "spreadsheet/api/numfmt/UIColor.h"
#include "spreadsheet/core/CellValue.h"
#include "spreadsheet/core/ExcelFileQueries.h"
#include "spreadsheet/core/FileFormats.h"
#include "spreadsheet/core/RichString.h"
#include "spreadsheet/core/VadFormat.h"
#include "spreadsheet/core/VadMessages.h"
#include "spreadsheet/core/VevoZedObject.h"

namespace moravex {

// Settings of the delimited-text import, which only the Text format reads.
using TColumnImportTypes = std::vector<int32_t>;
using TDateFormats = std::vector<u16>;

// "No encoding given": the text import and export then use UTF-8.
constexpr int NoEncoding = 0;

class TExcelFile : public TVevoZedObject, public TExcelFileQueries {
 public:
  ~TExcelFile() override = default;

  // The open chain: each form fills in the defaults of the next (automatic detection, tab,
  // first row and column 1, no column or date formats, no encoding, byte-order marks
  // detected). The file and stream forms end in the two virtual ones. A normal return
  // means a workbook is loaded; every failure raises.
  void Open(u16v fileName) { Open(fileName, TFileFormats::Automatic, u'\t', 1, 1, {}); }
  void Open(TStream& stream) { Open(stream, TFileFormats::Automatic, u'\t', 1, 1, {}); }
  void Open(u16v fileName, TFileFormats fileFormat, char16_t delimiter, int32_t firstRow,
            int32_t firstCol, const TColumnImportTypes& columnFormats) {
    Open(fileName, fileFormat, delimiter, firstRow, firstCol, columnFormats, NoEncoding, true);
  }
  void Open(TStream& stream, TFileFormats fileFormat, char16_t delimiter, int32_t firstRow,
            int32_t firstCol, const TColumnImportTypes& columnFormats) {
    Open(stream, fileFormat, delimiter, firstRow, firstCol, columnFormats, NoEncoding, true);
  }
  void Open(u16v fileName, TFileFormats fileFormat, char16_t delimiter, int32_t firstRow,
            int32_t firstCol, const TColumnImportTypes& columnFormats, int encoding,
            bool detectBom) {
    Open(fileName, fileFormat, delimiter, firstRow, firstCol, columnFormats, {}, encoding, detectBom);
  }
  void Open(TStream& stream, TFileFormats fileFormat, char16_t delimiter, int32_t firstRow,
            int32_t firstCol, const TColumnImportTypes& columnFormats, int encoding, bool detectBom) {
    Open(stream, fileFormat, delimiter, firstRow, firstCol, columnFormats, {}, encoding, detectBom);
  }
  virtual void Open(u16v fileName, TFileFormats fileFormat, char16_t delimiter, int32_t firstRow,
                    int32_t firstCol, const TColumnImportTypes& columnFormats,
                    const TDateFormats& dateFormats, int encoding, bool detectBom) = 0;
  // The stream stays the caller's; an opener that does not recognise it leaves it where the
  // open began.
  virtual void Open(TStream& stream, TFileFormats fileFormat, char16_t delimiter, int32_t firstRow,
                    int32_t firstCol, const TColumnImportTypes& columnFormats,
                    const TDateFormats& dateFormats, int encoding, bool detectBom) = 0;

  // Saves the active sheet; Text writes delimited text in the code page (NoEncoding:
  // UTF-8, with its byte-order mark when the stream stands at position 0). The stream form
  // writes at the stream's position and does not rewind it. The file form makes a new file:
  // an existing one raises, unless AllowOverwritingFiles; any failure leaves an existing
  // file as it was and no file of its own behind.
  virtual void Save(TStream& stream, TFileFormats fileFormat, char16_t delimiter, int encoding) = 0;
  virtual void Save(u16v fileName, TFileFormats fileFormat, char16_t delimiter, int encoding) = 0;
  bool Get_AllowOverwritingFiles() const { return FAllowOverwritingFiles; }
  void Set_AllowOverwritingFiles(bool value) { FAllowOverwritingFiles = value; }

  void Recalc() { Recalc(true); }
  virtual void Recalc(bool forced) = 0;

  // The sheet the queries without a sheet argument address; 0 while no file is open.
  virtual int32_t Get_ActiveSheet() const = 0;
  // 1 .. SheetCount, else core message 5 naming "ActiveSheet".
  virtual void Set_ActiveSheet(int32_t sheet) = 0;
  virtual int32_t Get_SheetCount() const = 0;
  // The number of cell formats; a format index outside 0 .. FormatCount - 1 reads as 0.
  virtual int32_t Get_FormatCount() const = 0;

  // The row slots of the active sheet's cell store.
  virtual int32_t RowCount() const = 0;
  virtual int32_t GetRowCount(int32_t sheet) const = 0;
  // The highest column holding a cell record in any row (format-only cells count), 0
  // without cells; with column formats at least the columns that column records describe.
  virtual int32_t GetColCount(int32_t sheet, bool includeColumnFormats) const = 0;
  int32_t ColCount() const { return GetColCount(OpenActiveSheet(), true); }
  int32_t ColCountOnlyData() const { return GetColCount(OpenActiveSheet(), false); }

  // The cells of one row by position: the number of cell records; the position of the cell
  // at a column, or of the first right of it (count + 1 when all lie left), 0 for an empty
  // row; the column at a position, 0 outside the row's cells.
  virtual int32_t ColCountInRow(int32_t row) const = 0;
  virtual int32_t ColToIndex(int32_t row, int32_t col) const = 0;
  virtual int32_t ColFromIndex(int32_t row, int32_t index) const = 0;
  virtual bool IsEmptyRow(int32_t row) const = 0;

  // Value and cell format (-1: no cell) of the cell at a position of a row; a position past
  // the row's cells raises reader message 38.
  virtual TCellValue GetCellValueIndexed(int32_t sheet, int32_t row, int32_t index, int32_t& xf) const = 0;
  TCellValue GetCellValueIndexed(int32_t row, int32_t index, int32_t& xf) const {
    return GetCellValueIndexed(OpenActiveSheet(), row, index, xf);
  }
  // The same by column; the empty value and -1 where no cell is.
  virtual TCellValue GetCellValue(int32_t sheet, int32_t row, int32_t col, int32_t& xf) const = 0;
  TCellValue GetCellValue(int32_t row, int32_t col, int32_t& xf) const {
    return GetCellValue(OpenActiveSheet(), row, col, xf);
  }
  TCellValue GetCellValue(int32_t row, int32_t col) const {
    int32_t xf = -1;
    return GetCellValue(row, col, xf);
  }

  // The number-format string of a cell format: its stored FORMAT, else the built-in
  // format of its id, else "" (General).
  virtual u16 GetFormatString(int32_t xf) const = 0;
  virtual TVadFormat GetFormat(int32_t xf) const = 0;
  // The text a cell displays, its format index clamped as in the text export.
  // color receives the colour the applied section asks for.
  virtual TRichString GetStringFromCell(int32_t sheet, int32_t row, int32_t col, int32_t& xf,
                                        TUIColor& color) const = 0;
  TRichString GetStringFromCell(int32_t row, int32_t col, int32_t& xf, TUIColor& color) const {
    color = TUIColor::EmptyColor();
    return GetStringFromCell(OpenActiveSheet(), row, col, xf, color);
  }
  TRichString GetStringFromCell(int32_t row, int32_t col) const {
    int32_t xf = -1;
    TUIColor color;
    return GetStringFromCell(row, col, xf, color);
  }

  // The format indexes of a cell, row and column; -1 for none.
  virtual int32_t GetCellFormat(int32_t sheet, int32_t row, int32_t col) const = 0;
  int32_t GetCellFormat(int32_t row, int32_t col) const { return GetCellFormat(OpenActiveSheet(), row, col); }
  virtual int32_t GetRowFormat(int32_t sheet, int32_t row) const = 0;
  virtual int32_t GetColFormat(int32_t sheet, int32_t col) const = 0;
  // The format a cell shows: its own, else its row's, else its column's, else 0.
  int32_t GetCellVisibleFormat(int32_t row, int32_t col) const;

  virtual bool GetRowHidden(int32_t sheet, int32_t row) const = 0;
  bool GetRowHidden(int32_t row) const { return GetRowHidden(OpenActiveSheet(), row); }
  virtual bool GetColHidden(int32_t sheet, int32_t col) const = 0;
  bool GetColHidden(int32_t col) const { return GetColHidden(OpenActiveSheet(), col); }

 protected:
  // The active sheet, or core message 2 while no file is open.
  int32_t OpenActiveSheet() const {
    const int32_t sheet = Get_ActiveSheet();
    if (sheet < 1) TVadMessages::ThrowException(TVadErr::NoOpenFile);
    return sheet;
  }

 private:
  bool FAllowOverwritingFiles = false;
};

inline int32_t TExcelFile::GetCellVisibleFormat(int32_t row, int32_t col) const {
  const int32_t sheet = OpenActiveSheet();
  int32_t xf = GetCellFormat(sheet, row, col);
  if (xf < 0) xf = GetRowFormat(sheet, row);
  if (xf < 0) xf = GetColFormat(sheet, col);
  return xf < 0 ? 0 : xf;
}

}  // namespace moravex
