// Text encodings by code page for the readers: decoding and counting go through the
// platform's converters; the web name is what the XML reader compares with the encoding
// named in a declaration.
#pragma once

#include <cstdint>
#include <span>

#include "platform/TextUtils.h"
#include "spreadsheet/core/ByteArray.h"

namespace moravex {

// An encoding is its Windows code page number.
struct TVadEncoding {
  int32_t CodePage = 0;

  // Decodes the bytes and stores at most chars.size() characters; returns how many it
  // stored, so a short buffer truncates instead of being overrun.
  static int64_t GetCharsX(const TVadEncoding& encoding, std::span<const uint8_t> bytes, std::span<char16_t> chars);
  // The decoded text of the bytes (the whole of it).
  static u16 GetString(const TVadEncoding& encoding, std::span<const uint8_t> bytes);
  static int64_t GetByteCountX(const TVadEncoding& encoding, u16v chars);
  static int64_t GetCharCountX(const TVadEncoding& encoding, std::span<const uint8_t> bytes);
  // The web name of the code page from the fixed table of 140 code pages, "" for any other.
  static u16v WebName(const TVadEncoding& encoding);
};

// UTF-16LE that writes no byte-order mark.
struct TUnicodeEncodingNoBom : TVadEncoding {
  TUnicodeEncodingNoBom() : TVadEncoding{1200} {}
  static TBytes GetPreamble() { return {}; }
};

}  // namespace moravex
