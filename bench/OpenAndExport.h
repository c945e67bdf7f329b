// One open of a workbook from its bytes and the export of its active sheet as text, as a
// user's conversion does; the text's block is held so that the heap peak counts it.
#pragma once

#include <string>

#include "HeapPeak.h"
#include "platform/Encoding.h"
#include "platform/Stream.h"
#include "spreadsheet/api/XlsFile.h"

namespace moravex::bench {

inline void OpenAndExport(const std::string& bytes, TXlsFile& workbook) {
  TMemoryStream input(bytes);
  workbook.Open(input);
  TMemoryStream text;
  workbook.Save(text, TFileFormats::Text, u',', CP_UTF8);
  heap_peak::Hold(heap_peak::MemoryStreamBlock(text.Bytes().size()));
}

}  // namespace moravex::bench
