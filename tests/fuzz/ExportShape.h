// The property of a workbook's delimited-text export that the workbook fuzz targets check
// after a load that succeeds: the shape the text writer promises.
#pragma once

#include <cstdint>
#include <string_view>

#include "FuzzTargets.h"
#include "platform/Encoding.h"
#include "platform/Errors.h"
#include "platform/Stream.h"
#include "spreadsheet/api/XlsFile.h"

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

// A workbook opened only to be turned into text lets each row go as it is written and closes
// after the save: it must write exactly the text of a workbook that keeps its rows (expected,
// saved from the same bytes), and refuse any later use with the readers' own error.
inline void CheckClosingSave(std::string_view input, std::string_view expected) {
  TMemoryStream bytes(input);
  TXlsFile workbook;
  workbook.Set_CloseAfterTextSave(true);
  workbook.Open(bytes);
  TMemoryStream text;
  workbook.Save(text, TFileFormats::Text, u',', CP_UTF8);
  FuzzCheck(text.Bytes() == expected, "a save that lets the rows go writes the text of one that keeps them");
  bool refused = false;
  try {
    workbook.RowCount();
  } catch (const ERunTimeError&) {
    refused = true;
  }
  FuzzCheck(refused, "a workbook closed by its text save refuses further use");
}

}  // namespace moravex::fuzz
