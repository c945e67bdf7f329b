#include "statement/DateHelperCaches.h"

#include "platform/FormatSettings.h"

namespace moravex::date_recogniser {

bool TRefusalCache::Refused(uint64_t Generation, u16v s, int YearToUse, u16& Key) {
  const uint64_t settings = FormatSettingsVersion();
  if (!FValid || FGeneration != Generation || FSettings != settings) {
    FTexts.Clear();
    FGeneration = Generation;
    FSettings = settings;
    FValid = true;
  }
  const uint32_t year = static_cast<uint32_t>(YearToUse);
  Key.assign(s);
  Key.push_back(static_cast<char16_t>(year >> 16));
  Key.push_back(static_cast<char16_t>(year & 0xFFFF));
  return FTexts.Contains(Key);
}

void TRefusalCache::Remember(const u16& Key) {
  constexpr size_t kMostTexts = size_t(1) << 16;
  constexpr size_t kMostUnits = size_t(1) << 21;
  constexpr size_t kLongestText = 256;
  if (Key.size() <= kLongestText && FTexts.Count() < kMostTexts &&
      FTexts.Size() + Key.size() <= kMostUnits)
    FTexts.Insert(Key);
}

}  // namespace moravex::date_recogniser
