/*
 * Wraps, moves, compares and converts cell and area reference tokens, on the formula's own sheet
 * and through an external-sheet entry. Two anonymous helpers do all the wrapping with a 64-bit
 * remainder. WrapUnsigned brings cell numbers into 0 .. max, and WrapSigned64 brings offsets into
 * a half range around zero; max comes per grid from GetMaxRow and GetMaxColumn. The
 * relative-offset constructors wrap their relative parts signed on the way in, and Clone rebuilds
 * them in the model's grid 2. UnShare turns the cell and area offset forms into their cell-number
 * classes by adding the formula's cell and wrapping unsigned. CreateInvalidRef shifts the id to
 * its deleted code in place, by a step that depends on the class.
 */
#include "spreadsheet/formula/RefTokens.h"

#include "spreadsheet/core/VadConsts.h"
#include "spreadsheet/core/VadMessages.h"

namespace moravex {

namespace {

// value brought into 0 .. max by adding or subtracting max + 1. Computed with a remainder
// rather than repeated steps, in 64 bits, so that a far-off value from a file costs nothing
// and cannot overflow.
int32_t WrapUnsigned(int64_t value, int64_t max) {
  const int64_t n = max + 1;
  // When max + 1 is not positive there is no range to wrap into, so the value is only narrowed to
  // 32 bits.
  if (n <= 0) return static_cast<int32_t>(value);
  // C++ % keeps the sign of value, so a negative remainder is lifted by n. With max 0xFF, -1 gives
  // -1 % 256 = -1, then 255; 300 gives 44.
  int64_t r = value % n;
  if (r < 0) r += n;
  return static_cast<int32_t>(r);
}

// value brought into -h .. h - 1 (h = (max + 1) / 2) the same way.
int32_t WrapSigned64(int64_t value, int64_t max) {
  const int64_t n = max + 1;
  if (n <= 0) return static_cast<int32_t>(value);
  // Shifting by h before the remainder and back after it centres the range on zero. With max 0xFF
  // (n 256, h 128), 200 gives (328 % 256) - 128 = -56, and -129 gives 255 - 128 = 127.
  const int64_t h = n / 2;
  int64_t r = (value + h) % n;
  if (r < 0) r += n;
  return static_cast<int32_t>(r - h);
}

// A relative part moved by an offset and wrapped again; absolute parts stay.
void MoveRow(int32_t& row, bool absolute, int32_t offset, int32_t grid) {
  // Only the relative-offset classes reach this, through ArrangeRelativeRef, so the part is an
  // offset and wraps signed. The 64-bit sum keeps row + offset from overflowing 32 bits.
  if (!absolute) row = WrapSigned64(static_cast<int64_t>(row) + offset, TBaseRefToken::GetMaxRow(grid));
}

void MoveCol(int32_t& col, bool absolute, int32_t offset, int32_t grid) {
  if (!absolute) col = WrapSigned64(static_cast<int64_t>(col) + offset, TBaseRefToken::GetMaxColumn(grid));
}

// The cell number a stored part stands for in the cell (base), wrapped into grid.
int32_t UnShareRow(int32_t row, bool absolute, int32_t base, int32_t grid) {
  // Adds the formula cell's number to a stored offset and wraps unsigned, so an offset leading off
  // the top edge comes back at the bottom: offset -1 in row 0 on grid 1 gives 65535.
  return absolute ? row : WrapUnsigned(static_cast<int64_t>(row) + base, TBaseRefToken::GetMaxRow(grid));
}

int32_t UnShareCol(int32_t col, bool absolute, int32_t base, int32_t grid) {
  return absolute ? col : WrapUnsigned(static_cast<int64_t>(col) + base, TBaseRefToken::GetMaxColumn(grid));
}

}  // namespace

// ---- TBaseRefToken

TBaseParsedToken* TBaseRefToken::SetId(int32_t newId, [[maybe_unused]] TFunctionCache* cache) {
  // The cache is not used; the id changes in place and the same object is returned.
  TokenId = newId;
  return this;
}

bool TBaseRefToken::Same(const TBaseParsedToken* other) const {
  // The && keeps the cast from being reached when the classes differ; subclasses add their own
  // fields on top of this test.
  return SameClass(other) && TokenId == static_cast<const TBaseRefToken*>(other)->TokenId;
}

bool TBaseRefToken::IsErr() const {
  // Compares the base code from CalcBaseToken, not the raw id, against the four deleted codes:
  // cell and area, each with its 3-D form.
  const int32_t base = CalcBaseToken(TokenId);
  return base == ptg::RefErr || base == ptg::AreaErr || base == ptg::RefErr3d || base == ptg::AreaErr3d;
}

int32_t TBaseRefToken::GetRow(int32_t row, [[maybe_unused]] bool absolute, bool fixed,
                              [[maybe_unused]] int32_t base, int32_t offset) const {
  // base and absolute play no part here. A non-fixed part just adds offset, without wrapping.
  // GetRow1 passes fixed = RowAbs and offset 0, so it gets Row back either way.
  return fixed ? row : row + offset;
}

int32_t TBaseRefToken::GetCol(int32_t col, [[maybe_unused]] bool absolute, bool fixed,
                              [[maybe_unused]] int32_t base, int32_t offset) const {
  return fixed ? col : col + offset;
}

TBaseParsedToken* TBaseRefToken::UnShare([[maybe_unused]] int32_t row, [[maybe_unused]] int32_t col,
                                         [[maybe_unused]] int32_t grid) const {
  // Only TRefNToken and TAreaNToken override this. A call on any other reference class, the 3-D
  // offset forms included, ends in this internal error.
  TVadMessages::ThrowException(TVadErr::InternalError);
}

int32_t TBaseRefToken::GetMaxRow(int32_t grid) {
  // Any grid other than 0 or 1, negative ones included, takes the model's size.
  if (grid == 0) return 0x3FFF;
  if (grid == 1) return 0xFFFF;
  return TVadConsts::Get_Max_Rows();
}

int32_t TBaseRefToken::GetMaxColumn(int32_t grid) {
  // Both older grids end at column 0xFF; other grids take TVadConsts::Get_Max_Columns().
  if (grid == 0 || grid == 1) return 0xFF;
  return TVadConsts::Get_Max_Columns();
}

int32_t TBaseRefToken::WrapRow(int32_t row, int32_t grid) { return WrapUnsigned(row, GetMaxRow(grid)); }

int32_t TBaseRefToken::WrapColumn(int32_t col, int32_t grid) { return WrapUnsigned(col, GetMaxColumn(grid)); }

int32_t TBaseRefToken::WrapRowSigned(int32_t value, bool absolute, int32_t grid) {
  // Absolute parts are cell numbers and pass through unchanged; only relative parts, being
  // offsets, are wrapped into the signed half range.
  return absolute ? value : WrapSigned64(value, GetMaxRow(grid));
}

int32_t TBaseRefToken::WrapColumnSigned(int32_t value, bool absolute, int32_t grid) {
  return absolute ? value : WrapSigned64(value, GetMaxColumn(grid));
}

int32_t TBaseRefToken::WrapSigned(int32_t value, int32_t max) { return WrapSigned64(value, max); }

int32_t TBaseRefToken::OffsetRow(int32_t row, bool absolute, bool fixed, int32_t base, int32_t offset) {
  // An absolute part behaves as in TBaseRefToken::GetRow, and base is ignored for it.
  if (absolute) return fixed ? row : row + offset;
  // A relative part is an offset, so the formula's cell (base) and offset are added to it in 64
  // bits. The sum is wrapped unsigned into the model's grid 2, whatever grid the token came from:
  // row -1 with base 10 and offset 0 gives 9.
  return WrapUnsigned(static_cast<int64_t>(row) + base + offset, GetMaxRow(2));
}

int32_t TBaseRefToken::OffsetCol(int32_t col, bool absolute, bool fixed, int32_t base, int32_t offset) {
  if (absolute) return fixed ? col : col + offset;
  return WrapUnsigned(static_cast<int64_t>(col) + base + offset, GetMaxColumn(2));
}

// ---- cells

bool TRefToken::Same(const TBaseParsedToken* other) const {
  if (!TBaseRefToken::Same(other)) return false;
  const auto* o = static_cast<const TRefToken*>(other);
  // The absolute flags are compared too, so A1 and $A$1 with equal numbers are not the same token.
  return Row == o->Row && Col == o->Col && RowAbs == o->RowAbs && ColAbs == o->ColAbs;
}

void TRefToken::CreateInvalidRef() {
  // The guard keeps an id that already holds a deleted code from being shifted a second time.
  if (!IsErr()) TokenId += 6;
}

void TRefToken::MoveRelativeParts(int32_t rowOffset, int32_t colOffset, int32_t grid) {
  MoveRow(Row, RowAbs, rowOffset, grid);
  MoveCol(Col, ColAbs, colOffset, grid);
}

// Relative parts are wrapped signed into the grid they were read in. A value stored as an unsigned
// number becomes a signed offset: 0xFFFF in grid 1 becomes -1.
TRefNToken::TRefNToken(int32_t tokenId, int32_t row, int32_t col, bool rowAbs, bool colAbs, int32_t grid)
    : TRelativeOffsetRef<TRefToken>(tokenId, WrapRowSigned(row, rowAbs, grid),
                                    WrapColumnSigned(col, colAbs, grid), rowAbs, colAbs) {}

// Rebuilds through the constructor with grid 2, so relative parts are wrapped again in the model's
// grid; an offset such as -1 stays -1.
TBaseParsedToken* TRefNToken::Clone() { return new TRefNToken(TokenId, Row, Col, RowAbs, ColAbs, 2); }

TBaseParsedToken* TRefNToken::UnShare(int32_t row, int32_t col, int32_t grid) const {
  // The low byte of the id minus 8 gives the cell-number class's code. Each relative part becomes
  // the formula's cell plus the offset, wrapped unsigned in the given grid; absolute parts are
  // copied as they stand.
  return new TRefToken((TokenId & 0xFF) - 8, UnShareRow(Row, RowAbs, row, grid),
                       UnShareCol(Col, ColAbs, col, grid), RowAbs, ColAbs);
}

void TRefNToken::CreateInvalidRef() {
  // The offset forms shift by -2 rather than +6, under the same IsErr guard.
  if (!IsErr()) TokenId -= 2;
}

bool TRef3dToken::Same(const TBaseParsedToken* other) const {
  // Equal cell fields are not enough: the external-sheet entry must match as well.
  return TRefToken::Same(other) && ExternSheet == static_cast<const TRef3dToken*>(other)->ExternSheet;
}

void TRef3dToken::CreateInvalidRef() {
  // The 3-D classes shift by +2. TRef3dNToken has no override, so it shifts by +2 too.
  if (!IsErr()) TokenId += 2;
}

TRef3dNToken::TRef3dNToken(int32_t tokenId, int32_t externSheet, int32_t row, int32_t col, bool rowAbs,
                           bool colAbs, int32_t grid)
    : TRelativeOffsetRef<TRef3dToken>(tokenId, externSheet, WrapRowSigned(row, rowAbs, grid),
                                      WrapColumnSigned(col, colAbs, grid), rowAbs, colAbs) {}

TBaseParsedToken* TRef3dNToken::Clone() {
  return new TRef3dNToken(TokenId, ExternSheet, Row, Col, RowAbs, ColAbs, 2);
}

// ---- areas

bool TAreaToken::Same(const TBaseParsedToken* other) const {
  if (!TBaseRefToken::Same(other)) return false;
  const auto* o = static_cast<const TAreaToken*>(other);
  return Row1 == o->Row1 && Col1 == o->Col1 && Row2 == o->Row2 && Col2 == o->Col2 && Row1Abs == o->Row1Abs &&
         Col1Abs == o->Col1Abs && Row2Abs == o->Row2Abs && Col2Abs == o->Col2Abs;
}

void TAreaToken::CreateInvalidRef() {
  if (!IsErr()) TokenId += 6;
}

void TAreaToken::MoveRelativeParts(int32_t rowOffset, int32_t colOffset, int32_t grid) {
  // Each part moves only on its own flag: in A$1:B5 the first row stays put while the other parts
  // move.
  MoveRow(Row1, Row1Abs, rowOffset, grid);
  MoveCol(Col1, Col1Abs, colOffset, grid);
  MoveRow(Row2, Row2Abs, rowOffset, grid);
  MoveCol(Col2, Col2Abs, colOffset, grid);
}

// Each part is wrapped on its own and the corners are not reordered.
TAreaNToken::TAreaNToken(int32_t tokenId, int32_t row1, int32_t col1, bool row1Abs, bool col1Abs,
                         int32_t row2, int32_t col2, bool row2Abs, bool col2Abs, int32_t grid)
    : TRelativeOffsetRef<TAreaToken>(tokenId, WrapRowSigned(row1, row1Abs, grid),
                                     WrapColumnSigned(col1, col1Abs, grid), row1Abs, col1Abs,
                                     WrapRowSigned(row2, row2Abs, grid),
                                     WrapColumnSigned(col2, col2Abs, grid), row2Abs, col2Abs) {}

TBaseParsedToken* TAreaNToken::Clone() {
  return new TAreaNToken(TokenId, Row1, Col1, Row1Abs, Col1Abs, Row2, Col2, Row2Abs, Col2Abs, 2);
}

TBaseParsedToken* TAreaNToken::UnShare(int32_t row, int32_t col, int32_t grid) const {
  // Both corners are made absolute independently. Row1 offset -1 and Row2 offset 0, both relative,
  // in row 0 on grid 1 give Row1 65535 and Row2 0.
  return new TAreaToken((TokenId & 0xFF) - 8, UnShareRow(Row1, Row1Abs, row, grid),
                        UnShareCol(Col1, Col1Abs, col, grid), Row1Abs, Col1Abs,
                        UnShareRow(Row2, Row2Abs, row, grid), UnShareCol(Col2, Col2Abs, col, grid), Row2Abs,
                        Col2Abs);
}

void TAreaNToken::CreateInvalidRef() {
  if (!IsErr()) TokenId -= 2;
}

bool TArea3dToken::Same(const TBaseParsedToken* other) const {
  return TAreaToken::Same(other) && ExternSheet == static_cast<const TArea3dToken*>(other)->ExternSheet;
}

void TArea3dToken::CreateInvalidRef() {
  // TArea3dNToken inherits this +2 step.
  if (!IsErr()) TokenId += 2;
}

TArea3dNToken::TArea3dNToken(int32_t tokenId, int32_t externSheet, int32_t row1, int32_t col1, bool row1Abs,
                             bool col1Abs, int32_t row2, int32_t col2, bool row2Abs, bool col2Abs,
                             int32_t grid)
    : TRelativeOffsetRef<TArea3dToken>(tokenId, externSheet, WrapRowSigned(row1, row1Abs, grid),
                                       WrapColumnSigned(col1, col1Abs, grid), row1Abs, col1Abs,
                                       WrapRowSigned(row2, row2Abs, grid),
                                       WrapColumnSigned(col2, col2Abs, grid), row2Abs, col2Abs) {}

TBaseParsedToken* TArea3dNToken::Clone() {
  // Grid 2 again: the relative parts are wrapped anew in the model's grid.
  return new TArea3dNToken(TokenId, ExternSheet, Row1, Col1, Row1Abs, Col1Abs, Row2, Col2, Row2Abs, Col2Abs,
                           2);
}

}  // namespace moravex
