// The workbook interface the converter talks to: open a workbook whatever its format, and
// render its active sheet as delimited text. The readers of the binary and XML workbook
// formats stand behind it; the converter never sees their cell model.
#pragma once

#include <string>

#include "platform/TextUtils.h"
#include "spreadsheet/core/FileFormats.h"
#include "spreadsheet/core/VevoZedException.h"

namespace moravex {

class TExcelFile {
 public:
  virtual ~TExcelFile() = default;

  // Loads the whole workbook. A normal return means it is loaded; every failure raises.
  void Open(u16v FileName) { Open(FileName, TFileFormats::Automatic); }
  virtual void Open(u16v FileName, TFileFormats FileFormat) = 0;

  // Writes the active sheet as delimited text (FileFormat Text) in the code page's
  // encoding. The stream form appends to Stream and writes the code page's byte-order mark
  // first when Stream is empty; the file form makes a new file of that name. Raises on
  // failure.
  virtual void Save(std::string& Stream, TFileFormats FileFormat, char16_t Delimiter,
                    int CodePage) = 0;
  virtual void Save(u16v FileName, TFileFormats FileFormat, char16_t Delimiter,
                    int CodePage) = 0;
};

}  // namespace moravex
