// Strings in record bytes (StrOps) and bytes read across CONTINUE records (BitOpsXls).
//
// A BIFF8 string is: count (1 or 2 bytes, or known to the caller), option byte (0x01:
// UTF-16LE characters, else one byte each, byte b being U+00b; 0x04: far-east block;
// 0x08: rich-text runs), run count (2), far-east size (4), characters, runs, far-east
// block. When it runs past a record's end its header, runs and far-east block go on byte
// by byte in the CONTINUE record; its characters go on after one new option byte that
// gives the width of the characters in that record.
//
// Damaged data raise reader message 0x0E ("Error reading record"); a field outside a
// byte array raises ERangeError. Nothing reads past a record's data.
#pragma once

#include <cstdint>
#include <span>

#include "platform/TextUtils.h"
#include "spreadsheet/core/BaseRecord.h"
#include "spreadsheet/core/ByteArray.h"
#include "spreadsheet/core/RecordSource.h"
#include "spreadsheet/core/VadEncoding.h"
#include "spreadsheet/core/XlsMessages.h"

namespace moravex {

class StrOps {
 public:
  StrOps() = delete;

  // Total byte size of the BIFF8 string at pos (the whole header must lie in data).
  static int64_t GetStrLen(bool length16, std::span<const uint8_t> data, int64_t pos, bool useGivenCount,
                           int32_t givenCount);
  // The text and total size of a BIFF8 string that lies in data. Tolerated: data ending
  // right after the count (empty text), a run count or far-east size outside data (read as
  // 0), 8-bit characters cut to the bytes that remain. 16-bit characters past the data
  // raise 0x0E.
  static void GetSimpleString(bool length16, std::span<const uint8_t> data, int64_t pos, bool useGivenCount,
                              int32_t givenCount, u16& text, int64_t& size);
  // Appends characters to text until it holds count of them, following the record's
  // CONTINUE chain (record and pos move along). optionByte is the option byte of the piece
  // that starts at pos; flags are the string's option flags, which gain 0x01 when a later
  // piece is 16-bit. A 16-bit piece contributes whole code units only; a stray odd byte at
  // its end is passed over.
  static void ReadStr(TxBaseRecord*& record, int32_t& pos, u16& text, int32_t count, uint8_t& flags,
                      uint8_t optionByte);
  // count 8-bit characters from pos, cut to the bytes that remain.
  static void UnCompressUnicode(std::span<const uint8_t> data, int64_t pos, int64_t count, u16& text);
  static bool IsWide(u16v text);
  // Each character's low byte from destPos (the whole text must fit); stops and returns
  // false at the first character above U+00FF.
  static bool CompressUnicode(u16v text, std::span<uint8_t> dest, int64_t destPos);
  // The same writing "?" for a character above U+00FF; false when any was replaced.
  static bool CompressBestUnicode(u16v text, std::span<uint8_t> dest, int64_t destPos);
  // A BIFF2-5 string: 1- or 2-byte byte count, then bytes in the workbook's code page. No
  // encoding means a BIFF8 string (GetSimpleString). Bytes past the data raise 0x0E.
  static void GetBiff5String(bool length16, std::span<const uint8_t> data, int64_t pos,
                             const TVadEncoding* encoding, u16& text);
  // The same with a known byte count and no count field.
  static void GetBiff5String(bool length16, std::span<const uint8_t> data, int64_t pos,
                             const TVadEncoding* encoding, int32_t byteCount, u16& text);
  // A BIFF2-5 record body whose text starts at pos rewritten in BIFF8 layout: its first
  // prefixLen bytes, then the text as a BIFF8 string with a 2-byte count. An empty body
  // stays empty.
  static void GetBiff8StringFromBiff5(bool length16, std::span<const uint8_t> data, int32_t prefixLen,
                                      int64_t pos, const TVadEncoding* encoding, TBytes& newData);
  static void GetBiff8StringFromBiff5(bool length16, std::span<const uint8_t> data, int32_t prefixLen,
                                      const TVadEncoding* encoding, TBytes& newData);
};

class BitOpsXls {
 public:
  BitOpsXls() = delete;

  // Copies count bytes from the record data at pos into dest[destOffset..], following the
  // CONTINUE chain; when the chain ends and a loader is given, the next record of the
  // stream must carry the same id and is joined to the chain (a joined 0x0866 record's data
  // start after its 14-byte header). dest's range is checked first.
  static void ReadMem(TxBaseRecord*& record, int32_t& pos, std::span<uint8_t> dest, int64_t destOffset,
                      int64_t count, TBaseRecordLoader* loader = nullptr);
  // The same without a destination: the bytes are passed over.
  static void SkipMem(TxBaseRecord*& record, int32_t& pos, int64_t count, TBaseRecordLoader* loader = nullptr);
  // Fills the whole of dest.
  static void ReadMem(TxBaseRecord*& record, int32_t& pos, std::span<uint8_t> dest) {
    ReadMem(record, pos, dest, 0, static_cast<int64_t>(dest.size()));
  }
  // Adds delta to the word at pos; a sum below 0 or above max raises reader message
  // errCode with the arguments sum + 1 and max + 1.
  static void IncWord(std::span<uint8_t> data, int64_t pos, int32_t delta, int32_t max, TXlsErr errCode);
  static void IncWord(int32_t& value, int32_t delta, int32_t max, TXlsErr errCode);
};

}  // namespace moravex
