// The number-format engine: the text a cell displays for its value and the number-format
// string of its cell format ("#,##0.00", "0%;[Red]-0%", "d/m/yyyy", "" for General).
//
// Every operation is stateless (the last formats parsed are kept per thread, which changes
// nothing but speed) and never raises: a format it cannot follow falls back to
// the number's general text, "#NUM!" or "###################" (19 "#"), as a spreadsheet
// shows such cells. Separators, names and patterns come from the settings in force for the
// calling thread (TVevoZedFormatSettings::Current(); tests install explicit ones with
// TCurrentSettingsScope); a locale block inside a section ("[$-407]") changes names and
// patterns for that section only, never the separators.
//
// The workbook may be nullptr: then zeros show, dates count in the 1900 system and
// numbered colours ("[Color10]") are not recognised.
#pragma once

#include <cstdint>

#include "platform/TextUtils.h"
#include "spreadsheet/api/numfmt/AdaptativeFormats.h"
#include "spreadsheet/api/numfmt/UIColor.h"
#include "spreadsheet/core/CellValue.h"
#include "spreadsheet/core/RichString.h"
#include "spreadsheet/core/ValueText.h"

namespace moravex {
class TExcelFileQueries;
}

namespace moravex::TVadNumberFormat {

struct TParsedFormat;

// The simplest form: the displayed text of value under format. Starts from the empty
// colour and drops every side output.
u16 FormatValue(const TCellValue& value, u16v format, const TExcelFileQueries* workbook);

// The text export's form. color is overwritten only when the applied section starts with
// a colour block. A string with formatting runs keeps them unless the format rewrites text.
TRichString FormatValue(const TCellValue& value, u16v format, TUIColor& color,
                        const TExcelFileQueries* workbook);
// Also tells whether the applied section showed a date part, a time part.
TRichString FormatValue(const TCellValue& value, u16v format, TUIColor& color,
                        const TExcelFileQueries* workbook, bool& hasDate, bool& hasTime);
// Also the fill and width-space positions of the result.
TRichString FormatValue(const TCellValue& value, u16v format, TUIColor& color,
                        const TExcelFileQueries* workbook, bool& hasDate, bool& hasTime,
                        TAdaptativeFormats& adaptive);
// Every output: also the number of "%" placeholders met. A formula shows its cached result.
TRichString FormatValue(const TCellValue& value, u16v format, TUIColor& color,
                        const TExcelFileQueries* workbook, bool& hasDate, bool& hasTime,
                        int32_t& percentCount, TAdaptativeFormats& adaptive);

// The text of the export's form, FormatValue(value, format.Sections.Format, color,
// workbook).ToString(), into out (its content replaced). format comes from ParsedFormat:
// a save parses each cell format once and renders every cell into one buffer it reuses,
// so a plain number or date costs no heap block.
void FormatValueInto(const TCellValue& value, const TParsedFormat& format, TUIColor& color,
                     const TExcelFileQueries* workbook, u16& out);

// The same for a number value, FormatValueInto(TCellValue(number), ...), without the
// caller making the cell value: the export reads hundreds of thousands of numbers straight
// from the cell store.
void FormatNumberInto(double number, const TParsedFormat& format, TUIColor& color,
                      const TExcelFileQueries* workbook, u16& out);

// FormatNumberInto's text, in bytes, when format is GeneralOnly and number a short decimal
// (as TryAppendShortDecimal takes it, to 15 digits), written to text; its length, 0 for any
// other format or number. decimalSeparator is that of the current settings. The export
// writes most amounts of a statement so, without choosing a section for each.
size_t ShortGeneralText(double number, const TParsedFormat& format, char decimalSeparator,
                        char (&text)[kShortDecimalMax]);

// The General text of the empty format: numbers with 10 significant digits below 1E10, 11
// below 1E11 and 6 from there (scientific "1E+15" beyond) when that text reads back as the
// very number, else with 15 ("123456789.12", "123456789012", "0.333333333333333");
// Booleans "TRUE"/"FALSE", errors their text, anything else its simple text.
u16 FormatEmptyFormat(const TCellValue& value);

// Whether format shows a date or a time: renders the number 0 with it under the current
// settings and reports the has-date and has-time outputs of the applied section.
bool HasDateOrTime(u16v format);

// The text of the 19 "#" a cell shows when no section of its format applies.
inline constexpr char16_t kNoSectionText[] = u"###################";

}  // namespace moravex::TVadNumberFormat
