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

TCell TMultipleValueRecord::ExtractOneRecord() {
  const int32_t elementOffset = 4 + FElementSize * FNext;
  // The first column plus the element number can pass the last column: TCell raises
  // reader message 38 then instead of wrapping onto column 0.
  const int32_t column = GetWord(2) + FNext;
  const int32_t xf = MapCellXF(FXFMap, GetWord(elementOffset));
  TCell cell = MakeCell(column, xf, elementOffset);
  ++FNext;
  return cell;
}

bool TMultipleValueRecord::ExtractAll(std::vector<TCell>& cells) {
  if (Eof()) return true;
  // An element is whole where the bytes after it hold at least the last column (Eof).
  const int32_t size = Get_DataSize();
  int32_t end = FNext + 1;
  while (static_cast<int64_t>(FElementSize) * (end + 1) + 4 < size) ++end;
  const int32_t first = GetWord(2);
  if (first + end - 1 > TVadConsts::Get_Max_Columns()) return false;
  // Every element read below lies inside the body (end was found so): the fields are read
  // where they lie, without a check each, and the kind of cell is decided once.
  const uint8_t* body = Data().data();
  const auto word = [body](int32_t at) { return static_cast<int32_t>(body[at] | (body[at + 1] << 8)); };
  const bool numbers = FElementSize == RKElementSize;
  cells.reserve(cells.size() + static_cast<size_t>(end - FNext));
  for (; FNext < end; ++FNext) {
    const int32_t at = 4 + FElementSize * FNext;
    const int32_t xf = MapCellXF(FXFMap, word(at));
    if (numbers) {
      const uint32_t rk = static_cast<uint32_t>(word(at + 2)) | (static_cast<uint32_t>(word(at + 4)) << 16);
      cells.push_back(TCell::CreateRK(first + FNext, xf, rk));
    } else {
      cells.push_back(TCell::CreateBlank(first + FNext, xf));
    }
  }
  return true;
}

TCell TMulRKRecord::MakeCell(int32_t column, int32_t xf, int32_t elementOffset) const {
  return TCell::CreateRK(column, xf, GetCardinal(elementOffset + 2));
}

TCell TMulBlankRecord::MakeCell(int32_t column, int32_t xf, [[maybe_unused]] int32_t elementOffset) const {
  return TCell::CreateBlank(column, xf);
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
