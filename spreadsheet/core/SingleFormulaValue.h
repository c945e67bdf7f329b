// One result of a formula: empty, a number, a date-time, a text, a Boolean, an error code,
// a missing argument, cell or range references, a 3-D range or an average accumulator.
// Formula cells keep their last calculated result as one of these.
//
// A plain value: copies share nothing. Only the payload of the value's own kind means
// anything; the typed reads accept exactly their own kind, so no read converts between
// kinds.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/DateTime.h"
#include "platform/TextUtils.h"
#include "spreadsheet/core/FormulaAddress.h"
#include "spreadsheet/core/FormulaMessages.h"
#include "spreadsheet/core/XlsCellRange.h"

namespace moravex {

// The ordinals are fixed: the storage kinds of TFormulaValue reuse them.
enum class TFormulaValueKind : int32_t {
  Empty = 0,
  Number = 1,
  DateTime = 2,
  StringValue = 3,
  Boolean = 4,
  Error = 5,
  MissingArg = 6,
  CellAddress = 7,
  CellRange = 8,
  Range3D = 9,
  Average = 10,
};

// The kind's name as the wrong-type message prints it ("Number", "StringValue" ...); "" for
// a number outside the enumeration.
u16v FormulaValueKindName(TFormulaValueKind kind);

// The error code that values store as a double: rounded (halves to even); NaN or a number
// that is no byte raises ERangeError.
TVadFormulaErrorValue ErrorValueFromNumber(double d);
// The same without raising: -1 where ErrorValueFromNumber would raise (texts and
// comparisons must not fail on a damaged value).
int32_t StoredErrorCode(double d);

struct TSingleFormulaValue {
  TFormulaValueKind Kind = TFormulaValueKind::Empty;
  // The number, date-time, Boolean (1 or 0), error code, or the sum of an average.
  double NumberValue = 0;
  u16 TextValue;
  // The addresses of CellAddress, CellRange (two corners per range) and Range3D values.
  std::vector<TAddress> Addresses;
  int64_t AverageCount = 0;

  // Empty, every field zero.
  TSingleFormulaValue() = default;
  // Implicit from the payload types on purpose: results are written as plain values.
  TSingleFormulaValue(u16 text) : Kind(TFormulaValueKind::StringValue), TextValue(std::move(text)) {}  // NOLINT
  TSingleFormulaValue(const char16_t* text) : TSingleFormulaValue(u16(text)) {}  // NOLINT
  TSingleFormulaValue(double d) : Kind(TFormulaValueKind::Number), NumberValue(d) {}  // NOLINT
  TSingleFormulaValue(int64_t i) : TSingleFormulaValue(static_cast<double>(i)) {}  // NOLINT
  TSingleFormulaValue(int32_t i) : TSingleFormulaValue(static_cast<double>(i)) {}  // NOLINT
  TSingleFormulaValue(bool b) : Kind(TFormulaValueKind::Boolean), NumberValue(b ? 1.0 : 0.0) {}  // NOLINT
  TSingleFormulaValue(TVadFormulaErrorValue e)  // NOLINT
      : Kind(TFormulaValueKind::Error), NumberValue(static_cast<double>(static_cast<uint8_t>(e))) {}
  TSingleFormulaValue(const TAddress& address)  // NOLINT
      : Kind(TFormulaValueKind::CellAddress), Addresses{address} {}
  // CellRange when isRange, else CellAddress with both addresses.
  TSingleFormulaValue(const TAddress& a, const TAddress& b, bool isRange);
  // The array is taken over, never shared with the caller.
  TSingleFormulaValue(std::vector<TAddress> addresses, bool isRange);
  // Range3D: (no workbook, Sheet1, Top, Left) and (no workbook, Sheet2, Bottom, Right).
  TSingleFormulaValue(const TXls3DRange& range);  // NOLINT
  TSingleFormulaValue(const TAverageValue& average)  // NOLINT
      : Kind(TFormulaValueKind::Average), NumberValue(average.Sum), AverageCount(average.Count) {}

  // A date-time shares its C++ type with a number, so it has a named factory.
  static TSingleFormulaValue FromDateTime(TDateTime dt);
  static TSingleFormulaValue Empty() { return TSingleFormulaValue(); }
  static TSingleFormulaValue MissingArg();
  // Kind Empty and every field zero or empty.
  void ClearValue();

  // Typed reads: any other kind raises EVevoZedCoreException "Formula value is of type
  // {0} and should be of type {1}".
  double AsNumber() const;
  TDateTime AsDateTime() const;
  const u16& AsString() const;
  bool AsBoolean() const;
  // The number rounded (halves to even); a value that is no error byte raises ERangeError.
  TVadFormulaErrorValue AsError() const;
  const std::vector<TAddress>& AsCellAddress() const;
  const std::vector<TAddress>& AsCellRange() const;
  TXls3DRange AsRange3D() const;
  TAverageValue AsAverage() const;
  // Addresses as A1 text with the sheet name their workbook gives (', ' between
  // addresses, ':' between the corners of a range); an address without a workbook is
  // written without a sheet part.
  u16 AsCellAddressString() const;
  u16 AsCellRangeString() const;
  // "[sheet1:sheet2!A1:B2" (no closing bracket).
  u16 AsRange3DString() const;

  // The explicit conversions of the plain types: the typed reads; int32_t truncates
  // AsNumber and raises ERangeError outside 32 bits (NaN included).
  explicit operator u16() const { return AsString(); }
  explicit operator double() const { return AsNumber(); }
  explicit operator bool() const { return AsBoolean(); }
  explicit operator int32_t() const;

  bool IsEmpty() const { return Kind == TFormulaValueKind::Empty; }
  bool IsNumber() const { return Kind == TFormulaValueKind::Number; }
  bool IsDateTime() const { return Kind == TFormulaValueKind::DateTime; }
  bool IsString() const { return Kind == TFormulaValueKind::StringValue; }
  bool IsBoolean() const { return Kind == TFormulaValueKind::Boolean; }
  bool IsError() const { return Kind == TFormulaValueKind::Error; }
  bool IsMissingArg() const { return Kind == TFormulaValueKind::MissingArg; }
  bool IsCellAddress() const { return Kind == TFormulaValueKind::CellAddress; }
  bool IsCellRange() const { return Kind == TFormulaValueKind::CellRange; }
  bool IsRange3D() const { return Kind == TFormulaValueKind::Range3D; }
  bool IsAverage() const { return Kind == TFormulaValueKind::Average; }
  bool HasValue() const { return Kind != TFormulaValueKind::Empty; }

  // Same kind and the same payload of that kind (texts exactly); a kind outside the
  // enumeration is never equal.
  friend bool operator==(const TSingleFormulaValue& a, const TSingleFormulaValue& b);

  // The value's text under the current (ToString) or invariant settings: numbers in the
  // general format, date-times as short date and long time, "TRUE"/"FALSE", error texts,
  // address texts; "ERROR" for a kind outside the enumeration.
  u16 ToString() const;
  u16 ToStringInvariant() const;

 private:
  [[noreturn]] void RaiseWrongType(TFormulaValueKind asked) const;
  void Check(TFormulaValueKind asked) const {
    if (Kind != asked) RaiseWrongType(asked);
  }
  u16 ToString(bool useCurrent) const;
  u16 AddressText(bool isRange) const;
};

}  // namespace moravex
