/*
 * Maps the CODEPAGE word of the older formats to a code page this machine can decode, and writes
 * 8-bit or 16-bit text as BIFF8 strings. Biff8StringBodyInto reads a record's leading bytes and
 * its length-prefixed 8-bit string with a bounds-checked cursor, then hands the string to the byte
 * overload of AppendBiff8String. That overload copies ASCII bytes through unchanged when the page
 * allows it; otherwise it decodes them and passes the text to the UTF-16 overload, which picks the
 * compressed or the wide form.
 */
#include "spreadsheet/xls/OldCodePage.h"

#include <algorithm>
#include <string_view>

#include "platform/Encoding.h"
#include "spreadsheet/core/BodyCursor.h"
#include "spreadsheet/core/ExcelString.h"
#include "spreadsheet/core/WideChars.h"
#include "spreadsheet/core/XlsMessages.h"

namespace moravex {

namespace {

// ORs every byte together, so any byte with its high bit set pushes the result to 0x80 or more. An
// empty span gives 0 and counts as ASCII.
bool IsAscii(std::span<const uint8_t> bytes) {
  uint8_t any = 0;
  for (uint8_t b : bytes) any |= b;
  return any < 0x80;
}

// Whether codePage decodes the 128 ASCII bytes as the same characters (a double-byte page's
// lead bytes and UTF-16 do not). Asked per cell text: the last page's answer is kept.
bool ReadsAsciiAsAscii(int32_t codePage) {
  // Kept per thread, so loads running on different threads each keep their own last page and
  // answer without locking.
  thread_local int32_t lastPage = -1;
  thread_local bool lastAnswer = false;
  if (codePage == lastPage) return lastAnswer;
  // Decodes the bytes 0 to 127 and compares each UTF-16 unit with its byte. Because std::equal is
  // given both ranges, a decoded length other than 128 also answers false.
  std::string ascii(128, '\0');
  for (size_t c = 0; c < ascii.size(); ++c) ascii[c] = static_cast<char>(c);
  const u16 decoded = DecodeBytes(ascii, codePage);
  lastAnswer = std::equal(decoded.begin(), decoded.end(), ascii.begin(), ascii.end(),
                          [](char16_t a, char b) { return a == static_cast<unsigned char>(b); });
  lastPage = codePage;
  return lastAnswer;
}

void PutCount(TBytes& out, int32_t countSize, size_t count) {
  // The limit is 0xFFFF for a 2-byte count and 0xFF for every other size, including 0, which
  // writes no count. For example, 300 characters with countSize 1 throw.
  if (count > (countSize == 2 ? 0xFFFFu : 0xFFu)) XlsMessages::ThrowException(TXlsErr::InvalidString);
  if (countSize >= 1) out.push_back(static_cast<uint8_t>(count));
  if (countSize == 2) out.push_back(static_cast<uint8_t>(count >> 8));
}

}  // namespace

int32_t CodePageOfRecord(uint16_t word) {
  // Words other than the three remapped below pass through as they are, and every result is then
  // checked by DecodableCodePage.
  int32_t codePage = word;
  switch (word) {
    case 367:
      codePage = 20127;
      break;
    case 32768:
      codePage = 10000;
      break;
    case 32769:
      codePage = 1252;
      break;
    default:
      break;
  }
  return DecodableCodePage(codePage);
}

int32_t DecodableCodePage(int32_t codePage) { return IsCodePageSupported(codePage) ? codePage : CP_ANSI; }

TVadEncoding Biff5EncodingOfRecord(uint16_t word) {
  // Only the word 1200 takes the Excel 95 Unicode form; 1200 never reaches CodePageOfRecord.
  if (word == CP_UTF16LE) return TVadEncoding::Excel95Unicode();
  return TVadEncoding{CodePageOfRecord(word)};
}

void AppendBiff8String(TBytes& out, int32_t countSize, u16v text) {
  PutCount(out, countSize, text.size());
  const bool wide = HasWideChars(text);
  out.push_back(wide ? TExcelString::Wide : 0);
  if (!wide) {
    out.insert(out.end(), text.begin(), text.end());  // each character its low byte
    return;
  }
  for (char16_t c : text) {
    out.push_back(static_cast<uint8_t>(c));
    out.push_back(static_cast<uint8_t>(c >> 8));
  }
}

void AppendBiff8String(TBytes& out, int32_t countSize, std::span<const uint8_t> bytes,
                       const TVadEncoding& codePage) {
  if (!IsAscii(bytes) || !ReadsAsciiAsAscii(codePage.CodePage)) {
    AppendBiff8String(out, countSize, TVadEncoding::GetString(codePage, bytes));
    return;
  }
  PutCount(out, countSize, bytes.size());
  // Option byte 0, one byte a character; bytes.size() is the character count because each ASCII
  // byte is one character.
  out.push_back(0);
  out.insert(out.end(), bytes.begin(), bytes.end());
}

void Biff8StringBodyInto(std::span<const uint8_t> body, size_t prefix, size_t textAt, bool length16,
                         const TVadEncoding& codePage, TBytes& out) {
  out.clear();
  // Returns before the cursor is built, so an empty body with nothing before its text throws
  // nothing.
  if (body.empty() && prefix == 0 && textAt == 0) return;
  TBodyCursor fields(body, TXlsErr::ErrorReadingRecord);
  const std::span<const uint8_t> head = fields.Bytes(prefix);
  // textAt is absolute, not relative to prefix. With prefix 4, textAt 6 and length16, bytes 0–3
  // are kept, bytes 4–5 are dropped, the length is read at 6 and the text starts at 8.
  fields.At(textAt);
  const size_t length = length16 ? fields.U16() : fields.U8();
  const std::span<const uint8_t> text = fields.Bytes(length);
  out.insert(out.end(), head.begin(), head.end());
  AppendBiff8String(out, 2, text, codePage);
}

}  // namespace moravex
