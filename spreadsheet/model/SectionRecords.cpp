/*
 * Builds and decodes the BIFF8 records that open and close substreams, plus the CODEPAGE, WINDOW1
 * and DIMENSIONS records, each of which keeps its raw body. BOF bodies read from a stream pass
 * through CheckVersion. Bodies the model makes itself, or converts from older BIFF streams, start
 * from the fixed template and use the Unchecked constructor. Each MakeCopy override rebuilds a
 * record of its own class from a new body, so copies keep their decoding methods.
 */
#include "spreadsheet/model/SectionRecords.h"

#include <algorithm>

#include "spreadsheet/core/XlsMessages.h"

namespace moravex {

namespace {

constexpr uint8_t kBofTemplate[16] = {0x00, 0x06, 0x05, 0x00, 0xAA, 0x1F, 0xCD, 0x07,
                                      0xC9, 0x00, 0x01, 0x00, 0x06, 0x04, 0x00, 0x00};
constexpr uint8_t kWindow1Default[TWindow1Record::StandardDataSize] = {
    0x00, 0x00, 0x00, 0x00, 0xF9, 0x51, 0x47, 0x31, 0x38, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x58, 0x02};
constexpr uint16_t kBiff8Version = 0x0600;
constexpr int32_t kNewBuildLimit = 14420;

// Writes the substream type little-endian into bytes 2 and 3 of the template; for example, 0x0010
// gives byte 2 = 0x10 and byte 3 = 0x00.
TBytes TemplateWithType(uint16_t type) {
  TBytes body = TBOFRecord::Template();
  body[2] = static_cast<uint8_t>(type);
  body[3] = static_cast<uint8_t>(type >> 8);
  return body;
}

}  // namespace

TBOFRecord::TBOFRecord(int32_t id, TBytes body) : TxBaseRecord(id, std::move(body)) { CheckVersion(); }

TBOFRecord::TBOFRecord(int32_t id, TBytes body, std::unique_ptr<TContinueRecord>& continuation)
    : TxBaseRecord(id, std::move(body), continuation) {
  CheckVersion();
}

// Skips CheckVersion, so template bodies and copies are never rejected.
TBOFRecord::TBOFRecord(Unchecked, TBytes body) : TxBaseRecord(BiffIds::BOF, std::move(body)) {}

void TBOFRecord::CheckVersion() const {
  // GetWordOrZero makes a body under two bytes read 0, which fails the check like any other
  // non-BIFF8 version.
  if (GetWordOrZero(0) != kBiff8Version) XlsMessages::ThrowException(TXlsErr::FileTooOld);
}

TBytes TBOFRecord::Template() { return TBytes(std::begin(kBofTemplate), std::end(kBofTemplate)); }

std::unique_ptr<TBOFRecord> TBOFRecord::CreateFromBiff5(const TBytes& biff5Body) {
  // A body under four bytes has no type word, so it gives type 0, which is not Globals and becomes
  // a BOF of type 0.
  const uint16_t type = biff5Body.size() >= 4 ? static_cast<uint16_t>(biff5Body[2] | (biff5Body[3] << 8)) : 0;
  // Version 4 with build -1 leaves the template's build bytes and byte 13 untouched.
  if (type == BofType::Globals) return CreateEmptyWorkbook(4, -1);
  return std::unique_ptr<TBOFRecord>(new TBOFRecord(Unchecked{}, TemplateWithType(type)));
}

std::unique_ptr<TBOFRecord> TBOFRecord::CreateSheetFromBiff2_4() {
  return std::unique_ptr<TBOFRecord>(new TBOFRecord(Unchecked{}, TemplateWithType(BofType::Worksheet)));
}

std::unique_ptr<TBOFRecord> TBOFRecord::CreateEmptyWorkbook(int32_t version, int32_t build) {
  TBytes body = Template();
  if (build > 0) {
    body[4] = static_cast<uint8_t>(build);
    body[5] = static_cast<uint8_t>(build >> 8);
  }
  if (version == 5) body[13] = 6;
  // Byte 13 decides what Get_ExcelFileFormat reports. Version 6 with build 14420 or more stores 8
  // (v2016), and a lower build stores 7 (v2013). Version 5 stores 6 (v2010). Bytes 9 and 10 change
  // along with the build branch.
  if (version >= 6) {
    if (build >= kNewBuildLimit) {
      body[13] = 8;
      body[10] = 2;
      body[9] &= 0x3F;
    } else {
      body[13] = 7;
      body[10] = 1;
      body[9] |= 0xC0;
    }
  }
  return std::unique_ptr<TBOFRecord>(new TBOFRecord(Unchecked{}, std::move(body)));
}

TExcelFileFormat TBOFRecord::Get_ExcelFileFormat() const {
  constexpr int32_t LastSavedAt = 13;
  if (Get_DataSize() <= LastSavedAt) return TExcelFileFormat::v2003;
  // Only the low four bits count; for example, a stored 0x17 gives 7, which is v2013.
  switch (Data()[LastSavedAt] & 0x0F) {
    case 0: case 1: case 2: case 3: return TExcelFileFormat::v2003;
    case 4: case 5: return TExcelFileFormat::v2007;
    case 6: return TExcelFileFormat::v2010;
    case 7: return TExcelFileFormat::v2013;
    case 8: return TExcelFileFormat::v2016;
    default: return TExcelFileFormat::v2019;
  }
}

std::unique_ptr<TBOFRecord> TBOFRecord::CreateEmptyWorksheet(int32_t sheetType) {
  uint16_t type = BofType::Globals;
  switch (sheetType) {
    case 0:
    case 2:
      // Types 0 and 2 share the worksheet substream type.
      type = BofType::Worksheet;
      break;
    case 1:
      type = BofType::Chart;
      break;
    case 3:
      type = BofType::MacroSheet;
      break;
    default:
      break;
  }
  return std::unique_ptr<TBOFRecord>(new TBOFRecord(Unchecked{}, TemplateWithType(type)));
}

// The id is ignored: the copy always carries the BOF id and skips the version check.
std::unique_ptr<TxBaseRecord> TBOFRecord::MakeCopy([[maybe_unused]] int32_t id, TBytes data) const {
  return std::unique_ptr<TBOFRecord>(new TBOFRecord(Unchecked{}, std::move(data)));
}

std::unique_ptr<TxBaseRecord> TEOFRecord::MakeCopy(int32_t id, TBytes data) const {
  return std::make_unique<TEOFRecord>(id, std::move(data));
}

std::unique_ptr<TxBaseRecord> TCodePageRecord::MakeCopy(int32_t id, TBytes data) const {
  return std::make_unique<TCodePageRecord>(id, std::move(data));
}

TWindow1Record::TWindow1Record()
    : TxBaseRecord(BiffIds::Window1, TBytes(std::begin(kWindow1Default), std::end(kWindow1Default))) {}

int32_t TWindow1Record::Get_dxWin() const { return std::max<int32_t>(1, GetWordOrZero(4)); }

int32_t TWindow1Record::Get_dyWin() const { return std::max<int32_t>(1, GetWordOrZero(6)); }

void TWindow1Record::SetField(int32_t offset, uint16_t value) {
  // A short body from a file keeps what it has and gains the default values after it.
  if (FData.size() < static_cast<size_t>(StandardDataSize)) {
    // For example, a 12-byte body keeps its 12 bytes and takes default bytes 12 to 17, so a write
    // at offset 16 lands inside the body.
    const size_t had = FData.size();
    FData.resize(StandardDataSize);
    std::copy(std::begin(kWindow1Default) + static_cast<std::ptrdiff_t>(had), std::end(kWindow1Default),
              FData.begin() + static_cast<std::ptrdiff_t>(had));
  }
  SetWord(offset, value);
}

void TWindow1Record::Set_ActiveSheet(uint16_t index) {
  // Only this first call can grow a short body, because it fills all 18 bytes before the next two
  // writes.
  SetField(10, index);
  SetField(12, 0);
  SetField(14, 1);
}

std::unique_ptr<TxBaseRecord> TWindow1Record::MakeCopy(int32_t id, TBytes data) const {
  return std::make_unique<TWindow1Record>(id, std::move(data));
}

std::unique_ptr<TxBaseRecord> TDimensionsRecord::MakeCopy(int32_t id, TBytes data) const {
  return std::make_unique<TDimensionsRecord>(id, std::move(data));
}

}  // namespace moravex
