// Reference tokens: cells and areas, on this sheet or through an external-sheet entry, with
// their relative forms (offsets from the formula's own cell, used by shared formulas and
// names) and their deleted forms (the same class with the error code).
//
// Rows and columns are 0-based. References wrap around a grid: grid 0 has 16384 rows and 256
// columns, grid 1 (BIFF8) 65536 rows and 256 columns, grid 2 the model's own size.
#pragma once

#include <cstdint>

#include "spreadsheet/formula/FormulaTokens.h"

namespace moravex {

class TBaseRefToken : public TBaseParsedToken {
 public:
  explicit TBaseRefToken(int32_t tokenId) : TBaseParsedToken(0), TokenId(tokenId) {}
  int32_t GetId() const override { return TokenId; }
  TBaseParsedToken* SetId(int32_t newId, TFunctionCache* cache) override;
  bool Same(const TBaseParsedToken* other) const override;

  // A deleted reference (base code 0x2A, 0x2B, 0x3C or 0x3D).
  bool IsErr() const;
  // True when the relative parts hold offsets from the formula's cell, not cell numbers.
  virtual bool CanHaveRelativeOffsets() const { return false; }
  // The row a part stands for: row itself when fixed, else row + offset (cell numbers).
  virtual int32_t GetRow(int32_t row, bool absolute, bool fixed, int32_t base, int32_t offset) const;
  virtual int32_t GetCol(int32_t col, bool absolute, bool fixed, int32_t base, int32_t offset) const;
  // The absolute token for a formula in (row, col): only the relative cell and area
  // classes answer; the others raise core error 0.
  virtual TBaseParsedToken* UnShare(int32_t row, int32_t col, int32_t grid) const;
  // Moves relative offsets by the given amounts (relative classes only).
  virtual void ArrangeRelativeRef([[maybe_unused]] int32_t rowOffset, [[maybe_unused]] int32_t colOffset,
                                  [[maybe_unused]] int32_t grid) {}
  // Turns the reference into its deleted form in place; a deleted one stays as it is.
  virtual void CreateInvalidRef() = 0;

  // 0x3FFF for grid 0, 0xFFFF for grid 1, the model's last row otherwise.
  static int32_t GetMaxRow(int32_t grid);
  static int32_t GetMaxColumn(int32_t grid);
  // Into 0 .. max by adding or subtracting max + 1.
  static int32_t WrapRow(int32_t row, int32_t grid);
  static int32_t WrapColumn(int32_t col, int32_t grid);
  // Relative parts into -(max + 1) / 2 .. (max + 1) / 2 - 1; absolute ones unchanged.
  static int32_t WrapRowSigned(int32_t value, bool absolute, int32_t grid);
  static int32_t WrapColumnSigned(int32_t value, bool absolute, int32_t grid);
  static int32_t WrapSigned(int32_t value, int32_t max);
  // The cell a part of a relative-offset token stands for: an absolute part as GetRow of
  // this class, a relative one base + part + offset wrapped into the model's grid.
  static int32_t OffsetRow(int32_t row, bool absolute, bool fixed, int32_t base, int32_t offset);
  static int32_t OffsetCol(int32_t col, bool absolute, bool fixed, int32_t base, int32_t offset);

  int32_t TokenId;
};

// What the relative-offset classes (TRefNToken, TRef3dNToken, TAreaNToken, TArea3dNToken)
// have in common: their relative parts are offsets from the formula's cell. Base is the
// class with cell numbers; it provides MoveRelativeParts.
template <class Base>
class TRelativeOffsetRef : public Base {
 public:
  using Base::Base;
  bool CanHaveRelativeOffsets() const override { return true; }
  int32_t GetRow(int32_t row, bool absolute, bool fixed, int32_t base, int32_t offset) const override {
    return TBaseRefToken::OffsetRow(row, absolute, fixed, base, offset);
  }
  int32_t GetCol(int32_t col, bool absolute, bool fixed, int32_t base, int32_t offset) const override {
    return TBaseRefToken::OffsetCol(col, absolute, fixed, base, offset);
  }
  void ArrangeRelativeRef(int32_t rowOffset, int32_t colOffset, int32_t grid) override {
    this->MoveRelativeParts(rowOffset, colOffset, grid);
  }
};

class TRefToken : public TBaseRefToken {
 public:
  TRefToken(int32_t tokenId, int32_t row, int32_t col, bool rowAbs, bool colAbs)
      : TBaseRefToken(tokenId), Row(row), Col(col), RowAbs(rowAbs), ColAbs(colAbs) {}
  bool Same(const TBaseParsedToken* other) const override;
  void CreateInvalidRef() override;
  // The row and column the text of a formula in (baseRow, baseCol) shows.
  int32_t GetRow1(int32_t baseRow) const { return GetRow(Row, RowAbs, RowAbs, baseRow, 0); }
  int32_t GetCol1(int32_t baseCol) const { return GetCol(Col, ColAbs, ColAbs, baseCol, 0); }

  int32_t Row;
  int32_t Col;
  bool RowAbs;  // written with "$"
  bool ColAbs;

 protected:
  TBaseParsedToken* MemberwiseClone() const override { return new TRefToken(*this); }
  // Relative parts moved by the offsets and wrapped into grid as signed offsets.
  void MoveRelativeParts(int32_t rowOffset, int32_t colOffset, int32_t grid);
};

// The relative parts are signed offsets from the formula's cell, wrapped into the grid.
class TRefNToken : public TRelativeOffsetRef<TRefToken> {
 public:
  TRefNToken(int32_t tokenId, int32_t row, int32_t col, bool rowAbs, bool colAbs, int32_t grid);
  // A copy whose relative parts are wrapped again in the model's own grid.
  TBaseParsedToken* Clone() override;
  // A TRefToken (code - 8) with the relative parts added to (row, col), wrapped into grid.
  TBaseParsedToken* UnShare(int32_t row, int32_t col, int32_t grid) const override;
  void CreateInvalidRef() override;

