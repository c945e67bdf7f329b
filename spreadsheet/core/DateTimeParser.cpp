/*
 * Parses text into date-time values by running single attempts through WalkAttempt. CoreParse
 * trims the text and gets a DateTimeFormatInfo. It then tries dates alone, a date followed by a
 * time, day-month pairs, times alone, and a time followed by a day-month pair or a date, and
 * returns on the first Ok. An Incomplete outcome means the pattern matched a leading piece and
 * text remains, which is the only case in which a second part is tried. TryParseExact walks each
 * caller pattern once in exact mode. Every failure leaves MinParsedDateTime.
 */
#include "spreadsheet/core/DateTimeParser.h"

#include "platform/Errors.h"
#include "spreadsheet/core/DateTimeWalk.h"
#include "spreadsheet/core/VevoZedFormatSettings.h"

namespace moravex {

using datetime_detail::TOutcome;
using datetime_detail::WalkAttempt;

namespace {

using TPatterns = std::vector<u16>;

// The pattern lists, in order of trial. U+5E74, U+6708, U+65E5 are the CJK year, month and
// day marks; U+6642, U+5206, U+79D2 hour, minute and second.
const TPatterns& YearMonthDay() {
  // The first three entries are shared by every order. A trailing T is a literal, so such a
  // pattern needs a T right after the day, as in "2017/3/5T10:30".
  static const TPatterns p{u"yyyy/M/dT", u"M/yyyy/dT", u"yyyy'\u5E74'M'\u6708'd'\u65E5", u"yyyy/MMMM/d",
                           u"yyyy/d/MMM", u"MMMM/d/yyyy", u"d/MMM/yyyy", u"MMMM/yyyy/d", u"d/yyyy/MMM",
                           u"yy/MMMM/d", u"yy/d/MMM", u"MMM/yy/d"};
  return p;
}
const TPatterns& YearDayMonth() {
  static const TPatterns p{u"yyyy/M/dT", u"M/yyyy/dT", u"yyyy'\u5E74'M'\u6708'd'\u65E5", u"yyyy/d/MMMM",
                           u"yyyy/MMM/d", u"d/MMMM/yyyy", u"MMM/d/yyyy", u"d/yyyy/MMMM", u"MMM/yyyy/d",
                           u"yy/d/M"};
  return p;
}
const TPatterns& DayMonthYear() {
  static const TPatterns p{u"yyyy/M/dT", u"M/yyyy/dT", u"yyyy'\u5E74'M'\u6708'd'\u65E5", u"yyyy/MMMM/d",
                           u"yyyy/d/MMM", u"d/MMMM/yyyy", u"MMM/d/yyyy", u"MMMM/yyyy/d", u"d/yyyy/MMM",
                           u"d/MMMM/yy", u"yy/MMM/d", u"d/yy/MMM", u"yy/d/MMM", u"MMM/d/yy", u"MMM/yy/d"};
  return p;
}
const TPatterns& MonthDayYear() {
  static const TPatterns p{u"yyyy/M/dT", u"M/yyyy/dT", u"yyyy'\u5E74'M'\u6708'd'\u65E5", u"yyyy/MMMM/d",
                           u"yyyy/d/MMM", u"MMMM/d/yyyy", u"d/MMM/yyyy", u"MMMM/yyyy/d", u"d/yyyy/MMM",
                           u"MMMM/d/yy", u"MMM/yy/d", u"d/MMM/yy", u"yy/MMM/d", u"d/yy/MMM", u"yy/d/MMM"};
  return p;
}
const TPatterns& NoOrder() {
  static const TPatterns p{u"yyyy/M/dT", u"yyyy/M/d", u"M/yyyy/dT", u"M/yyyy/d",
                           u"yyyy'\u5E74'M'\u6708'd'\u65E5", u"yyyy'-'M'-'dT", u"yyyy'-'M'-'d"};
  return p;
}
const TPatterns& TimeFormats() {
  static const TPatterns p{u"H:m:s.fff zzz", u"H:m:s.fffffffzzz", u"H:m:s.fffffff", u"H:m:s.ffffff",
                           u"H:m:s.ffffffzzz", u"H:m:s.fffff", u"H:m:s.ffff", u"H:m:s.fff", u"H:m:s.ff",
                           u"H:m:s.f", u"H:m:s tt zzz", u"H:m:szzz", u"H:m:s", u"H:mzzz", u"H:m", u"H tt",
                           u"H'\u6642'm'\u5206's'\u79D2'"};
  return p;
}
const TPatterns& DayBeforeMonth() {
  static const TPatterns p{u"d/MMMM", u"MMM/yy", u"yyyy/MMMM"};
  return p;
}
const TPatterns& MonthBeforeDay() {
  static const TPatterns p{u"MMMM/d", u"d/MMM", u"yyyy/MMMM"};
  return p;
}

// Parse throws this message, and every failure leaves it in error except a missing month-day
// order.
const u16 kNotRecognized = u"String was not recognized as a valid DateTime.";

// Positions of the first d, M (else m) and y of a pattern; npos where missing.
struct TOrder {
  size_t d, m, y;
};
// For example, "M/d/yyyy" gives m 0, d 2, y 4; "dd.MM.yyyy" gives d 0, m 3, y 6.
TOrder OrderOf(u16v pattern) {
  size_t m = pattern.find(u'M');
  if (m == u16v::npos) m = pattern.find(u'm');
  return {pattern.find(u'd'), m, pattern.find(u'y')};
}

// White space here is the space and code units 9 to 13; each end is trimmed only when its style
// bit is set.
u16v TrimmedByStyle(u16v s, uint8_t styles) {
  size_t b = 0, e = s.size();
  if (styles & dtsAllowLeadingWhite)
    while (b < e && (s[b] == u' ' || (s[b] >= 9 && s[b] <= 13))) ++b;
  if (styles & dtsAllowTrailingWhite)
    while (e > b && (s[e - 1] == u' ' || (s[e - 1] >= 9 && s[e - 1] <= 13))) --e;
  return s.substr(b, e - b);
}

// The record for settings: the one kept for the invariant settings (the XLSX date cells
// are read with them, one parse per cell), else `local` filled from them.
const DateTimeFormatInfo& InfoFor(const TFormatSettings& settings, DateTimeFormatInfo& local) {
  // Built once on first use; the static initialisation is thread-safe under the language rules.
  static const DateTimeFormatInfo invariant = [] {
    DateTimeFormatInfo i;
    DateTimeFormatInfo::InvariantInfo(i);
    return i;
  }();
  // The comparison is by address, so only the invariant record object itself uses the cache; an
  // equal copy is rebuilt into local.
  if (&settings == &TVevoZedFormatSettings::Invariant().ActiveRecord()) return invariant;
  DateTimeFormatInfo::Create(settings, local);
  return local;
}

// The flexible parse; on failure `error` holds the message.
bool CoreParse(u16v text, const TFormatSettings& settings, uint8_t styles, TDateTime& value, u16& error) {
  // Set first so that every return false leaves this value.
  value = MinParsedDateTime;
  text = TrimmedByStyle(text, styles);
  error = kNotRecognized;
  if (text.empty()) return false;
  DateTimeFormatInfo local;
  const DateTimeFormatInfo& info = InfoFor(settings, local);
  const TPatterns& dates = TDateTimeParser::YearMonthDayFormats(info.ShortDatePattern);
  auto attempt = [&](std::initializer_list<u16v> parts) {
    return WalkAttempt(text, parts, info, false, styles, value);
  };

  // Example with invariant settings (MonthDayYear) and "2017/3/5 10:30": "yyyy/M/dT" fails at the
  // T. "yyyy/MMMM/d" reads the date and stops at the blank as Incomplete. The time list then fails
  // every pattern that wants seconds or a zone, because the text ends, and "H:m" gives Ok.
  for (const u16& d : dates) {
    const TOutcome alone = attempt({d});
    if (alone == TOutcome::Ok) return true;
    // Fail means no later part can help, so only Incomplete goes on to the time patterns.
    if (alone != TOutcome::Incomplete) continue;
    for (const u16& t : TimeFormats())
      if (attempt({d, t}) == TOutcome::Ok) return true;
  }

  // This check runs only after every date pattern has failed, so text that matched a date never
  // sees this error.
  const TOrder order = OrderOf(info.MonthDayPattern);
  if (order.d == u16v::npos || order.m == u16v::npos) {
    error = u"Order of month and date is not defined by " + info.MonthDayPattern;
    value = MinParsedDateTime;
    return false;
  }
  // The day-month list follows whichever of d and M comes first in the month-day pattern.
  for (const u16& md : order.d < order.m ? DayBeforeMonth() : MonthBeforeDay())
    if (attempt({md}) == TOutcome::Ok) return true;

  for (const u16& t : TimeFormats()) {
    const TOutcome alone = attempt({t});
    if (alone == TOutcome::Ok) return true;
    if (alone != TOutcome::Incomplete) continue;
    for (const u16& md : order.d < order.m ? DayBeforeMonth() : MonthBeforeDay())
      if (attempt({t, md}) == TOutcome::Ok) return true;
    for (const u16& d : dates)
      if (d.back() != u'T' && attempt({t, d}) == TOutcome::Ok) return true;
  }
  value = MinParsedDateTime;
  return false;
}

}  // namespace

// For example, "dd.MM.yyyy" gives DayMonthYear, "yyyy-MM-dd" gives YearMonthDay, and "yyyy-dd-MM"
// gives YearDayMonth. A pattern missing d, M (or m) or y, and any order not covered, falls back to
// NoOrder.
const std::vector<u16>& TDateTimeParser::YearMonthDayFormats(u16v shortDatePattern) {
  const TOrder o = OrderOf(shortDatePattern);
  if (o.d == u16v::npos || o.m == u16v::npos || o.y == u16v::npos) return NoOrder();
  if (o.m > o.y) {
    if (o.d > o.m) return YearMonthDay();
    if (o.y < o.d && o.d < o.m) return YearDayMonth();
    return NoOrder();
  }
  if (o.d < o.m) return DayMonthYear();
  if (o.d < o.y) return MonthDayYear();
  return NoOrder();
}

TDateTime TDateTimeParser::Parse(u16v text, const TFormatSettings& settings, uint8_t styles) {
  TDateTime value;
  u16 error;
  // The message comes from CoreParse: either the not-recognized text or the month-day order error.
  if (!CoreParse(text, settings, styles, value, error)) throw EConvertError(error);
  return value;
}

TDateTime TDateTimeParser::Parse(u16v text, const TVevoZedFormatSettings& settings, uint8_t styles) {
  return Parse(text, settings.ActiveRecord(), styles);
}

bool TDateTimeParser::TryParse(u16v text, const TFormatSettings& settings, uint8_t styles, TDateTime& value) {
  u16 error;
  return CoreParse(text, settings, styles, value, error);
}

bool TDateTimeParser::TryParse(u16v text, const TVevoZedFormatSettings& settings, uint8_t styles,
                               TDateTime& value) {
  return TryParse(text, settings.ActiveRecord(), styles, value);
}

// Each pattern is trimmed by the same style bits as the text. Only Ok is accepted, so a match that
// leaves text over is not accepted.
bool TDateTimeParser::TryParseExact(u16v text, std::span<const u16> patterns, const TFormatSettings& settings,
                                    uint8_t styles, TDateTime& value) {
  DateTimeFormatInfo local;
  const DateTimeFormatInfo& info = InfoFor(settings, local);
  const u16v trimmed = TrimmedByStyle(text, styles);
  for (const u16& pattern : patterns) {
    const u16v p = TrimmedByStyle(pattern, styles);
    // Empty trimmed text skips every pattern, so the result is false with MinParsedDateTime.
    if (TrimView(p).empty() || trimmed.empty()) continue;
    if (WalkAttempt(trimmed, {p}, info, true, styles, value) == TOutcome::Ok) return true;
  }
  value = MinParsedDateTime;
  return false;
}

// Both settings overloads here, and those of Parse and TryParse, only forward the active record.
bool TDateTimeParser::TryParseExact(u16v text, std::span<const u16> patterns, const TVevoZedFormatSettings& settings,
                                    uint8_t styles, TDateTime& value) {
  return TryParseExact(text, patterns, settings.ActiveRecord(), styles, value);
}

}  // namespace moravex
