#include "spreadsheet/model/SST.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/Errors.h"
#include "spreadsheet/core/WideChars.h"
#include "spreadsheet/core/XlsMessages.h"
#include "spreadsheet/model/ExcelStringReader.h"

namespace moravex {

namespace {

constexpr uint32_t EmptySlot = 0xFFFFFFFFu;

// A kept string's header takes one byte for a plain string of at most 127 characters kept
// one byte each, without option flags (nearly every string of a statement): its length
// doubled plus one. Any other string has four: its form doubled (so the first byte is even),
// its option flags, its length (low byte first).
constexpr size_t ShortHeaderBytes = 1;
constexpr size_t FullHeaderBytes = 4;
constexpr size_t MaxShortLength = 127;

// The smallest stored string (count, option byte, one character) takes 3 bytes, so the
// bytes present bound how many strings an SST record can hold, whatever its count says.
constexpr int64_t MinStringBytes = 3;

// The lookup's own hash of a text: eight characters a step, one multiply each, where the
// workbook's string hash (VevoZedHash) takes two a step; the table keeps its hashes to
// itself, so any hash serves that gives equal keys equal values. A text whose characters
// all lie at or below U+00FF hashes alike given one byte a character or in UTF-16, as it
// must find the same entry either way; a text with a character above that can never equal
// one given in bytes and is hashed over its units, four a step.
constexpr uint64_t KeyMultiplier = 0x9E3779B97F4A7C15ull;

uint64_t KeyStep(uint64_t h, uint64_t word) {
  h = (h ^ word) * KeyMultiplier;
  return h ^ (h >> 29);
}

int32_t KeyFinish(uint64_t h, size_t length) {
  h = (h ^ length) * 0xFF51AFD7ED558CCDull;
  return static_cast<int32_t>(static_cast<uint32_t>(h ^ (h >> 32)));
}

// Up to eight characters at or below U+00FF as the bytes of one word, the first lowest.
template <class Unit>
uint64_t CharWord(const Unit* chars, size_t count) {
  if constexpr (sizeof(Unit) == 1 && std::endian::native == std::endian::little) {
    if (count == 8) {
      uint64_t word;
      std::memcpy(&word, chars, sizeof word);
      return word;
    }
  }
  uint64_t word = 0;
  for (size_t k = 0; k < count; ++k) word |= uint64_t{static_cast<uint8_t>(chars[k])} << (8 * k);
  return word;
}

template <class Unit>
int32_t NarrowKeyHash(const Unit* chars, size_t length) {
  uint64_t h = 0;
  size_t i = 0;
  for (; i + 8 <= length; i += 8) h = KeyStep(h, CharWord(chars + i, 8));
  if (i < length) h = KeyStep(h, CharWord(chars + i, length - i));
  return KeyFinish(h, length);
}

int32_t WideKeyHash(u16v text) {
  uint64_t h = 0;
  size_t i = 0;
  for (; i + 4 <= text.size(); i += 4) {
    uint64_t word = 0;
    for (size_t k = 0; k < 4; ++k) word |= uint64_t{text[i + k]} << (16 * k);
    h = KeyStep(h, word);
  }
  uint64_t word = 0;
  for (size_t k = 0; i + k < text.size(); ++k) word |= uint64_t{text[i + k]} << (16 * k);
  return KeyFinish(KeyStep(h, word), text.size());
}

int32_t KeyHash(std::string_view chars) { return NarrowKeyHash(chars.data(), chars.size()); }
int32_t KeyHash(u16v text, bool wide) { return wide ? WideKeyHash(text) : NarrowKeyHash(text.data(), text.size()); }

// The hash of the characters with a string's run and far-east bytes folded in: one text
// written in many formats (a name in a different colour each time) is many entries, and a
// hash of the characters alone would chain them all into one probe run. A string with
// neither keeps the hash of its characters.
int32_t KeyHash(int32_t charsHash, std::span<const uint8_t> richRuns, std::span<const uint8_t> farEast) {
  if (richRuns.empty() && farEast.empty()) return charsHash;
  const auto bytesHash = [](std::span<const uint8_t> bytes) {
    return static_cast<uint32_t>(NarrowKeyHash(bytes.data(), bytes.size()));
  };
  uint64_t h = KeyStep(static_cast<uint32_t>(charsHash), bytesHash(richRuns));
  return KeyFinish(KeyStep(h, bytesHash(farEast)), farEast.size());
}

int64_t BytesInChain(const TxBaseRecord& record, int64_t from) {
  int64_t total = std::max<int64_t>(0, record.Get_DataSize() - from);
  for (const TxBaseRecord* next = record.Continuation(); next != nullptr; next = next->Continuation())
    total += next->Get_DataSize();
  return total;
}

}  // namespace

std::byte* TSSTCharPool::Room(size_t bytes, bool even) {
  if (bytes > FirstBlockBytes / 4) {
    // A long string gets a block of its own; the current block stays in use.
    return FBlocks.AddAlone(bytes);
  }
  // A 16-bit string starts on an even byte: its characters are then read in place.
  const size_t padding = even ? reinterpret_cast<uintptr_t>(FNext) & 1 : 0;
  if (FFree < bytes + padding) {
    const std::span<std::byte> block = FBlocks.Add(bytes);
    FNext = block.data();
    FFree = block.size();
  } else {
    FNext += padding;
    FFree -= padding;
  }
  std::byte* const result = FNext;
  FNext += bytes;
  FFree -= bytes;
  return result;
}

const std::byte* TSSTCharPool::Add(const TSSTKey& s) {
  const size_t length = s.Length();
  if (length > 0xFFFF) XlsMessages::ThrowException(TXlsErr::InvalidString);
  const bool narrow = s.Narrow || !HasWideChars(s.Text);
  const bool extra = !s.RichRuns.empty() || !s.FarEast.empty();
  TSSTEntry::THeader header{
      static_cast<uint16_t>(length), s.OptionFlags,
      static_cast<uint8_t>((narrow ? TSSTEntry::Narrow : 0) | (extra ? TSSTEntry::HasExtra : 0))};
  const bool shortHeader = narrow && !extra && s.OptionFlags == 0 && length <= MaxShortLength;
  const size_t headerBytes = shortHeader ? ShortHeaderBytes : FullHeaderBytes;
  const size_t extraBytes = extra ? sizeof(TExtra*) : 0;
  const size_t charBytes = length * (narrow ? 1 : sizeof(char16_t));
  // The runs are kept first: should the room then fail, they stay unused until the pool goes.
  const TExtra* kept = nullptr;
  if (extra) {
    FExtras.push_back(std::make_unique<TExtra>(
        TExtra{TBytes(s.RichRuns.begin(), s.RichRuns.end()), TBytes(s.FarEast.begin(), s.FarEast.end())}));
    kept = FExtras.back().get();
  }
  std::byte* const data = Room(headerBytes + extraBytes + charBytes, !narrow);
  if (shortHeader) {
    data[0] = static_cast<std::byte>((length << 1) | 1);
  } else {
    data[0] = static_cast<std::byte>(header.Form << 1);
    data[1] = static_cast<std::byte>(header.OptionFlags);
    data[2] = static_cast<std::byte>(length & 0xFF);
    data[3] = static_cast<std::byte>(length >> 8);
  }
  std::byte* chars = data + headerBytes;
  if (extra) {
    std::memcpy(chars, &kept, sizeof kept);
    chars += sizeof kept;
  }
  if (s.Narrow)
    std::copy(s.NarrowText.begin(), s.NarrowText.end(), reinterpret_cast<char*>(chars));
  else if (narrow)
    std::transform(s.Text.begin(), s.Text.end(), reinterpret_cast<uint8_t*>(chars),
                   [](char16_t c) { return static_cast<uint8_t>(c); });
  else
    std::memcpy(chars, s.Text.data(), charBytes);
  return data;
}

static_assert(sizeof(TSSTEntry) == 12, "an entry is its string's place and count of users");

TSSTEntry::THeader TSSTEntry::Header() const {
  const auto* bytes = reinterpret_cast<const uint8_t*>(Data());
  if ((bytes[0] & 1) != 0) return {static_cast<uint16_t>(bytes[0] >> 1), 0, Narrow};
  return {static_cast<uint16_t>(bytes[2] | (bytes[3] << 8)), bytes[1], static_cast<uint8_t>(bytes[0] >> 1)};
}

const TSSTCharPool::TExtra* TSSTEntry::Extra() const {
  if ((Header().Form & HasExtra) == 0) return nullptr;
  const TSSTCharPool::TExtra* extra = nullptr;
  std::memcpy(&extra, Data() + FullHeaderBytes, sizeof extra);
  return extra;
}

const std::byte* TSSTEntry::Chars() const {
  const std::byte* const data = Data();
  if ((std::to_integer<uint8_t>(data[0]) & 1) != 0) return data + ShortHeaderBytes;
  return data + FullHeaderBytes + ((Header().Form & HasExtra) != 0 ? sizeof(TSSTCharPool::TExtra*) : 0);
}

u16v TSSTEntry::Text(u16& room) const {
  const THeader header = Header();
  if ((header.Form & Narrow) == 0) return {reinterpret_cast<const char16_t*>(Chars()), header.Length};
  const auto* bytes = reinterpret_cast<const uint8_t*>(Chars());
  // Sized first and widened in a plain loop, which the compiler does a block at a time:
  // assigning the byte range goes one unit at a time, and the export widens every string.
  room.resize(header.Length);
  char16_t* units = room.data();
  for (size_t i = 0; i < header.Length; ++i) units[i] = bytes[i];
  return room;
}

std::optional<std::string_view> TSSTEntry::NarrowText() const {
  const THeader header = Header();
  if ((header.Form & Narrow) == 0) return std::nullopt;
  return std::string_view(reinterpret_cast<const char*>(Chars()), header.Length);
}

u16 TSSTEntry::Text() const {
  u16 text;
  return u16(Text(text));
}

std::span<const uint8_t> TSSTEntry::RichRuns() const {
  const TSSTCharPool::TExtra* extra = Extra();
  return extra != nullptr ? std::span<const uint8_t>(extra->RichRuns) : std::span<const uint8_t>();
}

std::span<const uint8_t> TSSTEntry::FarEast() const {
  const TSSTCharPool::TExtra* extra = Extra();
  return extra != nullptr ? std::span<const uint8_t>(extra->FarEast) : std::span<const uint8_t>();
}

TSSTKey TSSTKey::Of(const TExcelString& s) {
  return {s.Text, KeyHash(KeyHash(s.Text, HasWideChars(s.Text)), s.RichRuns, s.FarEastData),
          s.OptionFlags, s.RichRuns, s.FarEastData, {}, false};
}

int32_t TSSTEntry::Hash() const {
  const THeader header = Header();
  const int32_t chars = (header.Form & Narrow) != 0
                            ? KeyHash({reinterpret_cast<const char*>(Chars()), header.Length})
                            // Kept in UTF-16 only for a character above U+00FF.
                            : KeyHash(u16v(reinterpret_cast<const char16_t*>(Chars()), header.Length), true);
  return KeyHash(chars, RichRuns(), FarEast());
}

bool TSSTEntry::Equals(const TSSTKey& s) const {
  const THeader header = Header();
  if (header.OptionFlags != s.OptionFlags || header.Length != s.Length()) return false;
  const std::byte* chars = Chars();
  if (s.Narrow) {
    // A string kept in UTF-16 has a character past U+00FF, which narrow text cannot hold.
    if ((header.Form & Narrow) == 0) return false;
    if (!s.NarrowText.empty() && std::memcmp(chars, s.NarrowText.data(), s.NarrowText.size()) != 0)
      return false;
  } else if ((header.Form & Narrow) != 0) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(chars);
    if (!std::equal(s.Text.begin(), s.Text.end(), bytes, [](char16_t c, uint8_t b) { return c == b; })) return false;
  } else if (std::memcmp(chars, s.Text.data(), s.Text.size() * sizeof(char16_t)) != 0) {
    return false;
  }
  return std::ranges::equal(RichRuns(), s.RichRuns) && std::ranges::equal(FarEast(), s.FarEast);
}

