// The workbook queries the spreadsheet core asks of a loaded workbook: sheet names and
// indexes, the external workbooks of a workspace, the font table, the colour palette, and
// the two settings that change how a number displays (hidden zeros, the 1904 date system).
//
// The workbook object lives above the core (it owns the whole loaded model), so the core
// sees it only through this interface; the workbook object implements it. Every core
// routine that takes one accepts nullptr ("no workbook") and behaves as its contract says
// for that case, so values and references can be used before any file is open.
#pragma once

#include <cstdint>

#include "platform/TextUtils.h"

namespace moravex {

struct TVadFont;

class TExcelFileQueries {
 public:
  virtual ~TExcelFileQueries() = default;

  // The 1-based index of the sheet with that name; -1 when there is none, or core
  // message 9 (sheet not found) when raiseIfMissing. With no workbook open: core message 2.
  virtual int32_t GetSheetIndex(u16v name, bool raiseIfMissing) const = 0;
  // The name of the sheet with that 1-based index; an index outside 1 to the sheet count
  // raises the workbook's range error.
  virtual u16 GetSheetName(int32_t sheetIndex) const = 0;
  // The workbook object of an external workbook of the attached workspace, or nullptr (no
  // workspace is ever attached in this program, so nullptr). Not owned by the caller.
  virtual TExcelFileQueries* GetSupportingFile(u16v fileName) const = 0;

  // The font with that binary font index, as the font table gives it.
  virtual TVadFont GetFont(int32_t fontIndex) const = 0;
  // The index of an equal font of the workbook, or of the font added for it.
  virtual int32_t AddFont(const TVadFont& font) = 0;

  // The RGB colour (0x00RRGGBB) of entry 0..PaletteSize-1 of the workbook's palette;
  // another index raises the workbook's range error.
  static constexpr int32_t PaletteSize = 56;
  virtual uint32_t GetColorPalette(int32_t index) const = 0;

  // Whether the active sheet hides zero values (its zero display is off), so that a cell
  // whose number is 0 shows as empty text whatever its format.
  virtual bool Get_HideZeroValues() const = 0;
  // Whether the workbook counts dates in the 1904 date system (else the 1900 one).
  virtual bool Get_OptionsDates1904() const = 0;
};

}  // namespace moravex
