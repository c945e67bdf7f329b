/*
 * Converts between the serial day numbers of either date system and date-time values, and writes
 * and reads the text forms. Each serial conversion first tests the value with IsDateInvalid and
 * then shifts it by the system's epoch: 1462 days for 1904, and one day below serial 60 for 1900.
 * The throwing forms wrap the Try forms and raise through RaiseDateRange. File times and
 * DaysBetweenSign work in whole milliseconds. ISO output is assembled digit by digit from
 * DecodeDate and DecodeTime, and parsing is left to TDateTimeParser with settings from
 * TVevoZedFormatSettings.
 */
#include "spreadsheet/core/VadDateTime.h"

#include <charconv>
#include <cmath>

#include "platform/Errors.h"
#include "spreadsheet/core/DateTimeParser.h"
#include "spreadsheet/core/VadMessages.h"
#include "spreadsheet/core/VevoZedFormatSettings.h"

namespace moravex {
namespace {

constexpr double kDays1904 = 1462;
constexpr int64_t kMsPerDay = 86400000;
// Days from 1 January 1601 to 30 December 1899.
constexpr int64_t kDays1601 = 109205;

[[noreturn]] void RaiseDateRange(double value) {
  TVadMessages::ThrowException(TVadErr::ParameterOutOfRange, u"Date", value, TVadDateTime::MinDateTime,
                               TVadDateTime::MaxDateTime);
}

// Milliseconds since 30 December 1899, with the time of a negative value counted forward
// from its day's start (-1.25 is 29 December 06:00). false when it does not fit.
bool ToMilliseconds(TDateTime dt, int64_t& ms) {
  if (!std::isfinite(dt) || std::fabs(dt) > 1e14) return false;
  const double days = std::trunc(dt);
  // The fraction is taken as a magnitude and counted forward, so -1.25 gives days -1 and time
  // 21600000, hence ms -64800000.
  const auto time = static_cast<int64_t>(std::nearbyint(std::fabs(dt - days) * kMsPerDay));
  ms = static_cast<int64_t>(days) * kMsPerDay + time;
  return true;
}

TDateTime FromMilliseconds(int64_t ms) {
  int64_t days = ms / kMsPerDay, rem = ms % kMsPerDay;
  // Division truncates towards zero, so a negative remainder is moved into range and the day
  // stepped back. For example, -64800000 gives day -1 and remainder 21600000, so the result is
  // -1.25 again.
  if (rem < 0) rem += kMsPerDay, --days;
  const double time = static_cast<double>(rem) / kMsPerDay;
  return days >= 0 ? days + time : days - time;
}

void Put(u16& out, int value, int width) {
  char buf[12];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  // Zeros are padded in front to reach width, so 7 with width 2 is "07"; a longer number is
  // written whole.
  for (int k = static_cast<int>(r.ptr - buf); k < width; ++k) out.push_back(u'0');
  for (const char* p = buf; p < r.ptr; ++p) out.push_back(static_cast<char16_t>(*p));
}

void PutDate(u16& out, TDateTime dt) {
  int y, m, d;
  DecodeDate(dt, y, m, d);
  Put(out, y, 4);
  out.push_back(u'-');
  Put(out, m, 2);
  out.push_back(u'-');
  Put(out, d, 2);
}

void PutTime(u16& out, TDateTime dt, bool withMs) {
  int h, n, s, ms;
  DecodeTime(dt, h, n, s, ms);
  Put(out, h, 2);
  out.push_back(u':');
  Put(out, n, 2);
  out.push_back(u':');
  Put(out, s, 2);
  if (withMs) {
    out.push_back(u'.');
    Put(out, ms, 3);
  }
}

}  // namespace

bool TVadDateTime::IsDateInvalid(bool dates1904, int direction, double value) {
  // Written so that NaN, which fails every comparison, lands on "invalid".
  if (!(value <= MaxDateTime + 2924 && value >= MinDateTime - 2924)) return true;
  double v = value;
  if (dates1904)
    v += direction * kDays1904;
  else if (value < 60)
    v += direction;
  return !(v < MaxDateTime && v > MinDateTime);
}

bool TVadDateTime::TryToOADate(bool dates1904, TDateTime dt, double& serial) {
  // serial holds dt even when the call fails.
  serial = dt;
  if (IsDateInvalid(dates1904, -1, dt)) return false;
  if (dates1904)
    serial = dt - kDays1904;
  else if (dt > 1 && dt < 60)
    serial = dt - 1;
  return true;
}

double TVadDateTime::ToOADate(bool dates1904, TDateTime dt) {
  double serial;
  if (!TryToOADate(dates1904, dt, serial)) RaiseDateRange(dt);
  return serial;
}

bool TVadDateTime::TryFromOADate(bool dates1904, double serial, TDateTime& dt) {
  // dt is 0 when the call fails.
  dt = 0;
  if (IsDateInvalid(dates1904, +1, serial)) return false;
  if (dates1904)
    dt = serial + kDays1904;
  else
    dt = serial < 60 ? serial + 1 : serial;
  return true;
}

TDateTime TVadDateTime::FromOADate(bool dates1904, double serial) {
  TDateTime dt;
  if (!TryFromOADate(dates1904, serial, dt)) RaiseDateRange(serial);
  return dt;
}

TDateTime TVadDateTime::FromFileTimeUtc(int64_t ft) {
  return FromMilliseconds(ft / 10000 - kDays1601 * kMsPerDay);
}

int64_t TVadDateTime::ToFileTimeUtc(TDateTime dt) {
  int64_t ms = 0, ticks = 0;
  if (!ToMilliseconds(dt, ms)) RaiseIntOverflow();
  int64_t since1601 = ms + kDays1601 * kMsPerDay;
  if (since1601 < 0) since1601 = -since1601;
  // The tick count is the millisecond count times 10000, checked for overflow.
  if (__builtin_mul_overflow(since1601, int64_t(10000), &ticks)) RaiseIntOverflow();
  return ticks;
}

u16 TVadDateTime::ToISO8601(TDateTime dt) {
  u16 out;
  out.reserve(20);
  PutDate(out, dt);
  out.push_back(u'T');
  PutTime(out, dt, false);
  out.push_back(u'Z');
  return out;
}

u16 TVadDateTime::ToISO8601Local(bool dates1904, double serial) {
  // FromOADate runs first, so a serial out of range raises before any text is built.
  const TDateTime dt = FromOADate(dates1904, serial);
  u16 out;
  out.reserve(23);
  // A serial from 0 up to but not including 1 holds only a time; for example, 0.5 gives
  // "12:00:00.000".
  if (serial >= 0 && serial < 1) {
    PutTime(out, dt, true);
  } else if (serial == std::trunc(serial)) {
    PutDate(out, dt);
  } else {
    PutDate(out, dt);
    out.push_back(u'T');
    PutTime(out, dt, true);
  }
  return out;
}

double TVadDateTime::FromISO8601Local(u16v s, bool dates1904) {
  if (s.empty()) return 0;
  const TDateTime dt = Convert::ToDateTime(s, false);
  // A '-' marks a date, whose value is moved into the serial system.
  if (s.find(u'-') != u16v::npos) return ToOADate(dates1904, dt);
  // A time of day alone is the fraction of a day in either date system: it names no day,
  // so no epoch may be taken off it (in the 1904 system that made it a negative serial,
  // shown with a minus sign and a date in 1908).
  return dt - std::trunc(dt);
}

u16 TVadDateTime::ToShortDateString(const TFormatSettings& settings, TDateTime dt) {
  return FormatDateTime(settings.ShortDateFormat, dt, settings);
}

u16 TVadDateTime::ToShortTimeString(const TFormatSettings& settings, TDateTime dt) {
  return FormatDateTime(settings.ShortTimeFormat, dt, settings);
}

int32_t TVadDateTime::DaysBetweenSign(TDateTime a, TDateTime b) {
  int64_t ma = 0, mb = 0;
  if (!ToMilliseconds(a, ma) || !ToMilliseconds(b, mb)) throw ERangeError("Invalid date-time value");
  // For example, a 2.75 and b 0.5 give 2; swapped, they give -2.
  const int64_t days = (ma - mb) / kMsPerDay;  // truncates towards zero, keeping the sign
  if (days > INT32_MAX || days < INT32_MIN) throw ERangeError("Invalid date-time value");
  return static_cast<int32_t>(days);
}

namespace Convert {

TDateTime ToDateTime(u16v s, bool useCurrent) {
  return TDateTimeParser::Parse(s, TVevoZedFormatSettings::Get(useCurrent), dtsNoCurrentDateDefault);
}

bool TryToDateTimeCurrentCulture(u16v s, TDateTime& dt) {
  return TDateTimeParser::TryParse(s, TVevoZedFormatSettings::Current(), dtsNoCurrentDateDefault, dt);
}

bool TryToDateTimeCurrentCultureExact(u16v s, std::span<const u16> formats, TDateTime& dt) {
  return TDateTimeParser::TryParseExact(s, formats, TVevoZedFormatSettings::Current(), dtsNoCurrentDateDefault, dt);
}

TDateTime ToISODateTime(u16v s) {
  // Tried from seven fraction digits down to none, then minutes only, then a bare date.
  static const u16 formats[] = {
      u"yyyy-MM-ddTHH:mm:ss.fffffffK", u"yyyy-MM-ddTHH:mm:ss.ffffffK", u"yyyy-MM-ddTHH:mm:ss.fffffK",
      u"yyyy-MM-ddTHH:mm:ss.ffffK",    u"yyyy-MM-ddTHH:mm:ss.fffK",    u"yyyy-MM-ddTHH:mm:ss.ffK",
      u"yyyy-MM-ddTHH:mm:ss.fK",       u"yyyy-MM-ddTHH:mm:ssK",        u"yyyy-MM-ddTHH:mmK",
      u"yyyy-MM-dd"};
  TDateTime dt;
  if (!TDateTimeParser::TryParseExact(s, formats, TVevoZedFormatSettings::Invariant(), dtsNoCurrentDateDefault, dt))
    throw ERunTimeError(u"Can't parse the ISO8601 Date \"" + u16(s) + u"\"");
  return dt;
}

}  // namespace Convert

}  // namespace moravex