TCellValue TSSTEntry::GetValue(const TExcelFileQueries* fonts) const {
  if (RichRuns().empty()) return TCellValue(Text());
  return TCellValue(TRichString::CreateWithoutCopy(Text(), TRTFRun::ToRTFRunArray(fonts, RichRuns())));
}

TSST::TSST() { Rehash(16); }
TSST::~TSST() = default;

void TSST::Rehash(size_t slotCount) {
  TBulkVector<TSlot> old(slotCount, TSlot{EmptySlot, 0});
  old.swap(FSlots);
  const size_t mask = slotCount - 1;
  const auto place = [&](TSlot item) {
    size_t slot = static_cast<uint32_t>(item.Hash) & mask;
    while (FSlots[slot].Index != EmptySlot) slot = (slot + 1) & mask;
    FSlots[slot] = item;
  };
  // Growing while loading, the old slots carry every entry with its hash; after loading
  // (the slots were given up) the hashes are made again from the characters.
  if (!old.empty()) {
    for (const TSlot& item : old)
      if (item.Index != EmptySlot) place(item);
  } else {
    for (uint32_t i = 0; i < FEntries.size(); ++i) place({i, FEntries[i].Hash()});
  }
}

void TSST::Reserve(int64_t count) {
  // The slots are given up when loading ends (ClearIndexData) and made again from the
  // entries by the first lookup after it.
  size_t slots = std::max<size_t>(16, FSlots.size());
  const auto wanted = static_cast<size_t>(count) + FEntries.size();
  while (slots / 4 * 3 < wanted) slots *= 2;
  if (slots != FSlots.size()) Rehash(slots);
}

