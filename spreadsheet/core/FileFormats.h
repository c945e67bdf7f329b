// The format argument of the workbook object's Open and Save.
#pragma once

#include <cstdint>

namespace moravex {

// Numbered as the readers number it; an ordinal outside 0..5 is refused by Open with the
// reader message "not on any of the supported formats".
enum class TFileFormats : uint8_t {
  Automatic = 0,  // opening: binary workbook, then XML package, then Pocket Excel
  Xls = 1,
  Text = 2,  // delimited text; never tried by Automatic, and what Save writes for the converter
  Pxl = 3,
  Xlsx = 4,
  Xlsm = 5,  // the same reader as Xlsx
};

}  // namespace moravex
