// Construction, state and the workbook-wide queries of the workbook object.
#include "spreadsheet/api/XlsFile.h"

#include "spreadsheet/core/ExcelColor.h"
#include "spreadsheet/core/VadMessages.h"
#include "spreadsheet/core/XlsMessages.h"

namespace moravex {

TXlsFile::TXlsFile() : FProtection(this), FWorkbook(std::make_unique<TWorkbook>(this)) {}

TXlsFile::~TXlsFile() = default;

void TXlsFile::Set_RecalcMode(int32_t mode) {
  // The mode decides what the open does with cached results, so it is fixed once a file
  // has been opened into the model.
  if (FWorkbook->Sheets().Get_Count() > 0) TVadMessages::ThrowException(TVadErr::RecalcModeLocked);
  FRecalcMode = mode;
}

void TXlsFile::Set_NeedsRecalc(bool value) {
  FNeedsRecalc = value;
  if (value && FRecalcMode == 3) Recalc(true);
}

bool TXlsFile::Get_OptionsFullRecalcOnLoad() const { return FWorkbook->Globals().FullRecalcOnLoad; }

bool TXlsFile::Get_IsXltTemplate() const {
  CheckLoadedWorkbook();
  return FWorkbook->Get_IsXltTemplate();
}

void TXlsFile::Set_IsXltTemplate(bool value) {
  CheckLoadedWorkbook();
  FWorkbook->Set_IsXltTemplate(value);
}

bool TXlsFile::PendingRecalc() const {
  return (FRecalcMode == 0 && FNeedsRecalc) || FRecalcMode == 1 || FRecalcMode == 3;
}

void TXlsFile::Recalc([[maybe_unused]] bool forced) {
  std::lock_guard<std::mutex> lock(FRecalcLock);
  CheckOpen();
  // No calculation engine: whether forced or pending, the results stored in the file are
  // what the export prints, and the pending recalculation is done with.
  FRecalculating = true;
  FNeedsRecalc = false;
  FRecalculating = false;
}

int32_t TXlsFile::Get_SheetCount() const { return FWorkbook->Sheets().Get_Count(); }

int32_t TXlsFile::GetSheetIndex(u16v name, bool raiseIfMissing) const {
  CheckLoadedWorkbook();
  int32_t index = -1;
  if (FWorkbook->FindSheet(name, index)) return index + 1;
  if (raiseIfMissing) TVadMessages::ThrowException(TVadErr::SheetNotFound, u16(name));
  return -1;
}

u16 TXlsFile::GetSheetName(int32_t sheetIndex) const {
  const int32_t count = FWorkbook->Globals().Get_SheetCount();
  if (sheetIndex < 1 || sheetIndex > count)
    TVadMessages::ThrowException(TVadErr::ParameterOutOfRange, TVadParamRTTI(TVadParam::ActiveSheet),
                                 sheetIndex, 1, count);
  return FWorkbook->Globals().GetSheetName(sheetIndex - 1);
}

TExcelFileQueries* TXlsFile::GetSupportingFile([[maybe_unused]] u16v fileName) const {
  return nullptr;  // a workbook object of this program never belongs to a workspace
}

TVadFont TXlsFile::GetFont(int32_t fontIndex) const { return FWorkbook->Globals().Fonts().GetFont(fontIndex); }

int32_t TXlsFile::AddFont(const TVadFont& font) { return FWorkbook->Globals().Fonts().AddFont(font); }

uint32_t TXlsFile::GetColorPalette(int32_t index) const {
  if (index < 0 || index >= PaletteSize) RaiseArgEx();
  return FWorkbook->Globals().Palette.Get(index);
}

bool TXlsFile::Get_HideZeroValues() const {
  // Asked by the number-format engine also before any file is open: zeros show then.
  return FActiveSheet >= 1 && FActiveSheet <= Get_SheetCount() && Active().Get_HideZeroValues();
}

bool TXlsFile::Get_OptionsDates1904() const { return FWorkbook->Globals().Dates1904; }

}  // namespace moravex
