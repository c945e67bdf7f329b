// The worksheet elements outside the cells that the model keeps as sheet settings: merged
// areas, page setup, margins, print options, header and footer, page breaks, protection,
// protected ranges, the auto-filter range, the background picture and hyperlinks. Each
// reader is called on its element and consumes it whole. They decide nothing of the cells:
// an attribute a writer damaged reads as its default (TOpenXmlReader's rule for settings),
// a range that is none is left out.
#pragma once

#include <optional>

#include "spreadsheet/model/SheetSettings.h"
#include "spreadsheet/workbook/SheetRecords.h"

namespace moravex {

class TOpenXmlReader;

namespace XlsxSheetSettings {
void ReadMergeCells(TOpenXmlReader& reader, TSheetSettings& settings);
// The paper, scale, page numbers, fitting, resolutions and copies, and the print options
// (TPrintOptionBits, how errors print in bits 10-11 by GetPrintErrors). An orientation,
// page order or comments placement that is none of its names reads as the one left out.
void ReadPageSetup(TOpenXmlReader& reader, TSheetSettings& settings);
// An "errors" value as TPrintErrors: "blank", "dash", "NA"; anything else Displayed.
int32_t GetPrintErrors(u16v text);
// The six margins, each 0 where the element leaves it out.
void ReadPageMargins(TOpenXmlReader& reader, TSheetSettings& settings);
void ReadPrintOptions(TOpenXmlReader& reader, TSheetSettings& settings);
// The layout flags and the six texts; a text the element leaves out is empty.
void ReadHeaderFooter(TOpenXmlReader& reader, TSheetSettings& settings);
// The attributes of sheetPr: the code name, the sync cell ("syncRef", a cell of the grid)
// with its directions, the transition flags (into the WSBOOL flags as the binary files keep
// them), published, conditional formats calculated, filter mode.
void ReadSheetPrAttributes(const TOpenXmlReader& reader, TSheetSettings& settings, TWsBool& flags);
// The tabColor element, consumed: an RGB colour made opaque, a theme colour as it is, a
// palette index as the colour of the palette given (the eight fixed colours as such); an
// automatic or window colour gives none. A damaged attribute reads as its default and the
// sound ones stand (TXlsxColorReaderWriter::GetSettingColor).
std::optional<TExcelColor> ReadTabColor(TOpenXmlReader& reader, const TColorPalette& palette);
// The sheetView attributes of the other views: zoom to fit, the zooms of the normal and
// page-break-preview views, and the page-layout view where "view" is "pageLayout". Each
// call replaces what an earlier view set.
void ReadViewSettings(const TOpenXmlReader& reader, TSheetSettings& settings);
// rowBreaks or colBreaks: each manual brk ("man" true), its id the row or column a new page
// starts with, its min and max what the break spans, appended to Found in file order; other
// brk elements are passed over. The caller puts a sheet's breaks into its list once, when
// the sheet ends (TSheetSettings::InsertBreaks): a sheet may hold any number of these
// elements, and merging each into the list as it comes would cost the list's length each.
void ReadBreaks(TOpenXmlReader& reader, std::vector<TPageBreak>& Found);
// The pane element's split, first cell shown and active pane; the caller reads its state
// and moves past it.
void ReadPane(TOpenXmlReader& reader, TSheetSettings& settings);
// One selection element, added to the sheet's selections; without "sqref", or with one of
// which no piece is a range of the grid, it selects A1.
void ReadSelection(TOpenXmlReader& reader, TSheetSettings& settings);
// The short hash ("password") or, where the element has a "hashValue", the hashed form.
void ReadSheetProtection(TOpenXmlReader& reader, TSheetSettings& settings);
// Each protectedRange: its ranges ("sqref"), name, short hash and security descriptor.
void ReadProtectedRanges(TOpenXmlReader& reader, TSheetSettings& settings);
// The "ref" range; the filter columns inside are passed over.
void ReadAutoFilter(TOpenXmlReader& reader, TSheetSettings& settings);
// The image part of relationship "id" becomes the background, its bytes shared with every
// sheet showing the same part and kept within the reader's budget for such parts
// (TOpenXmlReader::GetSharedRelationshipData): past it, by the part name alone. An id the
// sheet part has no relationship for, or an empty part, leaves none; a related part the
// package lacks is handled as every missing part is (XlsMessages 88 or the trace, by the
// error actions).
void ReadPicture(TOpenXmlReader& reader, TSheetSettings& settings);
// Each hyperlink with its "ref" inside the grid: the target of relationship "id" (none when
// the id is absent or names no relationship), location, tooltip and display text, and its
// type: no target CurrentWorkbook; a target starting "file:///" AbsoluteFile, kept without
// those 8 characters; one with "://" after its first character or starting "mailto:" Url;
// any other LocalFile.
void ReadHyperlinks(TOpenXmlReader& reader, TSheetSettings& settings);
// The palette of the styles part's colors element: indexedColors replaces the entries
// from index 8 on (the first eight are the fixed colours).
void ReadColors(TOpenXmlReader& reader, TColorPalette& palette);
// The 16-bit password hash of a protection element's attribute (hex digits, leading zeros
// allowed); none when the attribute is missing or damaged (not hex, or past 16 bits).
std::optional<uint16_t> ReadPasswordHash(const TOpenXmlReader& reader, u16v attribute);
// The same with 0 for none.
uint16_t PasswordHash(const TOpenXmlReader& reader, u16v attribute);
// The attribute names of a hashed password, which differ from element to element.
struct THashedPasswordNames {
  u16v AlgorithmName, HashValue, SaltValue, SpinCount;
};
// The hashed password of the current element; empty when it has no hash value. A spin
// count that is no number reads as 0.
THashedPassword HashedPassword(const TOpenXmlReader& reader, const THashedPasswordNames& names);
// An ARGB colour attribute (hex); 0 when there is none or it is damaged.
uint32_t ArgbAttribute(const TOpenXmlReader& reader, u16v attribute);
}  // namespace XlsxSheetSettings

}  // namespace moravex
