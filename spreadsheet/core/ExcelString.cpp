/*
 * Builds a BIFF8 string value from text and writes it in the stored layout. Create fixes the count
 * size and the character width, TotalSize counts the bytes those choices need, and CopyToPtr
 * checks the fit and then writes the fields in that same order.
 */
#include "spreadsheet/core/ExcelString.h"

#include "spreadsheet/core/WideChars.h"
#include "spreadsheet/core/XlsMessages.h"

namespace moravex {

TExcelString TExcelString::Create(int32_t lenSize, u16v text, bool forceWide) {
  // Any lenSize other than 1 gets the 2-byte limit and a LenSize of 2.
  const size_t maxCount = lenSize == 1 ? 0xFF : 0xFFFF;
  if (text.size() > maxCount) XlsMessages::ThrowException(TXlsErr::InvalidString);
  TExcelString s;
  s.LenSize = lenSize == 1 ? 1 : 2;
  s.OptionFlags = forceWide || HasWideChars(text) ? Wide : 0;
  s.Text = u16(text);
  return s;
}

int64_t TExcelString::TotalSize(bool withLengthField) const {
  // Example: "abc" with a 2-byte count gives 2 + 1 + 3 = 6 bytes when 8-bit and 2 + 1 + 6 = 9 when
  // wide.
  int64_t size = (withLengthField ? LenSize : 0) + 1 + static_cast<int64_t>(Text.size()) * CharSize();
  if (HasRichText()) size += 2 + static_cast<int64_t>(RichRuns.size());
  if (HasFarInfo()) size += 4 + static_cast<int64_t>(FarEastData.size());
  return size;
}

void TExcelString::CopyToPtr(std::span<uint8_t> dest, int64_t offset, bool withLengthField) const {
  CheckByteRange(offset, TotalSize(withLengthField), static_cast<int64_t>(dest.size()));
  if (CharSize() == 1 && HasWideChars(Text)) XlsMessages::ThrowException(TXlsErr::InvalidString);
  uint8_t* p = dest.data() + offset;
  const auto put = [&p](uint64_t v, int bytes) {
    for (int k = 0; k < bytes; ++k) *p++ = static_cast<uint8_t>(v >> (8 * k));
  };
  if (withLengthField) put(Text.size(), LenSize);
  put(OptionFlags, 1);
  // Runs take 4 bytes each, so the byte size divided by 4 is the run count.
  if (HasRichText()) put(RichRuns.size() / 4, 2);
  if (HasFarInfo()) put(FarEastData.size(), 4);
  // Bytes go out low byte first, so wide characters become UTF-16LE, and 8-bit ones keep only
  // their low byte, which the check above guarantees is the whole character.
  for (char16_t c : Text) put(c, CharSize());
  if (HasRichText())
    for (uint8_t b : RichRuns) put(b, 1);
  if (HasFarInfo())
    for (uint8_t b : FarEastData) put(b, 1);
}

}  // namespace moravex
