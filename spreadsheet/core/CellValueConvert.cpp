/*
 * Bridges cell and formula values to plain forms. The ConvertToAllowedObject overloads replace
 * date-times by serial numbers in the date system chosen by dates1904, and the formula-value
 * overload also flattens arrays and missing arguments. GetNumberFromObject builds on them to
 * report a value's number, kind and error code. VadConvert turns values into text and reads XML
 * Boolean words.
 */
#include "spreadsheet/core/CellValueConvert.h"

#include "spreadsheet/core/CoreSwitch.h"
#include "spreadsheet/core/FormulaMessages.h"
#include "spreadsheet/core/VadDateTime.h"
#include "spreadsheet/core/VadMessages.h"

namespace moravex {

namespace TExcelTypes {

TCellValue ConvertToAllowedObject(const TCellValue& value, bool dates1904) {
  // The result is a Number, so the date-time kind is lost.
  if (value.IsDateTime()) return TCellValue(TVadDateTime::ToOADate(dates1904, value.AsDateTime()));
  return value;
}

TSingleFormulaValue ConvertToAllowedObject(const TSingleFormulaValue& value, bool dates1904) {
  if (value.IsDateTime()) return TSingleFormulaValue(TVadDateTime::ToOADate(dates1904, value.AsDateTime()));
  return value;
}

TFormulaValue ConvertToAllowedObject(const TFormulaValue& value, bool dates1904) {
  if (value.IsArray()) {
    // Only the first row is looked at, and only its first element is kept.
    const TSingleFormulaValueArray& first = value.Items()[0];
    if (first.empty()) return TFormulaValue();
    return TFormulaValue(ConvertToAllowedObject(first[0], dates1904));
  }
  // StorageKind is compared with the kind ordinals to check a non-array value's stored kind.
  if (value.StorageKind() == static_cast<int32_t>(TFormulaValueKind::DateTime))
    return TFormulaValue(TVadDateTime::ToOADate(dates1904, value.AsDateTime()));
  if (value.StorageKind() == static_cast<int32_t>(TFormulaValueKind::MissingArg)) return TFormulaValue(0.0);
  return value;
}

double GetNumberFromObject(const TCellValue& value, bool dates1904, int32_t& kind, int32_t& errorCode) {
  // Converting first means a date-time reports the Number kind and its serial.
  const TCellValue v = ConvertToAllowedObject(value, dates1904);
  kind = static_cast<int32_t>(v.Kind());
  // 0xFF marks no error and is replaced only on the Error path.
  errorCode = 0xFF;
  switch (v.Kind()) {
    case TCellValueKind::Number:
      return v.AsNumber();
    case TCellValueKind::Error:
      errorCode = static_cast<int32_t>(v.AsError());
      return 0;
    case TCellValueKind::Boolean:
      return v.AsBoolean() ? 1 : 0;
    case TCellValueKind::StringValue:
      return v.AsString().Text().empty() ? 0 : 1;
    default:
      return 0;
  }
}

}  // namespace TExcelTypes

namespace VadConvert {

u16 ToString(const TCellValue& value) {
  if (value.IsEmpty()) return u16();
  if (value.IsBoolean())
    return u16(TFormulaMessages::TokenString(value.AsBoolean() ? TFormulaToken::True : TFormulaToken::False));
  return value.ToSimpleString();
}

// No special cases: an empty value and a Boolean both go through ToSimpleString.
u16 ToStringWithArrays(const TCellValue& value) { return value.ToSimpleString(); }

bool ToXlsxBoolean(u16v s) {
  bool value = false;
  if (!TryToXlsxBoolean(s, value)) TVadMessages::ThrowException(TVadErr::InvalidCellValue, s);
  return value;
}

bool TryToXlsxBoolean(u16v s, bool& value) {
  // Each accepted word maps to its own case label; any other text reaches default and leaves value
  // unchanged.
  switch (CoreSwitch::HashToXlsxBoolean(s)) {
    case 2:   // "1"
    case 17:  // "on"
    case 86:  // "true"
      value = true;
      return true;
    case 1:   // "0"
    case 54:  // "false"
    case 69:  // "off"
      value = false;
      return true;
    default:
      return false;
  }
}

}  // namespace VadConvert

}  // namespace moravex
