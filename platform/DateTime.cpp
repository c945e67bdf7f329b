#include "platform/DateTime.h"

#include <cmath>
#include <stdexcept>

namespace moravex {

namespace {

constexpr int64_t kMSecsPerDay = 86400000;
// Day numbers of 0001-01-01 and 9999-12-31 counted from 1899-12-30.
constexpr int64_t kMinDay = -693593;
constexpr int64_t kMaxDay = 2958465;
// 1899-12-30 counted from 1970-01-01.
constexpr int64_t kEpochShift = -25569;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm, exact for
// every year of the supported range).
int64_t DaysFromCivil(int64_t y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t y = yoe + era * 400;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(y + (month <= 2));
}

// Splits a date-time into whole days (towards zero, as the platform counts) and
// milliseconds of the day (counted forward from the day's start, also for negative
// values). Rounding to the millisecond first keeps 23:59:59.9999 from printing as
// 23:59:59.1000. Fails for values outside years 1..9999 or not finite.
bool Split(TDateTime dt, int64_t& days, int64_t& msec) {
  if (!std::isfinite(dt) || dt < static_cast<double>(kMinDay - 1) ||
      dt > static_cast<double>(kMaxDay + 1))
    return false;
  const int64_t total = std::llround(dt * static_cast<double>(kMSecsPerDay));
  days = total / kMSecsPerDay;
  msec = total % kMSecsPerDay;
  if (msec < 0) msec = -msec;
  return days >= kMinDay && days <= kMaxDay;
}

}  // namespace

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int year, int month) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool IsValidDate(int year, int month, int day) {
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
         day <= DaysInMonth(year, month);
}

bool TryEncodeDate(int year, int month, int day, TDateTime& result) {
  if (!IsValidDate(year, month, day)) return false;
  result = static_cast<double>(DaysFromCivil(year, month, day) - kEpochShift);
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime r = 0;
  if (!TryEncodeDate(year, month, day, r)) throw std::invalid_argument("Invalid argument to date encode");
  return r;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& result) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 ||
      msec > 999)
    return false;
  const int64_t ms = ((static_cast<int64_t>(hour) * 60 + minute) * 60 + second) * 1000 + msec;
  result = static_cast<double>(ms) / static_cast<double>(kMSecsPerDay);
  return true;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec) {
  TDateTime r = 0;
  if (!TryEncodeTime(hour, minute, second, msec, r)) throw std::invalid_argument("Invalid argument to time encode");
  return r;
}

void DecodeDate(TDateTime dt, int& year, int& month, int& day) {
  int64_t days = 0, msec = 0;
  if (!Split(dt, days, msec)) {
    year = month = day = 0;
    return;
  }
  CivilFromDays(days + kEpochShift, year, month, day);
}

void DecodeTime(TDateTime dt, int& hour, int& minute, int& second, int& msec) {
  int64_t days = 0, ms = 0;
  if (!Split(dt, days, ms)) {
    hour = minute = second = msec = 0;
    return;
  }
  msec = static_cast<int>(ms % 1000);
  ms /= 1000;
  second = static_cast<int>(ms % 60);
  ms /= 60;
  minute = static_cast<int>(ms % 60);
  hour = static_cast<int>(ms / 60);
}

int YearOf(TDateTime dt) {
  int y = 0, m = 0, d = 0;
  DecodeDate(dt, y, m, d);
  return y;
}

int DayOfWeek(TDateTime dt) {
  int64_t days = 0, msec = 0;
  if (!Split(dt, days, msec)) return 0;
  // 1970-01-01 was a Thursday (index 4 counting Sunday as 0).
  int64_t w = (days + kEpochShift + 4) % 7;
  if (w < 0) w += 7;
  return static_cast<int>(w) + 1;
}

TDateTime DateOf(TDateTime dt) {
  int64_t days = 0, msec = 0;
  if (!Split(dt, days, msec)) return std::isfinite(dt) ? std::trunc(dt) : 0;
  return static_cast<double>(days);
}

