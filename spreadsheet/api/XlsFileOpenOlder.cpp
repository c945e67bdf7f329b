// The openers of the bare record streams: Excel 2-4 worksheet files (the fallback of the
// binary opener when the stream is no compound file) and Pocket Excel workbooks (the last
// format automatic detection tries).
#include <filesystem>

#include "spreadsheet/api/StreamPositionKeeper.h"
#include "spreadsheet/api/XlsFile.h"
#include "spreadsheet/core/XlsMessages.h"
#include "spreadsheet/formula/ArrayRecords.h"  // completes the records a formula owns
#include "spreadsheet/model/SheetDirectory.h"
#include "spreadsheet/xls/PxlRecordLoader.h"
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
  // Tested before the model is emptied: a stream that is not one leaves it as it was. An
  // Excel 4 workbook is refused as the one inside a compound file is, for what it is.
  if (!loader.CheckHeader()) {
    if (loader.IsExcel4Workbook()) XlsMessages::ThrowException(TXlsErr::FileTooOld);
    return false;
  }

  PrepareBinaryLoad();
  TWorkbookGlobals& globals = FWorkbook->Globals();
  loader.Prepare(globals, encoding);
  globals.AddBoundSheetFromFile(1, std::make_unique<TBoundSheetRecord>(0, SheetNameOf(stream), 0));
  RunBinaryLoad(loader);
  FinishLoading(TFileFormats::Xls);
  return true;
}

}  // namespace moravex

namespace moravex {

namespace {

// The sheet ranges the file's 3-D references name, registered in order so that range i is
// reference i. A range that is no range of the file's own sheets ends the registering: the
// references from there on have no reference of their own and read as #REF!, and the
// workbook loads all the same.
void RegisterPxlReferences(const TExternSheetList& ranges, TWorkbookGlobals& globals) {
  const int32_t sheets = globals.Get_SheetCount();
  for (int32_t i = 0; i < ranges.Count(); ++i) {
    const TExternSheetEntry& entry = ranges.Entry(i);
    bool own = false;
    for (int32_t s = 0; s < sheets && !own; ++s) own = entry.LocalEquals(s, s);
    if (!own || entry.AddReference(sheets, globals.References()) != i) return;
  }
}

}  // namespace

bool TXlsFile::OpenPxl(TStream& stream, [[maybe_unused]] bool avoidExceptions) {
  TPositionKeeper keep(stream);
  TLoadSettings settings;
  settings.FileName = Utf8ToUtf16(stream.FileName().string());
  TExternSheetList ranges;
  TPxlRecordLoader loader(stream, settings, ranges);
  // Tested before anything changes: a stream that is not one leaves the model as it was.
  if (!loader.CheckHeader()) return false;

  // The receiving workbook is a new file; the file's XF numbers are shifted past its cell
  // formats, which the merge keeps first.
  NewFile(1);
  TWorkbook loaded(this);
  loader.Prepare(loaded.Globals(), FWorkbook->Globals().CellXF().Count());
  loaded.LoadFromStream(loader);
  FWorkbook->MergeFromPxlWorkbook(loaded);
  RegisterPxlReferences(ranges, FWorkbook->Globals());
  FinishLoading(TFileFormats::Pxl);
  return true;
}

}  // namespace moravex
