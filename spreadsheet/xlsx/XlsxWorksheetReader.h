// Reads one sheet part of a workbook package into a new sheet of the model: the sheet
// object that fits the part's root element, its cells (XlsxCellReader), and the settings
// the model keeps for it (default row height, columns, the sheet window).
//
// Of all sheet elements only sheetData changes the exported text, and the sheet window's
// "show zeros" option how zeros print. The settings outside the cells (merged cells,
// hyperlinks, page setup, protection, filters, panes and selections, the background
// picture and the like) are kept in the sheet's settings; a damaged value of one reads as
// its default (TOpenXmlReader's rule for settings). Elements whose content nothing of this
// program reads (drawings, comments, conditional formats, data validations, tables,
// controls, extensions and the like) are passed over whole with the reader's Skip, so a
// large or deeply nested one costs no memory. Custom properties and views, data
// consolidation, web publishing items and any element this reader does not know are kept
// whole as the sheet's raw XML (TSheet::FutureStorage), in the order of the part, so
// nothing of a sheet is dropped unseen, until the workbook's budget for such elements is
// spent (TOpenXmlReader::KeepXml): one past it is passed over like the others, since only a
// writer would use it. Related parts (drawings, comments, pivot and query
// tables) are not read.
#pragma once

#include <cstdint>

#include "platform/TextUtils.h"

namespace moravex {

class TOpenXmlReader;
class TPendingStructRefList;
class TSheet;
class TSheetList;
class TWorkbookGlobals;

class TXlsxWorksheetReader {
 public:
  // The sheet of relationshipId (an id of the workbook part): selects its part and appends
  // exactly one sheet to sheets, whose position there is the sheet's index for formulas.
  // A blank id appends an empty worksheet and reads nothing; a part without a root
  // element (empty, or cut short) is damaged: reader message 4. The root element picks the kind: worksheet, dialogsheet (a
  // worksheet marked as dialog), chartsheet, macrosheet (or any root of the Excel 2006
  // macro namespace); any other root gives an unsupported sheet without cells.
  // pendingStructRefs (may be null) collects table references of formulas. Failures raise
  // as the cell reader's do; reader message 4 for a part that ends inside an element.
  static void ReadSheet(TOpenXmlReader& reader, u16v relationshipId, TSheetList& sheets, TWorkbookGlobals& globals,
                        TPendingStructRefList* pendingStructRefs);

  // The children of the root element the reader stands on, into sheet (1-based
  // sheetIndex). Inside a worksheet the choices of the 2010 and 2013 extension namespaces
  // are taken.
  static void ReadSheetContent(TOpenXmlReader& reader, TSheet& sheet, int32_t sheetIndex, TWorkbookGlobals& globals,
                               TPendingStructRefList* pendingStructRefs);

  // The default column width in characters for a base width (characters, > 0) and a font
  // whose characters are charPixels wide: the base width and the column's margins, in
  // whole 1/256 of a character.
  static double GetDefColWidth(double baseWidth, double charPixels);

  // A column width in characters as 1/256 of a character, halves to even, kept within
  // what a column record holds.
  static int32_t ConvertWidth(double width);
};

}  // namespace moravex
