// One BIFF8 record as the record loader hands it on: its id, its body (already decrypted
// when the workbook is encrypted) and the continuation records that followed it, joined
// before anyone looks at the record.
#pragma once

#include <cstdint>
#include <memory>

#include "spreadsheet/core/BaseRecord.h"
#include "spreadsheet/core/ByteArray.h"

namespace moravex {

struct TXlsRecord {
  uint16_t Id = 0;
  TBytes Body;
  // The head of the joined CONTINUE records (and the other continuation ids), or null. A
  // record object made from this record takes it over; otherwise it is freed with this.
  std::unique_ptr<TContinueRecord> Chain;
};

}  // namespace moravex