uint32_t TSST::Intern(const TSSTKey& s) {
  if ((FEntries.size() + 1) > FSlots.size() / 4 * 3) Reserve(1);
  const size_t mask = FSlots.size() - 1;
  size_t slot = static_cast<uint32_t>(s.Hash) & mask;
  while (FSlots[slot].Index != EmptySlot) {
    const TSlot item = FSlots[slot];
    if (item.Hash == s.Hash && FEntries[item.Index].Equals(s)) return item.Index;
    slot = (slot + 1) & mask;
  }
  // A cell holds an entry index in its 32-bit second word.
  if (FEntries.size() >= 0xFFFFFFF0u) XlsMessages::ThrowException(TXlsErr::InternalError);
  const auto index = static_cast<uint32_t>(FEntries.size());
  FEntries.emplace_back(s, FPool);
  FSlots[slot] = {index, s.Hash};
  return index;
}

void TSST::Load(TxBaseRecord& sst) {
  const int64_t declared = sst.GetCardinal(4);
  const int64_t bytes = BytesInChain(sst, 8);
  const int64_t capacity = std::min(declared, bytes / MinStringBytes);
  Reserve(capacity);
  // The strings' laid-out form is about as long as the record's (a shorter header each): the
  // pool's next block takes them all. What they leave of it goes back when loading ends.
  FPool.Expect(static_cast<size_t>(bytes));
  // A second SST record (one inside a sheet goes to the same table) replaces the stored
  // order only: entries that cells already use stay valid.
  FIndex.clear();
  FIndex.shrink_to_fit();
  FIndex.reserve(static_cast<size_t>(capacity));
  TxBaseRecord* current = &sst;
  int32_t pos = 8;
  while (current->Continuation() != nullptr || pos < current->Get_DataSize()) {
    if (TryLoadPlainStrings(*current, pos) == 0)
      FIndex.push_back(Intern(TSSTKey::Of(ReadExcelString(2, current, pos, true))));
  }
}

