#include "spreadsheet/xls/ole2/Ole2Header.h"

#include <algorithm>

#include "spreadsheet/core/ByteArray.h"
#include "spreadsheet/core/VadMessages.h"
#include "spreadsheet/core/XlsMessages.h"

namespace moravex {

namespace {

constexpr std::array<uint8_t, 8> kSignature{0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// Reads as many of count bytes as the stream has; returns how many arrived.
int64_t ReadUpTo(TStream& stream, uint8_t* buffer, int64_t count) {
  int64_t got = 0;
  while (got < count) {
    const int64_t n = stream.Read(buffer + got, count - got);
    if (n <= 0) break;
    got += n;
  }
  return got;
}

}  // namespace

void RaiseOle2Invalid() { XlsMessages::ThrowException(TXlsErr::ExcelInvalid); }

TOle2Header::TOle2Header(TStream& stream, bool avoidErrors) : FStartPos(stream.Position()) {
  const int64_t got = ReadUpTo(stream, FData.data(), KeptSize);
  if (got < KeptSize || !std::equal(kSignature.begin(), kSignature.end(), FData.begin())) {
    if (!avoidErrors) throw EVevoZedException(XlsMessages::GetString(TXlsErr::FileIsNotXls));
    FNotOle2File = true;
    return;
  }
  const int32_t shift = BitConverter::ToUInt16(FData, 30);
  const int32_t miniShift = BitConverter::ToUInt16(FData, 32);
  // Only the two sector sizes writers use; any other shift would place sectors where no
  // reader of this format looks, or overflow the size itself.
  if ((shift != 9 && shift != 12) || miniShift != 6) RaiseOle2Invalid();
  FSectorShift = shift;
}

uint32_t TOle2Header::Field(int32_t offset) const { return BitConverter::ToUInt32(FData, offset); }

void TOle2Header::CheckAgainstInput(int64_t inputSize) {
  const int64_t afterHeader = inputSize - FStartPos - SectorSize();
  if (afterHeader <= 0) TVadMessages::ThrowException(TVadErr::EndOfStream, SectorSize());
  const int64_t count = (afterHeader + SectorSize() - 1) >> FSectorShift;
  // Sector numbers are 32-bit; an input larger than they can address is still bounded.
  FSectorsInInput = static_cast<uint32_t>(std::min<int64_t>(count, DIFSECT));
  const uint32_t n = FSectorsInInput;
  if (csectFat() > n || csectDif() > n || csectMiniFat() > n) RaiseOle2Invalid();
  if (sectDirStart() >= n) RaiseOle2Invalid();
  if (csectDif() != 0 && sectDifStart() >= n) RaiseOle2Invalid();
  if (csectMiniFat() != 0 && sectMiniFatStart() >= n) RaiseOle2Invalid();
}

void ReadOle2Sector(TStream& stream, const TOle2Header& header, uint32_t sector, std::span<uint8_t> buffer) {
  const int64_t size = header.SectorSize();
  if (static_cast<int64_t>(buffer.size()) < size) RaiseByteRange();
  const int64_t pos = header.SectToStPos(sector);
  if (pos >= stream.Size()) TVadMessages::ThrowException(TVadErr::EndOfStream, size);
  ReadOle2Run(stream, header, sector, buffer.first(static_cast<size_t>(size)));
}

void ReadOle2Run(TStream& stream, const TOle2Header& header, uint32_t first, std::span<uint8_t> buffer) {
  stream.Seek(header.SectToStPos(first), TSeekOrigin::soBeginning);
  const int64_t got = ReadUpTo(stream, buffer.data(), static_cast<int64_t>(buffer.size()));
  // Zeros, never what the buffer held from an earlier sector.
  std::fill(buffer.begin() + got, buffer.end(), uint8_t{0});
}

}  // namespace moravex
