/*
 * Implements TCellValue, a tagged value whose kind decides which fields count. FNumber carries
 * numbers, date-times, Booleans (nonzero is true) and error codes; FText holds the text of a
 * string or formula; FResult and FSpan matter only for a formula. Typed accessors go through
 * Check, which raises on any other kind, and text output goes through PlainText with the current
 * or invariant settings. CompareCellValues swaps each formula for its cached result via SortValue,
 * ranks kinds with SortRank and compares within a rank.
 */
#include "spreadsheet/core/CellValue.h"

#include <array>
#include <optional>

#include "platform/Errors.h"
#include "spreadsheet/core/FormulaMessages.h"
#include "spreadsheet/core/NumberConvert.h"
#include "spreadsheet/core/StringHelpers.h"
#include "spreadsheet/core/VadMessages.h"
#include "spreadsheet/core/ValueText.h"
#include "spreadsheet/core/VevoZedFormatSettings.h"
#include "spreadsheet/core/VevoZedHash.h"

namespace moravex {

namespace {

// Indexed by the enumeration's ordinal, so the order must follow TCellValueKind.
constexpr std::array<const char16_t*, 7> KindNames = {u"Empty",   u"Number", u"DateTime", u"StringValue",
                                                      u"Boolean", u"Error",  u"Formula"};

// The place of a kind in the sort order; a date-time sorts among the numbers.
int SortRank(TCellValueKind kind) {
  switch (kind) {
    case TCellValueKind::Number:
    case TCellValueKind::DateTime:
      return 0;
    case TCellValueKind::StringValue:
      return 1;
    case TCellValueKind::Boolean:
      return 2;
    case TCellValueKind::Error:
      return 3;
    case TCellValueKind::Empty:
      return 4;
    // Formula also ranks -1, but CompareCellValues replaces formulas before ranking, so only an
    // out-of-range kind gets it.
    default:
      return -1;
  }
}

// Reduces a difference to -1, 0 or 1.
int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

}  // namespace

u16v CellValueKindName(TCellValueKind kind) {
  // A negative kind converts to a huge size_t and fails the bound check too, giving an empty name.
  const auto i = static_cast<size_t>(kind);
  return i < KindNames.size() ? u16v(KindNames[i]) : u16v();
}

TCellValue::TCellValue(const TFormula& formula)
    : FKind(TCellValueKind::Formula), FText(formula.Text), FResult(formula.Result), FSpan(formula.Span) {}

TCellValue::TCellValue(const TSingleFormulaValue& v) {
  // Most kinds assign a temporary built by the matching constructor; Error keeps the stored number
  // as it is.
  switch (v.Kind) {
    case TFormulaValueKind::Number:
      *this = TCellValue(v.NumberValue);
      break;
    case TFormulaValueKind::DateTime:
      *this = FromDateTime(v.NumberValue);
      break;
    case TFormulaValueKind::StringValue:
      *this = TCellValue(v.TextValue);
      break;
    // Any nonzero number is true.
    case TFormulaValueKind::Boolean:
      *this = TCellValue(v.NumberValue != 0);
      break;
    case TFormulaValueKind::Error:
      FKind = TCellValueKind::Error;
      FNumber = v.NumberValue;
      break;
    // A cell address result is stored as the text of its addresses.
    case TFormulaValueKind::CellAddress:
      *this = TCellValue(v.AsCellAddressString());
      break;
    default:  // Empty, MissingArg and the kinds a cell cannot show
      break;
  }
}

TCellValue TCellValue::FromDateTime(TDateTime dt) {
  // Built as a Number first, then relabelled; the stored number is the date-time itself.
  TCellValue v(dt);
  v.FKind = TCellValueKind::DateTime;
  return v;
}

void TCellValue::ClearValue() {
  FKind = TCellValueKind::Empty;
  FNumber = 0;
  FText.Clear();
  FResult.ClearValue();
  FSpan.SetRowSpan(0);
  FSpan.SetColSpan(0);
  FSpan.SetIsTopLeft(false);
}

void TCellValue::RaiseWrongKind(TCellValueKind asked) const {
  throw EVevoZedCoreException(
      StringFormat(u"The TCellValue contains a {0} and it can't be automatically converted to {1}",
                   {TFormatArg(CellValueKindName(FKind)), TFormatArg(CellValueKindName(asked))}));
}

double TCellValue::AsNumber() const {
  Check(TCellValueKind::Number);
  return FNumber;
}

TDateTime TCellValue::AsDateTime() const {
  Check(TCellValueKind::DateTime);
  return FNumber;
}

const TRichString& TCellValue::AsString() const {
  Check(TCellValueKind::StringValue);
  return FText;
}

bool TCellValue::AsBoolean() const {
  Check(TCellValueKind::Boolean);
  return FNumber != 0;
}

TVadFormulaErrorValue TCellValue::AsError() const {
  Check(TCellValueKind::Error);
  return ErrorValueFromNumber(FNumber);
}

TFormula TCellValue::AsFormula() const {
  Check(TCellValueKind::Formula);
  // A new formula is built from the plain text, so runs in FText are dropped, while the cached
  // result and span are copied.
  return TFormula::Create(FText.ToString(), FResult, FSpan);
}

TSingleFormulaValue TCellValue::ToSingleFormulaValue() const {
  TSingleFormulaValue v;
  switch (FKind) {
    case TCellValueKind::Number:
    case TCellValueKind::DateTime:
    case TCellValueKind::Boolean:
    case TCellValueKind::Error:
      // The ordinals of these kinds are the same in both enumerations.
      v.Kind = static_cast<TFormulaValueKind>(FKind);
      v.NumberValue = FNumber;
      return v;
    case TCellValueKind::StringValue:
      return TSingleFormulaValue(FText.ToString());
    case TCellValueKind::Formula:
      // A formula yields only its cached result; its text and span are lost.
      return FResult;
    default:
      // Empty gives a default-constructed value.
      return v;
  }
}

u16 TCellValue::PlainText(bool useCurrent) const {
  // The settings record chosen by useCurrent feeds the number and date-time texts.
  const TFormatSettings& s = TVevoZedFormatSettings::Get(useCurrent).ActiveRecord();
  switch (FKind) {
    case TCellValueKind::Empty:
      return u16();
    case TCellValueKind::Number:
      return GeneralNumberText(FNumber, s);
    case TCellValueKind::DateTime:
      return DateTimeText(FNumber, s);
    case TCellValueKind::StringValue:
      return FText.ToString();
    case TCellValueKind::Boolean:
      return VadBoolToStr(FNumber != 0);
    case TCellValueKind::Error:
      // The stored number is turned into an error code before its text is looked up.
      return u16(TFormulaMessages::ErrString(StoredErrorCode(FNumber)));
    case TCellValueKind::Formula:
      return useCurrent ? FResult.ToString() : FResult.ToStringInvariant();
  }
  // Reached only for a kind outside the enumeration, since every listed kind returns.
  return u"ERROR";
}

// A text keeps its runs; every other kind goes through PlainText and so has none.
TRichString TCellValue::ToString() const { return IsString() ? FText : TRichString(PlainText(true)); }
u16 TCellValue::ToSimpleString() const { return PlainText(true); }
TRichString TCellValue::ToStringInvariant() const { return IsString() ? FText : TRichString(PlainText(false)); }

bool operator==(const TCellValue& a, const TCellValue& b) {
  if (a.FKind != b.FKind) return false;
  switch (a.FKind) {
    case TCellValueKind::Empty:
      return true;
    case TCellValueKind::Number:
    case TCellValueKind::DateTime:
      return a.FNumber == b.FNumber;
    case TCellValueKind::StringValue:
      return a.FText == b.FText;
    case TCellValueKind::Boolean:
      // Booleans compare by truth, so stored numbers 1 and 2 would be equal.
      return (a.FNumber != 0) == (b.FNumber != 0);
    case TCellValueKind::Error:
      return StoredErrorCode(a.FNumber) == StoredErrorCode(b.FNumber);
    case TCellValueKind::Formula:
      // The formula texts compare as plain strings, so runs in them do not count.
      return a.FSpan == b.FSpan && a.FText.ToString() == b.FText.ToString();
  }
  return false;
}

int32_t TCellValue::GetHashCode() const {
  switch (FKind) {
    case TCellValueKind::Empty:
      // A fixed value for every empty cell, matching equality, where all empty values are equal.
      return 17;
    case TCellValueKind::Number:
    case TCellValueKind::DateTime:
      return HashCoder::Hash(FNumber);
    case TCellValueKind::StringValue:
    case TCellValueKind::Formula:
      // Both hash the plain text only; for formulas this agrees with equality, which also compares
      // plain text.
      return HashCoder::Hash(u16v(FText.ToString()));
    case TCellValueKind::Boolean:
      return HashCoder::Hash(FNumber != 0);
    case TCellValueKind::Error:
      // Errors hash their code, as equality compares it, not the raw stored number.
      return HashCoder::Hash(static_cast<int64_t>(StoredErrorCode(FNumber)));
  }
  return 0;
}

namespace {

// A formula sorts as its cached result; any other value as itself. The storage is only
// filled for a formula, so comparing plain values copies nothing.
const TCellValue& SortValue(const TCellValue& v, std::optional<TCellValue>& storage) {
  if (!v.IsFormula()) return v;
  // The cached result becomes a plain TCellValue through the TSingleFormulaValue constructor, so
  // its kind is never Formula; it lives in the caller's optional, so the returned reference stays
  // valid.
  return storage.emplace(v.ToSingleFormulaValue());
}

}  // namespace

int CompareCellValues(const TCellValue& a, const TCellValue& b) {
  // The optionals are declared before the references bound into them and outlive the comparison.
  std::optional<TCellValue> sa, sb;
  const TCellValue& x = SortValue(a, sa);
  const TCellValue& y = SortValue(b, sb);

  const int rx = SortRank(x.Kind());
  const int ry = SortRank(y.Kind());
  if (rx < 0 || ry < 0) return 0;  // a kind outside the enumeration has no place
  // Different ranks decide alone: a number against an empty value is rank 0 against 4, giving -1.
  if (rx != ry) return rx < ry ? -1 : 1;
  switch (rx) {
    case 0:
      // A number and a date-time share rank 0 and compare by their stored numbers.
      return CompareToValues(x.NumberValue(), y.NumberValue());
    case 1:
      // Mode 3: the current locale's collation ignoring case; a text of one control
      // character, on either side, compares by its code.
      return String_Compare(x.AsString().ToString(), y.AsString().ToString(), 3);
    case 2:
      // False sorts before true: false minus true is -1.
      return Sign(static_cast<int>(x.AsBoolean()) - static_cast<int>(y.AsBoolean()));
    case 3:
      // Errors order by their error codes, not by the raw numbers.
      return CompareToValues(StoredErrorCode(x.NumberValue()), StoredErrorCode(y.NumberValue()));
    default:
      return 0;
  }
}

int32_t GetArrayLength(const std::vector<std::vector<TCellValue>>& array, int32_t dimension) {
  if (dimension == 0) return static_cast<int32_t>(array.size());
  // Only row 0 is measured; later rows of other lengths are not looked at.
  if (dimension == 1) return array.empty() ? 0 : static_cast<int32_t>(array[0].size());
  return 0;
}

}  // namespace moravex
