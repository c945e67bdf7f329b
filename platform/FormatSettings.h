// The number and date conventions that conversions between text and values read.
//
// One process-wide record holds the current settings. At start it is filled from the
// user's locale (ICU default locale, from LANG / LC_ALL). Tests replace it with an explicit
// record through SetFormatSettings / TFormatSettingsScope and never depend on the machine.
#pragma once

#include <array>
#include <cstdint>

#include "platform/TextUtils.h"

namespace moravex {

struct TFormatSettings {
  char16_t DecimalSeparator = u'.';
  char16_t ThousandSeparator = u',';
  char16_t DateSeparator = u'/';
  char16_t TimeSeparator = u':';
  // Linux has no list separator: derived as ';' where the decimal separator is ',', else ','.
  char16_t ListSeparator = u',';
  u16 ShortDateFormat = u"M/d/yyyy";
  u16 LongDateFormat = u"dddd, MMMM d, yyyy";
  u16 ShortTimeFormat = u"h:mm AMPM";
  u16 LongTimeFormat = u"h:mm:ss AMPM";
  u16 TimeAMString = u"AM";
  u16 TimePMString = u"PM";
  u16 CurrencyString = u"$";
  // Currency layout codes as the spreadsheet side reads them: CurrencyFormat 0 "$1",
  // 1 "1$", 2 "$ 1", 3 "1 $"; NegCurrFormat 0 "($1)", 1 "-$1", 5 "-1$", 8 "-1 $", 9 "-$ 1"
  // (the codes a locale's pattern gives).
  uint8_t CurrencyFormat = 0;
  uint8_t CurrencyDecimals = 2;
  uint8_t NegCurrFormat = 0;
  // Two-digit years within this many years before the current year read in this century.
  uint16_t TwoDigitYearCenturyWindow = 50;
  std::array<u16, 12> ShortMonthNames;  // index 0 = January
  std::array<u16, 12> LongMonthNames;
  std::array<u16, 7> ShortDayNames;     // index 0 = Sunday
  std::array<u16, 7> LongDayNames;

  // English (United States) values; the default of a fresh record.
  static TFormatSettings Invariant();
  // Values of the ICU locale named (e.g. "de_DE"); an empty name takes the default locale.
  static TFormatSettings FromLocale(const char* localeName = "");

  TFormatSettings();
};

// The process-wide current settings.
const TFormatSettings& FormatSettings();
void SetFormatSettings(const TFormatSettings& settings);
// Process-wide decimal separator changed in place (the QFX writer sets "." while writing).
void SetDecimalSeparator(char16_t sep);
// A number that changes whenever the current settings are changed, so that a cache of
// results that depend on them can tell whether it still holds.
uint64_t FormatSettingsVersion();

// Installs settings for the life of the scope and restores the previous ones after it.
class TFormatSettingsScope {
 public:
  explicit TFormatSettingsScope(const TFormatSettings& s);
  ~TFormatSettingsScope();
  TFormatSettingsScope(const TFormatSettingsScope&) = delete;
  TFormatSettingsScope& operator=(const TFormatSettingsScope&) = delete;

 private:
  TFormatSettings FSaved;
};

}  // namespace moravex
