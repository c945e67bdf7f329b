// The property of a workbook's delimited-text export that the workbook fuzz targets check
// after a load that succeeds: the shape the text writer promises.
#pragma once

#include <cstdint>
#include <string_view>

#include "FuzzTargets.h"

namespace moravex::fuzz {

// Walks a comma-separated export (after its byte-order mark, if any) outside quoted fields:
// a sheet with used columns exports one line for each of its rows, each with one delimiter
// fewer than the columns and ended like the others; a sheet without any exports no line.
inline void CheckExportShape(std::string_view text, int64_t rows, int64_t columns) {
  const int64_t lines = columns > 0 ? rows : 0;
  const int64_t delimiters = columns > 0 ? columns - 1 : 0;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  bool quoted = false;
  int64_t seenLines = 0, seenDelimiters = 0;
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && c == ',') {
      ++seenDelimiters;
    } else if (!quoted && c == '\n') {
      FuzzCheck(seenDelimiters == delimiters, "every exported line has a field for each used column");
      seenDelimiters = 0;
      ++seenLines;
    }
  }
  FuzzCheck(!quoted && seenDelimiters == 0, "the export ends with a whole line");
  FuzzCheck(seenLines == lines, "the export has one line for each row");
}

}  // namespace moravex::fuzz