int32_t TSST::TryLoadPlainStrings(const TxBaseRecord& record, int32_t& pos) {
  // Nearly every string of a statement is stored one byte a character, without runs or
  // far-east data, whole within one record: it is looked up and kept from where it lies,
  // as the same entry the general reading makes (same option flags, hash and characters),
  // without a UTF-16 copy of its own. Any other string is left to ReadExcelString.
  //
  // A batch of such strings is read and hashed before any is looked up, and the lookup's
  // slots they will probe are fetched meanwhile: the slots of a large table lie far apart
  // in memory, and looked up one string at a time, each waited for its slot to arrive. The
  // strings are then interned in the stored order, so each gets the entry it would alone.
  constexpr int32_t HeaderBytes = 3;  // the 16-bit count and the option byte
  constexpr int32_t Batch = 16;
  TSSTKey keys[Batch];
  int32_t count = 0;
  const TBytes& data = record.Data();
  const size_t mask = FSlots.size() - 1;
  for (; count < Batch; ++count) {
    const int64_t left = static_cast<int64_t>(data.size()) - pos;
    if (pos < 0 || left < HeaderBytes || data[static_cast<size_t>(pos) + 2] != 0) break;
    const size_t at = static_cast<size_t>(pos);
    const int64_t length = data[at] | (data[at + 1] << 8);
    if (length > left - HeaderBytes) break;
    const char* const first = reinterpret_cast<const char*>(data.data()) + at + HeaderBytes;
    keys[count] = NarrowKey({first, static_cast<size_t>(length)});
    __builtin_prefetch(&FSlots[static_cast<uint32_t>(keys[count].Hash) & mask]);
    pos += static_cast<int32_t>(HeaderBytes + length);
  }
  for (int32_t i = 0; i < count; ++i) FIndex.push_back(Intern(keys[i]));
  return count;
}

