// Small BIFF8 workbooks for the dispatcher's tests: record bodies built byte by byte, a
// workbook of one worksheet around given globals and sheet records, and the whole load
// through the real record loader into a workbook model.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "spreadsheet/core/XlsMessages.h"
#include "spreadsheet/model/SheetDirectory.h"
#include "spreadsheet/workbook/Sheet.h"
#include "spreadsheet/workbook/Workbook.h"
#include "spreadsheet/workbook/WorkbookGlobals.h"
#include "spreadsheet/xls/BiffBuilder.h"
#include "spreadsheet/crypto/EncryptionData.h"
#include "spreadsheet/xls/XlsRecordLoader.h"

namespace moravex::testing {

inline void Append(TBytes& to, const TBytes& more) { to.insert(to.end(), more.begin(), more.end()); }

// Row, column and XF: the start of every cell record.
inline TBytes CellHead(uint16_t row, uint16_t col, uint16_t xf) {
  return TBiffBuilder::Words({row, col, xf});
}

inline TBytes DoubleBytes(double value) {
  TBytes b(8);
  std::memcpy(b.data(), &value, 8);
  return b;
}

inline TBytes NumberBody(uint16_t row, uint16_t col, uint16_t xf, double value) {
  TBytes b = CellHead(row, col, xf);
  Append(b, DoubleBytes(value));
  return b;
}

// An 8-bit (compressed) BIFF8 string with a 16-bit count.
inline TBytes Text16(const std::string& text) {
  TBytes b;
  // Room first: GCC 12 at -O3 misreads a range insert that grows a small vector.
  b.reserve(3 + text.size());
  TBiffBuilder::Put16(b, static_cast<uint16_t>(text.size()));
  b.push_back(0);
  b.insert(b.end(), text.begin(), text.end());
  return b;
}

inline TBytes LabelBody(uint16_t row, uint16_t col, uint16_t xf, const std::string& text) {
  TBytes b = CellHead(row, col, xf);
  Append(b, Text16(text));
  return b;
}

inline TBytes LabelSstBody(uint16_t row, uint16_t col, uint16_t xf, uint32_t index) {
  TBytes b = CellHead(row, col, xf);
  TBiffBuilder::Put32(b, index);
  return b;
}

inline TBytes SstBody(const std::vector<std::string>& strings) {
  TBytes b;
  TBiffBuilder::Put32(b, static_cast<uint32_t>(strings.size()));
  TBiffBuilder::Put32(b, static_cast<uint32_t>(strings.size()));
  for (const std::string& s : strings) Append(b, Text16(s));
  return b;
}

// tokens: the formula's token bytes; result: its 8 cached-result bytes.
inline TBytes FormulaBody(uint16_t row, uint16_t col, uint16_t xf, const TBytes& result, const TBytes& tokens,
                          uint16_t options = 0) {
  TBytes b = CellHead(row, col, xf);
  Append(b, result);
  TBiffBuilder::Put16(b, options);
  TBiffBuilder::Put32(b, 0);
  TBiffBuilder::Put16(b, static_cast<uint16_t>(tokens.size()));
  Append(b, tokens);
  return b;
}

// The cached result that says "a STRING record follows".
inline TBytes StringResult() { return {0, 0, 0, 0, 0, 0, 0xFF, 0xFF}; }

// The one token of a cell of an array formula or shared block: its master cell.
inline TBytes ExpToken(uint16_t row, uint16_t col) {
  return {0x01, static_cast<uint8_t>(row), static_cast<uint8_t>(row >> 8), static_cast<uint8_t>(col),
          static_cast<uint8_t>(col >> 8)};
}

inline TBytes XfBody(bool style, uint16_t format) {
  TBytes b = TBiffBuilder::Words({0, format, static_cast<uint16_t>(style ? 0xFFF5 : 0x0001)});
  b.resize(20, 0);
  return b;
}

inline TBytes BoundSheetBody(const std::u16string& name, uint32_t position = 0) {
  return TBoundSheetRecord(0, name, position).Data();
}

// XFs in file order: style, cell, style, cell; file XF 3 is the second cell format (1).
inline TBiffBuilder StandardXFs() {
  TBiffBuilder b;
  b.Record(0x00E0, XfBody(true, 0)).Record(0x00E0, XfBody(false, 0));
  b.Record(0x00E0, XfBody(true, 0)).Record(0x00E0, XfBody(false, 14));
  return b;
}
constexpr uint16_t kFileXF = 3;
constexpr int32_t kModelXF = 1;

// A workbook of one worksheet "Sheet1": the globals (the standard XFs, then globals) and
// the sheet substream holding sheet.
inline TBiffBuilder Book(const TBiffBuilder& globals, const TBiffBuilder& sheet) {
  TBiffBuilder head;
  head.Bof(biff::GlobalsType);
  const TBiffBuilder xfs = StandardXFs();
  const int64_t sheetAt = head.Position() + 4 + static_cast<int64_t>(BoundSheetBody(u"Sheet1").size()) +
                          xfs.Position() + globals.Position() + 4;
  head.Record(biff::BoundSheet, BoundSheetBody(u"Sheet1", static_cast<uint32_t>(sheetAt)));
  head.Append(xfs).Append(globals).Eof();
  head.Bof(biff::WorksheetType).Append(sheet).Eof();
  return head;
}

inline TBiffBuilder SheetOnly(const TBiffBuilder& sheet) { return Book(TBiffBuilder(), sheet); }

// A stream loaded into a workbook model the way the workbook object loads one.
class TLoadedBook {
 public:
  // tolerate: the workbook's switch that turns damaged formulas into empty ones.
  explicit TLoadedBook(const TBiffBuilder& stream, bool tolerate = false) : FFile(stream), FBook(nullptr) {
    FBook.Globals().FormulaServices().Settings().Tolerate = tolerate;
    FBook.Globals().InitBiff8X();
    TXlsRecordLoader loader(FFile.Ole2(), FBook.Globals(), std::make_unique<TEncryptionData>(nullptr));
    FBook.LoadFromStream(loader);
    FBook.Globals().DestroyBiff8X();
  }

  TWorkbook& Book() { return FBook; }
  TWorkbookGlobals& Globals() { return FBook.Globals(); }
  TSheet& Sheet() { return FBook.Sheets().Get_Item(0); }
  TCellValue Value(int32_t row, int32_t col, int32_t& xf) {
    TCellValue value;
    Sheet().Cells().GetValue(row, col, -1, value, xf);
    return value;
  }
  TCellValue Value(int32_t row, int32_t col) {
    int32_t xf = 0;
    return Value(row, col, xf);
  }

 private:
  TBiffFile FFile;
  TWorkbook FBook;
};

// The reader error the load of stream raises (none: a test failure).
inline TXlsErr LoadError(const TBiffBuilder& stream) {
  try {
    TLoadedBook book(stream);
  } catch (const EVevoZedXlsAdapterException& e) {
    return e.ErrorCode();
  }
  ADD_FAILURE() << "the load did not fail";
  return TXlsErr::InternalError;
}

// The ids of a record list, in order.
inline std::vector<int32_t> IdsOf(const TMiscRecordList& records) {
  std::vector<int32_t> result;
  for (int32_t k = 0; k < records.Count(); ++k) result.push_back(records[k]->Get_GetId());
  return result;
}

}  // namespace moravex::testing