 protected:
  TBaseParsedToken* MemberwiseClone() const override { return new TRefNToken(*this); }
};

class TRef3dToken : public TRefToken {
 public:
  TRef3dToken(int32_t tokenId, int32_t externSheet, int32_t row, int32_t col, bool rowAbs, bool colAbs)
      : TRefToken(tokenId, row, col, rowAbs, colAbs), ExternSheet(externSheet) {}
  int32_t GetExternSheet() const override { return ExternSheet; }
  void SetExternSheet(int32_t value) override { ExternSheet = value; }
  bool Same(const TBaseParsedToken* other) const override;
  void CreateInvalidRef() override;
  int32_t ExternSheet;

 protected:
  TBaseParsedToken* MemberwiseClone() const override { return new TRef3dToken(*this); }
};

// Relative parts are offsets, as in TRefNToken; it does not answer UnShare.
class TRef3dNToken : public TRelativeOffsetRef<TRef3dToken> {
 public:
  TRef3dNToken(int32_t tokenId, int32_t externSheet, int32_t row, int32_t col, bool rowAbs, bool colAbs,
               int32_t grid);
  // A copy whose relative parts are wrapped again in the model's own grid.
  TBaseParsedToken* Clone() override;

 protected:
  TBaseParsedToken* MemberwiseClone() const override { return new TRef3dNToken(*this); }
};

class TAreaToken : public TBaseRefToken {
 public:
  TAreaToken(int32_t tokenId, int32_t row1, int32_t col1, bool row1Abs, bool col1Abs, int32_t row2,
             int32_t col2, bool row2Abs, bool col2Abs)
      : TBaseRefToken(tokenId),
        Row1(row1),
        Col1(col1),
        Row2(row2),
        Col2(col2),
        Row1Abs(row1Abs),
        Col1Abs(col1Abs),
        Row2Abs(row2Abs),
        Col2Abs(col2Abs) {}
  bool Same(const TBaseParsedToken* other) const override;
  void CreateInvalidRef() override;
  int32_t GetRow1(int32_t baseRow) const { return GetRow(Row1, Row1Abs, Row1Abs, baseRow, 0); }
  int32_t GetCol1(int32_t baseCol) const { return GetCol(Col1, Col1Abs, Col1Abs, baseCol, 0); }
  int32_t GetRow2(int32_t baseRow) const { return GetRow(Row2, Row2Abs, Row2Abs, baseRow, 0); }
  int32_t GetCol2(int32_t baseCol) const { return GetCol(Col2, Col2Abs, Col2Abs, baseCol, 0); }

  int32_t Row1;
  int32_t Col1;
  int32_t Row2;
  int32_t Col2;
  bool Row1Abs;
  bool Col1Abs;
  bool Row2Abs;
  bool Col2Abs;

 protected:
  TBaseParsedToken* MemberwiseClone() const override { return new TAreaToken(*this); }
  // Relative parts of both corners moved by the offsets and wrapped into grid.
  void MoveRelativeParts(int32_t rowOffset, int32_t colOffset, int32_t grid);
};

class TAreaNToken : public TRelativeOffsetRef<TAreaToken> {
 public:
  TAreaNToken(int32_t tokenId, int32_t row1, int32_t col1, bool row1Abs, bool col1Abs, int32_t row2,
              int32_t col2, bool row2Abs, bool col2Abs, int32_t grid);
  // A copy whose relative parts are wrapped again in the model's own grid.
  TBaseParsedToken* Clone() override;
  // A TAreaToken (code - 8) with the relative parts added to (row, col), wrapped into grid.
  TBaseParsedToken* UnShare(int32_t row, int32_t col, int32_t grid) const override;
  void CreateInvalidRef() override;

 protected:
  TBaseParsedToken* MemberwiseClone() const override { return new TAreaNToken(*this); }
};

class TArea3dToken : public TAreaToken {
 public:
  TArea3dToken(int32_t tokenId, int32_t externSheet, int32_t row1, int32_t col1, bool row1Abs, bool col1Abs,
               int32_t row2, int32_t col2, bool row2Abs, bool col2Abs)
      : TAreaToken(tokenId, row1, col1, row1Abs, col1Abs, row2, col2, row2Abs, col2Abs),
        ExternSheet(externSheet) {}
  int32_t GetExternSheet() const override { return ExternSheet; }
  void SetExternSheet(int32_t value) override { ExternSheet = value; }
  bool Same(const TBaseParsedToken* other) const override;
  void CreateInvalidRef() override;
  int32_t ExternSheet;

 protected:
  TBaseParsedToken* MemberwiseClone() const override { return new TArea3dToken(*this); }
};

// Relative parts are offsets, as in TAreaNToken; it does not answer UnShare.
class TArea3dNToken : public TRelativeOffsetRef<TArea3dToken> {
 public:
  TArea3dNToken(int32_t tokenId, int32_t externSheet, int32_t row1, int32_t col1, bool row1Abs, bool col1Abs,
                int32_t row2, int32_t col2, bool row2Abs, bool col2Abs, int32_t grid);
  // A copy whose relative parts are wrapped again in the model's own grid.
  TBaseParsedToken* Clone() override;

 protected:
  TBaseParsedToken* MemberwiseClone() const override { return new TArea3dNToken(*this); }
};

}  // namespace moravex
