// The code page that the CODEPAGE record of the older binary formats names, as their 8-bit
// text is decoded with it, and that text written into the BIFF8 strings the dispatcher reads.
#pragma once

#include <cstdint>
#include <span>

#include "platform/TextUtils.h"
#include "spreadsheet/core/ByteArray.h"
#include "spreadsheet/core/VadEncoding.h"

namespace moravex {

// The one reading of the CODEPAGE word, for every older format: 367 is ASCII, 32768 Mac
// Roman (10000), 32769 Windows-1252, 1200 UTF-16LE; any other word is the code page's own
// number. A page this machine cannot decode gives Windows-1252 (DecodableCodePage), so the
// file still opens (its text may then read wrong, never fail).
int32_t CodePageOfRecord(uint16_t word);
// codePage when this machine decodes it, else Windows-1252.
int32_t DecodableCodePage(int32_t codePage);
// The encoding of an Excel 5/95 workbook's 8-bit text by its CODEPAGE word: that of
// CodePageOfRecord, except that 1200 is TVadEncoding::Excel95Unicode (Excel 95 files re-saved
// from Unicode workbooks keep a text of printable ASCII one byte a character).
TVadEncoding Biff5EncodingOfRecord(uint16_t word);

// Appends text as a BIFF8 string: a countSize-byte character count (1 or 2; 0 for none,
// the text then at most 255 characters), the option byte (wide when a character lies past
// U+00FF) and the characters. Longer than its count can hold: reader message 15.
void AppendBiff8String(TBytes& out, int32_t countSize, u16v text);
// The same for 8-bit text in codePage, as decoding it and appending the decoded text would
// give. Text in ASCII, nearly every cell's, goes across as it is, without decoding, when
// the page reads ASCII as ASCII.
void AppendBiff8String(TBytes& out, int32_t countSize, std::span<const uint8_t> bytes,
                       const TVadEncoding& codePage);

// Into out (its bytes replaced, its room kept): the first prefix bytes of body, then the
// 8-bit string at textAt (a 2-byte length when length16, else 1 byte, then the bytes) as a
// BIFF8 string with a 2-byte count; what follows the string is dropped. A body shorter than
// its prefix, or a length or string past it: reader message 14. An empty body with nothing
// before its text stays empty.
void Biff8StringBodyInto(std::span<const uint8_t> body, size_t prefix, size_t textAt, bool length16,
                         const TVadEncoding& codePage, TBytes& out);

}  // namespace moravex
