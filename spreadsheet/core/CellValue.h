// The value of one cell as every part of the spreadsheet code passes it: empty, a number,
// a date-time, a rich text, a Boolean, an error code, or a formula (text, cached result
// and span). Converts to and from plain values, to text, and to and from formula results;
// CompareCellValues orders any two of them.
//
// A plain value: copies share nothing, and a number, date-time, Boolean, error or empty
// value allocates nothing (the model hands out millions of them).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/DateTime.h"
#include "platform/TextUtils.h"
#include "spreadsheet/core/Formula.h"
#include "spreadsheet/core/FormulaValue.h"
#include "spreadsheet/core/RichString.h"

namespace moravex {

enum class TCellValueKind : int32_t {
  Empty = 0,
  Number = 1,
  DateTime = 2,
  StringValue = 3,
  Boolean = 4,
  Error = 5,
  Formula = 6,
};

// "Empty", "Number" ... "Formula"; "" outside the enumeration.
u16v CellValueKindName(TCellValueKind kind);

class TCellValue {
 public:
  // Empty.
  TCellValue() = default;
  // Implicit from the payload types on purpose: cells are written as plain values.
  TCellValue(double d) : FKind(TCellValueKind::Number), FNumber(d) {}  // NOLINT
  TCellValue(long double d) : TCellValue(static_cast<double>(d)) {}  // NOLINT
  TCellValue(int64_t i) : TCellValue(static_cast<double>(i)) {}  // NOLINT
  TCellValue(int32_t i) : TCellValue(static_cast<double>(i)) {}  // NOLINT
  TCellValue(bool b) : FKind(TCellValueKind::Boolean), FNumber(b ? 1.0 : 0.0) {}  // NOLINT
  TCellValue(TVadFormulaErrorValue e)  // NOLINT
      : FKind(TCellValueKind::Error), FNumber(static_cast<double>(static_cast<uint8_t>(e))) {}
  TCellValue(u16 text) : FKind(TCellValueKind::StringValue), FText(std::move(text)) {}  // NOLINT
  TCellValue(const char16_t* text) : TCellValue(u16(text)) {}  // NOLINT
  // Keeps the runs.
  TCellValue(TRichString text) : FKind(TCellValueKind::StringValue), FText(std::move(text)) {}  // NOLINT
  TCellValue(const TFormula& formula);  // NOLINT
  // Empty, Number, DateTime, StringValue (no runs), Boolean and Error keep their kind;
  // MissingArg is Empty; CellAddress becomes the text of the addresses; the other kinds
  // are Empty.
  TCellValue(const TSingleFormulaValue& v);  // NOLINT
  // Through the formula value's single value (an array that is not 1 x 1 raises).
  TCellValue(const TFormulaValue& v) : TCellValue(v.AsSingleValue()) {}  // NOLINT

  // A date-time shares its C++ type with a number, so it has a named factory.
  static TCellValue FromDateTime(TDateTime dt);
  static TCellValue Empty() { return TCellValue(); }
  // Kind Empty, number 0, text and result cleared, span rows and columns 0 and not
  // top-left.
  void ClearValue();

  TCellValueKind Kind() const { return FKind; }
  // The stored number of Number, DateTime, Boolean and Error values, unchecked.
  double NumberValue() const { return FNumber; }

  // Accessors: any other kind raises EVevoZedCoreException "The TCellValue contains a {0}
  // and it can't be automatically converted to {1}".
  double AsNumber() const;
  TDateTime AsDateTime() const;
  const TRichString& AsString() const;
  bool AsBoolean() const;
  // Rounded halves to even; a stored number that is no error byte raises ERangeError.
  TVadFormulaErrorValue AsError() const;
  TFormula AsFormula() const;

  explicit operator u16() const { return AsString().ToString(); }
  explicit operator TRichString() const { return AsString(); }
  explicit operator double() const { return AsNumber(); }
  explicit operator bool() const { return AsBoolean(); }

  // StringValue loses its runs; Formula gives its cached result; Empty, Number, DateTime,
  // Boolean and Error keep their kind.
  TSingleFormulaValue ToSingleFormulaValue() const;
  TFormulaValue ToFormulaValue() const { return TFormulaValue(ToSingleFormulaValue()); }
  explicit operator TSingleFormulaValue() const { return ToSingleFormulaValue(); }
  explicit operator TFormulaValue() const { return ToFormulaValue(); }

  bool IsEmpty() const { return FKind == TCellValueKind::Empty; }
  bool IsNumber() const { return FKind == TCellValueKind::Number; }
  bool IsDateTime() const { return FKind == TCellValueKind::DateTime; }
  bool IsString() const { return FKind == TCellValueKind::StringValue; }
  bool IsBoolean() const { return FKind == TCellValueKind::Boolean; }
  bool IsError() const { return FKind == TCellValueKind::Error; }
  bool IsFormula() const { return FKind == TCellValueKind::Formula; }
  bool HasValue() const { return FKind != TCellValueKind::Empty; }

  // The value as text with the current settings: numbers in the general format,
  // date-times as short date and long time, "TRUE"/"FALSE", error texts, a formula its
  // cached result's text; "ERROR" for a kind outside the enumeration.
  TRichString ToString() const;
  u16 ToSimpleString() const;
  TRichString ToStringInvariant() const;

  // Same kind and payload; texts with their runs; formulas by text and span only.
  friend bool operator==(const TCellValue& a, const TCellValue& b);
  // Runs and cached results do not take part, as in equality.
  int32_t GetHashCode() const;

 private:
  [[noreturn]] void RaiseWrongKind(TCellValueKind asked) const;
  void Check(TCellValueKind asked) const {
    if (FKind != asked) RaiseWrongKind(asked);
  }
  u16 PlainText(bool useCurrent) const;

  TCellValueKind FKind = TCellValueKind::Empty;
  double FNumber = 0;
  TRichString FText;
  TSingleFormulaValue FResult;
  TFormulaSpan FSpan;
};

// Negative when a sorts before b. Numbers and date-times (by their numbers) come first,
// then texts (the current locale's collation ignoring case; a text of one control
// character by its code), Booleans (false first), errors (by code), empty values. A
// formula sorts as its cached result.
int CompareCellValues(const TCellValue& a, const TCellValue& b);

// Dimension 0: the row count; dimension 1: the length of row 0, 0 without rows; any other
// dimension 0.
int32_t GetArrayLength(const std::vector<std::vector<TCellValue>>& array, int32_t dimension);

}  // namespace moravex
