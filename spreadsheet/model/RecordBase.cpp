/*
 * Out-of-line bodies for the record base types: the throw behind the inline size check, the throws
 * for any attempt to measure, write or copy an in-memory-only record, and the little-endian read
 * of a one-word body.
 */
#include "spreadsheet/model/RecordBase.h"

#include "spreadsheet/core/VadMessages.h"
#include "spreadsheet/core/XlsMessages.h"

namespace moravex {

void TRecordHeader::RaiseSizeInvalid() { XlsMessages::ThrowException(TXlsErr::ExcelInvalid); }

int64_t TNotStorableRecord::TotalSize() const { TVadMessages::ThrowException(TVadErr::InternalError); }

int64_t TNotStorableRecord::TotalSizeNoHeaders() const { TVadMessages::ThrowException(TVadErr::InternalError); }

void TNotStorableRecord::SaveToStream([[maybe_unused]] TStream& stream, [[maybe_unused]] TSaveData* saveData,
                                      [[maybe_unused]] TRecordContext* context) const {
  TVadMessages::ThrowException(TVadErr::InternalError);
}

std::unique_ptr<TBaseRecord> TNotStorableRecord::DoCopyTo([[maybe_unused]] TRecordContext* context) const {
  TVadMessages::ThrowException(TVadErr::InternalError);
}

uint16_t TWordRecord::Value(const TBytes& body) {
  // Low byte first: body bytes 0x34, 0x12 give 0x1234.
  return body.size() < 2 ? 0 : static_cast<uint16_t>(body[0] | (body[1] << 8));
}

}  // namespace moravex
