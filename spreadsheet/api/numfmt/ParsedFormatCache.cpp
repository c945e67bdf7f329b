#include "spreadsheet/api/numfmt/ParsedFormatCache.h"

#include "spreadsheet/api/numfmt/NumberFormatSection.h"

namespace moravex::TVadNumberFormat {

TParsedFormat::TParsedFormat(u16v format) : Sections(format) {
  for (size_t k = 0; k < UpperSections.size(); ++k) {
    const u16& text = Sections.Sections[k].SectionText;
    UpperSections[k] = UpperSection(text);
    GeneralSections[k] = UpperSections[k] == u"GENERAL";
    TPlainNumberSection plain;
    if (TPlainNumberSection::TryParse(text, plain)) PlainSections[k] = std::move(plain);
    TPlainDateSection date;
    if (TPlainDateSection::TryParse(text, date)) PlainDates[k] = std::move(date);
  }
  // A section that is "General" alone holds no "[" (so no condition), no "@" (so it stays
  // the number section) and no placeholder (so it is no plain section).
  GeneralOnly = Sections.SectionCount == 1 && GeneralSections[0];
}

namespace {

// Formats in the order they were first parsed; a new one takes the oldest slot. Cells of
// one column mostly share a format, so the slot of the last hit is tried first.
struct TFormatCache {
  std::array<std::shared_ptr<const TParsedFormat>, kParsedFormatSlots> Slots;
  size_t LastHit = 0;
  size_t Next = 0;
};

bool Holds(const std::shared_ptr<const TParsedFormat>& slot, u16v format) {
  return slot && u16v(slot->Sections.Format) == format;
}

}  // namespace

std::shared_ptr<const TParsedFormat> ParsedFormat(u16v format) {
  if (format.size() > kMaxCachedFormatLength) return std::make_shared<const TParsedFormat>(format);
  thread_local TFormatCache cache;
  if (Holds(cache.Slots[cache.LastHit], format)) return cache.Slots[cache.LastHit];
  for (size_t k = 0; k < cache.Slots.size(); ++k) {
    if (Holds(cache.Slots[k], format)) {
      cache.LastHit = k;
      return cache.Slots[k];
    }
  }
  auto parsed = std::make_shared<const TParsedFormat>(format);
  cache.Slots[cache.Next] = parsed;
  cache.LastHit = cache.Next;
  cache.Next = (cache.Next + 1) % cache.Slots.size();
  return parsed;
}

}  // namespace moravex::TVadNumberFormat
