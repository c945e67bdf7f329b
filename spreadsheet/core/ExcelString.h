// A BIFF8 string as a value: length-field size, option flags, the text and the raw
// rich-run and far-east blocks. Built here from text and written in the stored layout; the
// workbook model reads stored strings into the same value.
//
// Stored layout: count (1 or 2 bytes), option byte, run count (2, when 0x08), far-east size
// (4, when 0x04), the characters (1 byte each, or UTF-16LE when 0x01), the runs, the
// far-east block.
#pragma once

#include <cstdint>
#include <span>

#include "platform/TextUtils.h"
#include "spreadsheet/core/ByteArray.h"

namespace moravex {

struct TExcelString {
  static constexpr uint8_t Wide = 0x01;
  static constexpr uint8_t FarEast = 0x04;
  static constexpr uint8_t RichText = 0x08;

  int32_t LenSize = 0;  // 1 or 2: bytes of the character count; 0 only in the empty value
  uint8_t OptionFlags = 0;
  u16 Text;
  TBytes RichRuns;  // 4 bytes a run, as stored
  TBytes FarEastData;

  // From text, without runs: 16-bit characters when forced or when a character does not
  // fit in one byte. A count that does not fit its field (over 255 for a 1-byte field,
  // over 65535 for a 2-byte one) raises reader message 15.
  static TExcelString Create(int32_t lenSize, u16v text, bool forceWide);

  bool HasRichText() const { return (OptionFlags & RichText) != 0; }
  bool HasFarInfo() const { return (OptionFlags & FarEast) != 0; }
  int32_t CharSize() const { return (OptionFlags & Wide) != 0 ? 2 : 1; }
  bool IsNull() const { return Text.empty(); }

  // Stored size in bytes, with the count field or without it.
  int64_t TotalSize(bool withLengthField = true) const;
  // Writes the stored layout at dest[offset]; the whole TotalSize must fit (ERangeError
  // before anything is written), and 8-bit storage of a character above U+00FF raises
  // reader message 15.
  void CopyToPtr(std::span<uint8_t> dest, int64_t offset, bool withLengthField = true) const;

  friend bool operator==(const TExcelString& a, const TExcelString& b) {
    return a.OptionFlags == b.OptionFlags && a.Text == b.Text && a.RichRuns == b.RichRuns &&
           a.FarEastData == b.FarEastData;
  }
};

}  // namespace moravex
