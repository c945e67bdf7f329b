// The openers of the bare record streams: Excel 2-4 worksheet files (the fallback of the
// binary opener when the stream is no compound file) and Pocket Excel workbooks (the last
// format automatic detection tries).
#include <filesystem>

#include "spreadsheet/api/XlsFile.h"
#include "spreadsheet/core/XlsMessages.h"
#include "spreadsheet/formula/ArrayRecords.h"  // completes the records a formula owns
#include "spreadsheet/model/SheetDirectory.h"
#include "spreadsheet/xls/Xls2_4RecordLoader.h"

namespace moravex {

namespace {

// The one sheet of an Excel 2-4 file is named after the file, without folder and extension;
// a stream that is no file (or whose name gives nothing) names it "Sheet".
u16 SheetNameOf(const TStream& stream) {
  u16 name = Utf8ToUtf16(stream.FileName().stem().string());
  if (name.empty()) name = XlsMessages::GetString(TXlsErr::DefaultSheetName);
  return TSheetNameList::MakeValidSheetName(name);
}

}  // namespace

bool TXlsFile::OpenBiff2To4(TStream& stream, int encoding) {
  TLoadSettings settings;
  settings.FileName = Utf8ToUtf16(stream.FileName().string());
  TXls2_4RecordLoader loader(stream, settings);
  // Tested before the model is emptied: a stream that is not one leaves it as it was.
  if (!loader.CheckHeader()) return false;

  PrepareBinaryLoad();
  TWorkbookGlobals& globals = FWorkbook->Globals();
  loader.Prepare(globals, encoding);
  globals.AddBoundSheetFromFile(1, std::make_unique<TBoundSheetRecord>(0, SheetNameOf(stream), 0));
  RunBinaryLoad(loader);
  FinishLoading(TFileFormats::Xls);
  return true;
}

}  // namespace moravex
