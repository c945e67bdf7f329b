// The open road: the overload chain's end, the stream checks, the detection order, the
// format openers and the tail that every successful open runs.
#include <algorithm>
#include <array>
#include <filesystem>
#include <vector>

#include "spreadsheet/api/StreamPositionKeeper.h"
#include "spreadsheet/api/XlsFile.h"
#include "spreadsheet/core/ByteArray.h"
#include "spreadsheet/core/XlsMessages.h"
#include "spreadsheet/formula/ArrayRecords.h"  // completes the records a formula owns
#include "spreadsheet/formula/FormulaRecord.h"
#include "spreadsheet/workbook/Sheet.h"
#include "spreadsheet/crypto/EncryptionData.h"
#include "spreadsheet/xls/KeptRecordSettings.h"
#include "spreadsheet/xls/Xls95RecordLoader.h"
#include "spreadsheet/xls/XlsRecordLoader.h"
#include "spreadsheet/xls/ole2/Ole2File.h"
#include "spreadsheet/xlsx/OpenXmlReader.h"
#include "spreadsheet/xlsx/XlsxRecordLoader.h"

namespace moravex {

namespace {

// Recalculation mode 2 drops the results stored in the file. The result is made empty
// directly: the record's result setter reads an empty result as 0, and a formula without a
// result must print nothing rather than a zero the file never held.
void ClearFormulaResults(TWorkbook& workbook) {
  for (int32_t i = 0; i < workbook.Sheets().Get_Count(); ++i)
    for (TCellRecord* record : workbook.Sheets().Get_Item(i).Cells().FormulaCache().Items())
      if (auto* formula = dynamic_cast<TFormulaRecord*>(record)) formula->ClearFormulaResult();
}

// The container without its "Workbook" stream. It serves only a later save in the same
// container, which this program never makes, so a container the copy cannot follow costs
// the kept bytes, never the open of a workbook that has loaded.
std::vector<uint8_t> CopyContainerWithoutWorkbook(TOle2File& file) {
  try {
    TMemoryStream output;
    file.PrepareForWrite(output, u"Workbook");
    file.FinishStream();
    return std::vector<uint8_t>(output.Memory(), output.Memory() + output.Size());
  } catch (const ERunTimeError&) {
    return {};
  }
}

// The first record header and 4 body bytes of the selected stream (a stream shorter than
// that: reader message 13); the position is put back.
std::array<uint8_t, 8> PeekBof(TOle2File& file) {
  std::array<uint8_t, 8> head{};
  const int64_t at = file.Get_Position();
  file.Read(head);
  file.Set_Position(at);
  return head;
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

bool TXlsFile::OpenXls(TStream& stream, bool avoidExceptions, int encoding, bool newFile) {
  TPositionKeeper keep(stream);
  TOle2File file(stream, true);
  if (file.NotOle2File()) {
    // A bare record stream: an Excel 2-4 worksheet file, tried only by automatic detection.
    if (!avoidExceptions) XlsMessages::ThrowException(TXlsErr::FileIsNotXls);
    return OpenBiff2To4(stream, encoding);
  }
  const bool isWorkbook = file.SelectStream(u"Workbook", true);
  if (!isWorkbook) {
    if (!file.SelectStream(u"Book", avoidExceptions)) return false;
    if (!GetBOF97(file)) {
      // Tested before the model is emptied: a stream of Excel 2-4 records inside a
      // compound file (or none) is refused as too old and leaves the model as it was.
      if (!GetBOF95(file)) XlsMessages::ThrowException(TXlsErr::FileTooOld);
      LoadBiff5(file, encoding);
      FinishLoading(TFileFormats::Xls);
      return true;
    }
  }
  LoadBiff8(file);
  // Made once the loader is done with the container: the copy turns it into a writer.
  FKeptContainer = isWorkbook && !newFile ? CopyContainerWithoutWorkbook(file) : std::vector<uint8_t>();
  FinishLoading(TFileFormats::Xls);
  return true;
}

void TXlsFile::PrepareBinaryLoad() {
  FActiveSheet = 0;
  FKeptContainer.clear();
  FStrictOpenXml = false;
  FWorkbook->NewFile();
  FWorkbook->Globals().InitBiff8X();
}

void TXlsFile::RunBinaryLoad(TBinRecordLoader& loader) {
  TWorkbookGlobals& globals = FWorkbook->Globals();
  try {
    FWorkbook->LoadFromStream(loader);
    loader.FinishLoading(globals);
  } catch (...) {
    globals.DestroyBiff8X();
    throw;
  }
  globals.DestroyBiff8X();
  loader.AfterLoaded();
}

void TXlsFile::LoadBiff8(TOle2File& file) {
  PrepareBinaryLoad();
  TXlsRecordLoader loader(file, FWorkbook->Globals(), std::make_unique<TEncryptionData>(&FProtection));
  RunBinaryLoad(loader);
}

void TXlsFile::LoadBiff5(TOle2File& file, int codePage) {
  PrepareBinaryLoad();
  TXls95RecordLoader loader(file, FWorkbook->Globals(), codePage);
  RunBinaryLoad(loader);
}

bool TXlsFile::GetBOF97(TOle2File& file) {
  const std::array<uint8_t, 8> head = PeekBof(file);
  return BitConverter::ToUInt16(head, 0) == 0x0809 && BitConverter::ToUInt16(head, 4) == 0x0600 &&
         BitConverter::ToUInt16(head, 6) == 0x0005;
}

bool TXlsFile::GetBOF95(TOle2File& file) {
  const std::array<uint8_t, 8> head = PeekBof(file);
  return BitConverter::ToUInt16(head, 0) == 0x0809 && BitConverter::ToUInt16(head, 4) == 0x0500;
}

bool TXlsFile::OpenXlsx(TStream& stream, bool avoidExceptions) {
  TPositionKeeper keep(stream);
  // The reader checks for an encrypted package, then for the ZIP signature; with
  // avoidExceptions it declines a stream that is neither, and the next opener tries it.
  bool isStrict = false;
  TOpenXmlReader reader(stream, avoidExceptions, std::make_unique<TEncryptionData>(&FProtection), FActiveFileName,
                        DefaultErrorActions, DefaultRecoveryMode, true, isStrict);
  if (reader.NotAPackage()) return false;
  FStrictOpenXml = isStrict;

  // From here the model is emptied: until it has loaded, no sheet is open to the queries.
  FActiveSheet = 0;
  FKeptContainer.clear();
  FWorkbook->NewFile();
  TXlsxRecordLoader loader(reader, DefaultErrorActions, DefaultRecoveryMode);
  FWorkbook->LoadFromStream(loader);
  loader.FixStructRefs(FWorkbook->Globals().FormulaServices());
  FinishLoading(loader.HasMacros() ? TFileFormats::Xlsm : TFileFormats::Xlsx);
  return true;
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
  // The binary readers keep the records of these settings as read; the package reader
  // fills the settings itself.
  if (format == TFileFormats::Xls) {
    DecodeKeptGlobalSettings(workbook.Globals());
    for (int32_t k = 0; k < count; ++k) DecodeKeptSheetSettings(workbook.Sheets().Get_Item(k));
  }
  int32_t active = workbook.Get_ActiveSheet();
  if (active < 0 || active >= count) {
    workbook.Set_ActiveSheet(0);
    active = 0;
  }
  FActiveSheet = active + 1;
  FFileFormatWhenOpened = format;
  FHasMacros = format == TFileFormats::Xlsm || workbook.Globals().HasMacroProject;
  // The file properties are the opened file's: what a caller set for the last one goes.
  FPreserveCreationDate = FPreserveModifiedDate = false;
}

}  // namespace moravex
