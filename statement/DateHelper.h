// Recognition of the dates that bank statements write in every shape: day-month-year or
// month-day-year with slashes, dashes, dots, blanks or apostrophes, month names in several
// languages, ordinals, weekdays, times and time-zone names around them, runs of six or
// eight digits, and dates without a year.
//
// While a file is scanned the recogniser also learns the file's real date order: a date
// whose day is above 12 proves it, and the scan re-reads the file when the proven order
// differs from the one it began with (RescanNeeded).
//
// The state is process-wide and unguarded (GUI thread only). It is initialised lazily on
// first use, reading the format settings and clock in force then; Reset() repeats that.
#pragma once

#include <cstdint>

#include "platform/DateTime.h"
#include "platform/StringList.h"
#include "platform/TextUtils.h"

namespace moravex {

namespace date_recogniser {
struct TDateState;
bool NoDigitSeparator();
}

class TDateHelper {
 public:
  // Year given to a date written without one when the caller passes YearToUse 0. It reads
  // 0 until the recogniser is first used (or Reset); the first use then takes the current
  // year, unless a caller has already written a year here.
  static int DefaultYear;

  // Converts s into a date at 13:00, trying aDateFormat ("m/d/y", "d/m/y" or "y/m/d";
  // empty = the preferred order) first and then the other orders. YearToUse 0 takes
  // DefaultYear for a date without a year; a negative YearToUse refuses such dates.
  // aDate is 0 when the result is false.
  static bool ConvertDate(u16v s, TDate& aDate, u16v aDateFormat, int YearToUse);
  static bool ConvertDate(u16v s, TDate& aDate, int YearToUse);
  static bool IsDate(u16v s, bool ignorealphas = false);
  // Whether s holds a digit 1-9. Every date does, and no rewrite of the way writes one, so
  // ConvertDate refuses a text without at once, changing nothing: callers that ask about every
  // field test this first.
  static bool HoldsDayDigit(u16v s);
  static bool FindDate(u16v s, TDate& d1);
  static bool FindDateRange(u16v s, TDate& d1, TDate& d2);
  static bool TwoDatesTogether(u16v s, u16& d1, u16& d2);

  // What decides, besides the text and the year given to a date without one, whether a text
  // is a date at all: under equal stamps ConvertDate refuses the same texts, whatever order
  // is asked for (every order is tried before a text is refused). A refusal teaches nothing.
  struct TRefusalStamp {
    bool Dot = true;
    bool EarlyRefusal = true;
    int DefaultYear = 0;
    int CurrentYear = 0;
    uint64_t Settings = 0;  // FormatSettingsVersion(): month names, the locale's separator
    u16 Separators;         // the date separators in force, as the list was built
    bool operator==(const TRefusalStamp&) const = default;
  };
  static TRefusalStamp RefusalStamp();
  // Whether s is known to be no date with YearToUse 0: the last text of more than 24 units
  // that ConvertDate refused, nothing that decides a refusal having changed since. Such a
  // text is refused again, in every order, while the stamp stays. False says nothing.
  static bool KnownRefusal(u16v s);

  static u16 MonthToEnglish(u16v s);
  static int LocateMonth(u16v s);
  // Whether MonthToEnglish(s) is an English three-letter month abbreviation once the
  // keyword matcher's normalisation (punctuation, blanks and case dropped) is applied: the
  // answer of TMatchHelper::Match(MonthToEnglish(s), u"JAN,FEB,...,DEC", true, false).
  static bool IsMonthAbbreviation(u16v s);
  static bool HasMonth(u16v s);

  static const TStringList& GetDefaultDateFormats();
  static const TStringList& GetDateSeparators();
  static u16 GetDateFormatByIndex(int i, const TStringList* list = nullptr);
  static int GetDateFormatIndex(u16v aShortDateFormat);
  static u16 GetCurrentDateFormat();
  static u16 NormalizeDateFormat(u16v s);

  static u16 PreferredDateFormat();
  // The same without a copy: valid until the preferred order next changes (SetPreferred...,
  // SetConfirmedAsPreferredDateFormat, Reset). ConvertDate never changes it.
  static u16v PreferredDateFormatView();
  static u16 ConfirmedDateFormat();
  static int CurrentYear();
  static bool IsDotConsideredAsSeparator();

  static void SetPreferredDateFormat(u16v s);
  static void SetConfirmedDateFormat(u16v s);
  static void SetConfirmedAsPreferredDateFormat();
  static bool RescanNeeded();
  static void ConsiderDotAsSeparator(bool value);

  static void InitCurrentYear();
  static void SetCurrentYear(int y);

  // Re-runs the start-up initialisation: caches emptied, current year and DefaultYear from
  // the clock, preferred order from FormatSettings().ShortDateFormat, dot flag on.
  static void Reset();

 private:
  // The state, set up on first use (from the format settings and the clock in force then)
  // or by Reset.
  static date_recogniser::TDateState& Ready();
  friend bool date_recogniser::NoDigitSeparator();
};

}  // namespace moravex
