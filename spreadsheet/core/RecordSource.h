// Where the byte readers get the next record when a record's data and its joined
// continuations end while bytes are still wanted: the binary workbook loaders derive from
// this; tests feed one from bytes.
#pragma once

#include <memory>

#include "spreadsheet/core/BaseRecord.h"

namespace moravex {

class TBaseRecordLoader {
 public:
  virtual ~TBaseRecordLoader() = default;
  // The next record of the stream, owned by the caller; null at the end of the stream.
  virtual std::unique_ptr<TxBaseRecord> LoadxBaseRecord() = 0;
};

}  // namespace moravex
