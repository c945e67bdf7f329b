#include "spreadsheet/model/SST.h"

#include <algorithm>

#include "platform/Errors.h"
#include "spreadsheet/core/VevoZedHash.h"
#include "spreadsheet/core/WideChars.h"
#include "spreadsheet/core/XlsMessages.h"
#include "spreadsheet/model/ExcelStringReader.h"

namespace moravex {

namespace {

constexpr uint32_t EmptySlot = 0xFFFFFFFFu;

// The smallest stored string (count, option byte, one character) takes 3 bytes, so the
// bytes present bound how many strings an SST record can hold, whatever its count says.
constexpr int64_t MinStringBytes = 3;

int64_t BytesInChain(const TxBaseRecord& record, int64_t from) {
  int64_t total = std::max<int64_t>(0, record.Get_DataSize() - from);
  for (const TxBaseRecord* next = record.Continuation(); next != nullptr; next = next->Continuation())
    total += next->Get_DataSize();
  return total;
}

}  // namespace

const char16_t* TSSTCharPool::Add(u16v text) {
  if (text.size() > FirstBlockChars / 4) {
    // A long string gets a block of its own; the current block stays in use.
    auto* const chars = reinterpret_cast<char16_t*>(FBlocks.AddAlone(text.size() * sizeof(char16_t)));
    std::copy(text.begin(), text.end(), chars);
    return chars;
  }
  if (FFree < text.size()) {
    const std::span<std::byte> block = FBlocks.Add(text.size() * sizeof(char16_t));
    FNext = reinterpret_cast<char16_t*>(block.data());
    FFree = block.size() / sizeof(char16_t);
  }
  char16_t* result = FNext;
  std::copy(text.begin(), text.end(), result);
  FNext += text.size();
  FFree -= text.size();
  return result;
}

TSSTEntry::TSSTEntry(const TSSTKey& s, TSSTCharPool& pool)
    : FChars(pool.Add(s.Text)),
      FLength(static_cast<uint32_t>(s.Text.size())),
      FHash(s.Hash),
      FOptionFlags(s.OptionFlags) {
  if (!s.RichRuns.empty() || !s.FarEast.empty())
    FExtra = std::make_unique<TExtra>(
        TExtra{TBytes(s.RichRuns.begin(), s.RichRuns.end()), TBytes(s.FarEast.begin(), s.FarEast.end())});
}

std::span<const uint8_t> TSSTEntry::RichRuns() const {
  return FExtra ? std::span<const uint8_t>(FExtra->RichRuns) : std::span<const uint8_t>();
}

std::span<const uint8_t> TSSTEntry::FarEast() const {
  return FExtra ? std::span<const uint8_t>(FExtra->FarEast) : std::span<const uint8_t>();
}

bool TSSTEntry::Equals(const TSSTKey& s) const {
  return FOptionFlags == s.OptionFlags && FHash == s.Hash && Text() == s.Text &&
         std::ranges::equal(RichRuns(), s.RichRuns) && std::ranges::equal(FarEast(), s.FarEast);
}

TCellValue TSSTEntry::GetValue(const TExcelFileQueries* fonts) const {
  if (RichRuns().empty()) return TCellValue(u16(Text()));
  return TCellValue(TRichString::CreateWithoutCopy(u16(Text()), TRTFRun::ToRTFRunArray(fonts, RichRuns())));
}

TSST::TSST() { Rehash(16); }
TSST::~TSST() = default;

void TSST::Rehash(size_t slotCount) {
  FSlots.assign(slotCount, EmptySlot);
  const size_t mask = slotCount - 1;
  for (uint32_t i = 0; i < FEntries.size(); ++i) {
    size_t slot = static_cast<uint32_t>(FEntries[i].Hash()) & mask;
    while (FSlots[slot] != EmptySlot) slot = (slot + 1) & mask;
    FSlots[slot] = i;
  }
}

void TSST::Reserve(int64_t count) {
  size_t slots = FSlots.size();
  const auto wanted = static_cast<size_t>(count) + FEntries.size();
  while (slots / 4 * 3 < wanted) slots *= 2;
  if (slots != FSlots.size()) Rehash(slots);
}

uint32_t TSST::Intern(const TSSTKey& s) {
  if ((FEntries.size() + 1) > FSlots.size() / 4 * 3) Rehash(FSlots.size() * 2);
  const size_t mask = FSlots.size() - 1;
  size_t slot = static_cast<uint32_t>(s.Hash) & mask;
  while (FSlots[slot] != EmptySlot) {
    if (FEntries[FSlots[slot]].Equals(s)) return FSlots[slot];
    slot = (slot + 1) & mask;
  }
  // A cell holds an entry index in its 32-bit second word.
  if (FEntries.size() >= 0xFFFFFFF0u) XlsMessages::ThrowException(TXlsErr::InternalError);
  const auto index = static_cast<uint32_t>(FEntries.size());
  FEntries.emplace_back(s, FPool);
  FSlots[slot] = index;
  return index;
}

void TSST::Load(TxBaseRecord& sst) {
  const int64_t declared = sst.GetCardinal(4);
  const int64_t capacity = std::min(declared, BytesInChain(sst, 8) / MinStringBytes);
  Reserve(capacity);
  // A second SST record (one inside a sheet goes to the same table) replaces the stored
  // order only: entries that cells already use stay valid.
  FIndex.clear();
  FIndex.shrink_to_fit();
  FIndex.reserve(static_cast<size_t>(capacity));
  TxBaseRecord* current = &sst;
  int32_t pos = 8;
  while (current->Continuation() != nullptr || pos < current->Get_DataSize())
    FIndex.push_back(Intern(TSSTKey::Of(ReadExcelString(2, current, pos, true))));
}

uint32_t TSST::InternText(TExcelFileQueries* fonts, u16v text, std::span<const TRTFRun> runs) {
  if (text.size() > 0xFFFF) XlsMessages::ThrowException(TXlsErr::InvalidString);
  TSSTKey key{text, VevoZedHash(text), HasWideChars(text) ? TExcelString::Wide : uint8_t(0), {}, {}};
  TBytes richRuns;
  if (!runs.empty()) {
    richRuns = TRTFRun::ToRawByteArray(fonts, runs);
    if (!richRuns.empty()) key.OptionFlags |= TExcelString::RichText;
    key.RichRuns = richRuns;
  }
  return Intern(key);
}

void TSST::LoadXml(TExcelFileQueries* fonts, u16v text, std::span<const TRTFRun> runs) {
  FIndex.push_back(InternText(fonts, text, runs));
}

uint32_t TSST::AddString(const TRichString& text, TExcelFileQueries* fonts) {
  return AddString(fonts, text.ToString(), text.GetRuns());
}

uint32_t TSST::AddString(TExcelFileQueries* fonts, u16v text, std::span<const TRTFRun> runs) {
  const uint32_t index = InternText(fonts, text, runs);
  FEntries[index].AddRef();
  return index;
}

uint32_t TSST::AttachToSST(int64_t index) {
  if (index < 0) RaiseArgEx();
  if (index >= StoredCount()) XlsMessages::ThrowException(TXlsErr::ExcelInvalid);
  const uint32_t entry = FIndex[static_cast<size_t>(index)];
  FEntries[entry].AddRef();
  return entry;
}

void TSST::ClearIndexData() {
  FIndex.clear();
  FIndex.shrink_to_fit();
}

}  // namespace moravex
