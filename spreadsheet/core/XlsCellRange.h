// Rectangular blocks of cells: TXlsCellRange on one sheet, TXls3DRange over a span of
// sheets. Plain values; the bounds are 1-based, inclusive and kept as given (a reversed
// range is not normalised and gives a zero or negative count).
#pragma once

#include <cstdint>
#include <span>

#include "platform/TextUtils.h"
#include "spreadsheet/core/CellAddress.h"

namespace moravex {

struct TXlsCellRange {
  bool ValueFlag = false;
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;

  // Note the order: row, column, row, column.
  static TXlsCellRange Create(int32_t top, int32_t left, int32_t bottom, int32_t right);
  // A1 text such as 'B2:D9', "C3", 'A:C' or '2:5' (trimmed); "" raises core message 28, a
  // text that is no reference or names a sheet core message 26.
  static TXlsCellRange Create(u16v cellRef);
  // The same parse without raising: false (and range untouched) where Create would raise.
  // Readers of lists a file may fill with damaged pieces use it, so that each refused piece
  // costs what a sound one does rather than the price of an exception.
  static bool TryCreate(u16v cellRef, TXlsCellRange& range);
  // All four bounds 0, with a value.
  static TXlsCellRange Create();
  // No value; all four bounds -1.
  static TXlsCellRange Null();
  // The whole grid under the current limits.
  static TXlsCellRange FullRange();

  bool IsNull() const { return !ValueFlag; }
  // Sets the bounds from A1 text as Create(cellRef) does; leaves ValueFlag as it is.
  void SetCellRef(u16v text);

  int32_t Get_RowCount() const { return Bottom - Top + 1; }
  int32_t Get_ColCount() const { return Right - Left + 1; }
  bool HasRow(int32_t row) const { return Top <= row && row <= Bottom; }
  bool HasCol(int32_t col) const { return Left <= col && col <= Right; }
  bool Contains(int32_t row, int32_t col) const { return HasRow(row) && HasCol(col); }

  // A copy moved so that its top-left cell is (newTop, newLeft).
  TXlsCellRange Offset(int32_t newTop, int32_t newLeft) const;
  // Offset, with the row taken as 0 for insert mode 3 and the column as 0 for mode 2.
  TXlsCellRange OffsetForIns(int32_t row, int32_t col, int32_t insertMode) const;
  // Rows and columns exchanged; always with a value.
  TXlsCellRange Transpose() const;
  TXlsCellRange Dec() const;
  TXlsCellRange Inc() const;

  // The smallest top and the smallest left over the ranges (each + 1 when addOne), through
  // the checked setters; (v, v) with v = 1 or 0 for no ranges.
  static TCellAddress CalcTopCell(std::span<const TXlsCellRange> ranges, bool addOne);

  bool Equals(const TXlsCellRange& other) const;
  bool operator==(const TXlsCellRange& other) const { return Equals(other); }
  int32_t GetHashCode() const;
};

struct TXls3DRange {
  bool ValueFlag = false;
  int32_t Top = 0;
  int32_t Left = 0;
  int32_t Bottom = 0;
  int32_t Right = 0;
  int32_t Sheet1 = 0;
  int32_t Sheet2 = 0;

  static TXls3DRange Create(int32_t sheet1, int32_t sheet2, int32_t top, int32_t left, int32_t bottom,
                            int32_t right);
  // Every field zero or false.
  static TXls3DRange Null() { return TXls3DRange(); }

  bool Equals(const TXls3DRange& other) const;
  bool operator==(const TXls3DRange& other) const { return Equals(other); }
  bool Get_IsOneCell() const { return ValueFlag && Top == Bottom && Left == Right && Sheet1 == Sheet2; }
};

}  // namespace moravex
