#include "spreadsheet/workbook/Workbook.h"

#include <string>
#include <vector>

#include "platform/BulkMemory.h"
#include "spreadsheet/core/XlsMessages.h"
#include "spreadsheet/formula/FormulaRecord.h"
#include "spreadsheet/formula/NameRecordList.h"

namespace moravex {

namespace {
constexpr uint16_t kBofId = 0x0809;
}

TWorkbook::TWorkbook(TExcelFileQueries* owner, TFileProps* fileProps)
    : FOwner(owner),
      FFileProps(fileProps),
      FGlobals(std::make_unique<TWorkbookGlobals>(owner)),
      FSheets(std::make_unique<TSheetList>()) {}

// The sheets refer to the globals (shared strings, formats), so they go first.
TWorkbook::~TWorkbook() {
  FSheets.reset();
  FGlobals.reset();
}

void TWorkbook::NewFile() {
  FSheets.reset();
  FGlobals.reset();
  FGlobals = std::make_unique<TWorkbookGlobals>(FOwner);
  FSheets = std::make_unique<TSheetList>();
  FLoaded = false;
}

// ---- BIFF road ----

void TWorkbook::LoadFromStream(TRecordLoader& loader) {
  InitLoading();
  FGlobals->Patterns().EnsureRequiredFills();
  LoadBinWorkbook(loader);
  CompleteSheets();
  EndLoading();
}

void TWorkbook::LoadBinWorkbook(TRecordLoader& loader) {
  bool globalsRead = false;
  loader.ReadHeader();
  // Every pass consumes at least one record and a seek only moves forward, so the loop ends.
  while (!loader.Get_Eof() && loader.Get_HeaderId() != 0) {
    const uint16_t id = loader.Get_HeaderId();
    std::unique_ptr<TBOFRecord> bof = loader.LoadBOFRecord();
    if (bof == nullptr) {
      if (id == TBaseRecordLoader::EofRecordId) continue;  // a stray EOF between substreams
      if (!globalsRead) XlsMessages::ThrowException(TXlsErr::ExcelInvalid);
      bof = MoveToSheetBOF(loader);
    }
    loader.SetSheetIndex(FSheets->Get_Count());
    if (bof->Get_BOFType() == BofType::Globals) {
      FGlobals->LoadFromStream(loader, std::move(bof));
      FLoaded = true;
      globalsRead = true;
    } else {
      LoadSubstream(loader, std::move(bof));
    }
    if (AllSheetsLoaded()) break;
  }
}

// After the globals, a record that opens no substream means the sheet stands elsewhere:
// its sheet-directory entry says where.
std::unique_ptr<TBOFRecord> TWorkbook::MoveToSheetBOF(TRecordLoader& loader) {
  loader.MoveToSheet(FSheets->Get_Count(), *FGlobals);
  loader.ReadHeader();
  const bool isBof = loader.Get_HeaderId() == kBofId;
  std::unique_ptr<TBOFRecord> bof = loader.LoadBOFRecord();
  if (!isBof || bof == nullptr) XlsMessages::ThrowException(TXlsErr::ExcelInvalid);
  return bof;
}

void TWorkbook::LoadSubstream(TRecordLoader& loader, std::unique_ptr<TBOFRecord> bof) {
  std::unique_ptr<TSheet> sheet;
  switch (bof->Get_BOFType()) {
    case BofType::Worksheet:
      sheet = std::make_unique<TWorkSheet>(*FGlobals, NewSheetGuid());
      break;
    case BofType::Chart:
      sheet = std::make_unique<TVadChart>(*FGlobals, NewSheetGuid());
      break;
    case BofType::MacroSheet:
      sheet = std::make_unique<TMacroSheet>(*FGlobals, NewSheetGuid());
      break;
    default:
      sheet = std::make_unique<TVadUnsupportedSheet>(*FGlobals, NewSheetGuid());
      break;
  }
  TSheet& added = *sheet;
  const int32_t index = FSheets->Add(std::move(sheet));
  added.LoadFromStream(loader, std::move(bof));
  if (index > 0) added.ShareBOF(FSheets->Get_Item(index - 1));
}

bool TWorkbook::AllSheetsLoaded() const {
  const int32_t declared = FGlobals->Get_SheetCount();
  return declared > 0 && FSheets->Get_Count() >= declared;
}

// A stream may end before the sheets its directory declares: they are added empty, so every
// directory index (the active sheet's too) names a sheet. A workbook without any sheet has
// nothing to show and is not valid.
void TWorkbook::CompleteSheets() {
  if (FSheets->Get_Count() == 0) XlsMessages::ThrowException(TXlsErr::ExcelInvalid);
  AddEmptySheets(FGlobals->Get_SheetCount());
}

// ---- XLSX road ----

void TWorkbook::LoadFromStream(IXlsxRecordLoader& loader) {
  InitLoading();
  LoadXlsxWorkbook(loader);
  FGlobals->Patterns().EnsureRequiredFills();
  EndLoading();
}

void TWorkbook::LoadXlsxWorkbook(IXlsxRecordLoader& loader) {
  TWorkbookGlobals& globals = *FGlobals;
  loader.ReadTheme(globals);
  {
    TStringList externalLinkIds;
    TStringList nameDefinitions;
    loader.ReadWorkbook(globals, externalLinkIds, nameDefinitions);
    loader.ReadCoreFileProperties(FFileProps);
    loader.ReadExtendedFileProperties(FFileProps);
    loader.ReadCustomFileProperties(FFileProps);
    loader.ReadCustomXMLData(globals);
    loader.ReadCustomData(globals);
    loader.ReadUserCustomization(globals);
    loader.ReadWebAddinTaskPanes(globals);
    loader.ReadUnknownParts(globals);
    globals.References().EnsureLocalSupBook(globals.Get_SheetCount());
    for (const u16& id : externalLinkIds) loader.ReadExternalLink(globals, id);
    loader.LoadNameDefinitions(globals, nameDefinitions);
  }
  loader.ReadStyles(globals);
  loader.ReadConnections(globals);
  loader.ReadXmlMap(globals);
  globals.EnsureRequiredRecords(true);
  globals.MakeXFUnique();
  FLoaded = true;
  if (globals.Get_SheetCount() == 0) XlsMessages::ThrowException(TXlsErr::ExcelInvalid);
  loader.ReadSST(globals);
  LoadXlsxSheets(loader);
  loader.ReadMacros(globals);
}

void TWorkbook::LoadXlsxSheets(IXlsxRecordLoader& loader) {
  for (;;) {
    loader.SwitchSheets();
    const int32_t index = FSheets->Get_Count();
    if (index >= FGlobals->Get_SheetCount()) break;
    loader.ReadSheet(FGlobals->SheetRelationshipId(index), *FSheets, *FGlobals);
    // Exactly one sheet per part keeps sheet i the sheet of directory entry i (and the loop
    // bounded by the directory).
    if (FSheets->Get_Count() != index + 1) XlsMessages::ThrowException(TXlsErr::ExcelInvalid);
    FSheets->Get_Item(index).EnsureRequiredRecords();
  }
}

// ---- both roads ----

void TWorkbook::EndLoading() {
  FGlobals->SST().ClearIndexData();
  for (int32_t k = 0; k < FSheets->Get_Count(); ++k) FSheets->Get_Item(k).DeleteEmptyRowRecords();
  // What the loading used on the way and freed goes back to the system, once for the whole
  // workbook: the heap is walked each time, so doing it sheet by sheet made a workbook of
  // many sheets pay its whole heap for each one.
  ReleaseFreeHeap();
  FLoaded = true;
}

void TWorkbook::Set_ActiveSheet(int32_t index) {
  const int32_t count = FSheets->Get_Count();
  const int32_t sole = FGlobals->SoleSelectedSheet;
  // Only the sheet the last switch selected can be selected: it alone is cleared.
  if (sole >= 0 && sole < count) {
    FSheets->Get_Item(sole).Set_Selected(false);
  } else {
    for (int32_t k = 0; k < count; ++k)
      if (TSheet& sheet = FSheets->Get_Item(k); sheet.Get_Selected()) sheet.Set_Selected(false);
  }
  FGlobals->SetFirstSheetVisible(0);
  FGlobals->Set_ActiveSheet(index);
  if (index >= 0 && index < count) {
    FSheets->Get_Item(index).Set_Selected(true);
    FGlobals->SoleSelectedSheet = index;
  }
}

bool TWorkbook::FindSheet(u16v name, int32_t& index) const {
  index = FGlobals->BoundSheets().SheetNames().Get_Item(name);
  return index >= 0;
}

namespace {

// "Sheet" and the first number from the sheet count on that no sheet has yet.
u16 FreeSheetName(const TBoundSheetList& sheets) {
  for (int64_t n = sheets.Count() + 1;; ++n) {
    u16 name = u"Sheet" + Utf8ToUtf16(std::to_string(n));
    if (sheets.SheetNames().Get_Item(name) < 0) return name;
  }
}

std::unique_ptr<TSheet> NewWorksheet(TWorkbookGlobals& globals) {
  auto sheet = std::make_unique<TWorkSheet>(globals, NewSheetGuid());
  sheet->EnsureRequiredRecords();
  return sheet;
}

}  // namespace

u16 TWorkbook::FreeSheetName() const { return moravex::FreeSheetName(FGlobals->BoundSheets()); }

void TWorkbook::InsertSheets(int32_t position, int32_t count) {
  const int32_t active = Get_ActiveSheet();
  TBoundSheetList& bound = FGlobals->BoundSheets();
  FGlobals->SoleSelectedSheet = -1;  // the sheets after position move
  for (int32_t k = 0; k < count; ++k) {
    bound.InsertSheet(position + k, std::make_unique<TBoundSheetRecord>(0, FreeSheetName(), 0));
    FSheets->Insert(position + k, NewWorksheet(*FGlobals));
  }
  FGlobals->Names().InsertSheets(position, count);
  FGlobals->References().InsertSheets(position, count);
  Set_ActiveSheet(active >= position ? active + count : active);
}

void TWorkbook::DeleteSheets(int32_t position, int32_t count) {
  const int32_t active = Get_ActiveSheet();
  const std::vector<int32_t> namePositions = FGlobals->Names().DeleteSheets(position, count);
  FGlobals->SoleSelectedSheet = -1;  // the sheets after those deleted move
  FSheets->Delete(position, count);
  FGlobals->BoundSheets().DeleteSheets(position, count);
  FGlobals->References().DeleteSheets(position, count);
  if (!namePositions.empty()) RenumberNames(namePositions);
  const int32_t left = FSheets->Get_Count();
  int32_t newActive = active >= position + count ? active - count : (active >= position ? position : active);
  if (newActive >= left) newActive = left - 1;
  if (newActive < 0) newActive = 0;
  Set_ActiveSheet(newActive);
}

// Formulas hold a defined name's position: once names went, every formula that refers to
// a name, in the cells and in the names themselves, is pointed at the positions left.
void TWorkbook::RenumberNames(std::span<const int32_t> newPositions) {
  const TReferences& references = FGlobals->References();
  const auto renumber = [&](TParsedTokenList& tokens) { RenumberNameTokens(tokens, newPositions, references); };
  TNameRecordList& names = FGlobals->Names();
  for (int32_t k = 0; k < names.Count(); ++k) renumber(names[k]->Tokens());
  for (int32_t s = 0; s < FSheets->Get_Count(); ++s) {
    for (TCellRecord* record : FSheets->Get_Item(s).Cells().FormulaCache().Items())
      if (auto* formula = dynamic_cast<TFormulaRecord*>(record)) formula->EditBuiltTokens(renumber);
  }
}

void TWorkbook::ClearSheet(int32_t index) {
  FSheets->Delete(index, 1);
  FSheets->Insert(index, NewWorksheet(*FGlobals));
  if (index == Get_ActiveSheet()) FSheets->Get_Item(index).Set_Selected(true);
}

void TWorkbook::AddEmptySheets(int32_t count) {
  while (FSheets->Get_Count() < count) {
    auto sheet = std::make_unique<TWorkSheet>(*FGlobals, NewSheetGuid());
    sheet->EnsureRequiredRecords();
    FSheets->Add(std::move(sheet));
  }
}

// ---- Pocket Excel road ----

namespace {

// The border and fill of xf, and a number format the new file stores itself (a built-in id
// means the same in both), entered in the tables of to. Font and parent keep their numbers:
// the fonts and style XFs move in their order.
void CarryXF(TXFRecord& xf, TWorkbookGlobals& from, TWorkbookGlobals& to) {
  const TFormatRecordList& formats = from.Formats();
  if (xf.FormatIndex >= 0 && xf.FormatIndex < formats.Get_Count()) {
    if (const u16* own = formats.Get_Item(xf.FormatIndex))
      xf.FormatIndex = to.Formats().AddFormat(*own);
  }
  xf.BorderIndex = to.Borders().Add(from.Borders().Get_Item(xf.BorderIndex));
  xf.FillIndex = to.Patterns().Add(from.Patterns().Get_Item(xf.FillIndex));
  xf.InvalidateCachedHashCode();
}

void CarryXFs(TXFRecordList& list, TWorkbookGlobals& from, TXFRecordList& into, TWorkbookGlobals& to) {
  for (int32_t k = 0; k < list.Count(); ++k) {
    std::unique_ptr<TXFRecord> xf = list.NilRecord(k);
    CarryXF(*xf, from, to);
    into.Add(std::move(xf));
  }
}

// The new file's fonts, styles, style formats and cell formats, in their order, into the
// loaded globals, whose own cell formats and fonts the caller has taken out. The loader
// numbered the file's XFs after these cell formats.
void CarryNewFileFormats(TWorkbookGlobals& newFile, TWorkbookGlobals& loaded) {
  for (int32_t k = 0; k < newFile.Fonts().Count(); ++k) loaded.Fonts().Add(newFile.Fonts().NilRecord(k));
  loaded.StyleXF().Clear();
  CarryXFs(newFile.StyleXF(), newFile, loaded.StyleXF(), loaded);
  loaded.Styles().Clear();
  for (int32_t k = 0; k < newFile.Styles().Count(); ++k) loaded.Styles().Add(newFile.Styles().NilRecord(k));
  CarryXFs(newFile.CellXF(), newFile, loaded.CellXF(), loaded);
}

}  // namespace

// The loaded globals are the ones its sheets, cells and parsed formulas point into (shared
// strings, function cache, names), so they are kept whole, and this new file's formats are
// carried into them before the loaded cell formats and fonts are merged after them.
void TWorkbook::MergeFromPxlWorkbook(TWorkbook& source) {
  TWorkbookGlobals& loaded = source.Globals();
  TXFRecordList pxlFormats;
  for (int32_t k = 0; k < loaded.CellXF().Count(); ++k) pxlFormats.Add(loaded.CellXF().NilRecord(k));
  loaded.CellXF().Clear();
  TFontRecordList pxlFonts;
  for (int32_t k = 0; k < loaded.Fonts().Count(); ++k) pxlFonts.Add(loaded.Fonts().NilRecord(k));
  loaded.Fonts().Clear();
  CarryNewFileFormats(*FGlobals, loaded);
  loaded.EnsureRequiredRecords(false);
  TXFTables tables = loaded.XFTables();
  loaded.CellXF().MergeFromPxlXF(pxlFormats, loaded.Fonts().Count() - 1, tables, tables);
  loaded.Fonts().MergeFromPxlFont(pxlFonts);
  loaded.MakeXFUnique();
  FSheets = std::move(source.FSheets);
  FGlobals = std::move(source.FGlobals);
  source.NewFile();
  FLoaded = true;
}

}  // namespace moravex
