// The open road: the overload chain's end, the stream checks, the detection order, the
// format openers and the tail that every successful open runs.
#include <filesystem>

#include "spreadsheet/api/XlsFile.h"
#include "spreadsheet/core/XlsMessages.h"
#include "spreadsheet/formula/ArrayRecords.h"  // completes the records a formula owns
#include "spreadsheet/formula/FormulaRecord.h"
#include "spreadsheet/workbook/Sheet.h"

namespace moravex {

namespace {

// Puts the stream back where an opener found it, however the opener leaves.
class TPositionKeeper {
 public:
  explicit TPositionKeeper(TStream& stream) : FStream(stream), FStart(stream.Position()) {}
  ~TPositionKeeper() {
    try {
      FStream.SetPosition(FStart);
    } catch (...) {
      // A stream that cannot seek back fails the next opener's own reads instead.
    }
  }
  TPositionKeeper(const TPositionKeeper&) = delete;
  TPositionKeeper& operator=(const TPositionKeeper&) = delete;

 private:
  TStream& FStream;
  int64_t FStart;
};

// Recalculation mode 2 drops the results stored in the file. The result is made empty
// directly: the record's result setter reads an empty result as 0, and a formula without a
// result must print nothing rather than a zero the file never held.
void ClearFormulaResults(TWorkbook& workbook) {
  for (int32_t i = 0; i < workbook.Sheets().Get_Count(); ++i)
    for (TCellRecord* record : workbook.Sheets().Get_Item(i).Cells().FormulaCache().Items())
      if (auto* formula = dynamic_cast<TFormulaRecord*>(record)) formula->FormulaValue = TSingleFormulaValue();
}

}  // namespace

void TXlsFile::Open(u16v fileName, TFileFormats fileFormat, char16_t delimiter, int32_t firstRow,
                    int32_t firstCol, const TColumnImportTypes& columnFormats,
                    const TDateFormats& dateFormats, int encoding, bool detectBom) {
  FActiveFileName.clear();
  {
    TFileStream file(std::filesystem::path(Utf16ToUtf8(fileName)), TFileStream::TMode::fmOpenRead);
    Open(file, fileFormat, delimiter, firstRow, firstCol, columnFormats, dateFormats, encoding, detectBom);
  }
  FActiveFileName = u16(fileName);
}

void TXlsFile::Open(TStream& stream, TFileFormats fileFormat, [[maybe_unused]] char16_t delimiter,
                    [[maybe_unused]] int32_t firstRow, [[maybe_unused]] int32_t firstCol,
                    [[maybe_unused]] const TColumnImportTypes& columnFormats,
                    [[maybe_unused]] const TDateFormats& dateFormats, int encoding,
                    [[maybe_unused]] bool detectBom) {
  FActiveFileName.clear();
  bool loaded = false;
  switch (fileFormat) {
    case TFileFormats::Automatic:
      CheckInvalidStream(stream);
      loaded = OpenXls(stream, true, encoding, false) || OpenXlsx(stream, true) || OpenPxl(stream, true);
      break;
    case TFileFormats::Xls:
      CheckInvalidStream(stream);
      loaded = OpenXls(stream, false, encoding, false);
      break;
    case TFileFormats::Pxl:
      CheckInvalidStream(stream);
      loaded = OpenPxl(stream, false);
      break;
    case TFileFormats::Xlsx:
    case TFileFormats::Xlsm:
      CheckInvalidStream(stream);
      loaded = OpenXlsx(stream, false);
      break;
    case TFileFormats::Text:  // the delimited-text import is a component of its own, not built
    default:
      break;
  }
  // An opener named explicitly that declines has loaded nothing either: reporting success
  // would leave the caller with a workbook object that has no file open.
  if (!loaded) XlsMessages::ThrowException(TXlsErr::FileNotSupported);

  if (const auto name = stream.FileName(); !name.empty()) FActiveFileName = Utf8ToUtf16(name.string());
  Set_NeedsRecalc(Get_OptionsFullRecalcOnLoad());
  FRecalculating = false;
  if (FRecalcMode == 2) ClearFormulaResults(*FWorkbook);
}

void TXlsFile::CheckInvalidStream(TStream& stream) {
  const int64_t size = stream.Size();
  if (size == 0) XlsMessages::ThrowException(TXlsErr::FileHasZeroBytes);
  if (stream.Position() >= size) XlsMessages::ThrowException(TXlsErr::StreamAtEnd);
}

bool TXlsFile::OpenXls(TStream& stream, bool avoidExceptions, [[maybe_unused]] int encoding,
                       [[maybe_unused]] bool newFile) {
  TPositionKeeper keep(stream);
  // Here the compound-file reader looks for a "Workbook" stream, then a "Book" stream
  // (BIFF8 when it starts with a BIFF8 globals BOF, else BIFF5/7), and a bare stream gets
  // the BIFF2-4 header check. Neither reader is built yet, so no stream is taken.
  if (!avoidExceptions) XlsMessages::ThrowException(TXlsErr::FileIsNotXls);
  return false;
}

bool TXlsFile::OpenXlsx(TStream& stream, [[maybe_unused]] bool avoidExceptions) {
  TPositionKeeper keep(stream);
  // Here the package reader checks for an encrypted package, then for a ZIP signature. It
  // is not built yet, so no stream is taken.
  return false;
}

bool TXlsFile::OpenPxl(TStream& stream, [[maybe_unused]] bool avoidExceptions) {
  TPositionKeeper keep(stream);
  // Here the Pocket Excel loader checks its header. It is not built yet, so no stream is
  // taken, and the model is left as it was rather than emptied.
  return false;
}

void TXlsFile::FinishLoading(TFileFormats format) {
  TWorkbook& workbook = *FWorkbook;
  // The workbook's load raises for a file without sheets and fills in the sheets its
  // directory declares but the file lacks; a directory that declares none leaves the sheets
  // loaded as they are. So the active sheet is checked against the sheets there are.
  const int32_t declared = workbook.Globals().Get_SheetCount();
  if (workbook.Sheets().Get_Count() < declared) workbook.AddEmptySheets(declared);
  const int32_t count = workbook.Sheets().Get_Count();
  if (count == 0) XlsMessages::ThrowException(TXlsErr::ExcelInvalid);
  int32_t active = workbook.Get_ActiveSheet();
  if (active < 0 || active >= count) {
    workbook.Set_ActiveSheet(0);
    active = 0;
  }
  FActiveSheet = active + 1;
  FFileFormatWhenOpened = format;
}

}  // namespace moravex
