// One workbook held in memory opened and its active sheet saved as delimited text (UTF-8,
// commas), as the benchmarks that time the reader's road from bytes to text run it.
#pragma once

#include <string>

#include "platform/Encoding.h"
#include "platform/Stream.h"
#include "spreadsheet/api/XlsFile.h"

namespace moravex::bench {

inline std::string SheetTextOf(const std::string& bytes) {
  TMemoryStream input(bytes);
  TXlsFile workbook;
  workbook.Open(input);
  TMemoryStream text;
  workbook.Save(text, TFileFormats::Text, u',', CP_UTF8);
  return std::string(text.Bytes());
}

}  // namespace moravex::bench
