/*
 * Builds row records three ways: from a BIFF ROW body, from XLSX row attributes, or as a default
 * row of a given height. The height is always clamped on the way in, and the word at offset 14 is
 * split into an XF number and flags.
 */
#include "spreadsheet/model/RowRecord.h"

#include <algorithm>

#include "spreadsheet/core/VadConsts.h"
#include "spreadsheet/model/CellXFMapping.h"

namespace moravex {

TRowRecord::TRowRecord(const TxBaseRecord& body, const TBiff8XFMap* xfMap)
    : FOptions(body.GetByte(12)), FReserved(body.GetWord(10)) {
  Set_Height(body.GetWord(6) & 0x3FFF);
  const uint16_t word14 = body.GetWord(14);
  // The low 12 bits are the XF number and bits 12 to 14 are flags. For example, 0x300F gives XF 15
  // with thick top and bottom set.
  const int32_t xfNumber = word14 & 0x0FFF;
  FThickTop = (word14 & 0x1000) != 0;
  FThickBottom = (word14 & 0x2000) != 0;
  FPhonetic = (word14 & 0x4000) != 0;
  if (xfMap == nullptr)
    FXF = xfNumber;
  else
    FXF = IsFormatted() ? MapCellXF(xfMap, xfNumber) : 0;
}

TRowRecord::TRowRecord(int32_t xf, bool customFormat, int32_t height, bool customHeight, bool collapsed,
                       bool hidden, int32_t outlineLevel, bool phonetic, bool thickTop, bool thickBottom)
    : FThickTop(thickTop), FThickBottom(thickBottom), FPhonetic(phonetic) {
  // An XF is kept only for a custom-formatted row within range; otherwise it is 0.
  FXF = customFormat && xf >= 0 && xf <= XlsConsts::Get_MaxXFDefs() ? xf : 0;
  Set_Height(height);
  if (collapsed) FOptions |= Collapsed;
  if (hidden) FOptions |= Hidden;
  if (customHeight) FOptions |= CustomHeight;
  if (customFormat) FOptions |= Formatted;
  SetRowOutlineLevel(outlineLevel);
}

TRowRecord::TRowRecord(int32_t height) { Set_Height(height); }

void TRowRecord::Set_Height(int32_t height) {
  FHeight = static_cast<uint16_t>(std::clamp(height, 0, XlsConsts::Get_MaxRowHeight()));
}

bool TRowRecord::IsModified(int32_t defaultHeight, bool hiddenByDefault) const {
  // Only the hidden bit is masked out, so outline-level bits count as a modification.
  return IsHidden() != hiddenByDefault || (FOptions & ~Hidden) != 0 || FHeight != defaultHeight;
}

}  // namespace moravex
