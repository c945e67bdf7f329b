/*
 * Converts user text to numbers and date serials under the program's format settings, and holds
 * small character and fraction helpers. ConvertToNumber strips number-format marks through
 * TNumberFormat::Create before parsing. ConvertDateToNumber tries the culture's date parsing; for
 * text with a time separator it falls back to CheckElapsedTime, which reads
 * hours:minutes[:seconds] durations through CalcWithoutDecimals and CalcWithDecimals. Those
 * helpers read the current record on each call, so results follow whichever settings are active.
 * CalcFraction finds a fraction under a denominator bound by walking continued-fraction
 * convergents.
 */
#include "spreadsheet/core/ValueConversions.h"

#include <cmath>

#include "spreadsheet/core/DateTimeParser.h"
#include "spreadsheet/core/NumberConvert.h"
#include "spreadsheet/core/VadDateTime.h"
#include "spreadsheet/core/VadMath.h"
#include "spreadsheet/core/VevoZedFormatSettings.h"

namespace moravex {
namespace {

// Fetched on each use rather than kept, so a change of the active settings takes effect on the
// next call.
const TFormatSettings& CurrentRecord() { return TVevoZedFormatSettings::Current().ActiveRecord(); }

// 0-based position of c in s, or -1.
int64_t PosOf(u16v s, char16_t c) {
  const size_t p = s.find(c);
  // npos maps to -1, so callers that test p <= 0 treat a separator in first place the same as a
  // missing one.
  return p == u16v::npos ? -1 : static_cast<int64_t>(p);
}

}  // namespace

bool ConvertToNumber(u16v s, bool useCurrent, double& d, TNumberFormat& nf) {
  // useCurrent picks which settings object supplies the separators; its active record drives both
  // format detection and parsing.
  const TFormatSettings& settings = TVevoZedFormatSettings::Get(useCurrent).ActiveRecord();
  u16 text;
  nf = TNumberFormat::Create(s, settings, text);
  const bool ok = TryStrToFloatEx(text, d, settings);
  // A percent sign scales the parsed value: "50%" parses as 50 and becomes 0.5. The division runs
  // whatever ok is, and ok is returned unchanged.
  if (nf.HasPercent) d /= 100;
  return ok;
}

bool ConvertToNumber(u16v s, bool useCurrent, double& d) {
  TNumberFormat nf;
  return ConvertToNumber(s, useCurrent, d, nf);
}

bool ConvertDateToNumber(u16v s, std::span<const u16> formats, TDateTime& dt) {
  // dt is reset first, so every early false return leaves the same known value.
  dt = MinParsedDateTime;
  bool ok = false;
  if (formats.empty()) {
    if (s.empty()) return false;
    ok = Convert::TryToDateTimeCurrentCulture(s, dt);
    // Text that the culture parse rejects but that contains a time separator, such as a duration,
    // gets a second try. CheckElapsedTime sets ok only when it accepts the text.
    if (!ok && s.find(CurrentRecord().TimeSeparator) != u16v::npos) CheckElapsedTime(s, dt, ok);
  } else {
    ok = !s.empty() && Convert::TryToDateTimeCurrentCultureExact(s, formats, dt);
  }
  if (!ok) return false;
  double serial;
  // The date is accepted if TryToOADate succeeds under either value of its flag; the serial itself
  // is discarded.
  return TVadDateTime::TryToOADate(false, dt, serial) || TVadDateTime::TryToOADate(true, dt, serial);
}

bool ConvertDateToNumber(u16v s, TDateTime& dt) { return ConvertDateToNumber(s, {}, dt); }

bool CalcWithoutDecimals(u16v s, int64_t& v) {
  v = 0;
  // Rejects a leading zero only in texts longer than two characters: "07" passes, "007" fails.
  if (s.size() > 2 && s[0] == u'0') return false;
  return VadMisc::TryParse(s, v);
}

bool CalcWithDecimals(u16v s, double& v) {
  v = 0;
  // An empty part counts as 0 and succeeds, so "5:" reads as 5 hours and 0 minutes.
  if (s.empty()) return true;
  const int64_t p = PosOf(s, CurrentRecord().DecimalSeparator);
  // A text starting with the separator, such as ".5", fails. So does a leading zero when the
  // separator comes after position 2: "01.5" (p 2) passes, "001.5" (p 3) fails.
  if (p == 0 || (p > 2 && s[0] == u'0')) return false;
  return TryStrToFloatEx(s, v, CurrentRecord());
}

void CheckElapsedTime(u16v s, TDateTime& dt, bool& ok) {
  const TFormatSettings& settings = CurrentRecord();
  const int64_t p = PosOf(s, settings.TimeSeparator);
  if (p <= 0) return;
  int64_t wholeHours = 0;
  // Whole hours must lie in 0..9999; anything else ends the attempt with ok and dt untouched.
  if (!CalcWithoutDecimals(s.substr(0, p), wholeHours) || wholeHours < 0 || wholeHours >= 10000) return;
  double hours = static_cast<double>(wholeHours), minutes = 0, seconds = 0;
  const u16v rest = s.substr(p + 1);
  const int64_t p2 = PosOf(rest, settings.TimeSeparator);
  if (p2 > 0) {
    // With two separators, only the seconds part may carry decimals, as in "1:02:03.5".
    if (!CalcWithDecimals(rest.substr(p2 + 1), seconds) || !(seconds >= 0 && seconds < 10000)) return;
    int64_t wholeMinutes = 0;
    if (!CalcWithoutDecimals(rest.substr(0, p2), wholeMinutes)) return;
    minutes = static_cast<double>(wholeMinutes);
  } else {
    if (!CalcWithDecimals(rest, minutes)) return;
    const int64_t dec = PosOf(rest, settings.DecimalSeparator);
    // A decimal part after the first separator means the text was minutes:seconds: "12:34.5"
    // becomes 0 h, 12 min, 34.5 s.
    if (dec > 0 && dec + 1 < static_cast<int64_t>(rest.size())) {
      // "12:34.5": minutes and seconds, not hours and minutes.
      seconds = minutes;
      minutes = hours;
      hours = 0;
    }
  }
  if (!(minutes >= 0 && minutes < 10000)) return;
  if (!(hours + minutes / 60 + seconds / 3600 < 10000)) return;
  ok = true;
  // The duration becomes a day fraction; for example, 36 hours gives 1.5, which FromOADate turns
  // into a date-time.
  dt = TVadDateTime::FromOADate(false, hours / 24 + minutes / 24 / 60 + seconds / 24 / 3600);
}

namespace CharUtils {

int32_t GetUniFromWin1252(uint8_t b) {
  static constexpr uint16_t kTable[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  // Only bytes 0x80..0x9F go through the 32-entry table; every other byte value maps to itself.
  return b >= 0x80 && b < 0xA0 ? kTable[b - 0x80] : b;
}

bool IsSurrogatePair(u16v s, int32_t index) {
  // A pair needs a following unit, so the last index never starts one. The two ranges are the
  // UTF-16 high and low surrogates, in that order.
  if (index < 0 || static_cast<size_t>(index) + 1 >= s.size()) return false;
  return s[index] >= 0xD800 && s[index] <= 0xDBFF && s[index + 1] >= 0xDC00 && s[index + 1] <= 0xDFFF;
}

}  // namespace CharUtils

namespace MathUtils {

void CalcFraction(double& num, double& den, double x, double maxDen) {
  if (!std::isfinite(x)) {
    num = 0;
    den = 1;
    return;
  }
  double a = std::fabs(x), b = 1;
  double pnum = 0, pden = 1;
  num = 1;
  // The previous and current convergents are seeded as 0/1 and 1/0 for the usual recurrence.
  den = 0;
  // A double's continued fraction is finite, but NaN or infinite bounds would never stop
  // the walk on their own: at most 100 convergents, and only finite terms.
  for (int step = 0; step < 100; ++step) {
    const double q = VadMath::Floor(a / b);
    const double r = VadMath::Modulus(a, b);
    if (!std::isfinite(q) || !std::isfinite(r)) break;
    const double nden = den * q + pden;
    // The second test also stops the walk when nden or maxDen is NaN, where nden > maxDen alone
    // would be false.
    if (nden > maxDen || !(nden <= maxDen)) break;
    const double nnum = num * q + pnum;
    pnum = num;
    pden = den;
    num = nnum;
    den = nden;
    // A zero remainder means the expansion ended exactly. For x 0.75 and maxDen 10, q 0 gives 0/1,
    // q 1 gives 1/1, q 3 gives 3/4, and then r is 0.
    if (r == 0) break;
    a = b;
    b = r;
  }
  // The walk ran on |x|, so the sign is applied only at the end.
  if (x < 0) num = -num;
}

void CalcFraction(bool withWhole, double& num, double& den, double& whole, double maxDen, double x) {
  if (!std::isfinite(x)) {
    num = 0;
    den = 1;
    whole = 0;
    return;
  }
  double a = std::fabs(x);
  whole = 0;
  if (withWhole) {
    whole = std::floor(a);
    // With withWhole, 2.75 gives whole 2 and 3/4; without it, 11/4.
    a -= whole;
  }
  CalcFraction(num, den, a, maxDen);
  // The sign goes on the whole part when one is taken, else on the numerator: -2.75 gives -2 and
  // 3/4, or -11/4.
  if (x < 0) {
    if (withWhole)
      whole = -whole;
    else
      num = -num;
  }
}

}  // namespace MathUtils

}  // namespace moravex
