#include "spreadsheet/formula/NameRecordList.h"

#include "spreadsheet/core/StringHelpers.h"
#include "spreadsheet/core/XlsMessages.h"
#include "spreadsheet/formula/FormulaTokens.h"
#include "spreadsheet/model/References.h"

namespace moravex {

namespace {

// Defined names are the same name whatever the case of their letters. The order only has to
// be consistent, so the comparison folds case with Unicode's rules rather than collating
// with the machine's locale: a POSIX locale's collation tells upper from lower case apart at
// the first level, which would make Total and TOTAL two names.
int CompareNames(u16v a, u16v b) { return CompareText(a, b); }

// Bit of a name's options that marks a built-in name.
constexpr int32_t BuiltInOption = 0x20;

}  // namespace

// ---- TNameCache

int32_t TNameCache::FindNearest(u16v name, int32_t sheetIndex, bool ignoreSheet) const {
  int32_t low = 0;
  int32_t high = static_cast<int32_t>(FList.size()) - 1;
  while (low <= high) {
    const int32_t middle = low + (high - low) / 2;
    const TNameRecord& record = *FList[static_cast<size_t>(middle)];
    int c = CompareNames(record.Get_Name(), name);
    if (c == 0 && !ignoreSheet) c = record.SheetIndex() < sheetIndex ? -1 : (record.SheetIndex() > sheetIndex ? 1 : 0);
    if (c == 0) return middle;
    if (c < 0)
      low = middle + 1;
    else
      high = middle - 1;
  }
  return ~low;
}

int32_t TNameCache::IndexOf(TNameRecordList& names, u16v name, int32_t sheetIndex) {
  const int32_t i = FindNearest(name, sheetIndex, false);
  return i < 0 ? -1 : GetNamePos(names, *FList[static_cast<size_t>(i)]);
}

TNameRecord* TNameCache::GetName(u16v name, int32_t sheetIndex) const {
  const int32_t i = FindNearest(name, sheetIndex, false);
  return i < 0 ? nullptr : FList[static_cast<size_t>(i)];
}

int32_t TNameCache::GetNamePos(TNameRecordList& names, const TNameRecord& record) {
  if (!FPositionsValid) {
    names.UpdateIndexes();
    FPositionsValid = true;
  }
  return record.NamePos();
}

void TNameCache::OnAdd(TNameRecord& record, int32_t index, bool appended) {
  int32_t i = FindNearest(record.Get_Name(), record.SheetIndex(), false);
  if (i < 0) i = ~i;
  FList.insert(FList.begin() + i, &record);
  if (appended)
    record.SetNamePos(index);
  else
    FPositionsValid = false;
}

int32_t TNameCache::IndexOfRecord(const TNameRecord& record) const {
  const int32_t found = FindNearest(record.Get_Name(), 0, true);
  if (found < 0) return -1;
  const auto n = static_cast<int32_t>(FList.size());
  for (int32_t i = found; i >= 0 && CompareNames(FList[static_cast<size_t>(i)]->Get_Name(), record.Get_Name()) == 0;
       --i)
    if (FList[static_cast<size_t>(i)] == &record) return i;
  for (int32_t i = found + 1; i < n && CompareNames(FList[static_cast<size_t>(i)]->Get_Name(), record.Get_Name()) == 0;
       ++i)
    if (FList[static_cast<size_t>(i)] == &record) return i;
  return -1;
}

void TNameCache::OnDelete(const TNameRecord& record, bool wasLast) {
  const int32_t i = IndexOfRecord(record);
  if (i >= 0) FList.erase(FList.begin() + i);
  if (!wasLast) FPositionsValid = false;
}

void TNameCache::Process(TNameRecordList& names, u16v name, const std::function<bool(int32_t)>& action) {
  const int32_t found = FindNearest(name, 0, true);
  if (found < 0) return;
  const auto n = static_cast<int32_t>(FList.size());
  for (int32_t i = found - 1; i >= 0 && CompareNames(FList[static_cast<size_t>(i)]->Get_Name(), name) == 0; --i)
    if (action(GetNamePos(names, *FList[static_cast<size_t>(i)]))) return;
  for (int32_t i = found; i < n && CompareNames(FList[static_cast<size_t>(i)]->Get_Name(), name) == 0; ++i)
    if (action(GetNamePos(names, *FList[static_cast<size_t>(i)]))) return;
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
  for (int32_t i = 0; i < Count(); ++i) {
    const TNameRecord* record = (*this)[i];
    if (record != nullptr && record->Get_IsAddin() &&
        String_Equals(record->Get_Name(), name, StringComparison::OrdinalIgnoreCase))
      return i;
  }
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
