// What every record family of the workbook model builds on besides the core record
// classes: the header the BIFF loaders fill, the in-memory-only record, the decoders of
// records that carry one word or flag, and the list of records kept as they were read.
#pragma once

#include <cstdint>
#include <memory>

#include "spreadsheet/core/BaseRecord.h"
#include "spreadsheet/core/BaseRecordList.h"

namespace moravex {

// The largest record body a BIFF8 stream may hold (8224 bytes of data and the few bytes of
// slack older writers use); a larger size means the stream is not a record stream.
constexpr int32_t MaxRecordDataSize = 8233;

// The id and body size of the record about to be read.
struct TRecordHeader {
  uint16_t Id = 0;
  uint16_t Size = 0;

  // The body size; above MaxRecordDataSize raises reader message 4 ("Error reading Excel
  // records. File invalid"). Asked once per record of a stream: the check is inline.
  int32_t Get_Size() const {
    if (Size > MaxRecordDataSize) RaiseSizeInvalid();
    return Size;
  }
  void Set_Size(uint16_t size) { Size = size; }

 private:
  [[noreturn]] static void RaiseSizeInvalid();
};

// A record that lives only in memory: it has no id and can be neither copied nor written.
class TNotStorableRecord : public TBaseRecord {
 public:
  int32_t Get_GetId() const override { return -1; }
  // Each raises the core internal error (code 0).
  int64_t TotalSize() const override;
  int64_t TotalSizeNoHeaders() const override;
  void SaveToStream(TStream& stream, TSaveData* saveData, TRecordContext* context) const override;

 protected:
  std::unique_ptr<TBaseRecord> DoCopyTo(TRecordContext* context) const override;
};

// Records whose body is one 16-bit value: a body shorter than 2 bytes reads as 0.
struct TWordRecord {
  static constexpr int32_t StandardSize = 6;
  static uint16_t Value(const TBytes& body);
};

// Records whose body is one flag word: true exactly for the value 1.
struct TBoolRecord {
  static constexpr int32_t StandardSize = 6;
  static bool Value(const TBytes& body) { return TWordRecord::Value(body) == 1; }
};

// Records kept but not interpreted, in file order.
class TMiscRecordList : public TBaseRecordList<TBaseRecord> {
 public:
  TMiscRecordList() : TBaseRecordList<TBaseRecord>(nullptr) {}
};

}  // namespace moravex
