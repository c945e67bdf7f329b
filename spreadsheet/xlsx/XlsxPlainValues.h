// The plain forms of a cell's or a row's attribute texts and of a cell's value, read straight
// from the part's UTF-8 bytes.
//
// Nearly every such text in a sheet is a few ASCII digits, a decimal number, a column's
// letters or "false". Widening each to UTF-16 only to hand it to the general conversions
// costs more than reading it. Each routine here accepts only a form whose meaning is beyond
// doubt and then gives exactly what the general conversion of the decoded text gives;
// anything else (blanks, signs, exponents, other letters, characters past ASCII, too many
// digits) it refuses with false, and the caller converts the text as before, which also
// raises for what is no value.
#pragma once

#include <cstdint>
#include <string_view>

namespace moravex::XlsxPlainValues {

// 1 to 18 digits "0"-"9" and nothing else: their value, as Convert::ToInt64 reads them;
// for the part's bytes and for text already in UTF-16 alike.
bool TryDigits(std::string_view s, int64_t& value);
bool TryDigits(std::u16string_view s, int64_t& value);

// [-]digits[.digits] with 1 to 15 digits in all, not minus zero: the number as
// Convert::ToDouble reads it with "." as the decimal point. The digits and the power of ten
// are both exact doubles, so the one division rounds correctly, as that reading does.
bool TryDecimal(std::string_view s, double& value);

// "0", "1", "false" and "true", as the workbook's Boolean reading takes them.
bool TryBoolean(std::string_view s, bool& value);

// One to three capital letters followed by a digit: the 1-based column of a cell
// reference, when it is at most maxColumn.
bool TryColumnLetters(std::string_view s, int32_t maxColumn, int32_t& column);

}  // namespace moravex::XlsxPlainValues
