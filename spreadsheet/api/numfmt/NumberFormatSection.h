// Rendering of the section of a format that applies to a number: colour, locale and other
// bracket blocks, literal text, dates and times, digit placeholders, the text placeholder,
// and whether the result gets a minus sign. The literal rules serve the text section of
// strings as well.
#pragma once

#include <cstdint>

#include "platform/FormatSettings.h"
#include "platform/TextUtils.h"
#include "spreadsheet/api/numfmt/AdaptativeFormats.h"
#include "spreadsheet/api/numfmt/UIColor.h"

namespace moravex {
class TExcelFileQueries;
}

namespace moravex::TVadNumberFormat {

// The text of section for v (the serial number for a date-time). omitMinus: the section
// itself stands for the sign (the negative section). Every position of the section is
// visited at most once, so malformed sections end; a character nothing recognises makes
// the whole section show as the General text of the number.
u16 FormatNumber(const TExcelFileQueries* workbook, bool omitMinus, u16v section, double v, bool dates1904,
                 TUIColor& color, bool& hasDate, bool& hasTime, int32_t& percentCount,
                 TAdaptativeFormats& adaptive);

// The same with upperSection, the section upper-cased by UpperSection, already at hand.
u16 FormatNumber(const TExcelFileQueries* workbook, bool omitMinus, u16v section, u16v upperSection, double v,
                 bool dates1904, TUIColor& color, bool& hasDate, bool& hasTime, int32_t& percentCount,
                 TAdaptativeFormats& adaptive);

// The section upper-cased unit by unit with the invariant (simple) mapping, so that a
// position holds in both texts.
u16 UpperSection(u16v section);

// A colour block at the very start of section ("[Red]", "[Color10]"): sets color and
// returns the position after it; 0 when there is none (an unknown block is left to the
// other recognisers). Numbered colours need a workbook and a number within its palette.
int32_t CheckColor(const TExcelFileQueries* workbook, u16v section, TUIColor& color);
// Whether an upper-cased bracket content may name a colour: a named colour, or "COLOR" and
// 1 to 3 digits (whether the palette has that entry is the workbook's to say).
bool IsColorName(u16v upperName);

// A bracket block "[...]" at position: skipped whole; one that starts with "[$" first
// appends its text up to the first "-" or the "]". A "[" with no "]" after it is left.
bool CheckOptional(u16v section, int32_t& position, u16& result);

// One literal at position: a plain literal character, "\x", "*x" (only the fill's place is
// recorded: the text holds no fill character), "_x" (a space), or quoted text. Returns
// whether the position moved.
bool CheckLiteral(u16v section, int32_t& position, u16& result, TAdaptativeFormats& adaptive);

// Appends the text between the double quote at openIndex and the next one (or the end);
// returns the index of the closing quote, or the length of section when there is none.
int32_t AdvanceQuote(u16v section, int32_t openIndex, u16& result);

// The general text of a number inside a section: 15 significant digits, "E-5" / "E20"
// beyond the positional range, the decimal separator of settings; "#NUM!" for infinity
// and NaN.
u16 SectionGeneralText(double v, const TFormatSettings& settings);

// Whether the minus sign stays off: the text placeholder was shown, the section stands
// for the sign, a date or time shows in the 1900 system, or no digit but zeros showed.
bool NeedsToAvoidNegSign(bool omitMinus, bool dates1904, bool hasDate, bool noNumber, bool textPlaceholder,
                         bool hasTime);

}  // namespace moravex::TVadNumberFormat
