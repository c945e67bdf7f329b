// The worksheet elements outside the cells that the model keeps as sheet settings: merged
// areas, page setup, margins, print options, header and footer, page breaks, protection and
// hyperlink areas. Each reader is called on its element and consumes it whole.
#pragma once

#include "spreadsheet/model/SheetSettings.h"

namespace moravex {

class TOpenXmlReader;

namespace XlsxSheetSettings {
void ReadMergeCells(TOpenXmlReader& reader, TSheetSettings& settings);
void ReadPageSetup(TOpenXmlReader& reader, TSheetSettings& settings);
void ReadPageMargins(TOpenXmlReader& reader, TSheetSettings& settings);
void ReadPrintOptions(TOpenXmlReader& reader, TSheetSettings& settings);
void ReadHeaderFooter(TOpenXmlReader& reader, TSheetSettings& settings);
// rowBreaks or colBreaks: each id is the row or column a new page starts with.
void ReadBreaks(TOpenXmlReader& reader, std::vector<int32_t>& breaks);
void ReadSheetProtection(TOpenXmlReader& reader, TSheetSettings& settings);
void ReadHyperlinks(TOpenXmlReader& reader, TSheetSettings& settings);
// The palette of the styles part's colors element: indexedColors replaces the entries
// from index 8 on (the first eight are the fixed colours).
void ReadColors(TOpenXmlReader& reader, TColorPalette& palette);
// The password hash of a protection element's attribute (hex); 0 when there is none.
uint16_t PasswordHash(const TOpenXmlReader& reader, u16v attribute);
// An ARGB colour attribute (hex); 0 when there is none or it is damaged.
uint32_t ArgbAttribute(const TOpenXmlReader& reader, u16v attribute);
}  // namespace XlsxSheetSettings

}  // namespace moravex