uint32_t TSST::InternText(TExcelFileQueries* fonts, u16v text, std::span<const TRTFRun> runs) {
  if (text.size() > 0xFFFF) XlsMessages::ThrowException(TXlsErr::InvalidString);
  const bool wide = HasWideChars(text);
  TSSTKey key{text, KeyHash(text, wide), wide ? TExcelString::Wide : uint8_t(0), {}, {}, {}, false};
  TBytes richRuns;
  if (!runs.empty()) {
    richRuns = TRTFRun::ToRawByteArray(fonts, runs);
    if (!richRuns.empty()) key.OptionFlags |= TExcelString::RichText;
    key.RichRuns = richRuns;
    key.Hash = KeyHash(key.Hash, key.RichRuns, key.FarEast);
  }
  return Intern(key);
}

TSSTKey TSST::NarrowKey(std::string_view chars) {
  TSSTKey key;
  key.Hash = KeyHash(chars);
  key.NarrowText = chars;
  key.Narrow = true;
  return key;
}

uint32_t TSST::InternNarrow(std::string_view chars) { return Intern(NarrowKey(chars)); }

void TSST::LoadXml(TExcelFileQueries* fonts, u16v text, std::span<const TRTFRun> runs) {
  FIndex.push_back(InternText(fonts, text, runs));
}

void TSST::LoadXmlNarrow(std::string_view chars) { FIndex.push_back(InternNarrow(chars)); }

uint32_t TSST::AddString(const TRichString& text, TExcelFileQueries* fonts) {
  return AddString(fonts, text.ToString(), text.GetRuns());
}

uint32_t TSST::AddString(TExcelFileQueries* fonts, u16v text, std::span<const TRTFRun> runs) {
  const uint32_t index = InternText(fonts, text, runs);
  FEntries[index].AddRef();
  return index;
}

uint32_t TSST::AddNarrowString(std::string_view chars) {
  const uint32_t index = InternNarrow(chars);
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
  // The lookup serves the strings still to come, which after loading are an edit's few: a
  // large table's slots go until one is asked for.
  FSlots = TBulkVector<TSlot>();
  FPool.ReleaseSpare();
  FEntries.ReleaseSpare();
}

}  // namespace moravex
