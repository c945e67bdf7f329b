// The extensions of cell formats that BIFF8 stores beside its XF records: XFEXT records
// (colours beyond the palette, gradients, font schemes, indents) and the XFCRC record whose
// checksum tells whether the XF records are still the ones the extensions were written for.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "spreadsheet/core/BaseRecord.h"
#include "spreadsheet/core/ExcelColor.h"

namespace moravex {

struct TXFExtProp {
  int32_t Type = 0;
  TBytes Data;
};

// XFEXT: future-record header (12 bytes), reserved word, XF number at 14, reserved word,
// property count at 18, then the properties (type, size of the whole property, data).
class TXFExtRecord : public TxBaseRecord {
 public:
  static constexpr int32_t XFExtId = 0x087D;
  static constexpr int32_t FirstPropOffset = 20;

  using TxBaseRecord::TxBaseRecord;

  int32_t Get_XF() const { return GetWord(14); }
  int32_t Get_Count() const { return GetWord(18); }
  // The property at pos, pos moved past it. A size below the 4 header bytes or past the
  // body raises reader message 14.
  TXFExtProp GetProp(int32_t& pos) const;

 protected:
  std::unique_ptr<TxBaseRecord> MakeCopy(int32_t id, TBytes data) const override {
    return std::make_unique<TXFExtRecord>(id, std::move(data));
  }
};

using TXFExtRecordList = std::vector<std::unique_ptr<TXFExtRecord>>;

// XFCRC: the XF count (word at 14) and checksum (dword at 16) the extensions belong to.
class TXFCRCRecord {
 public:
  static constexpr int32_t XFCRCId = 0x087C;

  // A body shorter than 20 bytes raises reader message 14.
  explicit TXFCRCRecord(std::span<const uint8_t> body);
  uint32_t CRC = 0;
  int32_t XFCount = 0;

  // Folds body into the running checksum of the XF records (MS-XLS XFCRC).
  static void UpdateCRC(std::span<const uint8_t> body, uint32_t& checksum);
};

class TBiff8GradientConverter {
 public:
  TBiff8GradientConverter() = delete;
  // The gradient of an XFEXT gradient property's data from pos; none for a gradient type
  // other than linear (0) and rectangular (1). Data too short for the fields or the stops
  // raise reader message 14.
  static std::unique_ptr<IExcelGradient> FromBiff8(std::span<const uint8_t> data, int32_t pos);
};

// The colour of an XFEXT colour property (type, 16-bit tint, value); reader message 14
// when the data is shorter than those 8 bytes.
TExcelColor ColorFromXFExtProp(std::span<const uint8_t> data);

}  // namespace moravex
