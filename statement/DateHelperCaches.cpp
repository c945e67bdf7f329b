#include "statement/DateHelperCaches.h"

#include <cstring>

#include "platform/FormatSettings.h"

namespace moravex::date_recogniser {

bool TRefusalCache::Refused(uint64_t Generation, u16v s, int YearToUse, u16& Key) {
  const uint64_t settings = FormatSettingsVersion();
  if (!FValid || FGeneration != Generation || FSettings != settings) {
    FTexts.Clear();
    FLookups = FHits = 0;
    FGeneration = Generation;
    FSettings = settings;
    FValid = true;
  }
  // Once the memory is judged not worth keeping (see Remember) it takes no more texts, and
  // what it holds is seldom asked again: it is no longer asked either.
  if (!WorthKeeping()) return false;
  const uint32_t year = static_cast<uint32_t>(YearToUse);
  Key.assign(s);
  Key.push_back(static_cast<char16_t>(year >> 16));
  Key.push_back(static_cast<char16_t>(year & 0xFFFF));
  ++FLookups;
  const bool known = FTexts.Contains(Key);
  FHits += known ? 1 : 0;
  return known;
}

void TRefusalCache::Remember(const u16& Key) {
  constexpr size_t kMostTexts = size_t(1) << 16;
  constexpr size_t kMostUnits = size_t(1) << 21;
  constexpr size_t kLongestText = 256;
  if (WorthKeeping() && Key.size() <= kLongestText && FTexts.Count() < kMostTexts &&
      FTexts.Size() + Key.size() <= kMostUnits)
    FTexts.Insert(Key);
}

const TConversionMemo::TAnswer TConversionMemo::kRefusal{};

namespace {

// Mixes the next eight bytes into a slot hash.
uint64_t MixWord(uint64_t h, uint64_t w) {
  h = (h ^ w) * 0x9E3779B97F4A7C15u;
  return h ^ (h >> 29);
}

// The hash of a text four units at a time: a slot is found in a quarter of the steps of a
// hash unit by unit. Only the spread over the slots depends on it, since a slot is taken only
// when its key reads the same (see Find).
uint64_t HashUnits(uint64_t h, u16v s) {
  size_t k = 0;
  for (; k + 4 <= s.size(); k += 4) {
    uint64_t w = 0;
    std::memcpy(&w, s.data() + k, sizeof w);
    h = MixWord(h, w);
  }
  uint64_t tail = 0;
  for (; k < s.size(); ++k) tail = tail << 16 | s[k];
  return MixWord(h, tail ^ uint64_t{s.size()} << 56);
}

}  // namespace

size_t TConversionMemo::SlotOf(u16v s, u16v Order, int YearToUse) {
  uint64_t h = HashUnits(static_cast<uint32_t>(YearToUse), s);
  h = HashUnits(h, Order);
  return static_cast<size_t>((h * 0x9E3779B97F4A7C15u) >> 52) % kSlots;
}

const TConversionMemo::TAnswer* TConversionMemo::Find(uint64_t Generation, u16v s, u16v Order, int YearToUse) {
  const uint64_t settings = FormatSettingsVersion();
  if (!FSlots || FEpoch == 0 || FGeneration != Generation || FSettings != settings) {
    // A new epoch empties every slot at once.
    if (!FSlots) FSlots = std::make_unique<TSlot[]>(kSlots);
    ++FEpoch;
    FGeneration = Generation;
    FSettings = settings;
  }
  if (!Keeps(s, Order)) {
    const bool refused = FRefusedEpoch == FEpoch && FRefusedYear == YearToUse && SameUnits(FRefusedText, s);
    return refused ? &kRefusal : nullptr;
  }
  const auto holds = [&](const TSlot& slot) {
    return slot.epoch == FEpoch && slot.size == s.size() && slot.orderSize == Order.size() && slot.year == YearToUse &&
           std::equal(s.begin(), s.end(), slot.text) && std::equal(Order.begin(), Order.end(), slot.order);
  };
  // The rows of a day follow one another: the date column asks for the slot it asked for last.
  if (FLast != nullptr && holds(*FLast)) return &FLast->answer;
  TSlot& slot = FSlots[SlotOf(s, Order, YearToUse)];
  if (!holds(slot)) return nullptr;
  FLast = &slot;
  return &slot.answer;
}

bool TConversionMemo::RefusedLast(uint64_t Generation, u16v s, int YearToUse) const {
  return FSlots && s.size() > kLongest && FEpoch != 0 && FGeneration == Generation &&
         FSettings == FormatSettingsVersion() && FRefusedEpoch == FEpoch && FRefusedYear == YearToUse &&
         SameUnits(FRefusedText, s);
}

void TConversionMemo::Remember(u16v s, u16v Order, int YearToUse, const TAnswer& Answer) {
  if (!FSlots) return;
  if (!Keeps(s, Order)) {
    if (Answer.Result || s.size() > kLongestRefusal) return;
    FRefusedText.assign(s);
    FRefusedYear = YearToUse;
    FRefusedEpoch = FEpoch;
    return;
  }
  TSlot& slot = FSlots[SlotOf(s, Order, YearToUse)];
  FLast = &slot;
  slot.epoch = FEpoch;
  std::copy(s.begin(), s.end(), slot.text);
  std::copy(Order.begin(), Order.end(), slot.order);
  slot.size = static_cast<uint8_t>(s.size());
  slot.orderSize = static_cast<uint8_t>(Order.size());
  slot.year = YearToUse;
  slot.answer = Answer;
}

}  // namespace moravex::date_recogniser
