#include "spreadsheet/model/CellList.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <unordered_map>

#include "platform/Errors.h"
#include "spreadsheet/core/VadConsts.h"
#include "spreadsheet/core/XlsMessages.h"
#include "spreadsheet/model/CellValueRecords.h"
#include "spreadsheet/model/MultiCellRecords.h"
#include "spreadsheet/model/SST.h"

namespace moravex {

void TFormulaCache::Remove(TCellRecord* formula) {
  auto it = std::find(FItems.begin(), FItems.end(), formula);
  if (it != FItems.end()) FItems.erase(it);
}

void TFormulaCache::Forget(TCellRecord* formula) {
  auto it = std::find(FItems.begin(), FItems.end(), formula);
  if (it != FItems.end()) *it = nullptr;
}

const TCell& TCellAndRowRecordList::Get_Item(int32_t index) const {
  CheckIndex(index, Count());
  return Cells[static_cast<size_t>(index)];
}

bool TCellAndRowRecordList::Find(int32_t column, int32_t& index) const {
  // Guess that column c sits at position c (exact for a row filled from column 0 without
  // gaps) and correct the guess by the column difference.
  int32_t lo = 0;
  int32_t hi = Count() - 1;
  index = column;
  for (;;) {
    if (index > hi) index = hi;
    if (index < lo) index = lo;
    if (lo > hi) return false;
    const int32_t k = Cells[static_cast<size_t>(index)].Get_Col();
    if (k == column) return true;
    if (k > column)
      hi = index - 1;
    else
      lo = index + 1;
    index += column - k;
  }
}

static_assert(sizeof(TCellAndRowRecordList) == 16, "a row is its cells' place, count and room and its ROW record's place");

TCellList::TCellList(TSST* sst, TExcelFileQueries* fonts) : FSST(sst), FFonts(fonts) {}

TCellList::~TCellList() { Clear(); }

void TCellList::Clear() {
  // Shared-string references go back to the table; the records die with their table.
  // Released rows gave theirs back already, and their entries may be gone.
  if (FSST != nullptr)
    for (size_t row = static_cast<size_t>(FReleasedRows); row < FRows.size(); ++row)
      for (const TCell& cell : FRows[row].Cells)
        if (cell.IsSST()) FSST->Entry(cell.SSTIndex()).ReleaseRef();
  FRows.clear();
  FReleasedRows = 0;
  FRowPagesReleased = 0;
  FCellArena.Clear();
  // Asking each record whether it is to be freed reads it, and the records of a large sheet
  // lie far beyond the cache: the ones a few slots on are asked for ahead (a hint only).
  // Pooled records are not read at all.
  constexpr size_t Ahead = 8;
  const size_t slots = FRecords.Get().size();
  for (size_t i = 0; i < slots; ++i) {
    if (i + Ahead < slots && (FRecords.Get()[i + Ahead] & PooledBit) == 0)
      __builtin_prefetch(RecordAt(static_cast<uint32_t>(i + Ahead)));
    DropSlot(static_cast<uint32_t>(i));
  }
  FRecords.Reset();
  FRecordPool.Reset();
  FNumbers.clear();
  FBoolErrs.Reset();
  FCompact.Reset();
  FHasCompact = false;
  FRowRecords.clear();
  FLastRowRecord = 0;
  FLastRowRecordShared = false;
  FSharedRowRecords.Reset();
  FWork.Reset();
  FFormulas.Reset();
  FColCount = 0;
}

void TCellList::CheckRow(int32_t row) const {
  // A row past the grid would otherwise grow the store without bound.
  if (row < 0 || row > TVadConsts::Get_Max_Rows()) XlsMessages::ThrowException(TXlsErr::InvalidRow, row);
}

TCell TCellList::Pack(int32_t column, int32_t xf, std::unique_ptr<TCellRecord> record) {
  if (record == nullptr) return TCell::CreateEmpty(column, xf);
  if (record->CellType() == 1) return TCell::CreateRK(column, xf, static_cast<const TRKRecord&>(*record).RK());
  if (record->CellType() == 2) return TCell::CreateBlank(column, xf);
  TCell cell = TCell::CreateEmpty(column, xf);  // checks the column before the record is kept
  const uint32_t slot = TakeSlot(record.get(), false);
  (void)record.release();  // the table owns it now
  return TCell::CreateSlot(cell.Get_Col(), xf, slot);
}

uint32_t TCellList::TakeSlot(TCellRecord* record, bool pooled) {
  if (FWork.Made() && !FWork.Get().FreeSlots.empty()) {
    std::vector<uint32_t>& free = FWork.Edit().FreeSlots;
    const uint32_t slot = free.back();
    free.pop_back();
    FRecords.Edit()[slot] = SlotBits(record, pooled);
    return slot;
  }
  TBulkVector<uintptr_t>& records = FRecords.Edit();
  if (records.size() >= NumberBase) XlsMessages::ThrowException(TXlsErr::InternalError);
  records.push_back(SlotBits(record, pooled));
  return static_cast<uint32_t>(records.size() - 1);
}

uintptr_t TCellList::SlotBits(TCellRecord* record, bool pooled) {
  const auto bits = reinterpret_cast<uintptr_t>(record);
  // The flag needs the lowest bit of every record's address clear.
  if ((bits & PooledBit) != 0) XlsMessages::ThrowException(TXlsErr::InternalError);
  return pooled ? bits | PooledBit : bits;
}

void TCellList::DropSlot(uint32_t slot) {
  const uintptr_t bits = std::exchange(FRecords.Edit()[slot], 0);
  if ((bits & PooledBit) == 0) TBaseRecord::ReleaseRec(std::unique_ptr<TCellRecord>(reinterpret_cast<TCellRecord*>(bits)));
}

void TCellList::AddPooled(int32_t row, int32_t column, int32_t xf, TCellRecord* record) {
  // The row and column were checked before the record was made; a pooled record that could
  // not be stored stays in the pool, unreachable, until the store goes.
  const uint32_t slot = TakeSlot(record, true);
  AddRecord(TCell::CreateSlot(column, xf, slot), row);
}

void TCellList::AddNumber(int32_t row, int32_t column, int32_t xf, double value) {
  CheckRow(row);
  (void)TCell::CreateEmpty(column, xf);  // reader message 38 before anything is made
  TNumberRecord& record = FNumbers.emplace_back(value);
  const size_t place = FNumbers.size() - 1;
  // A number past the handles a cell can carry takes a slot of the record table.
  if (place >= CompactBase - NumberBase) return AddPooled(row, column, xf, &record);
  AddRecord(TCell::CreateSlot(column, xf, static_cast<uint32_t>(NumberBase + place)), row);
}

void TCellList::AddBoolErr(int32_t row, int32_t column, int32_t xf, uint8_t value, uint8_t errorFlag) {
  CheckRow(row);
  (void)TCell::CreateEmpty(column, xf);
  AddPooled(row, column, xf, &FBoolErrs.Edit().emplace_back(value, errorFlag));
}

bool TCellList::AddCompactFormula(int32_t row, int32_t column, int32_t xf, double result, u16v text,
                                  bool recalcAlways, bool bx) {
  TCompactStore& store = FCompact.Edit();
  CheckRow(row);
  (void)TCell::CreateEmpty(column, xf);
  if (FCompactMaker == nullptr) XlsMessages::ThrowException(TXlsErr::InternalError);
  // Past the handles a cell can carry the formula keeps its record.
  if (store.Formulas.size() > TCell::MaxSlot - CompactBase) return false;
  if (!TCompactFormula::MakeForm(text, row, store.FormScratch)) return false;
  TCompactFormula::Prefix(store.FormScratch, recalcAlways, bx);
  uint32_t form = 0;
  if (!KeepForm(store.FormScratch, form)) return false;
  // The place is kept first: a formula of the pool always has its place among the runs.
  AddPlace(store.Places, static_cast<uint32_t>(FFormulas.Get().Items().size()));
  try {
    store.Formulas.emplace_back(result, form);
  } catch (...) {
    if (--store.Places.back().second == 0) store.Places.pop_back();
    throw;
  }
  FHasCompact = true;
  const auto handle = static_cast<uint32_t>(CompactBase + (store.Formulas.size() - 1));
  AddRecord(TCell::CreateSlot(column, xf, handle), row);
  return true;
}

bool TCellList::KeepForm(std::string_view form, uint32_t& at) {
  TCompactStore& store = FCompact.Edit();
  if (store.LastFormSize == form.size() && std::memcmp(store.Forms.data() + store.LastFormAt, form.data(), form.size()) == 0) {
    at = store.LastFormAt;
    return true;
  }
  if (store.Forms.size() + form.size() > UINT32_MAX) return false;
  store.Forms.insert(store.Forms.end(), form.begin(), form.end());
  at = static_cast<uint32_t>(store.Forms.size() - form.size());
  store.LastFormAt = at;
  store.LastFormSize = form.size();
  return true;
}

// The cells are walked in row order, so each record is made for the row and column its
// cell stands at; the records then take their places in the formula list, in the order the
// cells arrived.
void TCellList::MakeCompactRecords() {
  TCompactStore& store = FCompact.Edit();
  std::unordered_map<uint32_t, TCellRecord*> made;
  if (store.MadeSlots.size() < store.Formulas.size()) store.MadeSlots.resize(store.Formulas.size(), TCell::NoRecord);
  try {
    for (size_t r = 0; r < FRows.size(); ++r) {
      for (const TCell& cell : FRows[r].Cells) {
        const std::optional<TCompactFormula> compact = CompactFormulaOf(cell);
        if (!compact) continue;
        std::unique_ptr<TCellRecord> record = FCompactMaker->Make(*compact, static_cast<int32_t>(r), cell.Get_Col());
        // The compact cell stays in its pool; its handle names the made record from now on.
        const uint32_t k = cell.Slot() - CompactBase;
        made.emplace(k, record.get());
        try {
          store.MadeSlots[k] = TakeSlot(record.get(), false);
        } catch (...) {
          made.erase(k);
          throw;
        }
        (void)record.release();  // the table owns it now
      }
    }
  } catch (...) {
    PlaceMadeRecords(made);  // what was made stays consistent; the rest stays compact
    throw;
  }
  PlaceMadeRecords(made);
  FHasCompact = false;
  store.FirstPending = store.Formulas.size();
  store.Places.clear();
}

// The compact formulas arrived in the order of their pool, each at its place of the list,
// and the list only grew meanwhile (an entry that left it left a gap): one merge of the two
// in that order gives the list as it would be had every cell entered with its record.
void TCellList::PlaceMadeRecords(const std::unordered_map<uint32_t, TCellRecord*>& made) {
  TCompactStore& store = FCompact.Edit();
  const std::vector<TCellRecord*>& old = FFormulas.Get().Items();
  std::vector<TCellRecord*> merged;
  merged.reserve(old.size() + made.size());
  size_t next = 0;
  const auto copyUpTo = [&](size_t end) {
    for (; next < end && next < old.size(); ++next)
      if (old[next] != nullptr) merged.push_back(old[next]);
  };
  std::vector<std::pair<uint32_t, uint32_t>> waiting;  // the runs of the formulas not made
  size_t k = store.FirstPending;
  for (const auto& [place, count] : store.Places) {
    copyUpTo(place);
    for (uint32_t i = 0; i < count; ++i, ++k) {
      if (const auto it = made.find(static_cast<uint32_t>(k)); it != made.end())
        merged.push_back(it->second);
      else
        AddPlace(waiting, static_cast<uint32_t>(merged.size()));
    }
  }
  copyUpTo(old.size());
  FFormulas.Edit().Items() = std::move(merged);
  store.Places = std::move(waiting);
}

void TCellList::AddPlace(std::vector<std::pair<uint32_t, uint32_t>>& runs, uint32_t place) {
  if (!runs.empty() && runs.back().first == place) {
    ++runs.back().second;
    return;
  }
  // Doubling, so that the room for the next run is always there before it is needed.
  if (runs.size() == runs.capacity()) runs.reserve(std::max<size_t>(16, 2 * runs.capacity()));
  runs.emplace_back(place, 1);
}

void TCellList::AddPoolRecord(int32_t row, int32_t column, int32_t xf, TCellRecord* record) {
  CheckRow(row);
  (void)TCell::CreateEmpty(column, xf);  // reader message 38 before the record is stored
  AddPooled(row, column, xf, record);
}

void TCellList::FreeRec(const TCell& cell) {
  if (cell.IsSST()) {
    if (FSST != nullptr) FSST->Entry(cell.SSTIndex()).ReleaseRef();
    return;
  }
  // A compact cell without a record leaves its entry to the pool, which goes with the store.
  const uint32_t slot = RecordSlot(cell);
  if (slot == TCell::NoRecord) return;
  DropSlot(slot);
  FWork.Edit().FreeSlots.push_back(slot);
}

TCellRecord* TCellList::Get_AsCell(const TCell& cell) const {
  if (cell.IsBlank()) return &TBlankRecord::Shared();
  if (IsCompact(cell)) ExpandCompactFormulas();
  return RecordOf(cell);
}

// ---- compact formula texts ----
//
// The form is the text's ASCII bytes, except that the digits of a row number not preceded
// by "$" that follow a reference's column letters become RowMark and the four bytes of the
// row's distance from the cell's row.

namespace {

constexpr char RowMark = '\x01';

bool IsUpperAscii(char16_t c) { return c >= u'A' && c <= u'Z'; }
bool IsDigitAscii(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace

namespace {

// Hands each character of the text form stands for, for a cell at 0-based row, to put;
// stops early, with false, when put returns false.
template <typename TPut>
bool ExpandForm(std::string_view form, int32_t row, TPut put) {
  for (size_t i = 0; i < form.size(); ++i) {
    if (form[i] != RowMark) {
      if (!put(form[i])) return false;
      continue;
    }
    int32_t distance = 0;
    std::memcpy(&distance, form.data() + i + 1, sizeof distance);
    i += sizeof distance;
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, int64_t(row) + 1 + distance).ptr;
    for (const char* d = digits; d != end; ++d)
      if (!put(*d)) return false;
  }
  return true;
}

}  // namespace

static_assert(sizeof(TCompactCell) == 12, "a compact formula cell is its result and the place of its form");

void TCompactFormula::Prefix(std::string& form, bool recalcAlways, bool bx) {
  const char prefix[2] = {static_cast<char>(static_cast<uint8_t>(form.size())),
                          static_cast<char>((recalcAlways ? 1 : 0) | (bx ? 2 : 0))};
  form.insert(0, prefix, 2);
}

u16 TCompactFormula::Text(int32_t row) const {
  const auto length = static_cast<uint8_t>(FForm[0]);
  u16 text;
  text.reserve(length);
  ExpandForm(std::string_view(FForm + 2, length), row, [&](char c) {
    text += static_cast<char16_t>(c);
    return true;
  });
  return text;
}

bool TCompactFormula::MakeForm(u16v text, int32_t row, std::string& form) {
  if (text.size() > MaxLength) return false;
  // Built in place: a mark and its distance take at most five bytes where they stand for
  // at least one digit, so the room is bounded by five times the text.
  char room[MaxLength * 5];
  size_t length = 0;
  for (size_t i = 0; i < text.size();) {
    const char16_t c = text[i];
    if (c == 0 || c > 0x7F || c == static_cast<char16_t>(RowMark)) return false;
    room[length++] = static_cast<char>(c);
    ++i;
    // Column letters followed straight by digits: those digits are a relative row.
    if (!IsUpperAscii(c) || i >= text.size() || !IsDigitAscii(text[i]) || text[i] == u'0') continue;
    int64_t number = 0;
    size_t end = i;
    while (end < text.size() && IsDigitAscii(text[end]) && end - i < 8) number = number * 10 + (text[end++] - u'0');
    if (end < text.size() && IsDigitAscii(text[end])) return false;
    const auto distance = static_cast<int32_t>(number - (int64_t(row) + 1));
    room[length++] = RowMark;
    std::memcpy(room + length, &distance, sizeof distance);
    length += sizeof distance;
    i = end;
  }
  form.assign(room, length);
  // Kept only where the form gives back exactly the text read.
  return length <= MaxLength && FormGives(form, row, text);
}

bool TCompactFormula::FormGives(std::string_view form, int32_t row, u16v text) {
  size_t at = 0;
  const auto next = [&](char c) { return at < text.size() && text[at++] == static_cast<char16_t>(c); };
  return ExpandForm(form, row, next) && at == text.size();
}

TCellRecord* TCellList::FormulaListEntry(const TCell& cell) const {
  TCellRecord* record = RecordOf(cell);
  return record != nullptr && record->IsFormula() ? record : nullptr;
}

void TCellList::OnAdd(const TCell& cell) {
  if (TCellRecord* record = FormulaListEntry(cell)) FFormulas.Edit().Add(record);
}

void TCellList::OnDelete(const TCell& cell) {
  TCellRecord* record = FormulaListEntry(cell);
  if (record == nullptr) return;
  // While compact cells wait for their records, the places they are to take stay put.
  if (FHasCompact)
    FFormulas.Edit().Forget(record);
  else
    FFormulas.Edit().Remove(record);
}

void TCellList::EnsureRows(int32_t row) {
  if (Get_Count() > row) return;
  FRows.resize(static_cast<size_t>(row) + 1);
}

void TCellList::InsertOrReplace(TCellAndRowRecordList& entry, TCell cell) {
  // A file stores a row's cells by column, so a cell nearly always lands after the row's
  // last one: it is appended without a search.
  if (entry.Cells.empty() || entry.Cells.back().Get_Col() < cell.Get_Col()) {
    entry.Cells.Insert(FCellArena, entry.Cells.size(), cell);
    FColCount = std::max(FColCount, cell.Get_Col() + 1);
    OnAdd(cell);
    return;
  }
  int32_t index = 0;
  if (entry.Find(cell.Get_Col(), index)) {
    TCell& old = entry.Cells[static_cast<size_t>(index)];
    OnDelete(old);
    FreeRec(old);
    old = cell;
  } else {
    entry.Cells.Insert(FCellArena, static_cast<size_t>(index), cell);
    FColCount = std::max(FColCount, cell.Get_Col() + 1);
  }
  OnAdd(cell);
}

void TCellList::Merge(TCellAndRowRecordList& entry, TCell cell) {
  int32_t index = 0;
  if (entry.Find(cell.Get_Col(), index)) {
    TCell& existing = entry.Cells[static_cast<size_t>(index)];
    TCellRecord* record = Get_AsCell(existing);
    if (record != nullptr && record->IsFormula()) {
      // The formula of a spread array keeps its tokens; the value becomes its result.
      record->SetFormulaResult(GetCellValue(cell).ToFormulaValue());
      if (existing.Get_XF() != cell.Get_XF()) existing.SetXF(cell.Get_XF());
      FreeRec(cell);
      return;
    }
  }
  InsertOrReplace(entry, cell);
}

void TCellList::AddRecord(TCell cell, int32_t row, bool merge) {
  CheckRow(row);
  EnsureRows(row);
  TCellAndRowRecordList& entry = FRows[static_cast<size_t>(row)];
  if (merge && cell.Get_HasValue())
    Merge(entry, cell);
  else
    InsertOrReplace(entry, cell);
}

void TCellList::AddRecord(int32_t row, int32_t column, int32_t xf, std::unique_ptr<TCellRecord> record,
                          bool merge) {
  CheckRow(row);
  AddRecord(Pack(column, xf, std::move(record)), row, merge);
}

void TCellList::AddMultipleCells(TMultipleValueRecord& record) {
  const int32_t row = record.Row();
  if (record.Eof()) return;
  // A row's cells come in column order: a record whose cells all lie after the row's last
  // one (nearly every one) goes in at once. None of its cells has a record, so none joins
  // the formula list.
  std::vector<TCell>& scratch = FWork.Edit().RowScratch;
  scratch.clear();
  if (record.ExtractAll(scratch)) {
    CheckRow(row);
    EnsureRows(row);
    TCellAndRowRecordList& entry = FRows[static_cast<size_t>(row)];
    if (entry.Cells.empty() || entry.Cells.back().Get_Col() < scratch.front().Get_Col()) {
      entry.Cells.Append(FCellArena, scratch.data(), scratch.size());
      FColCount = std::max(FColCount, scratch.back().Get_Col() + 1);
    } else {
      for (const TCell& cell : scratch) InsertOrReplace(entry, cell);
    }
    return;
  }
  // A column lies past the grid: the cells before it are stored, the first past it reported.
  while (!record.Eof()) AddRecord(record.ExtractOneRecord(), row);
}

TRowRecord& TCellList::EnsureRowRecord(int32_t row, int32_t defaultHeight) {
  CheckRow(row);
  EnsureRows(row);
  auto& entry = FRows[static_cast<size_t>(row)];
  if (!entry.HasRowRecord()) {
    FRowRecords.emplace_back(defaultHeight);
    entry.RowRecordPlace = static_cast<uint32_t>(FRowRecords.size());
  } else if ((entry.RowRecordPlace == FLastRowRecord && FLastRowRecordShared) ||
             FSharedRowRecords.Get().contains(entry.RowRecordPlace)) {
    // A shared record stays in the pool for the rows that still share it.
    TRowRecord& own = FRowRecords.emplace_back(defaultHeight);
    own.CopySettings(FRowRecords[entry.RowRecordPlace - 1]);
    entry.RowRecordPlace = static_cast<uint32_t>(FRowRecords.size());
  }
  return FRowRecords[entry.RowRecordPlace - 1];
}

uint32_t TCellList::ShareRowRecord() {
  const TRowRecord& made = FRowRecords[FRowRecords.size() - 1];
  if (FLastRowRecord != 0 && made.SameSettings(FRowRecords[FLastRowRecord - 1])) {
    FRowRecords.pop_back();
    FLastRowRecordShared = true;
    return FLastRowRecord;
  }
  if (FLastRowRecordShared) FSharedRowRecords.Edit().insert(FLastRowRecord);
  FLastRowRecord = static_cast<uint32_t>(FRowRecords.size());
  FLastRowRecordShared = false;
  return FLastRowRecord;
}

void TCellList::SetFormat(int32_t row, int32_t column, int32_t xf) {
  CheckRow(row);
  EnsureRows(row);
  auto& entry = FRows[static_cast<size_t>(row)];
  int32_t index = 0;
  if (entry.Find(column, index)) {
    entry.Cells[static_cast<size_t>(index)].SetXF(xf);
    return;
  }
  InsertOrReplace(entry, TCell::CreateBlank(column, xf));
}

void TCellList::SetFormats(int32_t firstRow, int32_t lastRow, int32_t firstColumn, int32_t lastColumn,
                           bool fillGaps, const TNewXF& newXF) {
  CheckRow(firstRow);
  CheckRow(lastRow);
  if (fillGaps) EnsureRows(lastRow);
  const TColumnSpan area{firstColumn, lastColumn};
  const std::span<const TColumnSpan> gaps(&area, fillGaps ? 1 : 0);
  const int32_t last = fillGaps ? lastRow : std::min(lastRow, Get_Count() - 1);
  for (int32_t r = firstRow; r <= last; ++r) SetRowFormats(r, firstColumn, lastColumn, gaps, newXF);
}

void TCellList::SetRowFormats(int32_t row, int32_t firstColumn, int32_t lastColumn,
                              std::span<const TColumnSpan> gaps, const TNewXF& newXF) {
  CheckRow(row);
  if (gaps.empty() && row >= Get_Count()) return;
  EnsureRows(row);
  auto& entry = FRows[static_cast<size_t>(row)];
  const auto inArea = [&](int32_t column) { return firstColumn <= column && column <= lastColumn; };
  if (gaps.empty()) {
    int32_t k = 0;
    entry.Find(firstColumn, k);
    for (; k < entry.Count() && inArea(entry.Cells[static_cast<size_t>(k)].Get_Col()); ++k) {
      TCell& cell = entry.Cells[static_cast<size_t>(k)];
      cell.SetXF(newXF(row, cell.Get_Col(), cell.Get_XF()));
    }
    return;
  }
  // The gaps get blank cells: the row is built again beside it, in column order.
  std::vector<TCell>& built = FWork.Edit().RowScratch;
  built.clear();
  size_t k = 0;
  const auto takeCellsBefore = [&](int64_t column) {
    for (; k < entry.Cells.size() && entry.Cells[k].Get_Col() < column; ++k) {
      built.push_back(entry.Cells[k]);
      TCell& cell = built.back();
      if (inArea(cell.Get_Col())) cell.SetXF(newXF(row, cell.Get_Col(), cell.Get_XF()));
    }
  };
  for (const TColumnSpan& span : gaps)
    for (int32_t c = span.First; c <= span.Last; ++c) {
      takeCellsBefore(c);
      if (k < entry.Cells.size() && entry.Cells[k].Get_Col() == c) continue;  // taken with the next column
      built.push_back(TCell::CreateBlank(c, newXF(row, c, -1)));
      FColCount = std::max(FColCount, c + 1);
    }
  takeCellsBefore(int64_t{TVadConsts::Get_Max_Columns()} + 1);
  entry.Cells.Assign(FCellArena, built.data(), built.size());
}

void TCellList::AddRowRecord(int32_t row, const TxBaseRecord& body, const TBiff8XFMap* xfMap) {
  FRowRecords.emplace_back(body, xfMap);
  // A record no row takes leaves the pool at once, so repeated ROW records of a row do not
  // pile up in it.
  if (row < 0 || row > TVadConsts::Get_Max_Rows() ||
      (row < Get_Count() && FRows[static_cast<size_t>(row)].HasRowRecord())) {
    FRowRecords.pop_back();
    CheckRow(row);
    return;
  }
  EnsureRows(row);
  FRows[static_cast<size_t>(row)].RowRecordPlace = static_cast<uint32_t>(FRowRecords.size());
}

void TCellList::MergeFromPxlCells(TCellList& source) {
  if (!FRows.empty() || !FRecords.Get().empty()) XlsMessages::ThrowException(TXlsErr::InternalError);
  // The formula list is made again below in row order, so every record is made first.
  source.ExpandCompactFormulas();
  // Rows and the record table move together, so every slot a cell names stays valid.
  FRows = std::move(source.FRows);
  FRecords = std::move(source.FRecords);
  FNumbers = std::move(source.FNumbers);
  FBoolErrs = std::move(source.FBoolErrs);
  FCompact = std::move(source.FCompact);
  FCompactMaker = std::move(source.FCompactMaker);
  FHasCompact = source.FHasCompact;
  FRowRecords = std::move(source.FRowRecords);
  FLastRowRecord = std::exchange(source.FLastRowRecord, 0);
  FLastRowRecordShared = std::exchange(source.FLastRowRecordShared, false);
  FSharedRowRecords = std::move(source.FSharedRowRecords);
  FCellArena = std::move(source.FCellArena);
  FRecordPool = std::move(source.FRecordPool);
  FWork = std::move(source.FWork);
  FColCount = source.FColCount;
  source.Clear();
  FFormulas.Reset();
  for (const auto& entry : FRows)
    for (const TCell& cell : entry.Cells) OnAdd(cell);
}

void TCellList::DeleteEmptyRowRecords(int32_t defaultHeight, int32_t defaultFlags, const INotesQuery* notes) {
  const bool hiddenByDefault = (defaultFlags & 2) != 0;
  for (int32_t r = Get_Count() - 1; r >= 0; --r) {
    auto& entry = FRows[static_cast<size_t>(r)];
    if (entry.Cells.empty()) {
      if (!entry.HasRowRecord() || FRowRecords[entry.RowRecordPlace - 1].IsModified(defaultHeight, hiddenByDefault))
        continue;
      if (notes != nullptr && notes->HasNotes(r)) continue;
      if (r == Get_Count() - 1)
        FRows.pop_back();
      else
        entry.RowRecordPlace = 0;  // the record stays in the pool until the store goes
    } else if (!entry.HasRowRecord()) {
      FRowRecords.emplace_back(defaultHeight);
      entry.RowRecordPlace = ShareRowRecord();
    }
  }
  ReleaseSpare();
}

void TCellList::ReleaseSpare() noexcept {
  // A large store is a huge-page mapping, backed whole once written anywhere: its unused
  // end takes memory until given back. The row list keeps its spare capacity rather than
  // being shrunk, which would copy it beside itself while the loaded sheet is largest.
  FCellArena.ReleaseSpare();
  if (FRecordPool.Made()) FRecordPool.Edit().ReleaseSpare();
  if (FCompact.Made()) {
    ReleaseSpareCapacity(FCompact.Edit().Forms);
    FCompact.Edit().Formulas.ReleaseSpare();
  }
  ReleaseSpareCapacity(FRows);
  if (FRecords.Made()) ReleaseSpareCapacity(FRecords.Edit());
  FRowRecords.ReleaseSpare();
  FNumbers.ReleaseSpare();
  if (FBoolErrs.Made()) FBoolErrs.Edit().ReleaseSpare();
}

void TCellList::ReleaseRowsBefore(int32_t end) {
  // Rows go a stretch at a time: the reader asks after every row, and each call that does
  // anything walks the rows it lets go.
  constexpr int32_t Stretch = 1024;
  end = std::min(end, Get_Count());
  if (end - FReleasedRows < (end == Get_Count() ? 1 : Stretch)) return;
  TWorkLists& work = FWork.Edit();
  if (FReleasedRows == 0 && work.BlockRelease.empty()) PlanBlockRelease();
  // The rows' entries stay as they are until their pages go: Clear starts after them.
  if (FSST != nullptr)
    for (auto row = static_cast<size_t>(FReleasedRows); row < static_cast<size_t>(end); ++row)
      for (const TCell& cell : FRows[row].Cells)
        if (cell.IsSST()) FSST->Entry(cell.SSTIndex()).ReleaseRef();
  FReleasedRows = end;
  for (; work.NextBlockRelease < work.BlockRelease.size() && work.BlockRelease[work.NextBlockRelease].first < end;
       ++work.NextBlockRelease)
    FCellArena.ReleaseBlock(work.BlockRelease[work.NextBlockRelease].second);
  // The entries go a megabyte at a time: a page each would be a call to the system per few
  // hundred rows.
  constexpr int32_t RowPagesStep = (1 << 20) / sizeof(TCellAndRowRecordList);
  if (end - FRowPagesReleased >= RowPagesStep || end == Get_Count()) {
    ReleaseBulkRange(FRows.data(), FRows.capacity() * sizeof(TCellAndRowRecordList), 0,
                     static_cast<size_t>(end) * sizeof(TCellAndRowRecordList));
    FRowPagesReleased = end;
  }
}

void TCellList::PlanBlockRelease() {
  std::vector<int32_t> lastRow(FCellArena.BlockCount(), -1);
  size_t block = 0;
  for (size_t row = 0; row < FRows.size(); ++row) {
    const TCell* run = FRows[row].Cells.data();
    if (run == nullptr) continue;
    block = FCellArena.BlockOf(run, block);
    if (block < lastRow.size()) lastRow[block] = static_cast<int32_t>(row);
  }
  TWorkLists& work = FWork.Edit();
  work.BlockRelease.clear();
  for (size_t k = 0; k < lastRow.size(); ++k) work.BlockRelease.emplace_back(lastRow[k], k);
  std::sort(work.BlockRelease.begin(), work.BlockRelease.end());
  work.NextBlockRelease = 0;
}

const TCellAndRowRecordList& TCellList::Cells(int32_t row) const {
  CheckIndex(row, Get_Count());
  return FRows[static_cast<size_t>(row)];
}

TCellValue TCellList::GetCellValue(const TCell& cell) const {
  if (cell.IsRK()) return TCellValue(DecodeRK(cell.RKValue()));
  if (cell.IsSST()) return FSST != nullptr ? FSST->Entry(cell.SSTIndex()).GetValue(FFonts) : TCellValue();
  if (cell.HasSlot()) return Get_AsCell(cell)->GetValue(this);
  return {};
}

void TCellList::GetValue(int32_t row, int32_t column, int32_t columnIndex, TCellValue& value, int32_t& xf) const {
  value = TCellValue();
  xf = -1;
  if (row < 0 || row > TVadConsts::Get_Max_Rows()) XlsMessages::ThrowException(TXlsErr::InvalidRow, row);
  if (columnIndex < 0 && (column < 0 || column > TVadConsts::Get_Max_Columns()))
    XlsMessages::ThrowException(TXlsErr::InvalidColumn, column);
  // A row past the last entry is empty, whichever way the cell is asked for.
  if (row >= Get_Count()) return;
  const auto& entry = FRows[static_cast<size_t>(row)];
  int32_t index = columnIndex;
  if (columnIndex >= 0) {
    if (columnIndex >= entry.Count()) XlsMessages::ThrowException(TXlsErr::InvalidColumn, column);
  } else if (!entry.Find(column, index)) {
    return;
  }
  const TCell& cell = entry.Cells[static_cast<size_t>(index)];
  xf = cell.Get_XF();
  value = GetCellValue(cell);
}

}  // namespace moravex
