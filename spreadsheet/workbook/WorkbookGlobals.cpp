/*
 * Implements the workbook globals: table access for XFs, lookup and replacement of cell and style
 * formats, the WINDOW1 and sheet-directory accessors, and loading of the BIFF globals substream.
 * LoadFromStream passes every record to the loader while a scoped load-time state collects the
 * XFCRC and XFEXT records. It then drops that state, fills in the records a globals section needs,
 * completes the style list and points each XF at shared borders and fills. The WINDOW1 accessors
 * read only the first record and raise an argument error without one, so EnsureRequiredRecords
 * must have run first.
 */
#include "spreadsheet/workbook/WorkbookGlobals.h"

#include "platform/Errors.h"
#include "platform/Pulse.h"
#include "spreadsheet/core/XlsMessages.h"
#include "spreadsheet/workbook/RecordLoader.h"

namespace moravex {

namespace {

// The loader refers to the globals' load-time state only while the substream loads.
class TWorkbookLoaderScope {
 public:
  // The loader holds a pointer to state only while this object lives, and the destructor clears it
  // even when a record raises.
  TWorkbookLoaderScope(TRecordLoader& loader, TWorkbookLoader& state) : FLoader(loader) {
    FLoader.SetWorkbookLoader(&state);
  }
  ~TWorkbookLoaderScope() { FLoader.SetWorkbookLoader(nullptr); }
  TWorkbookLoaderScope(const TWorkbookLoaderScope&) = delete;
  TWorkbookLoaderScope& operator=(const TWorkbookLoaderScope&) = delete;

