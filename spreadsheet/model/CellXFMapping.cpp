/*
 * Maps a file's XF number through an XF map, or returns it unchanged without one.
 */
#include "spreadsheet/model/CellXFMapping.h"

#include "spreadsheet/model/XFRecord.h"

namespace moravex {

int32_t MapCellXF(const TBiff8XFMap* xfMap, int32_t xfNumber) {
  return xfMap != nullptr ? xfMap->GetCellXF2007(xfNumber) : xfNumber;
}

}  // namespace moravex
