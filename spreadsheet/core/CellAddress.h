// One cell reference: row, column, an absolute flag for each and an optional sheet name.
// Writes and reads A1 text ('Sheet1!$B$3') and R1C1 text ('R[-1]C2'), quotes sheet names
// the way formula text needs them and tells whether a name could be read as a reference.
//
// Rows and columns are 1-based. The limits follow the grid switch of TVadConsts. Sheet
// names read from A1 text come out upper-cased ('Sheet1!A1' gives 'SHEET1'), because
// reference text is matched case-insensitively everywhere it is used.
#pragma once

#include <cstdint>

#include "platform/TextUtils.h"

namespace moravex {

class TCellAddress {
 public:
  // The null address: every field zero, false or empty (IsNull).
  TCellAddress() = default;
  static TCellAddress Empty() { return TCellAddress(); }
  // None of the numeric factories checks its numbers.
  static TCellAddress Create(int32_t row, int32_t col);
  static TCellAddress Create(int32_t row, int32_t col, bool rowAbsolute, bool colAbsolute);
  static TCellAddress Create(u16v sheet, int32_t row, int32_t col, bool rowAbsolute, bool colAbsolute);
  // Parses A1 text; a bad text raises core message 26 with the text.
  static TCellAddress Create(u16v cellRef);
  // The same parse without raising: false (and address untouched) on a bad text, for
  // readers that take a damaged reference as absent and may meet many of them.
  static bool TryCreate(u16v cellRef, TCellAddress& address);

  int32_t Row() const { return FRow; }
  int32_t Col() const { return FCol; }
  // Row 0..Max_Rows+1, else core message 3; column 0..Max_Columns+1, else core message 4.
  void SetRow(int32_t value);
  void SetCol(int32_t value);

  bool RowAbsolute = false;
  bool ColAbsolute = false;
  u16 Sheet;
  // Empty means that the address holds no value; every factory and parse sets "N".
  u16 ValueMarker;

  // The A1 text with its sheet prefix, numbers as stored ('SHEET1!$B$3').
  u16 CellRef() const;
  // Parses A1 text into this address; a failure raises core message 26 with the text.
  void SetCellRef(u16v text);
  // The sheet prefix and the R1C1 text as seen from the cell at 0-based row and column.
  u16 CellRefR1C1(int32_t cellRow, int32_t cellCol) const;
  // "" without a sheet, else QuoteSheet(Sheet) + "!".
  u16 GetSheetRef() const;

  // Mode 0 is A1, 1 is R1C1; baseRow and baseCol are the 1-based cell from which relative
  // R1C1 parts count. The out flags are set by the R1C1 parse only. Returns false on a bad
  // text (the address is then partly set and unusable); raises only core message 10 when
  // an R1C1 text reaches the formula length limit.
  bool TrySetCellRef(u16v text);
  bool TrySetCellRef(u16v text, int32_t mode, int32_t baseRow, int32_t baseCol);
  bool TrySetCellRef(u16v text, int32_t mode, int32_t baseRow, int32_t baseCol, bool allowTrailing,
                     bool& noColPart, bool& noRowPart, bool& fullyRead);

  // Row, column, both flags and the sheet (exact case); the marker is not compared.
  bool Equals(const TCellAddress& other) const;
  bool operator==(const TCellAddress& other) const { return Equals(other); }
  int32_t GetHashCode() const;
  bool IsNull() const { return ValueMarker.empty(); }
  bool HasValue() const { return !IsNull(); }

  // "A".."XFD"; 0 gives "@" (code 64); numbers are not range-checked.
  static u16 EncodeColumn(int32_t col);
  // The name unchanged when formula text can hold it bare, else in single quotes with
  // inner quotes doubled.
  static u16 QuoteSheet(u16v name);
  // Whether the name could be read as an A1 or R1C1 reference or a Boolean.
  static bool NameIsReserved(u16v name);
  // "R" + row part + "C" + column part, as seen from the 0-based cell (cellRow, cellCol).
  static u16 GetR1C1Ref(int32_t row, int32_t col, int32_t cellRow, int32_t cellCol, bool rowAbsolute,
                        bool colAbsolute);
  // The value when absolute, else "[offset]" from base, or "" for offset 0.
  static u16 GetR1SimpleRef(int32_t value, int32_t base, bool absolute);

  // Column letters from the 0-based pos (either case; "$" skipped when allowDollar): the
  // position after them, or -1 when there are none, too many or the column is out of range.
  // Allocates nothing: the XLSX reader calls it on every cell reference.
  static int32_t ReadSimpleCol(u16v text, int32_t pos, bool allowDollar, int32_t& col);
  // A row number running from pos to the end of the text: the text's length, or -1.
  static int32_t ReadSimpleRow(u16v text, int32_t pos, int32_t& row);
  // A sheet text, possibly quoted, unquoted; endPos is the 1-based position of the closing
  // quote (or the length of the result). Fails only on "" and on a lone "'".
  static bool TryUnquote(u16v text, u16& unquoted, int32_t& endPos);
  // Upper-cases the text and splits off a sheet part before the first "!".
  static bool TryParseSheet(u16v text, u16& sheet, u16& rest);

 private:
  bool ParseSheet(u16v text, u16& rest);
  bool ParseA1Address(u16v text);
  bool ParseR1C1Address(u16v text, int32_t baseRow, int32_t baseCol, bool allowTrailing, bool& noColPart,
                        bool& noRowPart, bool& fullyRead);
  void Reset();

  int32_t FRow = 0;
  int32_t FCol = 0;
};

}  // namespace moravex
