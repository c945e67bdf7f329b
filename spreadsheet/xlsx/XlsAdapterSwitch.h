// Switches on the names of elements, attribute values and keywords met while reading
// workbooks: each switch hashes its text with SwitchHash and answers the name of the same
// hash and the same text among the names it knows, or TXlsxName::Unknown.
//
// Matching is exact: letter case, every character and the namespace qualification count
// (an element of an extension namespace is named "namespace-uri:local"). A text that only
// shares a name's hash is Unknown, so no colliding name can send a reader down a wrong
// branch. The tables are built at compile time; a lookup hashes the text in place and
// allocates nothing, as it runs for every element of a sheet.
#pragma once

#include <cstdint>

#include "platform/TextUtils.h"

namespace moravex {

// One case number per name, the same in every switch that knows the name.
enum class TXlsxName : int32_t {
  Unknown = 0,
#define XLSX_NAME(id) id,
#define XLSX_NAME_TEXT(id, text) id,
#include "spreadsheet/xlsx/XlsxNames.def"
#undef XLSX_NAME
#undef XLSX_NAME_TEXT
};

// The text a name is matched against ("" for Unknown).
u16v XlsxNameText(TXlsxName name);

namespace XlsAdapterSwitch {

// Element and attribute reading, style elements.
TXlsxName HashReadAlternateContent(u16v recordName);  // mc_Choice, mc_Fallback
TXlsxName HashReadFont(u16v text);  // children of a font by local name; "val" of u and vertAlign
TXlsxName HashGetFontScheme(u16v text);
TXlsxName HashLoadFromXml(u16v recordName);  // children of fill and of border
TXlsxName HashLoadPattern(u16v recordName);
TXlsxName HashGetPattern(u16v text);
TXlsxName HashLoadGradient(u16v text);
TXlsxName HashReadGradientStop(u16v recordName);
TXlsxName HashGetBorderStyle(u16v text);

// Workbook part and the parts reached from it.
TXlsxName HashReadWorkbook(u16v recordName);
TXlsxName HashReadActualWorkbook(u16v recordName);
TXlsxName HashReadBookViews(u16v recordName);
TXlsxName HashReadWindow1(u16v text);
TXlsxName HashReadWorkbookPr(u16v text);
TXlsxName HashReadCalcPr(u16v text);
TXlsxName HashReadSheets(u16v recordName);
TXlsxName HashReadDefinedNames(u16v recordName);
TXlsxName HashReadExternalReferences(u16v recordName);
TXlsxName HashReadExt(u16v uri);
TXlsxName HashReadPivotCaches(u16v recordName);
TXlsxName HashReadPivotCachesExt(u16v localName);
TXlsxName HashReadSlicerCaches(u16v recordName);  // slicerCaches, x15_slicerCaches
TXlsxName HashReadSlicerCache(u16v recordName);
TXlsxName HashReadTimelineCachePivotCaches(u16v recordName);  // x15_timelineCachePivotCaches
TXlsxName HashReadTimelineCacheRefs(u16v recordName);
TXlsxName HashReadTimelineCacheRef(u16v recordName);
TXlsxName HashReadXmlMap(u16v localName);
TXlsxName HashReadMapInfo(u16v localName);
TXlsxName HashReadMap(u16v localName);
TXlsxName HashReadActualSST(u16v localName);

// Styles part.
TXlsxName HashReadStyles(u16v recordName);
TXlsxName HashReadActualStyles(u16v recordName);
TXlsxName HashReadNumFmts(u16v recordName);
TXlsxName HashReadBorders(u16v recordName);
TXlsxName HashReadCellStyles(u16v recordName);
TXlsxName HashReadColors(u16v recordName);
TXlsxName HashReadIndexedColors(u16v recordName);
TXlsxName HashReadXF(u16v recordName);
TXlsxName HashReadAlignment(u16v text);  // "horizontal" and "vertical"
TXlsxName HashReadDxf(u16v localName);
TXlsxName HashReadTableStyles(u16v recordName);
TXlsxName HashReadTableStyle(u16v recordName);
TXlsxName HashGetTableStyleType(u16v text);

// Worksheet parts and cells.
TXlsxName HashReadSheet(u16v text);  // root and children of a worksheet; "state" of a sheet
TXlsxName HashReadSheetPr(u16v recordName);
TXlsxName HashReadSheetViews(u16v recordName);
TXlsxName HashReadSheetView(u16v recordName);
TXlsxName HashReadPane(u16v text);
TXlsxName HashGetPanePosition(u16v text);
TXlsxName HashReadMergeCells(u16v recordName);
TXlsxName HashReadHyperlinks(u16v recordName);
TXlsxName HashReadHeaderFooter(u16v recordName);
TXlsxName HashReadOleObjects(u16v recordName);
TXlsxName HashReadProtectedRanges(u16v recordName);
TXlsxName HashGetPrintErrors(u16v text);
TXlsxName HashReadSlicers(u16v recordName);
TXlsxName HashReadSlicerList(u16v recordName);
TXlsxName HashReadTimelines(u16v recordName);
TXlsxName HashReadTimelineRefs(u16v recordName);
TXlsxName HashReadPivotTablePart(u16v recordName);
TXlsxName HashGetFormula(u16v text);       // "t" of f
TXlsxName HashSetFormulaValue(u16v text);  // "t" of c

// Other readers.
TXlsxName HashCreateHasher(u16v text);
TXlsxName HashReadAgileCipherParams(u16v text);
TXlsxName HashIsNameBuiltIn(u16v text);
TXlsxName HashGetFileFormat(u16v lowerCaseExtension);
TXlsxName HashGetFileIsTemplate(u16v lowerCaseExtension);

}  // namespace XlsAdapterSwitch
}  // namespace moravex
