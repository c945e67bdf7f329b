// Cell and formula values turned into the plain forms that calculation-side code and the
// XML writers accept: date-times as serial numbers, arrays as their first element, the
// number and the text of a cell value, and the Boolean of an XML attribute word.
#pragma once

#include <cstdint>

#include "platform/TextUtils.h"
#include "spreadsheet/core/CellValue.h"
#include "spreadsheet/core/FormulaValue.h"

namespace moravex {

namespace TExcelTypes {

// A date-time becomes its serial number in the given date system (core error 5 when it
// has none); every other value, a formula included, is copied.
TCellValue ConvertToAllowedObject(const TCellValue& value, bool dates1904);
// An array becomes its first element (Empty when it has none), a date-time its serial
// number, a missing argument the number 0; others are copied.
TFormulaValue ConvertToAllowedObject(const TFormulaValue& value, bool dates1904);
// A date-time becomes its serial number; others are copied.
TSingleFormulaValue ConvertToAllowedObject(const TSingleFormulaValue& value, bool dates1904);

// The number of a cell value, date-times as serials of the workbook's date system: a
// number gives kind 1 and errorCode 0xFF; an error kind 5, its code and 0; any other value
// its own kind, 0xFF, and 1 or 0 for a Boolean, 1 for a non-empty text, else 0.
double GetNumberFromObject(const TCellValue& value, bool dates1904, int32_t& kind, int32_t& errorCode);

}  // namespace TExcelTypes

namespace VadConvert {

// "" for Empty, "TRUE"/"FALSE" for a Boolean, else the value's simple text.
u16 ToString(const TCellValue& value);
u16 ToStringWithArrays(const TCellValue& value);
// Exactly "1", "true", "on" (true) or "0", "false", "off" (false); any other text,
// "TRUE" included, raises core error 1 with the text.
bool ToXlsxBoolean(u16v s);
// The same reading without raising: false (value untouched) where ToXlsxBoolean would raise.
bool TryToXlsxBoolean(u16v s, bool& value);

}  // namespace VadConvert

}  // namespace moravex
