// A sheet read twice: as written, where the cell reader takes plain cells straight from the
// part's bytes, and with every cell given an attribute no reader looks at, written in single
// quotes, which the scan refuses, so that every cell takes the general reading. Both readings
// must give the same cells, formats, columns and failure.
#pragma once

#include <cstdint>
#include <string>

#include "XlsxSheetTestFixture.h"

namespace moravex::xlsxtest {

// Every cell start tag given z='' right after its name.
inline std::string ThroughGeneralReading(const std::string& xml) {
  std::string out;
  for (size_t i = 0; i < xml.size(); ++i) {
    out += xml[i];
    if (xml.compare(i, 2, "<c") == 0 && i + 2 < xml.size() &&
        (xml[i + 2] == ' ' || xml[i + 2] == '>' || xml[i + 2] == '/' || xml[i + 2] == '\n' || xml[i + 2] == '\t' ||
         xml[i + 2] == '\r')) {
      out += "c z=''";
      ++i;
    }
  }
  return out;
}

// The failure, or every cell of the first rows and columns with its format, and the sheet's
// columns.
inline std::string ReadCells(const std::string& sheetXml, int32_t rows = 3, int32_t columns = 6) {
  const std::string failure = Failure(sheetXml);
  if (failure != "none") return failure;
  TSheetFixture fx;
  const TSheet& sheet = fx.Load(sheetXml);
  std::string seen = "cols " + std::to_string(sheet.Cells().Get_ColCount()) + ";";
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < columns; ++c) {
      const TCellSeen cell = CellAt(sheet, r, c);
      seen += cell.Value + "/" + std::to_string(cell.XF) + ";";
    }
  return seen;
}

}  // namespace moravex::xlsxtest
