// The one place where the cell records translate a BIFF file's XF number into the
// workbook's cell-XF position: ROW records and the multi-cell records read XF numbers
// themselves, the other cell records leave that to the loaders.
#pragma once

#include <cstdint>

#include "spreadsheet/model/XFRecord.h"

namespace moravex {

// The cell-XF position of a file's XF number; the number itself without a map. Inline: it
// is asked for every cell of a sheet.
inline int32_t MapCellXF(const TBiff8XFMap* xfMap, int32_t xfNumber) {
  return xfMap != nullptr ? xfMap->GetCellXF2007(xfNumber) : xfNumber;
}

}  // namespace moravex
