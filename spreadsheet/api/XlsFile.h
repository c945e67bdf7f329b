// The workbook object the converter makes for one open-and-export.
//
// This build has no workbook reader yet: Open always raises, with a message that says so,
// and the converter shows its own message for an unreadable workbook. The text export is
// here already and works on the displayed texts of the active sheet, which the reader will
// fill when it comes.
#pragma once

#include <string>
#include <vector>

#include "platform/TextUtils.h"
#include "spreadsheet/api/ExcelFile.h"

namespace moravex {

// The active sheet as it displays: one entry per row from row 1 to the last row that
// holds a cell, each the texts of its cells from column 1 (a row may be shorter than
// others; missing cells are empty).
using TSheetText = std::vector<std::vector<u16>>;

class TXlsFile : public TExcelFile {
 public:
  // An empty object: no workbook loaded, no file attached.
  TXlsFile() = default;

  using TExcelFile::Open;
  void Open(u16v FileName, TFileFormats FileFormat) override;

  // One line per row, each ended by a line feed; in each line one field per column up to
  // the last column that holds a cell in any row, separated by Delimiter. A text holding
  // the delimiter, a double quote, a carriage return or a line feed is enclosed in double
  // quotes with inner quotes doubled. Raises when no workbook is loaded, for a format
  // other than Text, or for a code page that cannot be written. The file form renders the
  // whole text before it touches the disk and replaces the target in one step, so a
  // failure never leaves an earlier file of that name damaged or gone.
  void Save(std::string& Stream, TFileFormats FileFormat, char16_t Delimiter,
            int CodePage) override;
  void Save(u16v FileName, TFileFormats FileFormat, char16_t Delimiter, int CodePage) override;

  bool Loaded() const { return FLoaded; }

 protected:
  // What a reader leaves after a successful open.
  TSheetText FActiveSheet;
  bool FLoaded = false;
};

}  // namespace moravex
