/*
 * Decodes the parts of BIFF8 format extensions. GetProp reads XFEXT properties one after another,
 * each call moving an offset held by the caller. XFCRC gives the expected XF count and checksum,
 * and UpdateCRC folds XF bytes into a running checksum through a 256-entry table built once at
 * static initialisation. Gradient and colour property data become core gradient and colour
 * objects, and each size is checked before fields are read, so short data raises reader message 14
 * instead of reading past the span.
 */
#include "spreadsheet/model/XFExtRecord.h"

#include "spreadsheet/core/BitOps.h"
#include "spreadsheet/model/BodyCheck.h"

namespace moravex {

namespace {

std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  // Each entry starts with the byte in the top of a 32-bit value and runs it through eight
  // shift-and-xor steps; only the low 16 bits are kept.
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t v = i << 24;
    for (int bit = 0; bit < 8; ++bit) {
      const bool out = (v & 0x80000000u) != 0;
      v <<= 1;
      if (out) v ^= 0xAF;
    }
    table[i] = v & 0xFFFF;
  }
  return table;
}

const std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

constexpr int64_t kStopSize = 22;
constexpr int32_t kStopsOffset = 48;

}  // namespace

TXFExtProp TXFExtRecord::GetProp(int32_t& pos) const {
  const int32_t type = GetWord(pos);
  const int32_t size = GetWord(pos + 2);
  // The size counts the 4 header bytes. A property of size 12 carries 8 data bytes and moves pos
  // by 12. A size under 4 would give a negative data length or leave pos where it was.
  if (size < 4) XlsMessages::ThrowException(TXlsErr::ErrorReadingRecord);
  TXFExtProp prop{type, GetArray(pos + 4, size - 4)};
  pos += size;
  return prop;
}

TXFCRCRecord::TXFCRCRecord(std::span<const uint8_t> body) {
  // The checksum dword at 16 needs 20 bytes.
  RequireBodyBytes(body, 20);
  XFCount = BitOps::GetWord(body, 14);
  CRC = static_cast<uint32_t>(BitOps::GetCardinal(body, 16));
}

void TXFCRCRecord::UpdateCRC(std::span<const uint8_t> body, uint32_t& checksum) {
  // The top byte of the checksum, combined with the next byte, picks the table entry, which is
  // mixed into the checksum after it is shifted left by 8.
  for (const uint8_t b : body) checksum = (checksum << 8) ^ kCrcTable[((checksum >> 24) ^ b) & 0xFF];
}

std::unique_ptr<IExcelGradient> TBiff8GradientConverter::FromBiff8(std::span<const uint8_t> data, int32_t pos) {
  // A pos past the end gives an empty span, so the check below raises instead of reading.
  const std::span<const uint8_t> d = data.subspan(std::min<size_t>(data.size(), static_cast<size_t>(pos)));
  RequireBodyBytes(d, 4);
  const int32_t type = BitOps::GetWord(d, 0);
  if (type != 0 && type != 1) return nullptr;
  // Covers the fixed fields up to and including the stop count at 44.
  RequireBodyBytes(d, kStopsOffset);
  std::unique_ptr<IExcelGradient> gradient;
  if (type == 0) {
    gradient = std::make_unique<TExcelLinearGradient>(BitConverter::ToDouble(d, 4));
  } else {
    gradient = std::make_unique<TExcelRectangularGradient>(BitConverter::ToDouble(d, 12), BitConverter::ToDouble(d, 20),
                                                           BitConverter::ToDouble(d, 28), BitConverter::ToDouble(d, 36));
  }
  const int64_t count = BitOps::GetWord(d, 44);
  // Checked before the stops are made: a count the data cannot hold is a damaged record.
  RequireBodyBytes(d, kStopsOffset + count * kStopSize);
  std::vector<TGradientStop> stops;
  stops.reserve(static_cast<size_t>(count));
  for (int64_t k = 0; k < count; ++k) {
    // Stop k starts at 48 + 22k, so two stops need 92 bytes. Its colour has type at at, tint at
    // at+14 and value at at+2, and its position is the double at at+6.
    const int64_t at = kStopsOffset + k * kStopSize;
    stops.push_back(TGradientStop::Create(TExcelColor::FromBiff8(d, at, at + 14, at + 2), BitConverter::ToDouble(d, at + 6)));
  }
  gradient->SetStops(std::move(stops));
  return gradient;
}

TExcelColor ColorFromXFExtProp(std::span<const uint8_t> data) {
  RequireBodyBytes(data, 8);
  // The tint is stored as a 16-bit shade of -32767..32767; the core decodes a double tint,
  // so the colour is handed over in that layout: type, value, tint.
  uint8_t buffer[14] = {};
  // The buffer is laid out as type in bytes 0-1, value in bytes 2-5 and the tint double in bytes
  // 6-13, matching the offsets (0, 6, 2) passed below.
  buffer[0] = data[0];
  buffer[1] = data[1];
  for (int k = 0; k < 4; ++k) buffer[2 + k] = data[4 + k];
  // For example, a shade of -16384 gives a tint of about -0.5.
  const double tint = BitConverter::ToInt16(data, 2) / 32767.0;
  ValueArray_Copy(buffer, 6, tint);
  return TExcelColor::FromBiff8(buffer, 0, 6, 2);
}

}  // namespace moravex
