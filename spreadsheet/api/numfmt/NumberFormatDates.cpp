#include "spreadsheet/api/numfmt/NumberFormatDates.h"

#include <cmath>
#include <cstdint>
#include <exception>
#include <optional>
#include <utility>

#include "platform/DateTime.h"
#include "spreadsheet/api/numfmt/NumberFormatDateParts.h"
#include "spreadsheet/api/numfmt/NumberFormatLocale.h"
#include "spreadsheet/api/numfmt/SectionSettings.h"
#include "spreadsheet/core/VadDateTime.h"
#include "spreadsheet/core/VadMessages.h"
#include "spreadsheet/core/VevoZedFormatSettings.h"

namespace moravex::TVadNumberFormat {

namespace {

// Writes text so that the date formatter prints it as it is: every unit quoted on its own,
// a double quote inside single quotes (the formatter knows both kinds).
void AppendQuoted(u16& pattern, u16v text) {
  for (char16_t c : text) {
    if (c == u'"') {
      pattern += u"'\"'";
    } else {
      pattern += u'"';
      pattern += c;
      pattern += u'"';
    }
  }
}

// One character of the section at p: both units of a surrogate pair.
u16v CharAt(u16v section, size_t p) {
  const size_t len = p + 1 < section.size() && IsHighSurrogate(section[p]) && IsLowSurrogate(section[p + 1]) ? 2 : 1;
  return section.substr(p, len);
}

// The length of the am/pm marker at p of the upper-cased section, 0 when none starts there.
size_t MarkerLength(u16v upper, size_t p) {
  if (upper.substr(p, 5) == u"AM/PM") return 5;
  if (upper.substr(p, 3) == u"A/P") return 3;
  return 0;
}

// Translates one date run of a section into a picture for FormatDateTime and renders it.
class TDateRun {
 public:
  TDateRun(const TFormatSettings& settings, u16v section, u16v upper, double v, bool dates1904, bool afterHours)
      : FSettings(&settings), FSection(section), FUpper(upper), FV(v), FDates1904(dates1904),
        FHourFlag(afterHours) {}
  TDateRun(const TDateRun&) = delete;
  TDateRun& operator=(const TDateRun&) = delete;

  // Consumes the run from p; gives the position after it.
  size_t Scan(size_t p, bool& hasDate, bool& hasTime);
  bool Found() const { return FFound; }
  // Appends the rendered run to result (or replaces result with the error text); false when
  // the formatter failed and the run must count as not consumed.
  bool Render(u16& result);

 private:
  size_t Step(size_t p, bool& hasDate, bool& hasTime);
  size_t LocaleBlock(size_t p);
  size_t Fraction(size_t p);
  size_t MonthOrMinute(size_t p, bool& hasDate, bool& hasTime);
  void HourToTwelve();
  void AppendMonthInitial();
  bool DateValue();

