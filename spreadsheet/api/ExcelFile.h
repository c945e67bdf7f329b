// The workbook interface the converter talks to: open a workbook whatever its format, and
// render its active sheet as delimited text. The readers of the binary and XML workbook
// formats stand behind it; the converter never sees their cell model.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/TextUtils.h"

namespace moravex {

// Base of every failure of the spreadsheet code; the converter catches it (and anything
// else) around each workbook command and shows its own message.
class EVevoZedException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The format argument of Open and Save, numbered as the readers number it.
enum class TFileFormats : uint8_t {
  Automatic = 0,  // opening: binary workbook, then XML package, then Pocket Excel
  Xls = 1,
  Text = 2,  // delimited text; what Save writes for the converter
  Pxl = 3,
  Xlsx = 4,
  Xlsm = 5,
};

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
