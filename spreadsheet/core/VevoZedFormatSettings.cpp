/*
 * Builds the settings objects and decides which one is current. Each holds a locale name, an ICU
 * locale built from it and a pointer to its active record: its own copy, or for the machine object
 * the platform's live record. Current() prefers the calling thread's override, set and restored by
 * TCurrentSettingsScope, over the machine object. TFFSComparer compares and hashes objects by
 * name, locale and record fields.
 */
#include "spreadsheet/core/VevoZedFormatSettings.h"

#include <cstring>

#include <unicode/uloc.h>

#include "spreadsheet/core/VevoZedHash.h"

namespace moravex {

namespace {

// Borrowed, not owned: the settings object must outlive the scope that installed it. Each thread
// starts with none.
thread_local const TVevoZedFormatSettings* gThreadOverride = nullptr;

// MachineLocaleName's empty answer for an unlisted default lands here as the root locale.
std::unique_ptr<icu::Locale> LocaleFromName(u16v name) {
  if (name.empty()) return std::make_unique<icu::Locale>(icu::Locale::getRoot());
  return std::make_unique<icu::Locale>(Utf16ToUtf8(name).c_str());
}

}  // namespace

// FActive points into this object's own FOwned, so a copy would read the original's record; hence
// copying is deleted.
TVevoZedFormatSettings::TVevoZedFormatSettings(u16v localeName, const TFormatSettings& settings)
    : FLocaleName(localeName), FLocaleID(LocaleFromName(localeName)), FOwned(settings), FActive(&FOwned) {}

// The machine object reads the platform's record in place: it never holds a stale copy.
TVevoZedFormatSettings::TVevoZedFormatSettings(MachineTag)
    : FLocaleName(MachineLocaleName()), FLocaleID(LocaleFromName(FLocaleName)), FActive(&FormatSettings()) {}

TVevoZedFormatSettings::~TVevoZedFormatSettings() = default;

// Built once, on the first call, and kept for the run.
const TVevoZedFormatSettings& TVevoZedFormatSettings::Invariant() {
  static const TVevoZedFormatSettings invariant(u"", [] {
    TFormatSettings r;
    CreateInvariantFormat(r);
    return r;
  }());
  return invariant;
}

// The override is checked on every call; the machine object is built only when a call first gets
// past it.
const TVevoZedFormatSettings& TVevoZedFormatSettings::Current() {
  if (gThreadOverride) return *gThreadOverride;
  static const TVevoZedFormatSettings machine{MachineTag{}};
  return machine;
}

// Each scope saves the pointer it replaces and its destructor restores it, so nested scopes must
// end in reverse order, as stack objects do.
TCurrentSettingsScope::TCurrentSettingsScope(const TVevoZedFormatSettings& settings) : FSaved(gThreadOverride) {
  gThreadOverride = &settings;
}

TCurrentSettingsScope::~TCurrentSettingsScope() { gThreadOverride = FSaved; }

// Resetting first means fields not set below, such as month and day names, keep the default
// record's values.
void TVevoZedFormatSettings::CreateInvariantFormat(TFormatSettings& out) {
  out = TFormatSettings();  // English month and day names, "AM"/"PM"
  out.CurrencyString = u"\u00A4";
  out.CurrencyFormat = 0;
  out.CurrencyDecimals = 2;
  out.DateSeparator = u'/';
  out.TimeSeparator = u':';
  out.ListSeparator = u',';
  out.ShortDateFormat = u"MM/dd/yyyy";
  out.LongDateFormat = u"dddd, dd MMMMM yyyy HH:mm:ss";
  out.TimeAMString = u"AM";
  out.TimePMString = u"PM";
  out.ShortTimeFormat = u"HH:mm";
  out.LongTimeFormat = u"HH:mm:ss";
  out.ThousandSeparator = u',';
  out.DecimalSeparator = u'.';
  out.TwoDigitYearCenturyWindow = 50;
  out.NegCurrFormat = 0;
}

// A copy taken now: later changes to the platform record do not reach it.
void TRegionalSettings::CurrentCulture(TFormatSettings& out) {
  out = TVevoZedFormatSettings::Current().ActiveRecord();
}

void TRegionalSettings::InvariantCulture(TFormatSettings& out) {
  out = TVevoZedFormatSettings::Invariant().ActiveRecord();
}

u16 MachineLocaleName() {
  const char* name = icu::Locale::getDefault().getName();
  // ICU's list of names is read first: the default locale's name is canonical, and nearly
  // always stands in that list as it is. The list of locale objects canonicalises every one
  // of some eight hundred names, which was most of what starting a conversion cost; it is
  // asked only for a name the plain list lacks, so the answer stays the same.
  const int32_t names = uloc_countAvailable();
  for (int32_t i = 0; i < names; ++i)
    if (std::strcmp(uloc_getAvailable(i), name) == 0) return Utf8ToUtf16(name);
  int32_t count = 0;
  const icu::Locale* all = icu::Locale::getAvailableLocales(count);
  for (int32_t i = 0; i < count; ++i)
    if (std::strcmp(all[i].getName(), name) == 0) return Utf8ToUtf16(name);
  return {};
}

// The same pointer is equal without reading any field, which also covers both being null.
bool TFFSComparer::Equals(const TVevoZedFormatSettings* a, const TVevoZedFormatSettings* b) {
  if (a == b) return true;
  if (!a || !b) return false;
  if (a->LocaleName() != b->LocaleName() || a->LocaleID() != b->LocaleID()) return false;
  const TFormatSettings& x = a->ActiveRecord();
  const TFormatSettings& y = b->ActiveRecord();
  return x.CurrencyString == y.CurrencyString && x.CurrencyFormat == y.CurrencyFormat &&
         x.CurrencyDecimals == y.CurrencyDecimals && x.DateSeparator == y.DateSeparator &&
         x.TimeSeparator == y.TimeSeparator && x.ListSeparator == y.ListSeparator &&
         x.ShortDateFormat == y.ShortDateFormat && x.LongDateFormat == y.LongDateFormat &&
         x.TimeAMString == y.TimeAMString && x.TimePMString == y.TimePMString &&
         x.ShortTimeFormat == y.ShortTimeFormat && x.LongTimeFormat == y.LongTimeFormat &&
         x.ShortMonthNames == y.ShortMonthNames && x.LongMonthNames == y.LongMonthNames &&
         x.ShortDayNames == y.ShortDayNames && x.LongDayNames == y.LongDayNames &&
         x.ThousandSeparator == y.ThousandSeparator && x.DecimalSeparator == y.DecimalSeparator &&
         x.TwoDigitYearCenturyWindow == y.TwoDigitYearCenturyWindow && x.NegCurrFormat == y.NegCurrFormat;
}

// Null hashes to 0, as Equals treats null apart; each separator is hashed as a one-character text,
// in a fixed field order.
int32_t TFFSComparer::GetHashCode(const TVevoZedFormatSettings* a) {
  if (!a) return 0;
  const TFormatSettings& r = a->ActiveRecord();
  auto ch = [](char16_t c) { return u16(1, c); };
  return HashCoder::GetHashObj({a->LocaleName(), r.CurrencyString, int32_t{r.CurrencyFormat},
                                int32_t{r.CurrencyDecimals}, ch(r.DateSeparator), ch(r.TimeSeparator),
                                ch(r.ListSeparator), r.ShortDateFormat, r.LongDateFormat, r.TimeAMString,
                                r.TimePMString, r.ShortTimeFormat, r.LongTimeFormat, ch(r.ThousandSeparator),
                                ch(r.DecimalSeparator), int32_t{r.TwoDigitYearCenturyWindow},
                                int32_t{r.NegCurrFormat}});
}

}  // namespace moravex
