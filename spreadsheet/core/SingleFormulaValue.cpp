/*
 * Implements the typed reads, equality and text of a tagged formula result. Every As* read first
 * passes the header's Check, which throws through RaiseWrongType using the KindNames table, so a
 * read never converts between kinds. Error codes are stored as doubles and leave that form by one
 * of two routes: ErrorValueFromNumber, which raises on a bad value, and StoredErrorCode, which
 * gives -1 and is used where comparison or text must not fail. Address texts are built by
 * AddressText from AddressA1, taking sheet names from each address's workbook. ToString picks
 * current or invariant settings once and dispatches on Kind.
 */
#include "spreadsheet/core/SingleFormulaValue.h"

#include <array>
#include <cmath>

#include "platform/Errors.h"
#include "spreadsheet/core/CellAddress.h"
#include "spreadsheet/core/ExcelFileQueries.h"
#include "spreadsheet/core/NumberConvert.h"
#include "spreadsheet/core/StringHelpers.h"
#include "spreadsheet/core/VadMath.h"
#include "spreadsheet/core/VadMessages.h"
#include "spreadsheet/core/ValueText.h"
#include "spreadsheet/core/VevoZedFormatSettings.h"

namespace moravex {

namespace {

// Indexed by the enum ordinal, so the order must match TFormulaValueKind from Empty = 0 through
// Average = 10.
constexpr std::array<const char16_t*, 11> KindNames = {
    u"Empty",   u"Number",     u"DateTime",    u"StringValue", u"Boolean", u"Error",
    u"MissingArg", u"CellAddress", u"CellRange", u"Range3D",     u"Average"};

// Fields are public, so an address list may be shorter than its kind implies; a missing
// address reads as the null address instead of past the array.
TAddress AddressAt(const std::vector<TAddress>& addresses, size_t i) {
  return i < addresses.size() ? addresses[i] : TAddress();
}

// The A1 text of one address; its workbook names the sheet. Without a workbook there is
// no sheet name to give, so the text has no sheet part.
u16 AddressA1(const TAddress& a) {
  if (a.Workbook == nullptr) return TCellAddress::Create(a.Row, a.Col, false, false).CellRef();
  return TCellAddress::Create(a.Workbook->GetSheetName(a.Sheet), a.Row, a.Col, false, false).CellRef();
}

}  // namespace

// The byte bound rejects codes that fit in 32 bits but not in one byte: 300.0 passes ToInt32 and
// then raises ERangeError here.
TVadFormulaErrorValue ErrorValueFromNumber(double d) {
  const int32_t code = Convert::ToInt32(d);  // NaN and range checked
  if (code < 0 || code > 255) throw ERangeError("Range check error");
  return static_cast<TVadFormulaErrorValue>(code);
}

int32_t StoredErrorCode(double d) {
  // NaN and infinities fail isfinite and give -1; 7.0 gives 7, and 256.0 gives -1.
  const double r = VadMath::Round(d);
  return std::isfinite(r) && r >= 0 && r <= 255 ? static_cast<int32_t>(r) : -1;
}

u16v FormulaValueKindName(TFormulaValueKind kind) {
  const auto i = static_cast<size_t>(kind);
  // A kind cast from a number outside the enumeration would index past the table, so it yields an
  // empty view.
  return i < KindNames.size() ? u16v(KindNames[i]) : u16v();
}

// Both addresses are kept even for CellAddress, whose text then reads "first, second".
TSingleFormulaValue::TSingleFormulaValue(const TAddress& a, const TAddress& b, bool isRange)
    : Kind(isRange ? TFormulaValueKind::CellRange : TFormulaValueKind::CellAddress), Addresses{a, b} {}

TSingleFormulaValue::TSingleFormulaValue(std::vector<TAddress> addresses, bool isRange)
    : Kind(isRange ? TFormulaValueKind::CellRange : TFormulaValueKind::CellAddress),
      Addresses(std::move(addresses)) {}

// No workbook is stored, so AsRange3D reads the corners back unchanged, but the text cannot name
// the sheets.
TSingleFormulaValue::TSingleFormulaValue(const TXls3DRange& range)
    : Kind(TFormulaValueKind::Range3D),
      Addresses{TAddress::Create(nullptr, range.Sheet1, range.Top, range.Left),
                TAddress::Create(nullptr, range.Sheet2, range.Bottom, range.Right)} {}

TSingleFormulaValue TSingleFormulaValue::FromDateTime(TDateTime dt) {
  TSingleFormulaValue v;
  v.Kind = TFormulaValueKind::DateTime;
  v.NumberValue = dt;
  return v;
}

TSingleFormulaValue TSingleFormulaValue::MissingArg() {
  TSingleFormulaValue v;
  v.Kind = TFormulaValueKind::MissingArg;
  return v;
}

// Assigning a fresh value resets the kind and every payload field in one step, so no old text or
// address list survives.
void TSingleFormulaValue::ClearValue() { *this = TSingleFormulaValue(); }

// The current kind comes first, then the requested one: AsNumber on a text gives "Formula value is
// of type StringValue and should be of type Number".
void TSingleFormulaValue::RaiseWrongType(TFormulaValueKind asked) const {
  throw EVevoZedCoreException(StringFormat(u"Formula value is of type {0} and should be of type {1}",
                                           {TFormatArg(FormulaValueKindName(Kind)),
                                            TFormatArg(FormulaValueKindName(asked))}));
}

double TSingleFormulaValue::AsNumber() const {
  Check(TFormulaValueKind::Number);
  return NumberValue;
}

TDateTime TSingleFormulaValue::AsDateTime() const {
  Check(TFormulaValueKind::DateTime);
  return NumberValue;
}

const u16& TSingleFormulaValue::AsString() const {
  Check(TFormulaValueKind::StringValue);
  return TextValue;
}

bool TSingleFormulaValue::AsBoolean() const {
  Check(TFormulaValueKind::Boolean);
  // Any nonzero stored number reads true, not only 1.
  return NumberValue != 0;
}

TVadFormulaErrorValue TSingleFormulaValue::AsError() const {
  Check(TFormulaValueKind::Error);
  // The conversion runs on every read, so an Error value whose NumberValue lies outside 0..255
  // raises here even though IsError is true.
  return ErrorValueFromNumber(NumberValue);
}

const std::vector<TAddress>& TSingleFormulaValue::AsCellAddress() const {
  Check(TFormulaValueKind::CellAddress);
  return Addresses;
}

const std::vector<TAddress>& TSingleFormulaValue::AsCellRange() const {
  Check(TFormulaValueKind::CellRange);
  return Addresses;
}

TXls3DRange TSingleFormulaValue::AsRange3D() const {
  Check(TFormulaValueKind::Range3D);
  // AddressAt lets a list with fewer than two entries read its missing corners as null addresses.
  const TAddress a = AddressAt(Addresses, 0);
  const TAddress b = AddressAt(Addresses, 1);
  // The first address supplies Sheet1, Top and Left and the second supplies Sheet2, Bottom and
  // Right, matching the Range3D constructor.
  return TXls3DRange::Create(a.Sheet, b.Sheet, a.Row, a.Col, b.Row, b.Col);
}

TAverageValue TSingleFormulaValue::AsAverage() const {
  Check(TFormulaValueKind::Average);
  return TAverageValue::Create(NumberValue, AverageCount);
}

// For a range, an odd index joins a corner to its partner with ':' and an even index starts the
// next range with ', '. Four addresses as a range give "A1:B2, C3:D4"; as plain addresses they
// give "A1, B2, C3, D4".
u16 TSingleFormulaValue::AddressText(bool isRange) const {
  u16 text;
  for (size_t i = 0; i < Addresses.size(); ++i) {
    if (i > 0) text += isRange && i % 2 == 1 ? u":" : u", ";
    text += AddressA1(Addresses[i]);
  }
  return text;
}

u16 TSingleFormulaValue::AsCellAddressString() const {
  Check(TFormulaValueKind::CellAddress);
  return AddressText(false);
}

u16 TSingleFormulaValue::AsCellRangeString() const {
  Check(TFormulaValueKind::CellRange);
  return AddressText(true);
}

u16 TSingleFormulaValue::AsRange3DString() const {
  // AsRange3D performs the kind check, so a value of any other kind raises before any text is
  // built; sheets are written as numbers.
  const TXls3DRange r = AsRange3D();
  u16 text(1, u'[');
  text += Convert::ToString(r.Sheet1);
  text += u':';
  text += Convert::ToString(r.Sheet2);
  text += u'!';
  text += TCellAddress::Create(r.Top, r.Left, false, false).CellRef();
  text += u':';
  text += TCellAddress::Create(r.Bottom, r.Right, false, false).CellRef();
  return text;
}

TSingleFormulaValue::operator int32_t() const {
  const double t = VadMath::Truncate(AsNumber());
  // NaN fails both comparisons, so the negated test rejects it as well. For example, -2.7 gives -2
  // and 3e9 raises.
  if (!(t >= INT32_MIN && t <= INT32_MAX)) throw ERangeError("Range check error");
  return static_cast<int32_t>(t);
}

bool operator==(const TSingleFormulaValue& a, const TSingleFormulaValue& b) {
  if (a.Kind != b.Kind) return false;
  switch (a.Kind) {
    case TFormulaValueKind::Empty:
    case TFormulaValueKind::MissingArg:
      return true;
    case TFormulaValueKind::Number:
    case TFormulaValueKind::DateTime:
      return a.NumberValue == b.NumberValue;
    case TFormulaValueKind::StringValue:
      return a.TextValue == b.TextValue;
    case TFormulaValueKind::Boolean:
      // Booleans compare by truth, so stored values of 1 and 2 are equal.
      return (a.NumberValue != 0) == (b.NumberValue != 0);
    case TFormulaValueKind::Error:
      // Uses the lenient code so damaged values compare without raising; two different
      // out-of-range codes both map to -1 and compare equal.
      return StoredErrorCode(a.NumberValue) == StoredErrorCode(b.NumberValue);
    case TFormulaValueKind::CellAddress:
    case TFormulaValueKind::CellRange:
      return a.Addresses == b.Addresses;
    case TFormulaValueKind::Range3D:
      // Only the six range fields are compared, so workbook pointers play no part.
      return a.AsRange3D() == b.AsRange3D();
    case TFormulaValueKind::Average:
      return a.NumberValue == b.NumberValue && a.AverageCount == b.AverageCount;
  }
  // Reached only for a kind outside the enumeration.
  return false;
}

u16 TSingleFormulaValue::ToString(bool useCurrent) const {
  // Only the Number and DateTime branches use these settings.
  const TFormatSettings& s = TVevoZedFormatSettings::Get(useCurrent).ActiveRecord();
  switch (Kind) {
    case TFormulaValueKind::Empty:
    case TFormulaValueKind::MissingArg:
      return u16();
    case TFormulaValueKind::Number:
      return GeneralNumberText(NumberValue, s);
    case TFormulaValueKind::DateTime:
      return DateTimeText(NumberValue, s);
    case TFormulaValueKind::StringValue:
      return TextValue;
    case TFormulaValueKind::Boolean:
      return VadBoolToStr(NumberValue != 0);
    case TFormulaValueKind::Error:
      return u16(TFormulaMessages::ErrString(StoredErrorCode(NumberValue)));
    case TFormulaValueKind::CellAddress:
      return AddressText(false);
    case TFormulaValueKind::CellRange:
      return AddressText(true);
    case TFormulaValueKind::Range3D:
      return AsRange3DString();
    case TFormulaValueKind::Average: {
      const TAverageValue avg = TAverageValue::Create(NumberValue, AverageCount);
      // Average uses its own current or invariant text rather than s.
      return useCurrent ? avg.ToString() : avg.ToStringInvariant();
    }
  }
  return u"ERROR";
}

// Public entry points; the flag chooses both the format settings and the text form of an Average.
u16 TSingleFormulaValue::ToString() const { return ToString(true); }
u16 TSingleFormulaValue::ToStringInvariant() const { return ToString(false); }

}  // namespace moravex
