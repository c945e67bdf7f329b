#include "spreadsheet/formula/NameRecordList.h"

#include <algorithm>

#include "spreadsheet/core/StringHelpers.h"
#include "spreadsheet/core/XlsMessages.h"
#include "spreadsheet/formula/FormulaTokens.h"
#include "spreadsheet/model/References.h"

namespace moravex {

namespace {

// Bit of a name's options that marks a built-in name.
constexpr int32_t BuiltInOption = 0x20;

// FNV-1a over UTF-16 units.
size_t HashUnits(u16v units) {
  uint64_t h = 14695981039346656037ull;
  for (const char16_t c : units) h = (h ^ static_cast<uint64_t>(c)) * 1099511628211ull;
  return static_cast<size_t>(h);
}

}  // namespace

// ---- TNameCache

size_t TNameCache::TRecords::Size() const {
  if (const auto* many = Many()) return many->size();
  return FBits != 0 ? 1 : 0;
}

TNameRecord* TNameCache::TRecords::At(size_t index) const {
  if (const auto* many = Many()) return (*many)[index];
  return reinterpret_cast<TNameRecord*>(FBits);
}

void TNameCache::TRecords::Insert(TNameRecord* record) {
  auto* many = Many();
  if (many == nullptr) {
    // A record's address is aligned, so the low bit is free to mark the vector.
    many = new std::vector<TNameRecord*>();
    if (FBits != 0) many->push_back(reinterpret_cast<TNameRecord*>(FBits));
    FBits = reinterpret_cast<uintptr_t>(many) | ManyBit;
  }
  const auto at = std::upper_bound(many->begin(), many->end(), record->SheetIndex(),
                                   [](int32_t sheet, const TNameRecord* r) { return sheet < r->SheetIndex(); });
  many->insert(at, record);
}

void TNameCache::TRecords::Erase(const TNameRecord* record) {
  if (auto* many = Many()) {
    const auto at = std::find(many->begin(), many->end(), record);
    if (at != many->end()) many->erase(at);
  } else if (FBits == reinterpret_cast<uintptr_t>(record)) {
    FBits = 0;
  }
}

u16v TNameCache::TGroup::Text() const { return Records.At(0)->Get_Name(); }

// Defined names are the same name whatever the case of their letters: Unicode's case
// folding, not the machine's collation, which in a POSIX locale would make Total and TOTAL
// two names. Plain ASCII, nearly every name, is folded unit by unit without a copy.
size_t TNameCache::HashOf(u16v text) {
  if (!IsAsciiText(text)) return HashUnits(CaseFold(text));
  uint64_t h = 14695981039346656037ull;
  for (const char16_t c : text)
    h = (h ^ static_cast<uint64_t>(c >= u'A' && c <= u'Z' ? c + 32 : c)) * 1099511628211ull;
  return static_cast<size_t>(h);
}

namespace {

// The question the table asks of a group whose hash matches: does it hold this text.
auto Holding(u16v text) {
  return [text](const auto& group) { return SameText(text, group.Text()); };
}

}  // namespace

const TNameCache::TGroup* TNameCache::Find(u16v text) const { return FGroups.Find(HashOf(text), Holding(text)); }

int32_t TNameCache::IndexOf(TNameRecordList& names, u16v name, int32_t sheetIndex) {
  const TNameRecord* record = GetName(name, sheetIndex);
  return record == nullptr ? -1 : GetNamePos(names, *record);
}

TNameRecord* TNameCache::GetName(u16v name, int32_t sheetIndex) const {
  const TGroup* group = Find(name);
  if (group == nullptr) return nullptr;
  // Workbook scope first, then by sheet; the first of the records of that scope.
  const TRecords& records = group->Records;
  for (size_t i = 0; i < records.Size(); ++i)
    if (records.At(i)->SheetIndex() == sheetIndex) return records.At(i);
  return nullptr;
}

int32_t TNameCache::GetNamePos(TNameRecordList& names, const TNameRecord& record) {
  if (!FPositionsValid) {
    names.UpdateIndexes();
    FPositionsValid = true;
  }
  return record.NamePos();
}

void TNameCache::OnAdd(TNameRecord& record, int32_t index, bool appended) {
  const u16v text = record.Get_Name();
  const size_t hash = HashOf(text);
  const auto [group, added] = FGroups.Emplace(hash, Holding(text));
  if (added) {
    group->Hash = hash;
    group->Records = TRecords(&record);
  } else {
    group->Records.Insert(&record);
  }
  if (appended)
    record.SetNamePos(index);
  else
    FPositionsValid = false;
}

void TNameCache::OnDelete(const TNameRecord& record, bool wasLast) {
  // Looked for among all the records of its text: while sheets are deleted the scopes of
  // one text are briefly out of order, their texts never.
  const u16v text = record.Get_Name();
  if (TGroup* group = FGroups.Find(HashOf(text), Holding(text))) {
    group->Records.Erase(&record);
    if (group->Records.Size() == 0) FGroups.Erase(group);
  }
  if (!wasLast) FPositionsValid = false;
}

void TNameCache::Process(TNameRecordList& names, u16v name, const std::function<bool(int32_t)>& action) {
  const TGroup* group = Find(name);
  if (group == nullptr) return;
  // An action only reads the names: one that added or deleted a name could move the groups
  // of the table (it grows, or moves groups back into a freed slot) under the loop.
  const TRecords& records = group->Records;
  for (size_t i = 0; i < records.Size(); ++i)
    if (action(GetNamePos(names, *records.At(i)))) return;
}

// ---- TNameRecordList

// Names are kept in file order, never sorted: no record comparer.
TNameRecordList::TNameRecordList() : TBaseRecordList<TNameRecord>(nullptr) {}

void TNameRecordList::InsertSheets(int32_t position, int32_t count) {
  for (int32_t k = 0; k < Count(); ++k) {
    TNameRecord& name = *(*this)[k];
    if (name.SheetIndex() >= position) name.SetSheetIndex(name.SheetIndex() + count);
  }
}

std::vector<int32_t> TNameRecordList::DeleteSheets(int32_t position, int32_t count) {
  std::vector<int32_t> newPositions(static_cast<size_t>(Count()));
  int32_t next = 0;
  bool anyGone = false;
  for (int32_t k = 0; k < Count(); ++k) {
    const int32_t sheet = (*this)[k]->SheetIndex();
    const bool gone = sheet >= position && sheet < position + count;
    newPositions[static_cast<size_t>(k)] = gone ? -1 : next++;
    anyGone = anyGone || gone;
  }
  for (int32_t k = Count() - 1; k >= 0; --k) {
    TNameRecord& name = *(*this)[k];
    if (newPositions[static_cast<size_t>(k)] < 0)
      Delete(k);
    else if (name.SheetIndex() >= position + count)
      name.SetSheetIndex(name.SheetIndex() - count);
  }
  if (!anyGone) newPositions.clear();
  return newPositions;
}

void RenumberNameTokens(TParsedTokenList& tokens, std::span<const int32_t> newPositions,
                        const TReferences& references) {
  for (int32_t i = 0; i < tokens.Count(); ++i) {
    auto* name = dynamic_cast<TNameToken*>(tokens.GetToken(i));
    if (name == nullptr) continue;
    // A name token through the reference table names this workbook's names only when its
    // entry is this workbook's; an add-in's or another book's keeps its own numbering.
    if (const auto* external = dynamic_cast<const TNameXToken*>(name)) {
      const int32_t entry = external->ExternSheet;
      if (entry < 0 || entry >= references.Get_ExternRefsCount() || !references.IsLocalSheet(entry)) continue;
    }
    const int64_t old = static_cast<int64_t>(name->NameIndex) - 1;
    if (old < 0 || old >= static_cast<int64_t>(newPositions.size())) continue;
    const int32_t now = newPositions[static_cast<size_t>(old)];
    if (now < 0)
      tokens.ReplaceToken(i, new TErrDataToken(TVadFormulaErrorValue::ErrRef));
    else
      name->NameIndex = now + 1;
  }
}

TNameRecordList::~TNameRecordList() = default;

u16 TNameRecordList::DefinedNameXlsxInternalText(int32_t index) const {
  return TNameRecord::XlsxInternalName((*this)[index]->Get_Name());
}

int32_t TNameRecordList::GetNamedRangeIndex(u16v name, int32_t sheet1Based, bool fallBack) {
  if (sheet1Based > 0) {
    const int32_t local = FCache.IndexOf(*this, name, sheet1Based - 1);
    if (local >= 0 || !fallBack) return local;
  }
  return FCache.IndexOf(*this, name, -1);
}

int32_t TNameRecordList::GetNamePos(int32_t sheetIndex, u16v name) { return FCache.IndexOf(*this, name, sheetIndex); }

TNameRecord* TNameRecordList::GetName(int32_t sheetIndex, u16v name) const { return FCache.GetName(name, sheetIndex); }

void TNameRecordList::UpdateIndexes() {
  for (int32_t i = Count() - 1; i >= 0; --i)
    if (TNameRecord* record = (*this)[i]) record->SetNamePos(i);
}

int32_t TNameRecordList::AddName(std::unique_ptr<TNameRecord> record, bool isProcedure) {
  bool builtIn = false;
  const bool valid = IsValidRangeName(record->Get_Name(), builtIn);
  if (builtIn) record->SetOptionFlags(record->OptionFlags() | BuiltInOption);
  const int32_t existing = GetNamePos(record->SheetIndex(), record->Get_Name());
  if (existing >= 0) {
    SetThis(existing, std::move(record));
    return existing;
  }
  // This reader keeps no tables, so no name can clash with one.
  if (!valid && !isProcedure) XlsMessages::ThrowException(TXlsErr::InvalidNamedRange, record->Get_Name());
  Add(std::move(record));
  return Count() - 1;
}

int32_t TNameRecordList::AddAddin(u16v name) {
  // The first add-in name of that text in list order, found through the cache: a search of
  // the whole list for every call would make a workbook whose many names call add-in
  // functions load in the square of their count.
  int32_t first = -1;
  Process(name, [this, name, &first](int32_t pos) {
    const TNameRecord* record = (*this)[pos];
    if (record->Get_IsAddin() && String_Equals(record->Get_Name(), name, StringComparison::OrdinalIgnoreCase) &&
        (first < 0 || pos < first))
      first = pos;
    return false;
  });
  if (first >= 0) return first;
  Add(TNameRecord::CreateAddin(name));
  return Count() - 1;
}

void TNameRecordList::AddComment(const TNameCmtRecord& comment) {
  if (Count() == 0) return;
  int32_t first = -1;
  Process(comment.Name(), [this, &first](int32_t pos) {
    if ((*this)[pos]->Comment().empty() && (first < 0 || pos < first)) first = pos;
    return false;
  });
  if (first >= 0) (*this)[first]->SetComment(comment.Comment());
}

void TNameRecordList::OnAdd(TNameRecord* record, int32_t index) {
  if (record != nullptr) FCache.OnAdd(*record, index, index >= Count() - 1);
}

void TNameRecordList::OnDelete(TNameRecord* record, int32_t index) {
  if (record != nullptr) FCache.OnDelete(*record, index >= Count() - 1);
}

}  // namespace moravex
