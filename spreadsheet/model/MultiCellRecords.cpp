#include "spreadsheet/model/MultiCellRecords.h"

#include "spreadsheet/core/ExcelString.h"
#include "spreadsheet/core/VadConsts.h"
#include "spreadsheet/model/CellXFMapping.h"
#include "spreadsheet/model/ExcelStringReader.h"

namespace moravex {

TMultipleValueRecord::TMultipleValueRecord(int32_t id, TBytes data, std::unique_ptr<TContinueRecord>& continuation,
                                           const TBiff8XFMap* xfMap, int32_t elementSize)
    : TxBaseRecord(id, std::move(data), continuation), FXFMap(xfMap), FElementSize(elementSize) {}

bool TMultipleValueRecord::Eof() const {
  return Get_DataSize() <= static_cast<int64_t>(FElementSize) * (FNext + 1) + 4;
}

TCell TMultipleValueRecord::CellAt(int32_t column, int32_t xf, int32_t elementOffset) const {
  if (FElementSize == RKElementSize) return TCell::CreateRK(column, xf, GetCardinal(elementOffset + 2));
  return TCell::CreateBlank(column, xf);
}

TCell TMultipleValueRecord::ExtractOneRecord() {
  const int32_t elementOffset = 4 + FElementSize * FNext;
  // The first column plus the element number can pass the last column: TCell raises
  // reader message 38 then instead of wrapping onto column 0.
  const int32_t column = GetWord(2) + FNext;
  const int32_t xf = MapCellXF(FXFMap, GetWord(elementOffset));
  TCell cell = CellAt(column, xf, elementOffset);
  ++FNext;
  return cell;
}

bool TMultipleValueRecord::ExtractAll(std::vector<TCell>& cells) {
  if (Eof()) return true;
  // Element n is handed out while the body holds more than 4 + (n + 1) * element size
  // bytes (Eof): the elements end at (size - 5) / element size, past FNext as Eof is false.
  const int32_t end = (Get_DataSize() - 5) / FElementSize;
  const int32_t first = GetWord(2);
  if (first + end - 1 > TVadConsts::Get_Max_Columns()) return false;
  cells.reserve(cells.size() + static_cast<size_t>(end - FNext));
  for (; FNext < end; ++FNext) {
    const int32_t at = 4 + FElementSize * FNext;
    cells.push_back(CellAt(first + FNext, MapCellXF(FXFMap, GetWord(at)), at));
  }
  return true;
}

namespace {
TBytes StringBody(u16v text) {
  const TExcelString s = TExcelString::Create(2, text, false);
  TBytes body(static_cast<size_t>(s.TotalSize()));
  s.CopyToPtr(body, 0);
  return body;
}
}  // namespace

TStringRecord::TStringRecord(u16v text) : TxBaseRecord(Id, StringBody(text)) {}

u16 TStringRecord::Value() {
  TxBaseRecord* current = this;
  int32_t pos = 0;
  return std::move(ReadExcelString(2, current, pos, true).Text);
}

}  // namespace moravex
