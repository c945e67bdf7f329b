/*
 * Decodes and encodes the string fields of Excel binary records and copies byte runs across a
 * record and its continuation chain. A string starts with a count (8 or 16 bits, or supplied by
 * the caller) and an option byte whose bit 0 selects 1- or 2-byte characters; the RichText and
 * FarEast flags add blocks whose sizes GetStrLen and GetSimpleString count the same way. ReadStr
 * and CopyAcross follow Continuation() when a record's data runs out and advance the caller's
 * record and pos, so the next read resumes where this one stopped. BIFF5 strings are decoded with
 * an encoding when one is given and can be rewritten as a TExcelString after an unchanged prefix.
 */
#include "spreadsheet/core/StrOps.h"

#include <algorithm>
#include <cstring>

#include "spreadsheet/core/BitOps.h"
#include "spreadsheet/core/ExcelString.h"
#include "spreadsheet/core/WideChars.h"

namespace moravex {

namespace {

// Every malformed length or position raises this same record-read error.
[[noreturn]] void RaiseReadError() { XlsMessages::ThrowException(TXlsErr::ErrorReadingRecord); }

int64_t Size(std::span<const uint8_t> data) { return static_cast<int64_t>(data.size()); }

// Reads the count field (or takes the given count) and advances pos past it.
int32_t ReadCount(bool length16, std::span<const uint8_t> data, int64_t& pos, bool useGivenCount,
                  int32_t givenCount) {
  // A supplied count consumes no bytes, so pos stays on the option byte.
  if (useGivenCount) return givenCount;
  if (length16) {
    const int32_t c = BitOps::GetWord(data, pos);
    pos += 2;
    return c;
  }
  CheckByteRange(pos, 1, Size(data));
  return data[pos++];
}

// Each byte becomes the code unit of the same value, so 0xE9 becomes U+00E9; the caller must have
// n bytes available.
void AppendLatin1(u16& text, const uint8_t* p, size_t n) {
  const size_t old = text.size();
  text.resize(old + n);
  char16_t* out = text.data() + old;
  for (size_t k = 0; k < n; ++k) out[k] = p[k];
}

// Low byte first: the bytes 0x41, 0x00 give U+0041.
void AppendUtf16LE(u16& text, const uint8_t* p, size_t units) {
  const size_t old = text.size();
  text.resize(old + units);
  char16_t* out = text.data() + old;
  for (size_t k = 0; k < units; ++k) out[k] = static_cast<char16_t>(p[2 * k] | (p[2 * k + 1] << 8));
}

}  // namespace

// The total is the header (count field, option byte, optional run count and far-east size) plus
// the characters times their width, plus 4 bytes per run, plus the far-east block. For example, an
// 8-bit count of 5 with bit 0 set, RichText and 2 runs gives 1+1+2 + 10 + 8 = 22.
int64_t StrOps::GetStrLen(bool length16, std::span<const uint8_t> data, int64_t pos, bool useGivenCount,
                          int32_t givenCount) {
  const int64_t start = pos;
  const int64_t count = ReadCount(length16, data, pos, useGivenCount, givenCount);
  CheckByteRange(pos, 1, Size(data));
  const uint8_t flags = data[pos++];
  int64_t extra = 0;
  if (flags & TExcelString::RichText) {
    extra += 4 * static_cast<int64_t>(BitOps::GetWord(data, pos));
    pos += 2;
  }
  if (flags & TExcelString::FarEast) {
    extra += BitOps::GetCardinal(data, pos);
    pos += 4;
  }
  // Shifting by bit 0 doubles the count for 16-bit characters.
  return (pos - start) + (count << (flags & 1)) + extra;
}

void StrOps::GetSimpleString(bool length16, std::span<const uint8_t> data, int64_t pos, bool useGivenCount,
                             int32_t givenCount, u16& text, int64_t& size) {
  CheckByteRange(pos, 0, Size(data));
  const int64_t start = pos;
  const int64_t count = ReadCount(length16, data, pos, useGivenCount, givenCount);
  text.clear();
  // If the data ends after the count field, the text is empty and size covers only the count
  // field.
  if (pos >= Size(data)) {
    size = pos - start;
    return;
  }
  const uint8_t flags = data[pos++];
  int64_t runs = 0, farEast = 0;
  if (flags & TExcelString::RichText) {
    // A truncated run-count or far-east field reads as 0, but pos still advances past it, so size
    // counts those bytes.
    if (pos + 2 <= Size(data)) runs = BitOps::GetWord(data, pos);
    pos += 2;
  }
  if (flags & TExcelString::FarEast) {
    if (pos + 4 <= Size(data)) farEast = BitOps::GetCardinal(data, pos);
    pos += 4;
  }
  size = (count << (flags & 1)) + (pos - start) + 4 * runs + farEast;
  if ((flags & 1) == 0) {
    // The 8-bit path is lenient: UnCompressUnicode clamps to the bytes left, and min keeps pos in
    // range after skipped fields have run past the end.
    UnCompressUnicode(data, std::min(pos, Size(data)), count, text);
    return;
  }
  // The 16-bit path is strict and raises unless count*2 bytes remain.
  if (count < 0 || pos > Size(data) || count * 2 > Size(data) - pos) RaiseReadError();
  AppendUtf16LE(text, data.data() + pos, static_cast<size_t>(count));
}

// Appends to text until it holds count units, which may span several records. Flags gains bit 0
// once any piece is 16-bit, and record and pos are left just past the last character read.
void StrOps::ReadStr(TxBaseRecord*& record, int32_t& pos, u16& text, int32_t count, uint8_t& flags,
                     uint8_t optionByte) {
  if (pos < 0) RaiseReadError();
  // The text is not cleared, so units already in it count toward count.
  while (static_cast<int64_t>(text.size()) < count) {
    int64_t remaining = static_cast<int64_t>(record->Get_DataSize()) - pos;
    if (remaining < 0) RaiseReadError();
    if (remaining == 0) {
      // The characters go on after the option byte of the next CONTINUE record.
      TxBaseRecord* next = record->Continuation();
      if (next == nullptr || next->Get_DataSize() == 0) RaiseReadError();
      record = next;
      optionByte = record->Data()[0];
      pos = 1;
      // Bit 0 records that at least one piece was 16-bit, even if the string began as 8-bit.
      if ((optionByte & 1) != 0) flags |= 1;
      remaining = record->Get_DataSize() - 1;
    }
    const int64_t width = (optionByte & 1) != 0 ? 2 : 1;
    const int64_t wanted = count - static_cast<int64_t>(text.size());
    // The piece is limited to whole units in this record: 5 bytes left at width 2 give 2 units.
    const int64_t units = std::min(wanted, remaining / width);
    const uint8_t* p = record->Data().data() + pos;
    if (width == 1)
      AppendLatin1(text, p, static_cast<size_t>(units));
    else
      AppendUtf16LE(text, p, static_cast<size_t>(units));
    // A 16-bit piece that ends on half a code unit: that byte belongs to no character.
    pos += static_cast<int32_t>(units < wanted ? remaining : units * width);
  }
}

// The count is clamped to the bytes available, so a negative count gives an empty text and an
// overlong one is cut at the end of the data.
void StrOps::UnCompressUnicode(std::span<const uint8_t> data, int64_t pos, int64_t count, u16& text) {
  CheckByteRange(pos, 0, Size(data));
  text.clear();
  const int64_t n = std::clamp<int64_t>(count, 0, Size(data) - pos);
  AppendLatin1(text, data.data() + pos, static_cast<size_t>(n));
}

bool StrOps::IsWide(u16v text) { return HasWideChars(text); }

// Returns false at the first unit above 0xFF, leaving the bytes before it already written.
bool StrOps::CompressUnicode(u16v text, std::span<uint8_t> dest, int64_t destPos) {
  CheckByteRange(destPos, static_cast<int64_t>(text.size()), static_cast<int64_t>(dest.size()));
  for (size_t k = 0; k < text.size(); ++k) {
    if (text[k] > 0xFF) return false;
    dest[destPos + k] = static_cast<uint8_t>(text[k]);
  }
  return true;
}

// Writes every unit, replacing those above 0xFF with '?', and returns whether none were replaced.
bool StrOps::CompressBestUnicode(u16v text, std::span<uint8_t> dest, int64_t destPos) {
  CheckByteRange(destPos, static_cast<int64_t>(text.size()), static_cast<int64_t>(dest.size()));
  bool exact = true;
  for (size_t k = 0; k < text.size(); ++k) {
    exact = exact && text[k] <= 0xFF;
    dest[destPos + k] = text[k] <= 0xFF ? static_cast<uint8_t>(text[k]) : static_cast<uint8_t>('?');
  }
  return exact;
}

void StrOps::GetBiff5String(bool length16, std::span<const uint8_t> data, int64_t pos, const TVadEncoding* encoding,
                            u16& text) {
  // Without an encoding, the data is read as a count, an option byte and characters by
  // GetSimpleString.
  if (encoding == nullptr) {
    int64_t size = 0;
    GetSimpleString(length16, data, pos, false, 0, text, size);
    return;
  }
  // ReadCount moves pos past the count field, so the overload receives the position of the first
  // text byte.
  const int32_t byteCount = ReadCount(length16, data, pos, false, 0);
  GetBiff5String(length16, data, pos, encoding, byteCount, text);
}

void StrOps::GetBiff5String(bool length16, std::span<const uint8_t> data, int64_t pos, const TVadEncoding* encoding,
                            int32_t byteCount, u16& text) {
  if (encoding == nullptr) {
    int64_t size = 0;
    GetSimpleString(length16, data, pos, true, byteCount, text, size);
    return;
  }
  // The range check runs before subspan, so a bad count raises instead of reading past the data.
  if (pos < 0 || byteCount < 0 || pos > Size(data) || byteCount > Size(data) - pos) RaiseReadError();
  text = TVadEncoding::GetString(*encoding, data.subspan(static_cast<size_t>(pos), static_cast<size_t>(byteCount)));
}

void StrOps::GetBiff8StringFromBiff5(bool length16, std::span<const uint8_t> data, int32_t prefixLen, int64_t pos,
                                     const TVadEncoding* encoding, TBytes& newData) {
  // Empty input gives empty output without any read.
  if (data.empty()) {
    newData.clear();
    return;
  }
  // The prefix must lie within the data; it is copied unchanged ahead of the rebuilt string.
  CheckByteRange(0, prefixLen, Size(data));
  u16 text;
  GetBiff5String(length16, data, pos, encoding, text);
  const TExcelString s = TExcelString::Create(2, text, false);
  TBytes result(static_cast<size_t>(prefixLen + s.TotalSize()));
  std::copy_n(data.begin(), prefixLen, result.begin());
  s.CopyToPtr(result, prefixLen);
  newData = std::move(result);
}

void StrOps::GetBiff8StringFromBiff5(bool length16, std::span<const uint8_t> data, int32_t prefixLen,
                                     const TVadEncoding* encoding, TBytes& newData) {
  // The string starts immediately after the prefix.
  GetBiff8StringFromBiff5(length16, data, prefixLen, prefixLen, encoding, newData);
}

namespace {

constexpr int32_t kHeaderedContinueId = 0x0866;  // its data start after a 14-byte header
constexpr int32_t kHeaderedContinueSkip = 14;

// Copies count bytes from pos onward, or only skips them when dest is null, moving to the next
// record each time the current one is used up. If no continuation exists and a loader is given,
// the next record is pulled, must carry the same id, and is attached as a continuation so later
// reads find it too.
void CopyAcross(TxBaseRecord*& record, int32_t& pos, uint8_t* dest, int64_t count, TBaseRecordLoader* loader) {
  if (pos < 0) RaiseReadError();
  while (count > 0) {
    const int64_t remaining = static_cast<int64_t>(record->Get_DataSize()) - pos;
    if (remaining < 0) RaiseReadError();
    if (remaining == 0) {
      pos = 0;
      if (record->Continuation() == nullptr && loader != nullptr) {
        std::unique_ptr<TxBaseRecord> pulled = loader->LoadxBaseRecord();
        if (pulled == nullptr || pulled->Get_GetId() != record->Get_GetId()) RaiseReadError();
        const int32_t id = pulled->Get_GetId();
        record->AddContinue(std::make_unique<TContinueRecord>(id, std::move(pulled->Data())));
        // Reading in this continuation starts after the header.
        if (id == kHeaderedContinueId) pos = kHeaderedContinueSkip;
      }
      if (record->Continuation() == nullptr) RaiseReadError();
      record = record->Continuation();
      // Loops back to measure what remains in the new record, so an empty continuation is simply
      // passed over.
      continue;
    }
    const int64_t n = std::min(count, remaining);
    if (dest != nullptr) {
      std::memcpy(dest, record->Data().data() + pos, static_cast<size_t>(n));
      dest += n;
    }
    pos += static_cast<int32_t>(n);
    count -= n;
  }
}

}  // namespace

void BitOpsXls::ReadMem(TxBaseRecord*& record, int32_t& pos, std::span<uint8_t> dest, int64_t destOffset,
                        int64_t count, TBaseRecordLoader* loader) {
  CheckByteRange(destOffset, count, static_cast<int64_t>(dest.size()));
  // With a count of zero, nothing is copied and no pointer into dest is formed.
  CopyAcross(record, pos, count > 0 ? dest.data() + destOffset : nullptr, count, loader);
}

void BitOpsXls::SkipMem(TxBaseRecord*& record, int32_t& pos, int64_t count, TBaseRecordLoader* loader) {
  CopyAcross(record, pos, nullptr, count, loader);
}

void BitOpsXls::IncWord(std::span<uint8_t> data, int64_t pos, int32_t delta, int32_t max, TXlsErr errCode) {
  int32_t value = BitOps::GetWord(data, pos);
  IncWord(value, delta, max, errCode);
  BitOps::SetWord(data, pos, value);
}

// The sum is taken in 64 bits so it cannot overflow; for example, value 65535 + 1 with max 65535
// raises, passing 65537 and 65536.
void BitOpsXls::IncWord(int32_t& value, int32_t delta, int32_t max, TXlsErr errCode) {
  const int64_t sum = static_cast<int64_t>(value) + delta;
  if (sum < 0 || sum > max) XlsMessages::ThrowException(errCode, sum + 1, static_cast<int64_t>(max) + 1);
  value = static_cast<int32_t>(sum);
}

}  // namespace moravex
