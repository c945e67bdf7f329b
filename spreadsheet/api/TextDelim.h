// The delimited-text writer of the export: the active sheet's cells, each as it displays,
// one line per row, fields split by one delimiter character.
//
// Each row of the range gives one line of exactly (right - left) delimiters outside quoted
// fields, ended by LF, the last row too; a field holding the delimiter, a double quote, CR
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

class TextDelim {
 public:
  TextDelim() = delete;

  // The whole used area of the active sheet: rows 1 .. RowCount, columns 1 .. the highest
  // column holding a cell record. A sheet without cells writes nothing.
  static void Write(TXmlStreamWriter& writer, const TXlsFile& workbook, char16_t delimiter,
                    bool exportHiddenRowsAndColumns);
  // A range of the active sheet; the null range is the used area.
  static void Write(TXmlStreamWriter& writer, const TXlsFile& workbook, char16_t delimiter,
                    const TXlsCellRange& range, bool exportHiddenRowsAndColumns);

  // True when text holds the delimiter, a double quote, CR or LF.
  static bool ContainsDelims(char16_t delimiter, u16v text);
  // quote, text with every quote doubled, quote.
  static u16 QuotedStr(u16v text, char16_t quote);
};

}  // namespace moravex
