// The format argument of the workbook object's Open and Save, and the generations of the
// file format.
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

// The generations of the file format, by the version that brought each: they decide which
// markup-compatibility choices a package reader takes, and tell which version last saved a
// workbook.
enum class TExcelFileFormat : int32_t { v2003 = 0, v2007, v2010, v2013, v2016, v2019 };

}  // namespace moravex