  const TFormatSettings* FSettings;
  // The culture a locale block inside the run switched to, which FSettings then points into.
  std::optional<TSectionSettings> FLocaleSettings;
  u16v FSection, FUpper;
  double FV;
  bool FDates1904;
  bool FHourFlag;
  u16 FPattern;
  bool FFound = false;
  bool FEnded = false;
  bool FEra = false;  // an era code ("g", "e") stands in the run
  int32_t FFractionDigits = 0;
  ptrdiff_t FLastHour = -1;
  int FDateState = 0;  // 0 not computed, 1 valid, -1 out of range
  TDateTime FDate = 0;
};

bool TDateRun::DateValue() {
  if (FDateState == 0) FDateState = GetDateValue(FDates1904, FV, SecondDigitsShown(FUpper), FDate) ? 1 : -1;
  return FDateState == 1;
}

size_t TDateRun::Scan(size_t p, bool& hasDate, bool& hasTime) {
  while (p < FSection.size() && !FEnded) {
    const size_t next = Step(p, hasDate, hasTime);
    if (next == p) break;  // "[" ends the run before it
    p = next;
  }
  return p;
}

size_t TDateRun::Step(size_t p, bool& hasDate, bool& hasTime) {
  const size_t n = FSection.size();
  if (FSection[p] == u'[' && p + 1 < n && FSection[p + 1] == u'$') {
    const size_t after = LocaleBlock(p);
    if (after != p) return after;
  }
  const char16_t c = FUpper[p];
  if (IsDateChar(c)) hasDate = true;
  if (IsTimeChar(c)) hasTime = true;
  if (c == u'H') FHourFlag = true;
  if (c == u'M') return MonthOrMinute(p, hasDate, hasTime);
  if (const size_t len = MarkerLength(FUpper, p)) {
    HourToTwelve();
    FPattern += GetAmPmCase(FSection.substr(p, len), FSettings->TimeAMString, FSettings->TimePMString);
    FFound = true;
    return p + len;
  }
  switch (c) {
    case u'H':
      FLastHour = static_cast<ptrdiff_t>(FPattern.size());
      FPattern += u'H';
      FFound = true;
      return p + 1;
    case u'D':
    case u'Y':
    case u'S':
      FPattern += static_cast<char16_t>(c + 32);
      FFound = true;
      return p + 1;
    // Letters the formatter reads as fields of its own (milliseconds, short time, era) or as a
    // quote, and an "a" that starts no marker: shown as written.
    case u'G':
      FEra = true;
      AppendQuoted(FPattern, FSection.substr(p, 1));
      return p + 1;
    case u'E':
      FEra = true;
      break;
    case u'F':
    case u'Z':
    case u'T':
    case u'A':
    case u'\'':
      AppendQuoted(FPattern, FSection.substr(p, 1));
      return p + 1;
    case u'\\':
    case u'*': {
      if (p + 1 >= n) return n;
      const u16v ch = CharAt(FSection, p + 1);
      AppendQuoted(FPattern, ch);
      return p + 1 + ch.size();
    }
    case u'_':
      if (p + 1 >= n) return n;
      FPattern += u' ';
      return p + 1 + CharAt(FSection, p + 1).size();
    case u'"': {
      const size_t close = FSection.find(u'"', p + 1);
      const size_t end = close == u16v::npos ? n : close + 1;
      FPattern += FSection.substr(p, end - p);
      return end;
    }
    case u'[':
      return p;
    case u'.':
      if (hasDate || hasTime) return Fraction(p);
      break;
    default:
      break;
  }
  FPattern += FSection[p];
  return p + 1;
}

// A locale block changes the names for the rest of the run; its text (a currency) is quoted
// here so that the formatter prints every character of it.
size_t TDateRun::LocaleBlock(size_t p) {
  TSectionSettings settings(*FSettings);
  auto at = static_cast<int32_t>(p);
  u16 text;
  if (!CheckRegionalSettings(FSection, settings, at, false, text)) return p;
  // Only a block that switched culture replaces the record: one that did not still refers to
  // the record in force, which may be the one held here.
  if (&settings.Get() != FSettings) {
    FLocaleSettings = std::move(settings);
    FSettings = &FLocaleSettings->Get();
  }
  AppendQuoted(FPattern, text);
  return static_cast<size_t>(at);
}

// "." after a date or time part: the fraction of a second, as many digits as "0"s follow (at
// most three). It ends the run.
size_t TDateRun::Fraction(size_t p) {
  size_t zeros = 0;
  while (p + 1 + zeros < FSection.size() && FSection[p + 1 + zeros] == u'0') ++zeros;
  const char16_t point = zeros > 0 ? FSettings->DecimalSeparator : u'.';
  AppendQuoted(FPattern, u16v(&point, 1));
  FFractionDigits = static_cast<int32_t>(zeros < 3 ? zeros : 3);
  FFound = true;
  FEnded = true;
  return p + 1 + zeros;
}

// A run of "M": minutes right after an hour or before seconds ("h:mm", "mm:ss"), else the
// month. Minutes show a time, not a date.
size_t TDateRun::MonthOrMinute(size_t p, bool& hasDate, bool& hasTime) {
  size_t r = 0;
  while (p + r < FUpper.size() && FUpper[p + r] == u'M') ++r;
  FFound = true;
  if (FHourFlag || NextIsSecond(FUpper, p + r, r)) {
    hasTime = true;
    FHourFlag = false;
    FPattern.append(r, u'n');
  } else {
    hasDate = true;
    if (r == 5)
      AppendMonthInitial();
    else
      FPattern.append(r, u'm');
  }
  return p + r;
}

void TDateRun::AppendMonthInitial() {
  if (!DateValue()) return;
  int year = 0, month = 0, day = 0;
  DecodeDate(FDate, year, month, day);
  if (month < 1 || month > 12) return;
  const u16& name = FSettings->LongMonthNames[static_cast<size_t>(month - 1)];
  if (!name.empty()) AppendQuoted(FPattern, CharAt(name, 0));
}

// An am/pm marker puts the hour before it on the 12-hour clock; the whole run of hour
// letters is turned, so that "hhh" stays one field.
void TDateRun::HourToTwelve() {
  if (FLastHour < 0) return;
  ptrdiff_t i = FLastHour;
  FPattern[static_cast<size_t>(i)] = u'h';
  while (i > 0 && FPattern[static_cast<size_t>(i - 1)] == u'H') FPattern[static_cast<size_t>(--i)] = u'h';
}

bool TDateRun::Render(u16& result) {
  if (!DateValue()) {
    result = kDateErrorText;
    return true;
  }
  if (FPattern.empty() && FFractionDigits == 0) return true;
  // Era codes (a Japanese era and its year) have no rules here; printed as letters they
  // would drop the year from the date, so the run shows the machine's short date, as the
  // regional date format does.
  if (FEra) {
    const TFormatSettings& machine = TVevoZedFormatSettings::Current().ActiveRecord();
    FPattern = machine.ShortDateFormat;
    FFractionDigits = 0;
    FSettings = &machine;
  }
  // A record without designators gets the program's own; only then is it copied.
  std::optional<TFormatSettings> withMarkers;
  if (FSettings->TimeAMString.empty() || FSettings->TimePMString.empty()) {
    withMarkers = *FSettings;
    if (withMarkers->TimeAMString.empty()) withMarkers->TimeAMString = TVadMessages::GetString(TVadMessage::AM);
    if (withMarkers->TimePMString.empty()) withMarkers->TimePMString = TVadMessages::GetString(TVadMessage::PM);
  }
  try {
    u16 text = FormatDateTime(FPattern, FDate, withMarkers ? *withMarkers : *FSettings);
    text += GetMillisecs(FFractionDigits, FDate);
    result += text;
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

// Whether a date or time letter, or an "a/p" marker, stands anywhere from p on. Most calls
// come from number sections ("#,##0.00", long literal texts) and end here at the cost of one
// plain pass instead of building a run.
bool MayHoldDateToken(u16v upper, size_t p) {
  for (; p < upper.size(); ++p) {
    const char16_t c = upper[p];
    if (IsDateChar(c) || IsTimeChar(c) || c == u'M' || (c == u'A' && p + 1 < upper.size() && upper[p + 1] == u'/'))
      return true;
  }
  return false;
}

// Hours, minutes or seconds since serial 0, counted from the value taken to the precision
// the section shows so that "[h]:mm" never shows "23:60"; false when the count cannot be
// shown. Hours and minutes need a date-time because they sit beside minute and second fields.
bool ElapsedCount(char16_t letter, double v, bool dates1904, int32_t digits, int64_t& count) {
  const int64_t unitSeconds = letter == u'H' ? 3600 : letter == u'M' ? 60 : 1;
  TDateTime dt = 0;
  if (letter != u'S' && !TVadDateTime::TryFromOADate(dates1904, v, dt)) return false;
  const double x = std::fabs(v);
  const int64_t perSecond = UnitsPerSecond(digits);
  const double units = x * 86400.0 * static_cast<double>(perSecond);
  if (units < 0x1p62) {
    count = static_cast<int64_t>(std::nearbyint(units)) / (perSecond * unitSeconds);
    return true;
  }
  // Beyond that a double holds no fraction of a second to round.
  const double whole = std::floor(x * (86400.0 / static_cast<double>(unitSeconds)));
  if (!(whole < 0x1p63)) return false;
  count = static_cast<int64_t>(whole);
  return true;
}

}  // namespace

bool CheckEllapsedTime(u16v upperSection, int32_t& position, u16& result, double v, bool dates1904,
                       bool& hasDate, bool& hasTime, int32_t& afterHoursPosition) {
  (void)hasDate;
  afterHoursPosition = -1;
  char16_t letter = 0;
  size_t close = 0;
  if (position < 0 || !IsElapsedBlock(upperSection, static_cast<size_t>(position), letter, close)) return false;
  const size_t width = close - static_cast<size_t>(position) - 1;
  hasTime = true;
  position = static_cast<int32_t>(close + 1);
  if (letter == u'H') afterHoursPosition = position;
  int64_t count = 0;
  if (!ElapsedCount(letter, v, dates1904, SecondDigitsShown(upperSection), count)) {
    result = kDateErrorText;
    return true;
  }
  // The 1900 system counts back from serial 0; the 1904 system shows |v| and the caller
  // puts the minus sign in front of the whole section.
  if (!dates1904 && v < 0 && count > 0) result += u'-';
  const u16 digits = IntToStr(count);
  if (digits.size() < width) result.append(width - digits.size(), u'0');
  result += digits;
  return true;
}

bool CheckDate(const TFormatSettings& settings, u16v section, u16v upperSection, double v, bool dates1904,
               int32_t& position, u16& result, bool afterHours, bool& hasDate, bool& hasTime) {
  if (position < 0 || static_cast<size_t>(position) >= section.size() || upperSection.size() != section.size() ||
      section.size() > static_cast<size_t>(INT32_MAX) || !MayHoldDateToken(upperSection, static_cast<size_t>(position)))
    return false;
  TDateRun run(settings, section, upperSection, v, dates1904, afterHours);
  bool runDate = hasDate, runTime = hasTime;
  const size_t end = run.Scan(static_cast<size_t>(position), runDate, runTime);
  if (!run.Found() || !run.Render(result)) return false;
  hasDate = runDate;
  hasTime = runTime;
  position = static_cast<int32_t>(end);
  return true;
}

}  // namespace moravex::TVadNumberFormat
