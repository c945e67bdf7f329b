/*
 * Implements a formula result held in one of three forms: a direct kind as a storage code plus a
 * double payload, a text in FText, or rows of single values in FItems. The constructors and
 * SetSingleValue choose the form. Most reads test IsDirect, then HoldsText, then fall to the
 * items, with CheckSingleValue rejecting any array that is not 1 x 1. Free helpers create, clone
 * and measure item arrays for Create and GetLength.
 */
#include "spreadsheet/core/FormulaValue.h"

#include "platform/Errors.h"
#include "spreadsheet/core/NumberConvert.h"
#include "spreadsheet/core/VevoZedException.h"
#include "spreadsheet/core/VevoZedFormatSettings.h"

namespace moravex {

namespace {

[[noreturn]] void RaiseWrongFormulaType() { throw EVevoZedException("Wrong formula type."); }
[[noreturn]] void RaiseDimension() { throw EVevoZedException("Dimension must be 0 or 1"); }
[[noreturn]] void RaiseIndex() { throw ERangeError("Range check error"); }

// Only codes 0, 1, 2, 4, 5 and 6 are direct; 7 and 8 are StorageSingle and StorageArray, and 3 is
// never direct.
bool IsDirectStorage(int32_t storage) {
  return storage == 0 || storage == 1 || storage == 2 || storage == 4 || storage == 5 || storage == 6;
}

bool IsDirectValueKind(TFormulaValueKind kind) { return IsDirectStorage(static_cast<int32_t>(kind)); }

// Holds nothing, or exactly one Empty value.
bool HoldsOnlyEmpty(const TFormulaValueArray2& items) {
  return items.empty() || (items.size() == 1 && items[0].size() == 1 && items[0][0].IsEmpty());
}

// Element [0][0] exists and is Empty.
bool FirstIsEmpty(const TFormulaValueArray2& items) {
  return !items.empty() && !items[0].empty() && items[0][0].IsEmpty();
}

}  // namespace

// Negative counts raise ERangeError; Create(2, 3) gives two rows of three Empty values, and 0 rows
// gives an empty outer vector.
TFormulaValueArray2 FormulaValueArrayCreate(int32_t rows, int32_t cols) {
  if (rows < 0 || cols < 0) RaiseIndex();
  return TFormulaValueArray2(static_cast<size_t>(rows), TSingleFormulaValueArray(static_cast<size_t>(cols)));
}

TFormulaValueArray2 FormulaValueArrayClone(const TFormulaValueArray2& source) {
  // The sizes come from GetArrayLength, so an empty source clones to one row of 0 columns. The
  // column count is taken from row 0, so longer later rows are cut.
  TFormulaValueArray2 result = FormulaValueArrayCreate(GetArrayLength(source, 0), GetArrayLength(source, 1));
  for (size_t r = 0; r < result.size() && r < source.size(); ++r)
    for (size_t c = 0; c < result[r].size() && c < source[r].size(); ++c) result[r][c] = source[r][c];
  return result;
}

int32_t GetArrayLength(const TFormulaValueArray2& array, int32_t dimension) {
  // An empty array still reports 1 row, the same floor that GetLength applies.
  if (dimension == 0) return array.empty() ? 1 : static_cast<int32_t>(array.size());
  if (dimension == 1) return array.empty() ? 0 : static_cast<int32_t>(array[0].size());
  RaiseDimension();
}

TFormulaValue::TFormulaValue(TSingleFormulaValue v) {
  // Only the kind and the number are kept for a direct kind; v's other fields are dropped.
  if (IsDirectValueKind(v.Kind)) {
    FStorage = static_cast<int32_t>(v.Kind);
    FNumber = v.NumberValue;
  } else {
    SetSingleValue(std::move(v));
  }
}

TFormulaValue::TFormulaValue(TFormulaValueArray2 items) : FStorage(StorageArray), FItems(std::move(items)) {}

TFormulaValue TFormulaValue::FromDateTime(TDateTime dt) {
  TFormulaValue v(dt);
  // Storage is forced to 2 after construction so the same payload reads as a date-time, whatever
  // storage the constructor picked.
  v.FStorage = 2;
  return v;
}

TFormulaValue TFormulaValue::MissingArg() {
  TFormulaValue v;
  v.FStorage = 6;
  return v;
}

TFormulaValue TFormulaValue::Create(int32_t rows, int32_t cols) {
  return TFormulaValue(FormulaValueArrayCreate(rows, cols));
}

void TFormulaValue::SetSingleValue(TSingleFormulaValue v) {
  FStorage = StorageSingle;
  // Resetting FNumber keeps a previous direct payload from lingering once the storage is 7.
  FNumber = 0;
  if (v.Kind == TFormulaValueKind::StringValue) {
    // Clearing the items makes HoldsText true, which is how storage 7 marks a text held in FText.
    FItems.clear();
    FText = std::move(v.TextValue);
    return;
  }
  FText.clear();
  FItems.assign(1, TSingleFormulaValueArray(1));
  FItems[0][0] = std::move(v);
}

TFormulaValue TFormulaValue::TextAsArray(const TFormulaValue& text) {
  TFormulaValue v;
  v.FStorage = StorageSingle;
  // The result keeps FText empty and has one item, so HoldsText is false for it and the array
  // rules apply.
  v.FItems.assign(1, TSingleFormulaValueArray(1, TSingleFormulaValue(text.FText)));
  return v;
}

bool TFormulaValue::IsDirect() const { return IsDirectStorage(FStorage); }

TSingleFormulaValue TFormulaValue::GetDirectValue() const {
  // Only a direct storage can be rebuilt from the kind and the payload alone.
  if (!IsDirect()) throw EVevoZedException("Internal Error.");
  TSingleFormulaValue v;
  v.Kind = static_cast<TFormulaValueKind>(FStorage);
  v.NumberValue = FNumber;
  return v;
}

TSingleFormulaValue TFormulaValue::CheckSingleValue() const {
  if (HoldsText()) return TSingleFormulaValue(FText);
  // Storage 8 with no rows also fails IsOneByOne and raises here; AsSingleValue checks for that
  // case before calling.
  if (!IsOneByOne()) throw EVevoZedException("Formula value is an array. Expecting simple type.");
  return FItems[0][0];
}

TSingleFormulaValue TFormulaValue::GetItems(int32_t row, int32_t col) const {
  // A direct value ignores the indexes: GetItems(5, 5) on the number 3 returns 3.
  if (IsDirect()) return GetDirectValue();
  if (HoldsText()) {
    if (row != 0 || col != 0) RaiseIndex();
    return TSingleFormulaValue(FText);
  }
  if (row < 0 || static_cast<size_t>(row) >= FItems.size()) RaiseIndex();
  const TSingleFormulaValueArray& line = FItems[static_cast<size_t>(row)];
  if (col < 0 || static_cast<size_t>(col) >= line.size()) RaiseIndex();
  return line[static_cast<size_t>(col)];
}

void TFormulaValue::SetItems(int32_t row, int32_t col, TSingleFormulaValue v) {
  // For a direct or held value, any index other than (0, 0) falls to the bound checks on empty
  // FItems and raises.
  if (FStorage != StorageArray && row == 0 && col == 0) {
    *this = TFormulaValue(std::move(v));
    return;
  }
  if (row < 0 || static_cast<size_t>(row) >= FItems.size()) RaiseIndex();
  TSingleFormulaValueArray& line = FItems[static_cast<size_t>(row)];
  if (col < 0 || static_cast<size_t>(col) >= line.size()) RaiseIndex();
  line[static_cast<size_t>(col)] = std::move(v);
}

int32_t TFormulaValue::GetLength(int32_t dimension) const {
  if (dimension != 0 && dimension != 1) RaiseDimension();
  if (IsDirect()) return 1;
  // A held text has no items, so this gives 1 rows and 0 columns, which is floored to 1 x 1.
  const int32_t n = GetArrayLength(FItems, dimension);
  return n < 1 ? 1 : n;
}

TFormulaValueKind TFormulaValue::GetValueType() const {
  if (IsDirect()) return static_cast<TFormulaValueKind>(FStorage);
  if (HoldsText()) return TFormulaValueKind::StringValue;
  // Storage 8 with no rows, or an array larger than 1 x 1, raises inside CheckSingleValue.
  return CheckSingleValue().Kind;
}

bool TFormulaValue::HasValue() const {
  // Storage 0 is Empty, the one direct kind without a value.
  if (IsDirect()) return FStorage != 0;
  if (HoldsText()) return true;
  return CheckSingleValue().HasValue();
}

// This is true for every direct value and every held text, because both leave FItems empty.
bool TFormulaValue::IsSingleValue() const { return FItems.empty() || IsOneByOne(); }

bool TFormulaValue::IsEmpty() const {
  // Storage 8 with no rows counts as Empty, as does storage 0 or a 1 x 1 array whose element is
  // Empty.
  if (FStorage == StorageArray && FItems.empty()) return true;
  return IsDirectKind(TFormulaValueKind::Empty);
}

bool TFormulaValue::IsDirectKind(TFormulaValueKind kind) const {
  // For storage 7 only the code is compared, so a held text or a rarer kind never matches a direct
  // kind; storage 8 looks at its 1 x 1 element.
  if (FStorage != StorageArray) return FStorage == static_cast<int32_t>(kind);
  return IsSingleKind(kind);
}

double TFormulaValue::CheckDirectValue(TFormulaValueKind kind) const {
  if (FStorage != StorageArray) {
    // A Boolean read with AsNumber raises here rather than giving 1, and so does any storage 7
    // value.
    if (FStorage != static_cast<int32_t>(kind)) RaiseWrongFormulaType();
    return FNumber;
  }
  // Only storage 8 gets here; an element of another kind raises inside its own typed read.
  const TSingleFormulaValue& v = CheckSingleValue();
  switch (kind) {
    case TFormulaValueKind::Number:
      return v.AsNumber();
    case TFormulaValueKind::DateTime:
      return v.AsDateTime();
    case TFormulaValueKind::Boolean:
      return v.AsBoolean() ? 1.0 : 0.0;
    case TFormulaValueKind::Error:
      return static_cast<double>(static_cast<uint8_t>(v.AsError()));
    default:
      // RaiseWrongFormulaType never returns, so the switch needs no trailing return.
      RaiseWrongFormulaType();
  }
}

double TFormulaValue::AsNumber() const { return CheckDirectValue(TFormulaValueKind::Number); }
TDateTime TFormulaValue::AsDateTime() const { return CheckDirectValue(TFormulaValueKind::DateTime); }
bool TFormulaValue::AsBoolean() const { return CheckDirectValue(TFormulaValueKind::Boolean) != 0; }

TVadFormulaErrorValue TFormulaValue::AsError() const {
  // The payload is the error byte, which is turned back into the enum.
  return ErrorValueFromNumber(CheckDirectValue(TFormulaValueKind::Error));
}

u16 TFormulaValue::AsString() const {
  // A held text is returned directly, without building a single value.
  if (HoldsText()) return FText;
  return CheckSingleValue().AsString();
}
std::vector<TAddress> TFormulaValue::AsCellAddress() const { return CheckSingleValue().AsCellAddress(); }
std::vector<TAddress> TFormulaValue::AsCellRange() const { return CheckSingleValue().AsCellRange(); }
TXls3DRange TFormulaValue::AsRange3D() const { return CheckSingleValue().AsRange3D(); }
TAverageValue TFormulaValue::AsAverage() const { return CheckSingleValue().AsAverage(); }

TFormulaValueArray2 TFormulaValue::AsArray() const& {
  // Empty gives no rows, and that converts back to storage 8 with no rows, which IsEmpty also
  // counts as Empty.
  if (FStorage == 0) return {};
  if (IsDirect()) return TFormulaValueArray2(1, TSingleFormulaValueArray(1, GetDirectValue()));
  if (HoldsText()) return TFormulaValueArray2(1, TSingleFormulaValueArray(1, TSingleFormulaValue(FText)));
  return FItems;
}

TFormulaValueArray2 TFormulaValue::AsArray() && {
  // Direct values own nothing to move, so they take the copying overload, including its no-rows
  // answer for Empty.
  if (IsDirect()) return static_cast<const TFormulaValue&>(*this).AsArray();
  if (HoldsText()) return TFormulaValueArray2(1, TSingleFormulaValueArray(1, TSingleFormulaValue(std::move(FText))));
  return std::move(FItems);
}

// IsArray needs storage 8 with rows, so a 1 x 1 array held under storage 7 gives no rows here.
TFormulaValueArray2 TFormulaValue::TryAsArray() const { return IsArray() ? AsArray() : TFormulaValueArray2(); }

TSingleFormulaValue TFormulaValue::AsSingleValue() const {
  if (IsDirect()) return GetDirectValue();
  if (HoldsText()) return TSingleFormulaValue(FText);
  // Storage 8 with no rows reads as Empty here instead of raising in CheckSingleValue.
  if (FItems.empty()) return TSingleFormulaValue();
  return CheckSingleValue();
}

bool TFormulaValue::TryToDouble(double& value, bool allowArray) const {
  value = 0;
  // IsArray is also true for a 1 x 1 array of storage 8, so disallowing arrays rejects that as
  // well.
  if (!allowArray && IsArray()) return false;
  switch (GetValueType()) {
    case TFormulaValueKind::Empty:
    case TFormulaValueKind::MissingArg:
      return true;
    case TFormulaValueKind::Number:
      value = AsNumber();
      return true;
    case TFormulaValueKind::Boolean:
      value = AsBoolean() ? 1 : 0;
      return true;
    case TFormulaValueKind::StringValue:
      return TryStrToFloatEx(AsString(), value, TVevoZedFormatSettings::Current().ActiveRecord());
    // Date-times, errors, addresses, ranges and averages fail and leave the value at 0.
    default:
      return false;
  }
}

bool operator==(const TFormulaValue& a, const TFormulaValue& b) {
  const bool aDirect = a.IsDirect();
  const bool bDirect = b.IsDirect();
  // Number 1 and Boolean true differ, because their storages are 1 and 4.
  if (aDirect && bDirect) return a.FStorage == b.FStorage && a.FNumber == b.FNumber;
  // A held text compares as the 1 x 1 array it stands for; equality is rare enough to
  // build that array rather than repeat every rule below for texts.
  if (a.HoldsText()) return TFormulaValue::TextAsArray(a) == b;
  if (b.HoldsText()) return a == TFormulaValue::TextAsArray(b);
  // A direct value has no items to compare: only Empty can stand for "holds nothing".
  if (aDirect) return a.FStorage == 0 && HoldsOnlyEmpty(b.FItems);
  if (bDirect) return b.FStorage == 0 && HoldsOnlyEmpty(a.FItems);
  // An empty array equals one whose [0][0] is Empty, even when the other array is 2 x 2.
  if (a.FItems.empty()) return b.FItems.empty() || FirstIsEmpty(b.FItems);
  if (b.FItems.empty()) return FirstIsEmpty(a.FItems);
  // This compares element by element with the single-value equality, so arrays of different shapes
  // are unequal.
  return a.FItems == b.FItems;
}

u16 TFormulaValue::ToString() const {
  if (IsDirect()) return GetDirectValue().ToString();
  if (HoldsText()) return TSingleFormulaValue(FText).ToString();
  // A 1 x 1 array prints as its element, without braces; storage 8 with no rows prints as "{}".
  if (IsOneByOne()) return FItems[0][0].ToString();
  u16 text = u"{";
  for (size_t r = 0; r < FItems.size(); ++r) {
    if (r > 0) text += u", ";
    text += u"(";
    for (size_t c = 0; c < FItems[r].size(); ++c) {
      if (c > 0) text += u", ";
      text += FItems[r][c].ToString();
    }
    text += u")";
  }
  return text + u"}";
}

}  // namespace moravex
