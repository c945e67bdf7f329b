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
  // Set (with CodePage 1200) for the texts of an Excel 95 workbook that declares UTF-16LE:
  // its writers keep a text whose bytes are all printable ASCII one byte a character and
  // write any other text as UTF-16LE, the length counting bytes either way. See GetString.
  bool AsciiOneByte = false;

  // The UTF-16LE of an Excel 95 workbook that declares it (AsciiOneByte set).
  static TVadEncoding Excel95Unicode() { return TVadEncoding{1200, true}; }

  // Decodes the bytes and stores at most chars.size() characters; returns how many it
  // stored, so a short buffer truncates instead of being overrun.
  static int64_t GetCharsX(const TVadEncoding& encoding, std::span<const uint8_t> bytes, std::span<char16_t> chars);
  // The decoded text of the bytes (the whole of it). With AsciiOneByte, bytes that are all
  // printable ASCII (0x20-0x7E, tab, CR, LF) are those characters, any other bytes UTF-16LE;
  // an odd count of those ends in U+FFFD for the lone last byte, as any byte that does not
  // decode. What stays ambiguous: a UTF-16LE text whose bytes happen to be printable ASCII
  // (U+2020 is the bytes of two spaces, two CJK characters such as U+6261 U+6463 those of
  // "abcd") reads as the ASCII text; the file holds nothing that tells the two apart.
  static u16 GetString(const TVadEncoding& encoding, std::span<const uint8_t> bytes);
  // Whether every byte is printable ASCII (0x20-0x7E), a tab, a carriage return or a line
  // feed: the texts that AsciiOneByte keeps one byte a character.
  static bool IsPrintableAscii(std::span<const uint8_t> bytes);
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