 private:
  TRecordLoader& FLoader;
};

}  // namespace

// FFormulaServices is declared after the four tables it is given, so they are already constructed
// when it binds to them.
TWorkbookGlobals::TWorkbookGlobals(TExcelFileQueries* owner)
    : FOwner(owner), FFormulaServices(FBoundSheets, FNames, FReferences, FFunctionCache) {}

TWorkbookGlobals::~TWorkbookGlobals() = default;

// The pointers lead into this object's own tables and stay valid only while it lives.
TXFTables TWorkbookGlobals::XFTables() {
  TXFTables tables;
  tables.Fonts = &FFonts;
  tables.Borders = &FBorders;
  tables.Fills = &FPatterns;
  tables.Formats = &FFormats;
  tables.Styles = &FStyles;
  tables.StyleXFs = &FStyleXF;
  return tables;
}

TVadFormat TWorkbookGlobals::GetCellFormat(int32_t index) {
  // An out-of-range index falls back to XF 0: index 7 with 5 cell XFs reads XF 0.
  if (index < 0 || index >= FCellXF.Count()) index = 0;
  // This second check catches an empty list (0 >= 0) or a null slot.
  if (index >= FCellXF.Count() || FCellXF[index] == nullptr) return TVadFormat::CreateStandard2007();
  return FCellXF[index]->VadFormat(XFTables());
}

void TWorkbookGlobals::ReplaceStyleFormat(int32_t index, const TVadFormat& format) {
  TXFTables tables = XFTables();
  // Only style XF 0, the Normal style, is built with the flag set.
  FStyleXF.SetThis(index, TXFRecord::CreateFromFormat(format, tables, index == 0, false));
  FCellXF.UpdateChangedStyleInCellXF(index, index, *FStyleXF[index]);
}

int32_t TWorkbookGlobals::AddStyleFormat(const TVadFormat& format, u16v name) {
  TVadFormat style = format.Clone();
  style.IsStyle = true;
  const int32_t index = FStyles.GetStyle(name);
  // A known name whose index lies past the style XFs is handled as new, so the returned index can
  // differ from the name's own.
  if (index >= 0 && index < FStyleXF.Count()) {
    ReplaceStyleFormat(index, style);
    return index;
  }
  TXFTables tables = XFTables();
  FStyleXF.Add(TXFRecord::CreateFromFormat(style, tables, false, false));
  return FStyleXF.Count() - 1;
}

void TWorkbookGlobals::InitBiff8X() { FBiff8XFMap = std::make_unique<TBiff8XFMap>(FStyleXF, FCellXF); }

// ---- WINDOW1 ----

void TWorkbookGlobals::SetLastWindow1(std::unique_ptr<TWindow1Record> record) {
  // Without a slot, one is made so the record becomes the only window.
  if (FWindows.empty()) AddNewWindow1();
  FWindows.back() = std::move(record);
}

TWindow1Record& TWorkbookGlobals::FirstWindow1() const {
  if (FWindows.empty() || FWindows.front() == nullptr) RaiseArgEx();
  return *FWindows.front();
}

int32_t TWorkbookGlobals::Get_ActiveSheet() const { return FirstWindow1().Get_ActiveSheet(); }

void TWorkbookGlobals::Set_ActiveSheet(int32_t index) {
  // The record field is 16 bits, so values outside 0..65535 raise rather than being truncated.
  if (index < 0 || index > 0xFFFF) RaiseArgEx();
  FirstWindow1().Set_ActiveSheet(static_cast<uint16_t>(index));
}

int32_t TWorkbookGlobals::GetFirstSheetVisible() const { return FirstWindow1().Get_FirstSheetVisible(); }

void TWorkbookGlobals::SetFirstSheetVisible(int32_t index) {
  if (index < 0 || index > 0xFFFF) RaiseArgEx();
  FirstWindow1().Set_FirstSheetVisible(static_cast<uint16_t>(index));
}

// ---- sheet directory ----

u16 TWorkbookGlobals::SheetRelationshipId(int32_t index) const {
  return FBoundSheets.Sheets()[index]->RelationshipId();
}

uint16_t TWorkbookGlobals::SheetOptionFlags(int32_t index) const {
  return FBoundSheets.Sheets()[index]->Get_OptionFlags();
}

uint32_t TWorkbookGlobals::SheetOffset(int32_t index) const {
  return FBoundSheets.Sheets()[index]->GetOffset();
}

void TWorkbookGlobals::SheetSetOffset(int32_t index, uint32_t offset) {
  FBoundSheets.Sheets()[index]->SetOffset(offset);
}

void TWorkbookGlobals::AddBoundSheetFromFile(uint32_t tabId, std::unique_ptr<TBoundSheetRecord> record) {
  FBoundSheets.AddFromFile(std::move(record));
  FBoundSheets.AddTabIdFromFile(tabId);
}

// ---- loading ----

void TWorkbookGlobals::LoadFromStream(TRecordLoader& loader, std::unique_ptr<TBOFRecord> bof) {
  {
    // The inner block ends before EnsureRequiredRecords. That clears the loader's pointer and
    // frees the XFCRC and XFEXT records first.
    TWorkbookLoader state;
    TWorkbookLoaderScope scope(loader, state);
    // The EOF ends the substream and is loaded too; at the end of the stream the loader
    // presents one, so this loop always ends.
    uint16_t id = 0;
    do {
      Pulse();
      // The id is taken before LoadRecord, so the loop tests the record just loaded, the EOF
      // included.
      id = loader.Get_HeaderId();
      loader.LoadRecord(*this);
    } while (id != TBaseRecordLoader::EofRecordId);

    // The XFEXT records are applied only while InitBiff8X's map exists. The XFCRC and the count
    // and checksum of the XFs read decide whether they belong.
    if (FBiff8XFMap != nullptr) {
      TXFTables tables = XFTables();
      FBiff8XFMap->AddExtWhenValid(state.XFCRC.get(), loader.XFRecordsRead(), loader.XFChecksum(),
                                   state.XFExts, loader.XFExtLoadingOption(), tables);
    }
  }
  // A template BOF is made only when no BOF came in; a given one is set last.
  EnsureRequiredRecords(bof == nullptr);
  FStyles.AddBiff8Outlines();
  MakeXFUnique();
  if (bof != nullptr) SetBOF(std::move(bof));
}

void TWorkbookGlobals::EnsureRequiredRecords(bool withBOF) {
  if (withBOF && Get_BOF() == nullptr) SetBOF(TBOFRecord::CreateEmptyWorkbook(4, -1));
  if (Get_EOF() == nullptr) SetEOF();
  if (FWindows.empty()) AddNewWindow1();
  // A slot the loader made but never filled reads as the default window.
  for (auto& window : FWindows)
    if (window == nullptr) window = std::make_unique<TWindow1Record>();
  TXFTables tables = XFTables();
  // The minimum XFs are built over the tables, before the minimum styles and the default font.
  FCellXF.EnsureMinimumCellXFs(tables);
  TXFRecordList::EnsureMinimumStyles(FStyles);
  if (FFonts.Count() == 0) FFonts.Add(std::make_unique<TFontRecord>(TVadFont::Create()));
}

void TWorkbookGlobals::MakeXFUnique() {
  MakeXFsUnique(FCellXF);
  MakeXFsUnique(FStyleXF);
}

void TWorkbookGlobals::MakeXFsUnique(TXFRecordList& list) {
  for (int32_t k = 0; k < list.Count(); ++k) {
    const TXFRecord* xf = list[k];
    if (xf == nullptr) continue;
    const int32_t border = FBorders.MakeUnique(xf->BorderIndex);
    const int32_t fill = FPatterns.MakeUnique(xf->FillIndex);
    // Unchanged XFs are skipped. Otherwise the callback writes the canonical indices: an XF with
    // border 5 equal to border 2 gets BorderIndex 2.
    if (border == xf->BorderIndex && fill == xf->FillIndex) continue;
    list.InvalidateCache(k, [border, fill](TXFRecord& changed) {
      changed.BorderIndex = border;
      changed.FillIndex = fill;
    });
  }
}

}  // namespace moravex
