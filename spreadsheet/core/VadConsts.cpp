/*
 * Turns the program-wide compression settings into zlib levels and decodes two small fields of
 * binary sheet and font records into this program's enumerations.
 */
#include "spreadsheet/core/VadConsts.h"

namespace moravex {

int32_t TVadConsts::XlsxCompressionLevel = 0;
int32_t TVadConsts::PdfPngCompressionLevel = 0;

int32_t TVadConsts::XlsxCompressionLevelZLib() { return ConvertZLibCompressionLevel(XlsxCompressionLevel); }
int32_t TVadConsts::PdfPngCompressionLevelZLib() { return ConvertZLibCompressionLevel(PdfPngCompressionLevel); }

int32_t ConvertZLibCompressionLevel(int32_t level) {
  // The core stays free of zlib's headers; these are its level numbers.
  constexpr int32_t zNoCompression = 0, zBestSpeed = 1, zBestCompression = 9, zDefault = -1;
  switch (level) {
    case 1: return zBestSpeed;
    case 2: return zNoCompression;
    case 3: return zBestCompression;
    // The settings start at 0, so until a writer sets one this returns zlib's default.
    default: return zDefault;
  }
}

TXlsSheetVisible SheetVisibleFromBiff(uint16_t optionFlags) {
  // Only the low two bits count; for example, flags 0x0101 give 1, which is Hidden.
  switch (optionFlags & 0x03) {
    case 1: return TXlsSheetVisible::Hidden;
    case 2: return TXlsSheetVisible::VeryHidden;
    default: return TXlsSheetVisible::Visible;
  }
}

TVadUnderline UnderlineFromBiff(uint8_t underline) {
  switch (underline) {
    case 0x01: return TVadUnderline::Single;
    case 0x02: return TVadUnderline::Double;
    // The accounting bytes map to enum values 3 and 4, not to their byte values.
    case 0x21: return TVadUnderline::SingleAccounting;
    case 0x22: return TVadUnderline::DoubleAccounting;
    default: return TVadUnderline::None;
  }
}

}  // namespace moravex
