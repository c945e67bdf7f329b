// Rewrites the formula token arrays of the older formats (Excel 2, 3, 4, 5/95 and Pocket
// Excel, whose formulas are in the Excel 5 form) into the BIFF8 form that the formula model
// parses.
//
// Byte for byte where the layouts agree; where they differ: cell references get 2-byte
// columns with the relative flags beside them, rows 14 bits wide (the last Excel 5 row
// becomes the last BIFF8 row in an area), 8-bit string constants become BIFF8 strings, 3-D
// references get the index of their sheet range in a TExternSheetList (the XTI), function
// numbers get 2 bytes, array constants store their sizes less one, and the tokens whose
// embedded offsets would no longer be right (tAttr If/Choose/Goto, the tMem family) are
// removed, as are the tSheet/tEndSheet brackets of Excel 2-4 external references.
//
// A token the conversion does not know raises reader message 10 with its id; a token or an
// array value whose bytes run past the token array (or past the record) raises message 14
// before anything is read or allocated for it.
#pragma once

#include <cstdint>
#include <span>

#include "spreadsheet/core/ByteArray.h"
#include "spreadsheet/core/VadEncoding.h"
#include "spreadsheet/xls/ExternSheetList.h"

namespace moravex {

struct TBiff5FormulaSource {
  // Where the 3-D references' sheet ranges are collected; required (the loader owns it).
  TExternSheetList* ExternSheets = nullptr;
  // The EXTERNSHEET texts of an Excel 2-4 file, or null.
  const TExternSheetInFileList* InFileSheets = nullptr;
  // 1: string constants are 8-bit text in CodePage. 2 (Pocket Excel version 2): they are
  // BIFF8 strings already and are copied.
  int32_t StringForm = 1;
  // The code page of 8-bit string constants.
  TVadEncoding CodePage{1252};
  // 2, 3, 4 or 5 (Excel 5/95 and Pocket Excel pass 5); any other: reader message 0.
  int32_t Version = 5;
  // Every 2-D reference becomes a 3-D reference (the Excel 2-4 loader's choice).
  bool ThreeD = false;
};

class TBiff5FormulaConverter {
 public:
  // Converts the tokens body[start, end) (a record's token array; the bytes after end are
  // its array-constant values).
  void LoadBiff5(std::span<const uint8_t> body, int32_t start, int32_t end, const TBiff5FormulaSource& source);
  // Bytes of the converted tokens plus the converted array values.
  int64_t Get_Size() const { return static_cast<int64_t>(FTokens.size() + FExtra.size()); }
  int64_t Get_ExtraSize() const { return static_cast<int64_t>(FExtra.size()); }
  // Writes the tokens and then the array values at dest[offset..]; they must fill dest to
  // its end exactly.
  void CopyToPtr(std::span<uint8_t> dest, int64_t offset) const;

  // A whole record body whose token array starts at tokensAt and whose token count is the
  // word at countAt, rewritten: the bytes before the tokens kept, the converted tokens and
  // array values after them, the count word giving the new token bytes. A count word or
  // a token array outside the body: reader message 14.
  static TBytes ConvertRecordBody(std::span<const uint8_t> body, int32_t countAt, int32_t tokensAt,
                                  const TBiff5FormulaSource& source);
  // The same into result (its bytes replaced). A loader keeps one converter for its formula
  // cells: its token arrays and the result keep their room from one record to the next.
  void ConvertRecordBodyInto(std::span<const uint8_t> body, int32_t countAt, int32_t tokensAt,
                             const TBiff5FormulaSource& source, TBytes& result);

 private:
  TBytes FTokens;
  TBytes FExtra;
};

}  // namespace moravex