namespace {

void AppendNumber(u16& out, int64_t v, int width) {
  if (v < 0) out.push_back(u'-');
  const size_t start = out.size();
  AppendInt(out, v < 0 ? -v : v);
  const size_t digits = out.size() - start;
  if (static_cast<int>(digits) < width) out.insert(start, static_cast<size_t>(width) - digits, u'0');
}

char16_t Upper(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

bool IsLetter(char16_t c) {
  char16_t u = Upper(c);
  return u >= u'A' && u <= u'Z';
}

bool MatchesAt(u16v s, size_t p, u16v word) {
  if (p + word.size() > s.size()) return false;
  for (size_t k = 0; k < word.size(); ++k)
    if (Upper(s[p + k]) != Upper(word[k])) return false;
  return true;
}

// The length of the am/pm marker ("AM/PM", "A/P" or "AMPM", any case) that starts at p, or
// 0 when none does.
size_t MarkerLengthAt(u16v pic, size_t p) {
  if (Upper(pic[p]) != u'A') return 0;
  if (MatchesAt(pic, p, u"AM/PM")) return 5;
  if (MatchesAt(pic, p, u"A/P")) return 3;
  if (MatchesAt(pic, p, u"AMPM")) return 4;
  return 0;
}

// Whether an am/pm marker stands outside quotes in pic[from, to) before any hour letter.
bool MarkerBeforeHour(u16v pic, size_t from, size_t to) {
  char16_t quote = 0;
  for (size_t p = from; p < to; ++p) {
    const char16_t c = pic[p];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == u'"' || c == u'\'') {
      quote = c;
    } else if (Upper(c) == u'H') {
      return false;
    } else if (MarkerLengthAt(pic, p) != 0) {
      return true;
    }
  }
  return false;
}

// An hour prints on the 12-hour clock when a marker follows it before the next hour, so
// "h:nn AM/PM hh:nn" shows the second hour on 24 hours. The first hour also takes it when
// the marker comes before it: some locales write their time pattern marker first.
bool TwelveHourAt(u16v pic, size_t runEnd, bool firstHour, size_t runStart) {
  if (MarkerBeforeHour(pic, runEnd, pic.size())) return true;
  if (!firstHour) return false;
  char16_t quote = 0;
  for (size_t p = 0; p < runStart; ++p) {
    const char16_t c = pic[p];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == u'"' || c == u'\'') {
      quote = c;
    } else if (MarkerLengthAt(pic, p) != 0) {
      return true;
    }
  }
  return false;
}

}  // namespace

u16 FormatDateTime(u16v picture, TDateTime dt, const TFormatSettings& settings) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
  DecodeDate(dt, year, month, day);
  DecodeTime(dt, hour, minute, second, msec);
  const int dow = DayOfWeek(dt);
  u16 out;
  bool seenHour = false;
  char16_t lastToken = 0;
  size_t p = 0;
  const size_t n = picture.size();
  while (p < n) {
    const char16_t start = picture[p];
    char16_t token = Upper(start);
    if (IsLetter(start)) {
      // "m" right after an hour means minutes.
      if (token == u'M' && lastToken == u'H') token = u'N';
      lastToken = token;
    }
    // Runs of the same code unit form one specifier ("dd", "mmm").
    size_t count = 1;
    auto takeRun = [&] {
      count = 1;
      while (p + count < n && picture[p + count] == start) ++count;
    };
    switch (token) {
      case u'"':
      case u'\'': {
        size_t q = p + 1;
        while (q < n && picture[q] != start) out.push_back(picture[q++]);
        p = q < n ? q + 1 : n;
        continue;
      }
      case u'D':
        takeRun();
        if (count <= 2)
          AppendNumber(out, day, static_cast<int>(count));
        else if (dow >= 1 && count == 3)
          out += settings.ShortDayNames[static_cast<size_t>(dow - 1)];
        else if (dow >= 1)
          out += settings.LongDayNames[static_cast<size_t>(dow - 1)];
        break;
      case u'M':
        takeRun();
        if (count <= 2)
          AppendNumber(out, month, static_cast<int>(count));
        else if (month >= 1 && count == 3)
          out += settings.ShortMonthNames[static_cast<size_t>(month - 1)];
        else if (month >= 1)
          out += settings.LongMonthNames[static_cast<size_t>(month - 1)];
        break;
      case u'Y':
        takeRun();
        if (count <= 2)
          AppendNumber(out, year % 100, 2);
        else
          AppendNumber(out, year, 4);
        break;
      case u'H': {
        takeRun();
        int h = hour;
        const bool twelveHour = TwelveHourAt(picture, p + count, !seenHour, p);
        seenHour = true;
        if (twelveHour) {
          h %= 12;
          if (h == 0) h = 12;
        }
        AppendNumber(out, h, count >= 2 ? 2 : 1);
        break;
      }
      case u'N':
        takeRun();
        AppendNumber(out, minute, count >= 2 ? 2 : 1);
        break;
      case u'S':
        takeRun();
        AppendNumber(out, second, count >= 2 ? 2 : 1);
        break;
      case u'Z':
        takeRun();
        AppendNumber(out, msec, count >= 3 ? 3 : 1);
        break;
      case u'A':
        if (MatchesAt(picture, p, u"AM/PM")) {
          // The marker keeps the letter case written in the picture.
          out += hour >= 12 ? u16(picture.substr(p + 3, 2)) : u16(picture.substr(p, 2));
          count = 5;
        } else if (MatchesAt(picture, p, u"A/P")) {
          out.push_back(hour >= 12 ? picture[p + 2] : picture[p]);
          count = 3;
        } else if (MatchesAt(picture, p, u"AMPM")) {
          out += hour >= 12 ? settings.TimePMString : settings.TimeAMString;
          count = 4;
        } else {
          out.push_back(start);
        }
        break;
      case u'/':
        out.push_back(settings.DateSeparator);
        break;
      case u':':
        out.push_back(settings.TimeSeparator);
        break;
      default:
        out.push_back(start);
        break;
    }
    p += count;
  }
  return out;
}

}  // namespace moravex
