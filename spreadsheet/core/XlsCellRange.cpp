/*
 * Builds and transforms the one-sheet and 3D range values. The factories fill the aggregate fields
 * directly. The text forms go through the address parser with no workbook. The moving and shifting
 * helpers return changed copies and leave the original as it is.
 */
#include "spreadsheet/core/XlsCellRange.h"

#include "spreadsheet/core/CellAddressHelper.h"
#include "spreadsheet/core/VadConsts.h"
#include "spreadsheet/core/VadMessages.h"
#include "spreadsheet/core/VevoZedHash.h"

namespace moravex {

TXlsCellRange TXlsCellRange::Create(int32_t top, int32_t left, int32_t bottom, int32_t right) {
  // The aggregate's field order is Left, Top, Right, Bottom, so the row and column arguments are
  // swapped into place here.
  return TXlsCellRange{true, left, top, right, bottom};
}

TXlsCellRange TXlsCellRange::Create(u16v cellRef) {
  TXlsCellRange r = Create();
  r.SetCellRef(cellRef);
  return r;
}

TXlsCellRange TXlsCellRange::Create() { return TXlsCellRange{true, 0, 0, 0, 0}; }

TXlsCellRange TXlsCellRange::Null() { return TXlsCellRange{false, -1, -1, -1, -1}; }

TXlsCellRange TXlsCellRange::FullRange() {
  return Create(1, 1, TVadConsts::Get_MaxRowCount(), TVadConsts::Get_MaxColCount());
}

bool TXlsCellRange::TryCreate(u16v cellRef, TXlsCellRange& range) {
  if (cellRef.empty()) return false;
  // No workbook: a text that names a sheet cannot be resolved and fails as a bad cell.
  TParsedAddress a;
  if (!TCellAddressHelper::TryParseAddress(nullptr, TrimView(cellRef), -1, a)) return false;
  // Only a parse that leaves both sheet slots at -1 is accepted.
  if (a.Sheet1 != -1 || a.Sheet2 != -1) return false;
  range = Create(a.Row1, a.Col1, a.Row2, a.Col2);
  return true;
}

void TXlsCellRange::SetCellRef(u16v text) {
  if (text.empty()) TVadMessages::ThrowException(TVadErr::InvalidRange, u16(text));
  TXlsCellRange parsed;
  // Without a workbook a sheet name cannot be resolved: it fails as a bad cell too.
  if (!TryCreate(text, parsed)) TVadMessages::ThrowException(TVadErr::InvalidCell, u16(text));
  Top = parsed.Top;
  Left = parsed.Left;
  Bottom = parsed.Bottom;
  Right = parsed.Right;
}

TXlsCellRange TXlsCellRange::Offset(int32_t newTop, int32_t newLeft) const {
  TXlsCellRange r = *this;
  r.Top = newTop;
  // The size is kept: Top 3 and Bottom 5 moved to newTop 10 give 10 and 12, and the columns follow
  // the same way.
  r.Bottom = newTop + (Bottom - Top);
  r.Left = newLeft;
  r.Right = newLeft + (Right - Left);
  return r;
}

TXlsCellRange TXlsCellRange::OffsetForIns(int32_t row, int32_t col, int32_t insertMode) const {
  // E.g. OffsetForIns(7, 4, 3) gives Offset(0, 4) and mode 2 gives Offset(7, 0); any other mode
  // passes both values through.
  return Offset(insertMode == 3 ? 0 : row, insertMode == 2 ? 0 : col);
}

TXlsCellRange TXlsCellRange::Transpose() const { return Create(Left, Top, Right, Bottom); }

// Every bound moves down by one and the flag is kept, so B2:D9 (Left 2, Top 2, Right 4, Bottom 9)
// becomes 1, 1, 3, 8; Inc moves them back.
TXlsCellRange TXlsCellRange::Dec() const { return TXlsCellRange{ValueFlag, Left - 1, Top - 1, Right - 1, Bottom - 1}; }

TXlsCellRange TXlsCellRange::Inc() const { return TXlsCellRange{ValueFlag, Left + 1, Top + 1, Right + 1, Bottom + 1}; }

TCellAddress TXlsCellRange::CalcTopCell(std::span<const TXlsCellRange> ranges, bool addOne) {
  const int32_t v = addOne ? 1 : 0;
  TCellAddress result = TCellAddress::Create(v, v);
  for (size_t i = 0; i < ranges.size(); ++i) {
    const int32_t top = ranges[i].Top + v;
    const int32_t left = ranges[i].Left + v;
    // The first range seeds both values, so (v, v) only survives for an empty span; e.g. tops 5
    // and 2 with lefts 3 and 7 and addOne give (3, 4).
    if (i == 0 || top < result.Row()) result.SetRow(top);
    if (i == 0 || left < result.Col()) result.SetCol(left);
  }
  return result;
}

bool TXlsCellRange::Equals(const TXlsCellRange& other) const {
  return ValueFlag == other.ValueFlag && Left == other.Left && Top == other.Top && Right == other.Right &&
         Bottom == other.Bottom;
}

int32_t TXlsCellRange::GetHashCode() const {
  // Hashes the same five values Equals compares, so equal ranges hash alike, and a null range and
  // a valued one with the same bounds differ.
  return HashCoder::GetHash({ValueFlag ? 1 : 0, Left, Top, Right, Bottom});
}

TXls3DRange TXls3DRange::Create(int32_t sheet1, int32_t sheet2, int32_t top, int32_t left, int32_t bottom,
                                int32_t right) {
  return TXls3DRange{true, top, left, bottom, right, sheet1, sheet2};
}

bool TXls3DRange::Equals(const TXls3DRange& other) const {
  return ValueFlag == other.ValueFlag && Top == other.Top && Left == other.Left && Bottom == other.Bottom &&
         Right == other.Right && Sheet1 == other.Sheet1 && Sheet2 == other.Sheet2;
}

}  // namespace moravex
