// What a formula cell yields when its value is read: the formula text, the cached result
// and the block of an array formula or data table that the cell belongs to.
#pragma once

#include <cstdint>

#include "platform/TextUtils.h"
#include "spreadsheet/core/SingleFormulaValue.h"

namespace moravex {

// Counts are stored less one and the flag negated, so that the all-zero span (every new
// record starts zero-filled) is the one-cell span of a top-left cell.
struct TFormulaSpan {
  int32_t RowSpanLess1 = 0;
  int32_t ColSpanLess1 = 0;
  bool NotTopLeft = false;

  // The one-cell span.
  static TFormulaSpan Create() { return Create(1, 1, true); }
  static TFormulaSpan Create(int32_t rowSpan, int32_t colSpan, bool isTopLeft) {
    TFormulaSpan s;
    s.SetRowSpan(rowSpan);
    s.SetColSpan(colSpan);
    s.SetIsTopLeft(isTopLeft);
    return s;
  }

  // Stored as int64 arithmetic so that no span value overflows on the way in or out.
  int32_t RowSpan() const { return static_cast<int32_t>(static_cast<int64_t>(RowSpanLess1) + 1); }
  int32_t ColSpan() const { return static_cast<int32_t>(static_cast<int64_t>(ColSpanLess1) + 1); }
  void SetRowSpan(int32_t v) { RowSpanLess1 = static_cast<int32_t>(static_cast<int64_t>(v) - 1); }
  void SetColSpan(int32_t v) { ColSpanLess1 = static_cast<int32_t>(static_cast<int64_t>(v) - 1); }
  bool IsTopLeft() const { return !NotTopLeft; }
  void SetIsTopLeft(bool v) { NotTopLeft = !v; }
  bool Get_IsOneCell() const { return RowSpan() <= 1 && ColSpan() <= 1; }

  bool Equals(const TFormulaSpan& o) const {
    return RowSpan() == o.RowSpan() && ColSpan() == o.ColSpan() && IsTopLeft() == o.IsTopLeft();
  }
  friend bool operator==(const TFormulaSpan& a, const TFormulaSpan& b) { return a.Equals(b); }
};

struct TFormula {
  TSingleFormulaValue Result;
  u16 Text;
  TFormulaSpan Span;

  // No text, an Empty result and the one-cell span.
  static TFormula Create() { return TFormula(); }
  static TFormula Create(u16 text) { return Create(std::move(text), TSingleFormulaValue()); }
  static TFormula Create(u16 text, TSingleFormulaValue result) {
    return Create(std::move(text), std::move(result), TFormulaSpan::Create());
  }
  static TFormula Create(u16 text, TSingleFormulaValue result, TFormulaSpan span) {
    TFormula f;
    f.Result = std::move(result);
    f.Text = std::move(text);
    f.Span = span;
    return f;
  }

  void Set_Text(u16 text) { Text = std::move(text); }
  // Clears the text only.
  void Null() { Text.clear(); }

  // Text (exactly) and span; the cached results are not compared, so a recalculated
  // formula still equals the formula it was.
  bool Equals(const TFormula& o) const { return Span == o.Span && Text == o.Text; }
  friend bool operator==(const TFormula& a, const TFormula& b) { return a.Equals(b); }
};

}  // namespace moravex
