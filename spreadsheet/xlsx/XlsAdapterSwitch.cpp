/*
 * Turns element names and attribute texts into TXlsxName values through small lookup tables built
 * at compile time, one per reading routine. kNameTexts is generated from XlsxNames.def after an
 * empty first entry and is indexed by the enumerator's numeric value. Table pairs a routine's
 * enumerators with those texts and their ConstSwitchHash values. Each Hash function hands its text
 * to switch_detail::Lookup on its own table. The tables are independent, so one enumerator such as
 * left, none or extLst can sit in several of them.
 */
#include "spreadsheet/xlsx/XlsAdapterSwitch.h"

#include <cstddef>
#include <stdexcept>

#include "spreadsheet/core/CoreSwitch.h"

namespace moravex {
namespace {

using switch_detail::ConstSwitchHash;
using switch_detail::TSwitchTable;

// The texts of the names, indexed by case number.
constexpr u16v kNameTexts[] = {
    u"",
#define XLSX_NAME(id) u"" #id,
#define XLSX_NAME_TEXT(id, text) text,
#include "spreadsheet/xlsx/XlsxNames.def"
#undef XLSX_NAME
#undef XLSX_NAME_TEXT
};
// Element count of kNameTexts, used by XlsxNameText to keep an enumerator value in range.
constexpr size_t kNameCount = sizeof(kNameTexts) / sizeof(kNameTexts[0]);

// A switch's table: each name with its text and hash. Evaluated at compile time, where two
// names of one switch with the same hash stop the build: the lookup takes the first name
// whose hash matches, so such a pair would hide the second name.
template <size_t Count>
constexpr TSwitchTable<Count> Table(const TXlsxName (&names)[Count]) {
  // Value-initialises every member of the table, including any the loop does not set, so the
  // finished table can be a constant.
  TSwitchTable<Count> table{};
  for (size_t k = 0; k < Count; ++k) {
    // Indexing by the enumerator's value ties each case to its text in kNameTexts. An enumerator
    // past the array's end would be an out-of-bounds read during constant evaluation, so it fails
    // to compile instead of reading past the array.
    const u16v text = kNameTexts[static_cast<size_t>(names[k])];
    // The enumerator is stored as int32_t; this is the value Lookup returns and Find converts
    // back.
    table.Cases[k] = {text, static_cast<int32_t>(names[k]), ConstSwitchHash(text)};
    // Each new case is compared with all earlier ones, Count*(Count-1)/2 checks: 45 for the ten
    // names of kIsNameBuiltIn. Only hashes are compared, so two different texts are rejected if
    // their hashes collide. Reaching the throw makes the initialiser non-constant, and that is
    // what stops the build.
    for (size_t j = 0; j < k; ++j)
      if (table.Cases[j].Hash == table.Cases[k].Hash) throw std::logic_error("two names of one switch share a hash");
  }
  return table;
}

// Runs at run time against a compile-time table and converts Lookup's int32_t result back to
// TXlsxName, with no checking of its own.
template <size_t Count>
TXlsxName Find(const TSwitchTable<Count>& table, u16v text) {
  return static_cast<TXlsxName>(switch_detail::Lookup(table, text));
}

using enum TXlsxName;

// Element and attribute reading, style elements.
constexpr auto kReadAlternateContent = Table({mc_Choice, mc_Fallback});
// One table holds both child element names and attribute value texts for the same routine, so the
// hash check covers both kinds together.
constexpr auto kReadFont = Table({b, charset, color, condense, extend, family, i, name, outline, rFont, scheme,
                                  shadow, strike, sz, u, vertAlign, none, single, double_, singleAccounting,
                                  doubleAccounting, subscript, superscript});
constexpr auto kGetFontScheme = Table({major, minor});
constexpr auto kLoadFromXml =
    Table({patternFill, gradientFill, left, right, top, bottom, diagonal, horizontal, vertical});
constexpr auto kLoadPattern = Table({fgColor, bgColor});
constexpr auto kGetPattern =
    Table({solid, mediumGray, darkGray, lightGray, darkHorizontal, darkVertical, darkDown, darkUp, darkGrid,
           darkTrellis, lightHorizontal, lightVertical, lightDown, lightUp, lightGrid, lightTrellis, gray125,
           gray0625});
constexpr auto kLoadGradient = Table({path});
constexpr auto kReadGradientStop = Table({color});
constexpr auto kGetBorderStyle = Table({thin, medium, dashed, dotted, thick, double_, hair, mediumDashed, dashDot,
                                        mediumDashDot, dashDotDot, mediumDashDotDot, slantDashDot});

// Workbook part and the parts reached from it.
constexpr auto kReadWorkbook = Table({workbook});
constexpr auto kReadActualWorkbook =
    Table({fileVersion, fileSharing, workbookPr, workbookProtection, bookViews, sheets, functionGroups,
           externalReferences, definedNames, calcPr, oleSize, customWorkbookViews, pivotCaches, smartTagPr,
           smartTagTypes, webPublishing, fileRecoveryPr, webPublishObjects, extLst});
constexpr auto kReadBookViews = Table({workbookView});
// The sheet table below also holds hidden and veryHidden, and a text matched through either table
// gives the same enumerator.
constexpr auto kReadWindow1 = Table({hidden, veryHidden});
constexpr auto kReadWorkbookPr = Table({always, never, none, placeholders});
constexpr auto kReadCalcPr = Table({manual, autoNoTable});
constexpr auto kReadSheets = Table({sheet});
constexpr auto kReadDefinedNames = Table({definedName});
constexpr auto kReadExternalReferences = Table({externalReference});
// These enumerator names stand as written; their texts come only from XlsxNames.def, and
// HashReadExt passes the uri it is given straight to Lookup.
constexpr auto kReadExt = Table({uri46BE6895, uri79F54976, uri841E416B, uri876F7934, uri983426D0, uriA2CB5862,
                                 uriBBE1A952, uriD0CA8CA8});
constexpr auto kReadPivotCaches = Table({pivotCache});
constexpr auto kReadPivotCachesExt = Table({pivotCaches});
// Holds two distinct enumerators, slicerCaches and x15_slicerCaches, so the caller learns which of
// the two texts matched.
constexpr auto kReadSlicerCaches = Table({slicerCaches, x15_slicerCaches});
constexpr auto kReadSlicerCache = Table({slicerCache});
constexpr auto kReadTimelineCachePivotCaches = Table({x15_timelineCachePivotCaches});
constexpr auto kReadTimelineCacheRefs = Table({timelineCacheRefs});
constexpr auto kReadTimelineCacheRef = Table({timelineCacheRef});
constexpr auto kReadXmlMap = Table({MapInfo});
constexpr auto kReadMapInfo = Table({Map, Schema});
constexpr auto kReadMap = Table({DataBinding});
constexpr auto kReadActualSST = Table({si});

// Styles part.
constexpr auto kReadStyles = Table({styleSheet});
constexpr auto kReadActualStyles =
    Table({numFmts, fonts, fills, borders, cellStyleXfs, cellXfs, cellStyles, dxfs, tableStyles, colors});
constexpr auto kReadNumFmts = Table({numFmt});
constexpr auto kReadBorders = Table({border});
constexpr auto kReadCellStyles = Table({cellStyle});
constexpr auto kReadColors = Table({indexedColors, mruColors});
constexpr auto kReadIndexedColors = Table({rgbColor});
constexpr auto kReadXF = Table({alignment, protection});
constexpr auto kReadAlignment =
    Table({general, left, center, right, fill, justify, centerContinuous, distributed, top, bottom});
constexpr auto kReadDxf = Table({font, numFmt, fill, alignment, protection, border});
constexpr auto kReadTableStyles = Table({tableStyle});
constexpr auto kReadTableStyle = Table({tableStyleElement});
// At 28 names this is the largest style table, so its build-time check makes 378 hash comparisons.
constexpr auto kGetTableStyleType =
    Table({wholeTable, headerRow, totalRow, firstColumn, lastColumn, firstRowStripe, secondRowStripe,
           firstColumnStripe, secondColumnStripe, firstHeaderCell, lastHeaderCell, firstTotalCell, lastTotalCell,
           firstSubtotalColumn, secondSubtotalColumn, thirdSubtotalColumn, firstSubtotalRow, secondSubtotalRow,
           thirdSubtotalRow, blankRow, firstColumnSubheading, secondColumnSubheading, thirdColumnSubheading,
           firstRowSubheading, secondRowSubheading, thirdRowSubheading, pageFieldLabels, pageFieldValues});

// Worksheet parts and cells.
constexpr auto kReadSheet =
    Table({worksheet,       chartsheet,      dialogsheet,     sheetPr,        dimension,
           sheetViews,      sheetFormatPr,   cols,            sheetData,      sheetCalcPr,
           sheetProtection, protectedRanges, scenarios,       autoFilter,     sortState,
           dataConsolidate, customSheetViews, mergeCells,     phoneticPr,     conditionalFormatting,
           dataValidations, hyperlinks,      printOptions,    pageMargins,    pageSetup,
           headerFooter,    rowBreaks,       colBreaks,       customProperties, cellWatches,
           ignoredErrors,   smartTags,       drawing,         legacyDrawing,  legacyDrawingHF,
           picture,         oleObjects,      controls,        webPublishItems, tableParts,
           extLst,          hidden,          veryHidden});
// The sheet table above has 43 names, the most of any table here, and costs 903 hash comparisons
// at build time.
constexpr auto kReadSheetPr = Table({tabColor, outlinePr, pageSetUpPr});
constexpr auto kReadSheetViews = Table({sheetView});
constexpr auto kReadSheetView = Table({pane, selection, pivotSelection});
constexpr auto kReadPane = Table({frozen, frozenSplit});
constexpr auto kGetPanePosition = Table({bottomLeft, bottomRight, topRight});
constexpr auto kReadMergeCells = Table({mergeCell});
constexpr auto kReadHyperlinks = Table({hyperlink});
constexpr auto kReadHeaderFooter =
    Table({oddHeader, oddFooter, evenHeader, evenFooter, firstHeader, firstFooter});
constexpr auto kReadOleObjects = Table({oleObject});
constexpr auto kReadProtectedRanges = Table({protectedRange});
constexpr auto kGetPrintErrors = Table({displayed, blank, dash, NA});
constexpr auto kReadSlicers = Table({slicerList});
constexpr auto kReadSlicerList = Table({slicer});
constexpr auto kReadTimelines = Table({timelineRefs});
constexpr auto kReadTimelineRefs = Table({timelineRef});
constexpr auto kReadPivotTablePart = Table({pivotTableDefinition});
constexpr auto kGetFormula = Table({shared, array, dataTable});
constexpr auto kSetFormulaValue = Table({b, d, e, s, str, inlineStr});

// Other readers.
constexpr auto kCreateHasher = Table({SHA256, SHA512});
constexpr auto kReadAgileCipherParams = Table({ChainingModeCBC, ChainingModeCFB});
constexpr auto kIsNameBuiltIn = Table({Consolidate_Area, Auto_Open, Auto_Close, Extract, Database, Criteria,
                                       Print_Area, Print_Titles, Recorder, Data_Form});
constexpr auto kGetFileFormat =
    Table({dotXls, dotXlt, dotXlsx, dotXltx, dotXlsm, dotXltm, dotCsv, dotTxt, dotPxl});
// Holds the first six names of kGetFileFormat and leaves out dotCsv, dotTxt and dotPxl, so those
// three miss here even though HashGetFileFormat recognises them.
constexpr auto kGetFileIsTemplate = Table({dotXls, dotXlt, dotXlsx, dotXltx, dotXlsm, dotXltm});

}  // namespace

// Goes from enumerator to text, the reverse of the Hash functions. A value at or past kNameCount
// gives an empty view, the same as the empty entry at index 0, so an empty result does not tell
// the two apart.
u16v XlsxNameText(TXlsxName name) {
  const auto index = static_cast<size_t>(name);
  return index < kNameCount ? kNameTexts[index] : u16v();
}

namespace XlsAdapterSwitch {

// Each function searches only its own table. To make a routine recognise another text, add its
// enumerator to that table's Table list, where the build-time hash check then covers it.
TXlsxName HashReadAlternateContent(u16v recordName) { return Find(kReadAlternateContent, recordName); }
TXlsxName HashReadFont(u16v text) { return Find(kReadFont, text); }
TXlsxName HashGetFontScheme(u16v text) { return Find(kGetFontScheme, text); }
TXlsxName HashLoadFromXml(u16v recordName) { return Find(kLoadFromXml, recordName); }
TXlsxName HashLoadPattern(u16v recordName) { return Find(kLoadPattern, recordName); }
TXlsxName HashGetPattern(u16v text) { return Find(kGetPattern, text); }
TXlsxName HashLoadGradient(u16v text) { return Find(kLoadGradient, text); }
TXlsxName HashReadGradientStop(u16v recordName) { return Find(kReadGradientStop, recordName); }
TXlsxName HashGetBorderStyle(u16v text) { return Find(kGetBorderStyle, text); }

TXlsxName HashReadWorkbook(u16v recordName) { return Find(kReadWorkbook, recordName); }
TXlsxName HashReadActualWorkbook(u16v recordName) { return Find(kReadActualWorkbook, recordName); }
TXlsxName HashReadBookViews(u16v recordName) { return Find(kReadBookViews, recordName); }
TXlsxName HashReadWindow1(u16v text) { return Find(kReadWindow1, text); }
TXlsxName HashReadWorkbookPr(u16v text) { return Find(kReadWorkbookPr, text); }
TXlsxName HashReadCalcPr(u16v text) { return Find(kReadCalcPr, text); }
TXlsxName HashReadSheets(u16v recordName) { return Find(kReadSheets, recordName); }
TXlsxName HashReadDefinedNames(u16v recordName) { return Find(kReadDefinedNames, recordName); }
TXlsxName HashReadExternalReferences(u16v recordName) { return Find(kReadExternalReferences, recordName); }
TXlsxName HashReadExt(u16v uri) { return Find(kReadExt, uri); }
TXlsxName HashReadPivotCaches(u16v recordName) { return Find(kReadPivotCaches, recordName); }
TXlsxName HashReadPivotCachesExt(u16v localName) { return Find(kReadPivotCachesExt, localName); }
TXlsxName HashReadSlicerCaches(u16v recordName) { return Find(kReadSlicerCaches, recordName); }
TXlsxName HashReadSlicerCache(u16v recordName) { return Find(kReadSlicerCache, recordName); }
TXlsxName HashReadTimelineCachePivotCaches(u16v recordName) {
  return Find(kReadTimelineCachePivotCaches, recordName);
}
TXlsxName HashReadTimelineCacheRefs(u16v recordName) { return Find(kReadTimelineCacheRefs, recordName); }
TXlsxName HashReadTimelineCacheRef(u16v recordName) { return Find(kReadTimelineCacheRef, recordName); }
TXlsxName HashReadXmlMap(u16v localName) { return Find(kReadXmlMap, localName); }
TXlsxName HashReadMapInfo(u16v localName) { return Find(kReadMapInfo, localName); }
TXlsxName HashReadMap(u16v localName) { return Find(kReadMap, localName); }
TXlsxName HashReadActualSST(u16v localName) { return Find(kReadActualSST, localName); }

TXlsxName HashReadStyles(u16v recordName) { return Find(kReadStyles, recordName); }
TXlsxName HashReadActualStyles(u16v recordName) { return Find(kReadActualStyles, recordName); }
TXlsxName HashReadNumFmts(u16v recordName) { return Find(kReadNumFmts, recordName); }
TXlsxName HashReadBorders(u16v recordName) { return Find(kReadBorders, recordName); }
TXlsxName HashReadCellStyles(u16v recordName) { return Find(kReadCellStyles, recordName); }
TXlsxName HashReadColors(u16v recordName) { return Find(kReadColors, recordName); }
TXlsxName HashReadIndexedColors(u16v recordName) { return Find(kReadIndexedColors, recordName); }
TXlsxName HashReadXF(u16v recordName) { return Find(kReadXF, recordName); }
TXlsxName HashReadAlignment(u16v text) { return Find(kReadAlignment, text); }
TXlsxName HashReadDxf(u16v localName) { return Find(kReadDxf, localName); }
TXlsxName HashReadTableStyles(u16v recordName) { return Find(kReadTableStyles, recordName); }
TXlsxName HashReadTableStyle(u16v recordName) { return Find(kReadTableStyle, recordName); }
TXlsxName HashGetTableStyleType(u16v text) { return Find(kGetTableStyleType, text); }

TXlsxName HashReadSheet(u16v text) { return Find(kReadSheet, text); }
TXlsxName HashReadSheetPr(u16v recordName) { return Find(kReadSheetPr, recordName); }
TXlsxName HashReadSheetViews(u16v recordName) { return Find(kReadSheetViews, recordName); }
TXlsxName HashReadSheetView(u16v recordName) { return Find(kReadSheetView, recordName); }
TXlsxName HashReadPane(u16v text) { return Find(kReadPane, text); }
TXlsxName HashGetPanePosition(u16v text) { return Find(kGetPanePosition, text); }
TXlsxName HashReadMergeCells(u16v recordName) { return Find(kReadMergeCells, recordName); }
TXlsxName HashReadHyperlinks(u16v recordName) { return Find(kReadHyperlinks, recordName); }
TXlsxName HashReadHeaderFooter(u16v recordName) { return Find(kReadHeaderFooter, recordName); }
TXlsxName HashReadOleObjects(u16v recordName) { return Find(kReadOleObjects, recordName); }
TXlsxName HashReadProtectedRanges(u16v recordName) { return Find(kReadProtectedRanges, recordName); }
TXlsxName HashGetPrintErrors(u16v text) { return Find(kGetPrintErrors, text); }
TXlsxName HashReadSlicers(u16v recordName) { return Find(kReadSlicers, recordName); }
TXlsxName HashReadSlicerList(u16v recordName) { return Find(kReadSlicerList, recordName); }
TXlsxName HashReadTimelines(u16v recordName) { return Find(kReadTimelines, recordName); }
TXlsxName HashReadTimelineRefs(u16v recordName) { return Find(kReadTimelineRefs, recordName); }
TXlsxName HashReadPivotTablePart(u16v recordName) { return Find(kReadPivotTablePart, recordName); }
TXlsxName HashGetFormula(u16v text) { return Find(kGetFormula, text); }
TXlsxName HashSetFormulaValue(u16v text) { return Find(kSetFormulaValue, text); }

TXlsxName HashCreateHasher(u16v text) { return Find(kCreateHasher, text); }
TXlsxName HashReadAgileCipherParams(u16v text) { return Find(kReadAgileCipherParams, text); }
TXlsxName HashIsNameBuiltIn(u16v text) { return Find(kIsNameBuiltIn, text); }
// The text is handed to Lookup unchanged, so any lower-casing that the parameter name asks for has
// to be done before the call.
TXlsxName HashGetFileFormat(u16v lowerCaseExtension) { return Find(kGetFileFormat, lowerCaseExtension); }
TXlsxName HashGetFileIsTemplate(u16v lowerCaseExtension) { return Find(kGetFileIsTemplate, lowerCaseExtension); }

}  // namespace XlsAdapterSwitch
}  // namespace moravex
