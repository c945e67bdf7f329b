/*
 * Keeps a sheet's column runs in an RLE list sized to one past the last column, and tracks the
 * default width. That width comes from the fixed 256, the STANDARDWIDTH value or the DEFCOLWIDTH
 * characters, in that order. COLINFO records enter through AddBiff8Record and edits through
 * SetColFormat and ChangeCols, which make missing runs at the current default width.
 * Set_DefColWidth must read the old width state before replacing it, because runs without a custom
 * width follow it.
 */
#include "spreadsheet/model/ColumnInfo.h"

#include "spreadsheet/core/VadConsts.h"
#include "spreadsheet/core/VadMessages.h"
#include "spreadsheet/model/ExcelMetrics.h"
#include "spreadsheet/model/XFRecord.h"

namespace moravex {

namespace {

// BIFF8 sheets have 256 columns: a run ending at the last of them means "to the end".
constexpr int32_t kLastBiff8Column = 255;

// One past the last column: the size of the run list and the last column of a run that reaches the
// end of the grid.
int32_t EndOfGrid() { return TVadConsts::Get_Max_Columns() + 1; }

}  // namespace

TColInfo::TColInfo(int32_t firstCol, int32_t lastCol, int32_t width, int32_t xf, int32_t options, bool keepOptions)
    : TRleItem(firstCol, lastCol),
      Width(width),
      XF(xf),
      Options(keepOptions ? options : options | ColOptions::CustomWidth) {}

// Only width, XF and options are compared; the columns each run covers are not.
bool TColInfo::IsEqual(const TRleItem& other) const {
  const auto* o = dynamic_cast<const TColInfo*>(&other);
  return o != nullptr && o->Width == Width && o->XF == XF && o->Options == Options;
}

std::unique_ptr<TRleItem> TColInfo::Clone() const {
  return std::make_unique<TColInfo>(FirstCol, LastCol, Width, XF, Options, true);
}

// Custom-width runs keep their width whatever the standard width does.
void TColInfo::ChangeStandardWidth(int32_t newWidth, bool followedStandard) {
  if ((Options & ColOptions::CustomWidth) != 0) return;
  if (followedStandard)
    Width = newWidth;
  else
    Options |= ColOptions::CustomWidth;
}

int32_t TColInfoRecord::Get_XF() const {
  const int32_t xf = GetWord(6);
  return FXFMap != nullptr ? FXFMap->GetCellXF2007(xf) : xf;
}

std::unique_ptr<TxBaseRecord> TColInfoRecord::MakeCopy(int32_t id, TBytes data) const {
  return std::make_unique<TColInfoRecord>(id, std::move(data), FXFMap);
}

TColInfoList::TColInfoList(bool mayUseStandardWidth)
    : FColumns(EndOfGrid()), FMayUseStandardWidth(mayUseStandardWidth) {}

void TColInfoList::Clear() {
  FColumns.Clear();
  FDefColWidthChars = -1;
  FStandardWidth = -1;
}

void TColInfoList::AddBiff8Record(const TColInfoRecord& record) {
  const int32_t first = record.Get_FirstColumn();
  int32_t last = record.Get_LastColumn();
  const int32_t width = record.Get_Width();
  const int32_t xf = record.Get_XF();
  const int32_t options = record.Get_Options();
  // Columns 10..255 become 10..EndOfGrid(), so the run reaches the end of the grid.
  if (last >= kLastBiff8Column) last = EndOfGrid();
  if (first < 0 || last > EndOfGrid() || last < first) return;
  FColumns.Add(std::make_unique<TColInfo>(first, last, width, xf, options, true));
}

void TColInfoList::SetColFormat(int32_t firstCol, int32_t lastCol, int32_t xf) {
  const int32_t width = Get_DefColWidth();
  FColumns.SetProp(
      firstCol, lastCol,
      [&]() -> std::unique_ptr<TRleItem> {
        // A negative xf creates no new runs and sets 0 on the runs that exist.
        if (xf < 0) return nullptr;
        return std::make_unique<TColInfo>(0, 0, width, xf, 0, true);
      },
      [&](TRleItem& run) { static_cast<TColInfo&>(run).XF = xf < 0 ? 0 : xf; });
}

void TColInfoList::ChangeCols(int32_t firstCol, int32_t lastCol, const std::function<void(TColInfo&)>& change) {
  const int32_t width = Get_DefColWidth();
  FColumns.SetProp(
      firstCol, lastCol,
      [&]() -> std::unique_ptr<TRleItem> { return std::make_unique<TColInfo>(0, 0, width, 0, 0, true); },
      [&](TRleItem& run) { change(static_cast<TColInfo&>(run)); });
}

bool TColInfoList::UsesStdWidth256() const {
  return FMayUseStandardWidth && FStandardWidth >= 0 && (FDefColWidthChars < 0 || FDefColWidthChars == 8);
}

// An unset DEFCOLWIDTH counts as 8 characters, which gives 2340.
int32_t TColInfoList::Get_DefColWidth() const {
  if (FFixedDefaultWidth) return 256;
  if (UsesStdWidth256()) return FStandardWidth;
  return TExcelMetrics::DefColWidthAdapt(FDefColWidthChars < 0 ? 8 : FDefColWidthChars);
}

void TColInfoList::Set_DefColWidth(int32_t width) {
  // Without standard width the width is kept as characters only: 2925 becomes 10.
  if (!FMayUseStandardWidth) {
    FStandardWidth = -1;
    FDefColWidthChars = TExcelMetrics::InverseDefColWidthAdapt(width);
    return;
  }
  // Read before the fields change, because setting characters to 8 and storing the new standard
  // width alter what UsesStdWidth256 returns.
  const bool followedStandard = UsesStdWidth256();
  FDefColWidthChars = 8;
  for (int32_t i = 0; i < FColumns.Get_Count(); ++i) ColumnAtPos(i)->ChangeStandardWidth(width, followedStandard);
  FStandardWidth = width;
}

int32_t TColInfoList::GetXF(int32_t col) const {
  const TColInfo* c = ColumnAtCol(col);
  return c != nullptr ? c->XF : 0;
}

int32_t TColInfoList::GetColOptions(int32_t col) const {
  const TColInfo* c = ColumnAtCol(col);
  return c != nullptr ? c->Options : 0;
}

int32_t TColInfoList::Get_LastCol() const {
  return Get_Count() == 0 ? 0 : ColumnAtPos(Get_Count() - 1)->LastCol;
}

int32_t TColInfoList::Get_ColCount() const {
  const int32_t n = Get_Count();
  if (n == 0) return 0;
  const int32_t last = ColumnAtPos(n - 1)->LastCol;
  // Runs 0..3 and 10..end of grid give 4: a run reaching the end is left out and the run before it
  // counts. A lone run of that kind gives 0.
  if (last < EndOfGrid()) return last + 1;
  return n >= 2 ? ColumnAtPos(n - 2)->LastCol + 1 : 0;
}

void TColInfoList::CopyFrom(const TColInfoList& source) {
  // Copying onto itself is refused before any field is touched.
  if (&source == this) TVadMessages::ThrowException(TVadErr::InternalError);
  FDefColWidthChars = source.FDefColWidthChars;
  FStandardWidth = source.FStandardWidth;
  FColumns.CopyFrom(source.FColumns);
}

}  // namespace moravex
