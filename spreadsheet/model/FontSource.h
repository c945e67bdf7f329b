// Where the model's records find fonts by BIFF font index (rich-string runs, formats) and
// enter new ones, before a workbook object exists to answer for them.
//
// The font table serves this interface while a workbook loads; the workbook object takes
// its place later. TFontSourceQueries lets the core's rich-string code, which asks a whole
// workbook (TExcelFileQueries), use a font source alone: the questions a bare font table
// cannot answer get the core's "no workbook" answers.
#pragma once

#include <cstdint>

#include "platform/TextUtils.h"
#include "spreadsheet/core/ExcelColor.h"
#include "spreadsheet/core/ExcelFileQueries.h"
#include "spreadsheet/core/VadFont.h"

namespace moravex {

class IFontSource {
 public:
  virtual ~IFontSource() = default;
  // The font of a BIFF font index (index 4 names no font; see TFontRecordList::GetFont).
  virtual TVadFont GetFont(int32_t fontIndex) const = 0;
  // The BIFF index of an equal font, adding the font when there is none.
  virtual int32_t AddFont(const TVadFont& font) = 0;
};

// A workbook view made of a font source only. Not owning: the source must outlive it.
class TFontSourceQueries final : public TExcelFileQueries {
 public:
  explicit TFontSourceQueries(IFontSource& fonts) : FFonts(fonts) {}

  // No sheets are known: -1, or core message 2 ("There is no open file.") when asked to raise.
  int32_t GetSheetIndex(u16v name, bool raiseIfMissing) const override;
  // Always the range error: there are no sheets.
  u16 GetSheetName(int32_t sheetIndex) const override;
  TExcelFileQueries* GetSupportingFile([[maybe_unused]] u16v fileName) const override { return nullptr; }
  TVadFont GetFont(int32_t fontIndex) const override { return FFonts.GetFont(fontIndex); }
  int32_t AddFont(const TVadFont& font) override { return FFonts.AddFont(font); }
  // The default palette (a file's own palette is not part of the font source).
  uint32_t GetColorPalette(int32_t index) const override;
  // A font source knows no sheet and no workbook options: zeros show, 1900 dates.
  bool Get_HideZeroValues() const override { return false; }
  bool Get_OptionsDates1904() const override { return false; }

 private:
  IFontSource& FFonts;
};

}  // namespace moravex
