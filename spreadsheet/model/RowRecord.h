// The ROW record of one row: height, visibility, outline level and the row's own format.
// Its presence makes a row count in the sheet even without cells.
#pragma once

#include <cstdint>

#include "spreadsheet/core/BaseRecord.h"
#include "spreadsheet/model/CellRecord.h"

namespace moravex {

class TBiff8XFMap;

class TRowRecord : public TBaseRowColRecord {
 public:
  static constexpr int32_t Id = 0x0208;
  static constexpr uint8_t Collapsed = 0x10;
  static constexpr uint8_t Hidden = 0x20;
  static constexpr uint8_t CustomHeight = 0x40;
  static constexpr uint8_t Formatted = 0x80;

  // From a BIFF ROW body; the row number at offset 0 is the loader's. Every field read
  // (through offset 15) must be inside the body, else reader message 14. With an XF map a
  // formatted row's XF number is translated and an unformatted row gets XF 0; without one
  // the raw 12-bit number is kept.
  TRowRecord(const TxBaseRecord& body, const TBiff8XFMap* xfMap);
  // From the attributes of an XLSX row; the height in twips.
  TRowRecord(int32_t xf, bool customFormat, int32_t height, bool customHeight, bool collapsed, bool hidden,
             int32_t outlineLevel, bool phonetic, bool thickTop, bool thickBottom);
  // A default row of that height.
  explicit TRowRecord(int32_t height);

  int32_t Get_GetId() const override { return Id; }
  int64_t TotalSizeNoHeaders() const override { return 16; }

  bool IsHidden() const { return (FOptions & Hidden) != 0; }
  bool IsFormatted() const { return (FOptions & Formatted) != 0; }
  uint8_t Options() const { return FOptions; }
  int32_t XF() const { return FXF; }
  int32_t Height() const { return FHeight; }
  bool ThickTop() const { return FThickTop; }
  bool ThickBottom() const { return FThickBottom; }
  bool Phonetic() const { return FPhonetic; }
  uint16_t ReservedWord() const { return FReserved; }

  void SetRowOutlineLevel(int32_t level) { FOptions = static_cast<uint8_t>((FOptions & ~7) | (level & 7)); }
  // Limited to 0 .. 8192 twips.
  void Set_Height(int32_t height);
  void Set_ThickTop(bool flag) { FThickTop = flag; }
  void Set_ThickBottom(bool flag) { FThickBottom = flag; }
  void Set_Phonetic(bool flag) { FPhonetic = flag; }
  // Editing: the option byte (collapsed, hidden, custom height, formatted, outline level)
  // and the row's XF, which marks the row formatted.
  void Set_Options(uint8_t options) { FOptions = options; }
  void Set_XF(int32_t xf) {
    FXF = xf;
    FOptions |= Formatted;
  }
  // Everything but the record's identity from another row.
  void CopySettings(const TRowRecord& source) {
    FOptions = source.FOptions;
    FThickTop = source.FThickTop;
    FThickBottom = source.FThickBottom;
    FPhonetic = source.FPhonetic;
    FHeight = source.FHeight;
    FXF = source.FXF;
  }

  // Whether every field but the record's identity is the same as other's.
  bool SameSettings(const TRowRecord& other) const {
    return FOptions == other.FOptions && FThickTop == other.FThickTop && FThickBottom == other.FThickBottom &&
           FPhonetic == other.FPhonetic && FHeight == other.FHeight && FReserved == other.FReserved &&
           FXF == other.FXF;
  }

  // Whether the row says anything beyond the sheet's defaults: its hidden state, any other
  // option bit (outline level included) or its height.
  bool IsModified(int32_t defaultHeight, bool hiddenByDefault) const;

 private:
  uint8_t FOptions = 0;
  bool FThickTop = false;
  bool FThickBottom = false;
  bool FPhonetic = false;
  uint16_t FHeight = 0;
  uint16_t FReserved = 0;
  int32_t FXF = 0;
};

}  // namespace moravex
