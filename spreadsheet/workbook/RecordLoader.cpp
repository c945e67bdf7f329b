#include "spreadsheet/workbook/RecordLoader.h"

#include "spreadsheet/core/XlsMessages.h"

namespace moravex {

namespace {
constexpr int64_t kHeaderSize = 4;
}

void TRecordLoader::MoveToSheet(int32_t sheetIndex, const ISheetPositions& sheets) {
  if (sheetIndex < 0 || sheetIndex >= sheets.Get_SheetCount())
    XlsMessages::ThrowException(TXlsErr::ExcelInvalid);
  const int64_t target = sheets.SheetOffset(sheetIndex);
  // Only forward: what lies behind the record in hand (the globals, the sheets read so far,
  // the record just refused) has been read, and reading it again could loop for ever.
  if (target < Get_HeaderPosition()) XlsMessages::ThrowException(TXlsErr::ExcelInvalid);
  if (target > Get_StreamSize() - kHeaderSize) XlsMessages::ThrowException(TXlsErr::ExcelInvalid);
  SeekToRecord(target);
}

}  // namespace moravex
