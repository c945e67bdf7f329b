// A formula result that may also be an array of results, as array formulas and the
// calculation produce them.
//
// Empty, numbers, date-times, Booleans, errors and missing arguments are held directly
// (storage = their kind, no array). Any other single value has storage 7: a text is held
// directly too (formula text constants are common and a 1 x 1 array would cost two heap
// blocks each), the rarer kinds as a 1 x 1 array. Arrays have storage 8. A plain value: arrays are moved in or copied, never
// shared between two values.
#pragma once

#include <cstdint>
#include <vector>

#include "spreadsheet/core/SingleFormulaValue.h"

namespace moravex {

using TSingleFormulaValueArray = std::vector<TSingleFormulaValue>;
// Rows of values, Items[row][column], both 0-based.
using TFormulaValueArray2 = std::vector<TSingleFormulaValueArray>;

// A rows x cols array of Empty values.
TFormulaValueArray2 FormulaValueArrayCreate(int32_t rows, int32_t cols);
// A GetArrayLength(source, 0) x GetArrayLength(source, 1) copy; a short row of a ragged
// source leaves Empty values.
TFormulaValueArray2 FormulaValueArrayClone(const TFormulaValueArray2& source);
// Dimension 0: the row count, at least 1; dimension 1: the length of row 0, 0 without
// rows. Another dimension raises EVevoZedException "Dimension must be 0 or 1".
int32_t GetArrayLength(const TFormulaValueArray2& array, int32_t dimension);

class TFormulaValue {
 public:
  static constexpr int32_t StorageSingle = 7;
  static constexpr int32_t StorageArray = 8;

  // Empty.
  TFormulaValue() = default;
  // Implicit from the payload types on purpose, like the single values.
  TFormulaValue(double d) : FStorage(1), FNumber(d) {}  // NOLINT
  TFormulaValue(long double d) : TFormulaValue(static_cast<double>(d)) {}  // NOLINT
  TFormulaValue(int64_t i) : TFormulaValue(static_cast<double>(i)) {}  // NOLINT
  TFormulaValue(int32_t i) : TFormulaValue(static_cast<double>(i)) {}  // NOLINT
  TFormulaValue(bool b) : FStorage(4), FNumber(b ? 1.0 : 0.0) {}  // NOLINT
  TFormulaValue(TVadFormulaErrorValue e)  // NOLINT
      : FStorage(5), FNumber(static_cast<double>(static_cast<uint8_t>(e))) {}
  // A text is held directly, as SetSingleValue holds one, without a single value between.
  TFormulaValue(u16 text) : FStorage(StorageSingle), FText(std::move(text)) {}  // NOLINT
  TFormulaValue(const char16_t* text) : TFormulaValue(TSingleFormulaValue(text)) {}  // NOLINT
  TFormulaValue(const TAddress& a) : TFormulaValue(TSingleFormulaValue(a)) {}  // NOLINT
  TFormulaValue(const TAddress& a, const TAddress& b, bool isRange)
      : TFormulaValue(TSingleFormulaValue(a, b, isRange)) {}
  TFormulaValue(std::vector<TAddress> addresses, bool isRange)
      : TFormulaValue(TSingleFormulaValue(std::move(addresses), isRange)) {}
  TFormulaValue(const TAverageValue& a) : TFormulaValue(TSingleFormulaValue(a)) {}  // NOLINT
  // A direct kind is held directly, any other as a 1 x 1 array.
  TFormulaValue(TSingleFormulaValue v);  // NOLINT
  // Storage 8; the array is taken over.
  TFormulaValue(TFormulaValueArray2 items);  // NOLINT

  static TFormulaValue FromDateTime(TDateTime dt);
  static TFormulaValue Empty() { return TFormulaValue(); }
  static TFormulaValue MissingArg();
  // Storage 8 with a rows x cols array of Empty values.
  static TFormulaValue Create(int32_t rows, int32_t cols);

  int32_t StorageKind() const { return FStorage; }
  // The payload of a directly held value.
  double NumberValue() const { return FNumber; }
  // The array of storage 8 or of a non-text storage 7; no rows otherwise.
  const TFormulaValueArray2& Items() const { return FItems; }

  // Storage 7 holding v: a text directly, another kind as a 1 x 1 array.
  void SetSingleValue(TSingleFormulaValue v);
  // A directly held value whatever the indexes, else Items[row][col] (ERangeError
  // outside the array).
  TSingleFormulaValue GetItems(int32_t row, int32_t col) const;
  // Outside storage 8, (0, 0) replaces the whole value by v; otherwise Items[row][col].
  void SetItems(int32_t row, int32_t col, TSingleFormulaValue v);

