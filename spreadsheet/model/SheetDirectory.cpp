#include "spreadsheet/model/SheetDirectory.h"

#include <algorithm>

#include "spreadsheet/core/ExcelString.h"
#include "spreadsheet/core/HashMix.h"
#include "spreadsheet/core/VadMessages.h"
#include "spreadsheet/core/XlsMessages.h"
#include "spreadsheet/model/ExcelStringReader.h"

namespace moravex {

namespace {

constexpr int32_t kNameOffset = 6;
constexpr int32_t kNotFound = -1;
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

// Sheet names are the same name whatever the case of a-z, and only of a-z (AsciiCaseEqual):
// the folding of TCaseInsensitiveStringComparer, which older workbooks were written against.
// The hash is FNV-1a over the folded units, mixed at the end so that the table's home slot, taken from
// the top bits of a product, sees every unit.
uint32_t FoldedHash(u16v name) {
  uint64_t h = 14695981039346656037ull;
  for (const char16_t c : name) h = (h ^ AsciiUpperChar(c)) * 1099511628211ull;
  return Fmix32(static_cast<uint32_t>(h ^ (h >> 32)));
}

}  // namespace

TBoundSheetRecord::TBoundSheetRecord(uint16_t optionFlags, u16v name, uint32_t streamPosition)
    : TxBaseRecord(RecordId, BoundSheetBody(optionFlags, name, streamPosition)) {}

TBoundSheetRecord::TBoundSheetRecord(uint16_t optionFlags, u16v name, u16v relationshipId)
    : TxBaseRecord(RecordId, BoundSheetBody(optionFlags, name, 0)) {
  if (!relationshipId.empty()) FRelationshipId = std::make_unique<u16>(relationshipId);
}

const u16& TBoundSheetRecord::RelationshipId() const {
  static const u16 kNone;
  return FRelationshipId != nullptr ? *FRelationshipId : kNone;
}

u16 TBoundSheetRecord::Get_SheetName() const {
  if (Get_DataSize() < kNameOffset) XlsMessages::ThrowException(TXlsErr::ErrorReadingRecord);
  // Reading never changes the record: with no loader the reader only walks the chain.
  TxBaseRecord* record = const_cast<TBoundSheetRecord*>(this);
  int32_t pos = kNameOffset;
  return ReadExcelString(1, record, pos, false).Text;
}

std::unique_ptr<TxBaseRecord> TBoundSheetRecord::MakeCopy(int32_t id, TBytes data) const {
  auto copy = std::make_unique<TBoundSheetRecord>(id, std::move(data));
  if (FRelationshipId != nullptr) copy->FRelationshipId = std::make_unique<u16>(*FRelationshipId);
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
  const uint32_t hash = FoldedHash(name);
  const auto [slot, added] =
      FSlots.Emplace(hash, [&](const TSlot& s) { return AsciiCaseEqual(name, FSheets.GetSheetName(s.Position)); });
  if (!added) XlsMessages::ThrowException(TXlsErr::DuplicatedSheetName, u16(name));
  slot->Hash = hash;
  slot->Position = position;
}

const TSheetNameList::TSlot* TSheetNameList::Find(u16v name) const {
  return FSlots.Find(FoldedHash(name),
                     [&](const TSlot& s) { return AsciiCaseEqual(name, FSheets.GetSheetName(s.Position)); });
}

int32_t TSheetNameList::GetSheet(u16v name) const {
  const int32_t position = Get_Item(name);
  if (position < 0) TVadMessages::ThrowException(TVadErr::SheetNotFound, u16(name));
  return position;
}

int32_t TSheetNameList::Get_Item(u16v name) const {
  const TSlot* slot = Find(name);
  return slot != nullptr ? slot->Position : kNotFound;
}

void TSheetNameList::Remove(int32_t position, u16v name) {
  // By position, not by name: the record may already hold another name.
  TSlot* slot = FSlots.Find(FoldedHash(name), [&](const TSlot& s) { return s.Position == position; });
  if (slot != nullptr) FSlots.Erase(slot);
}

void TSheetNameList::Shift(int32_t from, int32_t by) {
  for (TSlot& slot : FSlots.Slots())
    if (!slot.Free() && slot.Position >= from) slot.Position += by;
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
  const u16 name = record->Get_SheetName();
  if (FNames.Get_Item(name) >= 0) XlsMessages::ThrowException(TXlsErr::DuplicatedSheetName, name);
  const bool appended = position == FSheets.Count();
  EnsureTabIds();
  FSheets.Insert(position, std::move(record));
  FTabIds.insert(FTabIds.begin() + position, ++FLargestTabId);
  // The index keeps its entries, moving their positions, and appending moves none: a
  // workbook made with many sheets appends them one by one, and reading every name again,
  // or even passing over every entry, each time would cost the square.
  if (!appended) FNames.Shift(position, 1);
  FNames.Add(position, name);
}

void TBoundSheetList::RenameSheet(int32_t index, u16v name) {
  const int32_t holder = FNames.Get_Item(name);
  if (holder >= 0 && holder != index) XlsMessages::ThrowException(TXlsErr::DuplicatedSheetName, u16(name));
  const TBoundSheetRecord& old = *FSheets[index];
  // Made first: a name too long for a record raises before the index has changed.
  auto renamed = std::make_unique<TBoundSheetRecord>(old.Get_OptionFlags(), name, old.RelationshipId());
  FNames.Remove(index, old.Get_SheetName());
  FSheets.SetThis(index, std::move(renamed));
  FNames.Add(index, name);
}

void TBoundSheetList::DeleteSheets(int32_t position, int32_t count) {
  EnsureTabIds();
  if (count <= 0) return;
  // A range outside the list raises "Index out of bounds" here, before anything changes.
  CheckIndex(position, FSheets.Count());
  CheckIndex(int64_t{position} + count - 1, FSheets.Count());
  for (int32_t k = position; k < position + count; ++k) FNames.Remove(k, FSheets.GetSheetName(k));
  for (int32_t k = 0; k < count; ++k) FSheets.Delete(position);
  FTabIds.erase(FTabIds.begin() + position, FTabIds.begin() + position + count);
  FNames.Shift(position + count, -count);
}

void TBoundSheetList::EnsureTabIds() {
  CheckTabId();
  if (!FTabIds.empty() || FSheets.Count() == 0) return;
  for (int32_t k = 0; k < FSheets.Count(); ++k) AddTabIdFromFile(static_cast<uint32_t>(k) + 1);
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
