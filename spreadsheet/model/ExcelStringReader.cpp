#include "spreadsheet/model/ExcelStringReader.h"

#include "spreadsheet/core/StrOps.h"
#include "spreadsheet/core/XlsMessages.h"

namespace moravex {

namespace {

// Whether the bytes from pos to the end of the record's whole chain hold size more: the
// bound of what a size read from the string header can rightly announce. Walks the chain
// only as far as the size needs, so a table of a million strings is not read quadratically.
bool ChainHolds(const TxBaseRecord* record, int32_t pos, int64_t size) {
  int64_t left = static_cast<int64_t>(record->Get_DataSize()) - pos;
  for (const TxBaseRecord* r = record->Continuation(); left < size && r != nullptr; r = r->Continuation())
    left += r->Get_DataSize();
  return left >= size;
}

uint32_t ReadLittleEndian(TxBaseRecord*& record, int32_t& pos, int32_t size) {
  uint8_t bytes[4] = {0, 0, 0, 0};
  BitOpsXls::ReadMem(record, pos, std::span<uint8_t>(bytes, 4), 0, size);
  return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
         (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

// A block whose size came from the file: checked against the bytes left before it is
// allocated, so a damaged size cannot reserve memory the record does not back.
void ReadBlock(TxBaseRecord*& record, int32_t& pos, int64_t size, TBytes& block) {
  if (!ChainHolds(record, pos, size)) XlsMessages::ThrowException(TXlsErr::ErrorReadingRecord);
  block.resize(static_cast<size_t>(size));
  BitOpsXls::ReadMem(record, pos, block);
}

}  // namespace

TExcelString ReadExcelString(int32_t lenSize, TxBaseRecord*& record, int32_t& pos, bool keepData) {
  TExcelString result;
  result.LenSize = lenSize;
  const int32_t count = static_cast<int32_t>(ReadLittleEndian(record, pos, lenSize));
  if (count == 0 && record->Continuation() == nullptr && record->Get_DataSize() == 8) return result;
  result.OptionFlags = static_cast<uint8_t>(ReadLittleEndian(record, pos, 1));
  int64_t runBytes = 0;
  int64_t farEastBytes = 0;
  if (result.HasRichText()) runBytes = 4 * static_cast<int64_t>(ReadLittleEndian(record, pos, 2));
  if (result.HasFarInfo()) farEastBytes = ReadLittleEndian(record, pos, 4);
  // Both blocks follow the characters, so together they must fit in what is left now.
  if (!ChainHolds(record, pos, runBytes + farEastBytes)) XlsMessages::ThrowException(TXlsErr::ErrorReadingRecord);

  uint8_t flags = result.OptionFlags;
  StrOps::ReadStr(record, pos, result.Text, count, flags, result.OptionFlags);
  result.OptionFlags = flags;
  if (keepData) {
    ReadBlock(record, pos, runBytes, result.RichRuns);
    ReadBlock(record, pos, farEastBytes, result.FarEastData);
  }
  return result;
}

}  // namespace moravex
