#include "spreadsheet/model/SheetDirectory.h"

#include <algorithm>

#include "spreadsheet/core/ExcelString.h"
#include "spreadsheet/core/VadMessages.h"
#include "spreadsheet/core/XlsMessages.h"
#include "spreadsheet/model/ExcelStringReader.h"

namespace moravex {

namespace {

constexpr int32_t kNameOffset = 6;
constexpr size_t kMaxSheetNameLength = 31;

TBytes BoundSheetBody(uint16_t optionFlags, u16v name, uint32_t streamPosition) {
  const TExcelString s = TExcelString::Create(1, name, false);
  TBytes body(static_cast<size_t>(kNameOffset + s.TotalSize()));
  for (size_t k = 0; k < 4; ++k) body[k] = static_cast<uint8_t>(streamPosition >> (8 * k));
  body[4] = static_cast<uint8_t>(optionFlags);
  body[5] = static_cast<uint8_t>(optionFlags >> 8);
  s.CopyToPtr(body, kNameOffset);
  return body;
}

}  // namespace

TBoundSheetRecord::TBoundSheetRecord(uint16_t optionFlags, u16v name, uint32_t streamPosition)
    : TxBaseRecord(RecordId, BoundSheetBody(optionFlags, name, streamPosition)) {}

TBoundSheetRecord::TBoundSheetRecord(uint16_t optionFlags, u16v name, u16v relationshipId)
    : TxBaseRecord(RecordId, BoundSheetBody(optionFlags, name, 0)), FRelationshipId(relationshipId) {}

u16 TBoundSheetRecord::Get_SheetName() const {
  if (Get_DataSize() < kNameOffset) XlsMessages::ThrowException(TXlsErr::ErrorReadingRecord);
  // Reading never changes the record: with no loader the reader only walks the chain.
  TxBaseRecord* record = const_cast<TBoundSheetRecord*>(this);
  int32_t pos = kNameOffset;
  return ReadExcelString(1, record, pos, false).Text;
}

std::unique_ptr<TxBaseRecord> TBoundSheetRecord::MakeCopy(int32_t id, TBytes data) const {
  auto copy = std::make_unique<TBoundSheetRecord>(id, std::move(data));
  copy->FRelationshipId = FRelationshipId;
  return copy;
}

int32_t TBoundSheetRecordList::GetSheetVisible(int32_t index) const {
  switch ((*this)[index]->Get_OptionFlags1() & 0x03) {
    case 1:
      return 0;
    case 2:
      return 1;
    default:
      return 2;
  }
}

void TBoundSheetRecordList::SetSheetVisible(int32_t index, int32_t value) {
  TBoundSheetRecord* r = (*this)[index];
  uint8_t flags = r->Get_OptionFlags1() & 0xFC;
  if (value == 0) flags |= 0x01;
  if (value == 1) flags |= 0x02;
  r->Set_OptionFlags1(flags);
}

void TSheetNameList::Add(int32_t position, u16v name) {
  const u16 key(name);
  if (FNames.ContainsKey(key)) XlsMessages::ThrowException(TXlsErr::DuplicatedSheetName, key);
  FNames.Add(key, position);
}

int32_t TSheetNameList::GetSheet(u16v name) const {
  const int32_t position = Get_Item(name);
  if (position < 0) TVadMessages::ThrowException(TVadErr::SheetNotFound, u16(name));
  return position;
}

int32_t TSheetNameList::Get_Item(u16v name) const {
  int32_t position = -1;
  return FNames.TryGetValue(u16(name), position) ? position : -1;
}

u16 TSheetNameList::MakeValidSheetName(u16v name) {
  size_t keep = std::min(name.size(), kMaxSheetNameLength);
  // Cutting between the halves of a surrogate pair would leave invalid text.
  if (keep == kMaxSheetNameLength && IsHighSurrogate(name[keep - 1])) --keep;
  u16 result(name.substr(0, keep));
  for (char16_t& c : result) {
    if (c == u'/' || c == u'\\' || c == u'?' || c == u'[' || c == u']' || c == u'*') c = u'_';
    if (c == u':') c = u'.';
  }
  if (result.empty()) return u" ";
  if (result.back() == u'\'') result.back() = u'_';
  return result;
}

void TBoundSheetList::AddFromFile(std::unique_ptr<TBoundSheetRecord> record) {
  FNames.Add(FSheets.Count(), record->Get_SheetName());
  FSheets.Add(std::move(record));
}

void TBoundSheetList::InsertSheet(int32_t position, std::unique_ptr<TBoundSheetRecord> record) {
  if (FNames.Get_Item(record->Get_SheetName()) >= 0)
    XlsMessages::ThrowException(TXlsErr::DuplicatedSheetName, record->Get_SheetName());
  const bool appended = position == FSheets.Count();
  const u16 name = record->Get_SheetName();
  EnsureTabIds();
  FSheets.Insert(position, std::move(record));
  FTabIds.insert(FTabIds.begin() + position, ++FLargestTabId);
  // Appending leaves every other position as it was: a workbook made with many sheets
  // appends them one by one, and rebuilding the index each time would cost the square.
  if (appended)
    FNames.Add(position, name);
  else
    RebuildNames();
}

void TBoundSheetList::RenameSheet(int32_t index, u16v name) {
  const int32_t holder = FNames.Get_Item(name);
  if (holder >= 0 && holder != index) XlsMessages::ThrowException(TXlsErr::DuplicatedSheetName, u16(name));
  const TBoundSheetRecord& old = *FSheets[index];
  FSheets.SetThis(index, std::make_unique<TBoundSheetRecord>(old.Get_OptionFlags(), name, old.RelationshipId()));
  RebuildNames();
}

void TBoundSheetList::DeleteSheets(int32_t position, int32_t count) {
  EnsureTabIds();
  for (int32_t k = 0; k < count; ++k) FSheets.Delete(position);
  FTabIds.erase(FTabIds.begin() + position, FTabIds.begin() + position + count);
  RebuildNames();
}

void TBoundSheetList::EnsureTabIds() {
  CheckTabId();
  if (!FTabIds.empty() || FSheets.Count() == 0) return;
  for (int32_t k = 0; k < FSheets.Count(); ++k) AddTabIdFromFile(static_cast<uint32_t>(k) + 1);
}

void TBoundSheetList::RebuildNames() {
  FNames.Clear();
  for (int32_t k = 0; k < FSheets.Count(); ++k) FNames.Add(k, FSheets.GetSheetName(k));
}

void TBoundSheetList::AddTabIdFromFile(const TxBaseRecord& tabIdRecord) {
  FLargestTabId = 0;
  for (int32_t pos = 0; pos + 2 <= tabIdRecord.Get_DataSize(); pos += 2) {
    const uint16_t id = tabIdRecord.GetWord(pos);
    if (id == 0) {
      FTabIds.clear();
      FLargestTabId = 0;
      return;
    }
    AddTabIdFromFile(id);
  }
}

void TBoundSheetList::AddTabIdFromFile(uint32_t tabId) {
  FTabIds.push_back(tabId);
  if (tabId > FLargestTabId) FLargestTabId = tabId;
}

void TBoundSheetList::CheckTabId() {
  if (FTabIds.size() != static_cast<size_t>(FSheets.Count())) FTabIds.clear();
}

int64_t TBoundSheetList::GetTabId(int32_t index) {
  CheckTabId();
  if (index >= 0 && static_cast<size_t>(index) < FTabIds.size()) return FTabIds[static_cast<size_t>(index)];
  return static_cast<int64_t>(index) + 1;
}

}  // namespace moravex
