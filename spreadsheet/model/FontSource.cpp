/*
 * Answers the workbook questions a font source cannot: no sheet is found, any sheet name and any
 * index outside 0..PaletteSize-1 raise, and palette colours are the defaults.
 */
#include "spreadsheet/model/FontSource.h"

#include "platform/Errors.h"
#include "spreadsheet/core/VadMessages.h"

namespace moravex {

int32_t TFontSourceQueries::GetSheetIndex([[maybe_unused]] u16v name, bool raiseIfMissing) const {
  if (raiseIfMissing) TVadMessages::ThrowException(TVadErr::NoOpenFile);
  return -1;
}

u16 TFontSourceQueries::GetSheetName([[maybe_unused]] int32_t sheetIndex) const { RaiseArgEx(); }

uint32_t TFontSourceQueries::GetColorPalette(int32_t index) const {
  if (index < 0 || index >= PaletteSize) RaiseArgEx();
  return DefaultPaletteColor(index);
}

}  // namespace moravex
