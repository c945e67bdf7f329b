// Parsing of reference texts that may name a sheet of a workbook, an external workbook and a
// second corner ('Sheet2!A1:C5', 'A:C', '1:3', "R2") into sheet indexes and corners.
#pragma once

#include <cstdint>
#include <span>

#include "platform/TextUtils.h"

namespace moravex {

class TExcelFileQueries;

// The result of a parse: the workbook the sheets belong to (the given one, or an external
// workbook of its workspace), the 1-based sheet indexes and the two corners, not reordered
// except for whole rows and columns.
struct TParsedAddress {
  TExcelFileQueries* Workbook2 = nullptr;
  int32_t Sheet1 = 0;
  int32_t Sheet2 = 0;
  int32_t Row1 = 0;
  int32_t Col1 = 0;
  int32_t Row2 = 0;
  int32_t Col2 = 0;
};

class TCellAddressHelper {
 public:
  TCellAddressHelper() = delete;

  // TryParseAddress in A1 mode; a failure raises core message 26 with the text.
  static TParsedAddress ParseAddress(TExcelFileQueries* workbook, u16v text, int32_t defaultSheet);
  // A text naming a sheet fails without a workbook. Mode 0 is A1, 1 R1C1 (base 0, 0 for A1).
  static bool TryParseAddress(TExcelFileQueries* workbook, u16v text, int32_t defaultSheet, TParsedAddress& out);
  static bool TryParseAddress(TExcelFileQueries* workbook, u16v text, int32_t defaultSheet, int32_t mode,
                              int32_t baseRow, int32_t baseCol, TParsedAddress& out);

  // 'C:\dir\[Book 1.xlsx]Sheet 1' gives the file name 'Book 1.xlsx' and the sheet part 'Sheet 1'.
  static void SplitFileName(u16v text, u16& fileName, u16& sheetPart);
  // "Sheet1" or "Sheet1:Sheet3", optionally behind a workbook name, into sheet indexes.
  static bool TryParseUnquotedSheet(TExcelFileQueries* workbook, u16v text, TExcelFileQueries*& workbook2,
                                    int32_t& sheet1, int32_t& sheet2);
  // Whole columns ('A:C') or whole rows ('3:1'), ascending.
  static bool TryA1FullReferences(std::span<const u16> parts, int32_t& row1, int32_t& row2, int32_t& col1,
                                  int32_t& col2);
  static bool GetFullCol(u16v text, int32_t& col);
  static bool GetFullRow(u16v text, int32_t& row);
};

}  // namespace moravex
