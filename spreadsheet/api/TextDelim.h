// The delimited-text writer of the export: the active sheet's cells, each as it displays,
// one line per row, fields split by one delimiter character.
//
// Each row of the range gives one line of exactly (right - left) delimiters outside quoted
// fields, ended by LF, the last row too (rows without values inside the range as well); a field holding the delimiter, a double quote, CR
// or LF is quoted with inner quotes doubled. Formula cells print their cached result, empty
// when they have none; empty and format-only cells print nothing.
//
// The writer reads the workbook object's cell store directly, row by row in column order:
// an export touches every cell once, and going through the one-cell queries would cost a
// lookup and a copied value per cell.
#pragma once

#include "platform/TextUtils.h"
#include "spreadsheet/api/XlsFile.h"
#include "spreadsheet/api/XmlStreamWriter.h"
#include "spreadsheet/core/XlsCellRange.h"

namespace moravex {

class TCellList;

class TextDelim {
 public:
  TextDelim() = delete;

  // The used area of the active sheet (ValueArea). A sheet without values writes nothing.
  // consumed, when given, is the active sheet's store, to be freed after the export: the
  // rows written go from it as the export goes (TCellList::ReleaseRowsBefore).
  static void Write(TXmlStreamWriter& writer, const TXlsFile& workbook, char16_t delimiter,
                    bool exportHiddenRowsAndColumns, TCellList* consumed = nullptr);
  // A range of the active sheet; the null range is the used area.
  static void Write(TXmlStreamWriter& writer, const TXlsFile& workbook, char16_t delimiter,
                    const TXlsCellRange& range, bool exportHiddenRowsAndColumns);

  // The used area of the active sheet: rows 1 .. the last row holding a cell with a value,
  // columns 1 .. the last column holding one; bottom and right 0 when no cell holds a value.
  // A formatted blank holds none: a sheet styled out to its last row and column would
  // otherwise export billions of empty fields. Raises "There is no open file." without one.
  static TXlsCellRange ValueArea(const TXlsFile& workbook);

  // True when text holds the delimiter, a double quote, CR or LF.
  static bool ContainsDelims(char16_t delimiter, u16v text);
  // quote, text with every quote doubled, quote.
  static u16 QuotedStr(u16v text, char16_t quote);

 private:
  static void WriteRows(TXmlStreamWriter& writer, const TXlsFile& workbook, char16_t delimiter,
                        const TXlsCellRange& range, bool exportHiddenRowsAndColumns, TCellList* consumed);
};

}  // namespace moravex