  // 1 for a directly held value; rows (dimension 0) or columns of row 0 (dimension 1),
  // each at least 1. Another dimension raises "Dimension must be 0 or 1".
  int32_t GetLength(int32_t dimension) const;
  // The kind of the single value; an array that is not 1 x 1 raises "Formula value is an
  // array. Expecting simple type.".
  TFormulaValueKind GetValueType() const;
  bool HasValue() const;
  bool IsSingleValue() const;
  bool IsArray() const { return FStorage == StorageArray && !FItems.empty(); }

  bool IsEmpty() const;
  bool IsNumber() const { return IsDirectKind(TFormulaValueKind::Number); }
  bool IsDateTime() const { return IsDirectKind(TFormulaValueKind::DateTime); }
  bool IsBoolean() const { return IsDirectKind(TFormulaValueKind::Boolean); }
  bool IsError() const { return IsDirectKind(TFormulaValueKind::Error); }
  bool IsMissingArg() const { return IsDirectKind(TFormulaValueKind::MissingArg); }
  bool IsString() const { return IsSingleKind(TFormulaValueKind::StringValue); }
  bool IsCellAddress() const { return IsSingleKind(TFormulaValueKind::CellAddress); }
  bool IsCellRange() const { return IsSingleKind(TFormulaValueKind::CellRange); }
  bool IsRange3D() const { return IsSingleKind(TFormulaValueKind::Range3D); }
  bool IsAverage() const { return IsSingleKind(TFormulaValueKind::Average); }

  // Typed reads. A held value of another kind raises "Wrong formula type."; a 1 x 1 array
  // answers with its element's typed read; a larger array raises the array message.
  double AsNumber() const;
  TDateTime AsDateTime() const;
  bool AsBoolean() const;
  TVadFormulaErrorValue AsError() const;
  u16 AsString() const;
  std::vector<TAddress> AsCellAddress() const;
  std::vector<TAddress> AsCellRange() const;
  TXls3DRange AsRange3D() const;
  TAverageValue AsAverage() const;

  // Empty gives no rows, another direct value a 1 x 1 array, else a copy of the items
  // (moved out of a temporary).
  TFormulaValueArray2 AsArray() const&;
  TFormulaValueArray2 AsArray() &&;
  // AsArray when IsArray, else no rows.
  TFormulaValueArray2 TryAsArray() const;
  // The single value: a direct one, Empty for no items, else the 1 x 1 element.
  TSingleFormulaValue AsSingleValue() const;
  explicit operator TSingleFormulaValue() const { return AsSingleValue(); }

  // Value is 0 first. False for an array when !allowArray; Empty and MissingArg 0,
  // numbers, Booleans 1/0 and number texts (current settings) succeed; other kinds fail.
  bool TryToDouble(double& value, bool allowArray) const;

  // Direct values equal with the same storage and number. A direct and a held value are
  // equal only when the direct one is Empty and the other holds nothing or one Empty.
  // Held values compare their arrays element by element.
  friend bool operator==(const TFormulaValue& a, const TFormulaValue& b);

  // A single value's text, else "{(1, 2), (3, 4)}".
  u16 ToString() const;

 private:
  bool IsDirect() const;
  bool IsOneByOne() const { return FItems.size() == 1 && FItems[0].size() == 1; }
  bool IsDirectKind(TFormulaValueKind kind) const;
  // Storage 7 with its text in FText rather than in FItems.
  bool HoldsText() const { return FStorage == StorageSingle && FItems.empty(); }
  bool IsSingleKind(TFormulaValueKind kind) const {
    if (HoldsText()) return kind == TFormulaValueKind::StringValue;
    return IsOneByOne() && FItems[0][0].Kind == kind;
  }
  TSingleFormulaValue GetDirectValue() const;
  // The one held value of storage 7 or of a 1 x 1 array; a larger array raises the array
  // message. A copy, so a held text can answer too: only the rarer reads use it.
  TSingleFormulaValue CheckSingleValue() const;
  // A held text as storage 7 with a 1 x 1 array, the form the comparison rules are
  // written for.
  static TFormulaValue TextAsArray(const TFormulaValue& text);
  // The payload of a direct kind: read directly, or from the 1 x 1 element of an array.
  double CheckDirectValue(TFormulaValueKind kind) const;

  int32_t FStorage = 0;
  double FNumber = 0;
  TFormulaValueArray2 FItems;
  u16 FText;
};

}  // namespace moravex
