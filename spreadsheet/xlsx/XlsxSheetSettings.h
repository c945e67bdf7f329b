// The worksheet elements outside the cells that the model keeps as sheet settings: merged
// areas, page setup, margins, print options, header and footer, page breaks, protection,
// protected ranges, the auto-filter range, the background picture and hyperlinks. Each
// reader is called on its element and consumes it whole. They decide nothing of the cells:
// an attribute a writer damaged reads as its default, a range that is none is left out.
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
// The pane element's split, first cell shown and active pane; the caller reads its state
// and moves past it.
void ReadPane(TOpenXmlReader& reader, TSheetSettings& settings);
// One selection element, added to the sheet's selections; without "sqref" it selects A1.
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
// The password hash of a protection element's attribute (hex); 0 when there is none.
uint16_t PasswordHash(const TOpenXmlReader& reader, u16v attribute);
// An integer attribute; defaultValue when it is missing or no integer.
int32_t IntAttribute(const TOpenXmlReader& reader, u16v name, int32_t defaultValue);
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
