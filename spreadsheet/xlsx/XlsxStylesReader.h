// The styles part of a workbook package: number formats, fonts, fills, borders, style
// formats, cell formats and named styles, into the tables of the workbook globals.
//
// For the exported text only two tables matter: the cell formats ("cellXfs"), whose
// position is the "s" of every cell and which carry each cell's number-format id, and the
// number formats ("numFmts"), which give the text for an id. Every "xf" of "cellXfs"
// becomes exactly one cell format, so the table's size is the file's and an "s" past it
// reads cell format 0. The rest is read into the model for completeness.
//
// Differential formats, table styles, the colour palette and extensions have no table in
// the model and change nothing of the export: they are passed over whole with Skip, as are
// the children of a format or named style that no table keeps. Alternate content reads its
// Fallback: no choice that needs an extension namespace is taken in this part.
#pragma once

#include "spreadsheet/model/LoadSettings.h"

namespace moravex {

class TOpenXmlReader;
class TWorkbookGlobals;

class TXlsxStylesReader {
 public:
  // Selects the styles part and reads its "styleSheet" root; a package without the part
  // adds nothing. Tables are appended to in file order, and indexes between them are not
  // checked here. A "fontId" of 4 and up names model font fontId + 1: the model numbers its
  // fonts as the binary format does, with no font 4.
  // Failures end the open: a format text over 255 characters reader message 81 (unless
  // settings tolerate it), a "numFmt" without "numFmtId" message 82, an integer attribute
  // that is not one EConvertError, a part that ends inside an element message 4.
  static void ReadStyles(TOpenXmlReader& reader, TWorkbookGlobals& globals,
                         const TLoadSettings& settings = {});
};

}  // namespace moravex
