#include "statement/DateHelper.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/Clock.h"
#include "platform/FormatSettings.h"
#include "platform/NumberText.h"
#include "statement/MatchHelper.h"

namespace moravex {

int TDateHelper::DefaultYear = 0;

namespace {

constexpr size_t npos = u16::npos;

// A date that the recogniser returns carries 13:00, so that a shift of the time zone by
// up to eleven hours either way (as some finance programs apply on import) keeps the day.
constexpr double kNoon13 = 780.0 / 1440.0;

constexpr char16_t kMonthAbbreviations[] = u"JAN,FEB,MAR,APR,MAY,JUN,JUL,AUG,SEP,OCT,NOV,DEC";
constexpr char16_t kMonthStarts[] = u"JAN,FEB,MAR,APR,MAY,JUN,JUL,AUG,SEP,OCT,NOV,DEC,DIC";

const u16v kEnglishLongMonths[12] = {u"January", u"February", u"March",     u"April",
                                     u"May",     u"June",     u"July",      u"August",
                                     u"September", u"October", u"November", u"December"};
const u16v kEnglishShortMonths[12] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                      u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
const u16v kWeekdays[7] = {u"MONDAY", u"TUESDAY",  u"WEDNESDAY", u"THURSDAY",
                           u"FRIDAY", u"SATURDAY", u"SUNDAY"};
const u16v kShortWeekdays[7] = {u"MON", u"TUE", u"WED", u"THU", u"FRI", u"SAT", u"SUN"};

const u16v kTimeZones[] = {u"AST", u"EST", u"EDT",  u"CST",  u"CDT",  u"MST",
                           u"MDT", u"PST", u"PDT",  u"AKST", u"AKDT", u"HST",
                           u"HAST", u"HADT", u"SST", u"SDT", u"CHST"};

struct TMonthWord {
  u16v from;
  u16v to;
};

// Foreign month names, and the forms they take when a file is read through the wrong code
// page, in the order they are replaced. Longer names come before the short forms that
// would otherwise eat their beginnings.
const TMonthWord kMonthWords[] = {
    // Afrikaans
    {u"Januarie", u"January"}, {u"Februarie", u"February"}, {u"Maart", u"March"},
    {u"Mei", u"May"}, {u"Junie", u"June"}, {u"Julie", u"July"}, {u"Augustus", u"August"},
    {u"Desember", u"December"},
    // Portuguese
    {u"janeiro", u"January"}, {u"fevereiro", u"February"}, {u"mar\u00E7o", u"March"},
    {u"abril", u"April"}, {u"maio", u"May"}, {u"junho", u"June"}, {u"julho", u"July"},
    {u"agosto", u"August"}, {u"setembro", u"September"}, {u"outubro", u"October"},
    {u"novembro", u"November"}, {u"dezembro", u"December"},
    // Spanish
    {u"enero", u"January"}, {u"febrero", u"February"}, {u"marzo", u"March"},
    {u"abril", u"April"}, {u"mayo", u"May"}, {u"junio", u"June"}, {u"julio", u"July"},
    {u"agosto", u"August"}, {u"septiembre", u"September"}, {u"octubre", u"October"},
    {u"noviembre", u"November"}, {u"diciembre", u"December"},
    // French
    {u"janvier", u"January"}, {u"f\u00E9vrier", u"February"}, {u"mars", u"March"},
    {u"avril", u"April"}, {u"mai", u"May"}, {u"juin", u"June"}, {u"juillet", u"July"},
    {u"ao\u00FBt", u"August"}, {u"septembre", u"September"}, {u"octobre", u"October"},
    {u"novembre", u"November"}, {u"d\u00E9cembre", u"December"},
    // Short and mis-encoded forms
    {u"f\u017Dvr", u"Feb"}, {u"f\u00E9v", u"Feb"}, {u"fev", u"Feb"}, {u"avr", u"Apr"},
    {u"ao\u00FB", u"Aug"}, {u"ao\u017Et", u"Aug"}, {u"aou", u"Aug"}, {u"ago", u"Aug"},
    {u"d\u00E9c", u"Dec"}, {u"d\u017Dc", u"Dec"}, {u"dic", u"Dec"}, {u"juin", u"Jun"},
    {u"juil", u"Jul"}, {u"abr", u"apr"}, {u"marzo", u"mar"},
};

// German names come last: "Januar" and "Februar" are prefixes of the English names.
const TMonthWord kGermanMonthWords[] = {
    {u"M\u00E4rz", u"March"}, {u"MYE", u"May"},       {u"Juni", u"June"},
    {u"Juli", u"July"},       {u"Oktober", u"October"}, {u"Dezember", u"December"},
};

struct TDateState {
  bool initialized = false;
  int currentYear = 0;
  u16 preferred;
  u16 confirmed;
  bool dotFlag = true;
  // The lists keep their identity for the life of the process so that references handed
  // out stay valid; "dropping" a cache only empties it and marks it for rebuilding.
  bool formatsBuilt = false;
  TStringList formats;
  bool separatorsBuilt = false;
  TStringList separators;
};

TDateState& State() {
  static TDateState state;
  return state;
}

void Initialise(bool reset);

TDateState& Ready() {
  TDateState& st = State();
  if (!st.initialized) Initialise(false);
  return st;
}

// Start-up initialisation. On the first use a DefaultYear that a caller already wrote is
// kept; Reset() always takes it from the clock.
void Initialise(bool reset) {
  TDateState& st = State();
  st.initialized = true;
  st.formatsBuilt = false;
  st.formats.Clear();
  st.separatorsBuilt = false;
  st.separators.Clear();
  st.dotFlag = true;
  st.preferred.clear();
  st.confirmed.clear();
  st.currentYear = YearOf(Today());
  if (reset || TDateHelper::DefaultYear == 0) TDateHelper::DefaultYear = st.currentYear;
  const u16& shortDate = FormatSettings().ShortDateFormat;
  // A year-first locale starts with month-day-year: the year-first order is only ever
  // learnt from the data, where an eight-digit or four-digit leading year proves it.
  if (!shortDate.empty() && (shortDate[0] == u'Y' || shortDate[0] == u'y'))
    TDateHelper::SetPreferredDateFormat(u"M/D/Y");
  else
    TDateHelper::SetPreferredDateFormat(shortDate);
}

int IntDef(u16v s, int def) { return StrToIntDef(s, def); }

bool ReadsNonNegative(u16v s) {
  int32_t v = 0;
  return TryStrToInt(s, v) && v >= 0;
}

u16 ReplaceFirst(u16v s, u16v from, u16v to, bool ignoreCase = false) {
  return StringReplace(s, from, to, false, ignoreCase);
}

std::vector<u16> SplitAt(u16v s, char16_t sep) {
  std::vector<u16> parts;
  size_t start = 0;
  for (;;) {
    size_t p = s.find(sep, start);
    if (p == npos) {
      parts.emplace_back(s.substr(start));
      return parts;
    }
    parts.emplace_back(s.substr(start, p - start));
    start = p + 1;
  }
}

bool IsMonthAbbreviation(u16v s) {
  return TMatchHelper::Match(TDateHelper::MonthToEnglish(s), kMonthAbbreviations, true, false);
}

// Every blank becomes "/".
u16 BlanksToSlashes(u16v t) { return ReplaceAll(t, u" ", u"/"); }

bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

int CharClass(char16_t c) {
  if (IsDigit(c)) return 0;
  if (c == u' ' || c == u',' || c == u'-' || c == u'.' || c == u'/') return 1;
  return 2;
}

// Rules of the dot and blank shapes (the dot rule, then the three blank rules). They turn
// "12.31.2020", "Jan 15 2021", "15 Jan" and the like into slash-separated text.
u16 NormaliseDotsAndBlanks(u16 t, bool dotFlag) {
  // Dot rule.
  size_t dot = t.find(u'.');
  if (dot != npos && dot >= 1 && t.find(u'/') == npos && t.find(u',') == npos) {
    u16v first = u16v(t).substr(0, dot);
    if (IsMonthAbbreviation(first) || (IntDef(first, 99) < 13 && dotFlag)) {
      u16 rest = dot + 2 <= t.size() ? Trim(u16v(t).substr(dot + 2)) : u16();
      if (IntDef(rest, 0) < 32) t = ReplaceAll(t, u".", u"/");
    }
  }

  // Blank rule 1: "15 Jan", "15 01".
  size_t blank = t.find(u' ');
  if (blank != npos && blank >= 1 && t.find(u'/') == npos && t.find(u',') == npos) {
    u16v first = u16v(t).substr(0, blank);
    u16v rest = u16v(t).substr(blank + 1);
    if (IsMonthAbbreviation(rest) || IntDef(rest, 99) < 13) {
      size_t inner = rest.find(u' ');
      if (inner != npos && inner >= 1)
        t = BlanksToSlashes(t);
      else if (IntDef(first, 99) < 32)
        t = BlanksToSlashes(t);
    }
  }

  // Blank rule 2: "Jan 15 2021", "12 31 2020".
  blank = t.find(u' ');
  if (blank != npos && blank >= 1) {
    u16v first = u16v(t).substr(0, blank);
    u16v rest = u16v(t).substr(blank + 1);
    if (IsMonthAbbreviation(first) || IntDef(first, 99) < 13) {
      size_t inner = rest.find(u' ');
      if (inner != npos && IntDef(rest.substr(inner + 1), 0) > 0) t = BlanksToSlashes(t);
    }
  }

  // Blank rule 3: "Jan 15", "12 31", "31 12".
  blank = t.find(u' ');
  if (blank != npos && blank >= 1) {
    u16v first = u16v(t).substr(0, blank);
    u16v rest = u16v(t).substr(blank + 1);
    if ((IsMonthAbbreviation(first) || IntDef(first, 99) < 13) && IntDef(rest, 99) < 32)
      t = BlanksToSlashes(t);
    else if ((IsMonthAbbreviation(rest) || IntDef(rest, 99) < 13) && IntDef(first, 99) < 32)
      t = BlanksToSlashes(t);
  }

  // Whatever blank is left joins its neighbours.
  return ReplaceAll(t, u" ", u"");
}

}  // namespace

// ---------------------------------------------------------------------------------------
// ConvertDate

bool TDateHelper::ConvertDate(u16v s, TDate& aDate, u16v aDateFormat, int YearToUse) {
  TDateState& st = Ready();
  aDate = 0;
  u16 t = UpperCase(s);

  // A balance line carries a date-like amount or a date that is not a transaction's.
  if (Contains(t, u"BALANCE")) return false;
  if (YearToUse == 0) YearToUse = DefaultYear;
  const u16 order = aDateFormat.empty() ? st.preferred : u16(aDateFormat);

  // Time after the date: "12/31/2020 10:30", "2020-12-31T10:30:00". A text that begins
  // with a time has nothing before it and ends up empty.
  size_t colon = t.find(u':');
  if (colon != npos) {
    size_t b = npos;  // last blank or "T" before the colon
    for (size_t k = colon; k-- > 0;) {
      if (t[k] == u' ' || t[k] == u'T') {
        b = k;
        break;
      }
    }
    const size_t distance = b == npos ? colon + 1 : colon - b;
    if (distance <= 3) t.resize(b == npos ? 0 : b);
  }

  // Time-zone note such as "12/31/2020 (UTC+01:00) ...".
  size_t blank = t.find(u' ');
  if (blank != npos) {
    size_t paren = t.find(u'(', blank + 1);
    if (paren != npos && t.find(u"UTC", paren + 1) != npos) t.resize(blank);
  }

  for (int w = 0; w < 7; ++w) {
    t = ReplaceFirst(t, kWeekdays[w], u"", true);
    t = ReplaceFirst(t, kShortWeekdays[w], u"", true);
  }
  t = Trim(t);

  // A time inside the text (hh:mm:ss) leaves a blank behind.
  size_t p = t.find(u':');
  if (p != npos && p >= 2 && p + 5 < t.size() && t[p + 3] == u':' &&
      ReadsNonNegative(u16v(t).substr(p - 2, 2)) && ReadsNonNegative(u16v(t).substr(p + 1, 2)) &&
      ReadsNonNegative(u16v(t).substr(p + 4, 2))) {
    t = t.substr(0, p - 2) + u" " + t.substr(p + 6);
  }

  for (u16v zone : kTimeZones) t = ReplaceFirst(t, zone, u" ");
  t = ReplaceAll(t, u"#", u"");
  t = ReplaceFirst(t, u" - ", u"/");
  t = ReplaceFirst(t, u"-", u"/");
  t = ReplaceFirst(t, u"/ ", u"/");
  t = ReplaceFirst(t, u"ST", u"");  // 1st
  t = ReplaceAll(t, u"DE C", u"DEC");
  t = ReplaceFirst(t, u"DE ", u"");  // 15 de enero
  t = ReplaceFirst(t, u"ND", u"");   // 2nd
  t = ReplaceFirst(t, u"RD", u"", true);  // 3rd
  for (u16v th : {u16v(u"THURSDAY"), u16v(u"THUR"), u16v(u"THU"), u16v(u"TH")})
    t = ReplaceFirst(t, th, u"");
  t = ReplaceFirst(t, u"' ", u"/");  // Dec '20
  t = ReplaceFirst(t, u"'", u"/");
  t = ReplaceFirst(t, u"'", u"/");
  t = ReplaceAll(t, u"\u00C2", u"");  // UTF-8 no-break space read as a single-byte page
  t = ReplaceAll(t, u"\u00A0", u"");
  t = ReplaceAll(t, u"*", u"");
  t = ReplaceAll(t, u", ", u",");

  t = NormaliseDotsAndBlanks(std::move(t), st.dotFlag);

  // "Jan 5/Jan 10": the first date of a range within one month.
  size_t slash = t.find(u'/');
  if (slash != npos && slash >= 4 && slash <= 6 && slash + 3 < t.size() &&
      t.compare(slash + 1, 3, t, 0, 3) == 0 && IsMonthAbbreviation(u16v(t).substr(0, 3))) {
    t.resize(slash);
  }

  // Amounts are not dates: a currency sign or a plus before the first significant digit.
  {
    bool hasDigit = false;
    for (char16_t c : t) {
      if (c >= u'1' && c <= u'9') {
        hasDigit = true;
        break;
      }
      if (c == u'$' || c == u'+' || c == u'\u0080' || c == u'\u00A3' || c == u'\u00A4' ||
          c == u'\u00A5')
        return false;
    }
    if (!hasDigit) return false;
  }

  t = MonthToEnglish(t);

  // 15DEC2020 -> 15/DEC/2020.
  {
    u16 split;
    split.reserve(t.size() * 2);
    for (size_t k = 0; k < t.size(); ++k) {
      if (k > 0) {
        const int a = CharClass(t[k - 1]);
        const int b = CharClass(t[k]);
        if (a != b && a != 1 && b != 1) split += u'/';
      }
      split += t[k];
    }
    t = std::move(split);
  }

  if (t.find(u'.') != npos) {
    if (!st.dotFlag) return false;
    size_t d = t.find(u'.');
    if (LocateMonth(u16v(t).substr(0, d)) > 0) t[d] = u'/';
    if (t.find(u'.') == 2) t = ReplaceAll(t, u".", u"/");
  }

  t = ReplaceAll(t, u", ", u"/");
  t = ReplaceAll(t, u",", u"/");
  for (const u16& sep : GetDateSeparators()) {
    if (sep != u"/") t = ReplaceAll(t, sep, u"/");
  }

  // YYYYMMDD
  if (t.find(u'/') == npos && t.size() == 8) {
    int32_t y = 0;
    if (TryStrToInt(u16v(t).substr(0, 4), y) && y > 1900)
      t = t.substr(0, 4) + u"/" + t.substr(4, 2) + u"/" + t.substr(6, 2);
  }

  std::vector<u16> parts = SplitAt(t, u'/');
  if (parts.size() == 2) {
    if (YearToUse <= 0) return false;
    parts.push_back(IntToStr(YearToUse));
  }
  if (parts.size() != 3) {
    // Runs of digits: MMDDYY and MMDDYYYY in whatever order. A cut through a surrogate
    // pair cannot be a date.
    if (t.size() != 6 && t.size() != 8) return false;
    if (IsLowSurrogate(t[2]) || IsLowSurrogate(t[4])) return false;
    parts = {t.substr(0, 2), t.substr(2, 2), t.substr(4)};
  }

  // Try the orders, beginning with the one asked for.
  const TStringList& formats = GetDefaultDateFormats();
  const int n = formats.Count();
  int i0 = formats.IndexOf(order);
  if (i0 < 0) i0 = 0;
  bool monthByName = false;
  bool result = false;
  TDateTime date = 0;
  for (int k = 0; k < n && !result; ++k) {
    const int i = (i0 + k) % n;
    const u16& fmt = formats[i];
    std::vector<u16> items = SplitAt(fmt, u'/');
    if (items.size() != 3) continue;
    int di = -1, mi = -1, yi = -1;
    for (int j = 0; j < 3; ++j) {
      if (items[j].empty()) continue;
      const char16_t c = items[j][0];
      if (c == u'd' || c == u'D') di = j;
      if (c == u'm' || c == u'M') mi = j;
      if (c == u'y' || c == u'Y') yi = j;
    }
    if (di < 0 || mi < 0 || yi < 0) continue;

    const u16 dayPart = Trim(parts[di]);
    if (dayPart.size() > 2) continue;
    const int day = IntDef(dayPart, 0);
    if (day <= 0) continue;

    const u16 yearPart = Trim(parts[yi]);
    const int written =
        (yearPart.size() >= 1 && yearPart.size() <= 4) ? IntDef(yearPart, -1) : -1;
    if (written >= 9999 || written < 0) continue;
    int year = written;
    if (written <= 1901) {
      // Two-digit years: the window ends 30 years after the current year.
      if (written < 70) {
        if (!(written + 2000 < st.currentYear + 30)) continue;
      } else if (!(written + 1900 < st.currentYear + 30)) {
        continue;
      }
      if (written < 100) year = written < 50 ? written + 2000 : written + 1900;
    }

    const u16& monthPart = parts[mi];
    if (monthPart.empty()) continue;
    int32_t month = 0;
    if (!TryStrToInt(monthPart, month)) {
      month = LocateMonth(monthPart);
      monthByName = true;
    }
    if (month <= 0) continue;

    TDateTime value = 0;
    if (!TryEncodeDate(year, month, day, value)) {
      // 29 February of a year without one: the last day of that February, so the
      // transaction stays in its month.
      if (!(month == 2 && day == 29 && TryEncodeDate(year, 2, 28, value))) continue;
    }
    result = true;
    date = value;

    // Learning the file's order: only a day above 12 proves it, and only with a written
    // year that looks like a real statement year.
    if (day > 12 && day <= 31 && IntDef(t, 0) == 0 && !monthByName) {
      const int y = YearOf(Today());
      const bool separated = s.find(u'/') != u16v::npos || s.find(u'.') != u16v::npos ||
                             s.find(u'-') != u16v::npos;
      bool proves;
      if (separated)
        proves = written > 2000 || (written > y % 100 - 5 && written <= y % 100);
      else
        proves = written > 2000 && written < y + 100;
      if (proves) SetConfirmedDateFormat(fmt);
    }
  }

  if (result) aDate = date > 0 ? std::floor(date) + kNoon13 : date;
  return result;
}

bool TDateHelper::ConvertDate(u16v s, TDate& aDate, int YearToUse) {
  return ConvertDate(s, aDate, GetCurrentDateFormat(), YearToUse);
}

bool TDateHelper::IsDate(u16v s, bool /*ignorealphas*/) {
  TDate scratch = 0;
  return ConvertDate(s, scratch, 0);
}

// ---------------------------------------------------------------------------------------
// Dates in free text

bool TDateHelper::FindDate(u16v s, TDate& d1) {
  Ready();
  const u16 order = GetCurrentDateFormat();
  u16 rest(s);
  // Each round drops one word, so the loop ends.
  for (;;) {
    const size_t blank = rest.find(u' ');
    if (blank == npos) return ConvertDate(rest, d1, order, -1);
    const u16v w = u16v(rest).substr(0, blank);
    if ((!w.empty() && IsDigit(w[0])) || TMatchHelper::Match(w, kMonthStarts, false, true))
      return ConvertDate(rest, d1, order, -1);
    rest.erase(0, blank + 1);
  }
}

bool TDateHelper::FindDateRange(u16v s, TDate& d1, TDate& d2) {
  Ready();
  u16 t = UpperCase(s);
  const size_t from = t.find(u"FROM");
  if (from != npos) t = Trim(u16v(t).substr(from + 4));
  d1 = 0;
  d2 = 0;
  struct TRangeWord {
    u16v word;
    bool oneIsEnough;
  };
  const TRangeWord words[] = {
      {u"TO", true}, {u"THROUGH", false}, {u"THRU", false}, {u"-", false}, {u"AU", true}};
  for (const TRangeWord& rw : words) {
    const size_t p = t.find(rw.word);
    if (p == npos || p < 1) continue;
    // After the word, skip the blank that follows it; "-" may touch the second date.
    const size_t after = rw.word == u"-" ? p + 1 : p + rw.word.size() + 1;
    TDate a = 0, b = 0;
    const bool foundA = FindDate(u16v(t).substr(0, p), a);
    const bool foundB = after <= t.size() && FindDate(u16v(t).substr(after), b);
    if (rw.oneIsEnough && (foundA || foundB)) {
      d1 = foundA ? a : b;
      d2 = foundB ? b : a;
      return true;
    }
    if (foundA && foundB) {
      d1 = a;
      d2 = b;
      return true;
    }
  }
  return false;
}

bool TDateHelper::TwoDatesTogether(u16v s, u16& d1, u16& d2) {
  const std::vector<u16> words = SplitAt(s, u' ');
  if (words.size() != 4) return false;
  if (IntDef(words[0], 0) <= 0 || IntDef(words[2], 0) <= 0) return false;
  const u16 first = words[0] + u" " + words[1];
  const u16 second = words[2] + u" " + words[3];
  if (!IsDate(first) || !IsDate(second)) return false;
  d1 = first;
  d2 = second;
  return true;
}

// ---------------------------------------------------------------------------------------
// Month names

u16 TDateHelper::MonthToEnglish(u16v s) {
  u16 r(s);
  for (const TMonthWord& mw : kMonthWords) r = ReplaceFirst(r, mw.from, mw.to, true);
  if (!ContainsText(r, u"JANUARY")) r = ReplaceFirst(r, u"Januar", u"January", true);
  if (!ContainsText(r, u"FEBRUARY")) r = ReplaceFirst(r, u"Februar", u"February", true);
  for (const TMonthWord& mw : kGermanMonthWords) r = ReplaceFirst(r, mw.from, mw.to, true);
  return r;
}

int TDateHelper::LocateMonth(u16v s) {
  Ready();
  const u16 m = Trim(UpperCase(MonthToEnglish(s)));
  if (m.size() < 3) return 0;
  const TFormatSettings& fs = FormatSettings();
  for (int i = 0; i < 12; ++i) {
    if (StartsWith(UpperCase(kEnglishShortMonths[i]), m) ||
        StartsWith(UpperCase(kEnglishLongMonths[i]), m) ||
        StartsWith(UpperCase(fs.ShortMonthNames[i]), m) ||
        StartsWith(UpperCase(fs.LongMonthNames[i]), m))
      return i + 1;
  }
  return 0;
}

bool TDateHelper::HasMonth(u16v s) {
  const int m = LocateMonth(s);
  return m >= 1 && m <= 12;
}

// ---------------------------------------------------------------------------------------
// Orders and separators

const TStringList& TDateHelper::GetDefaultDateFormats() {
  TDateState& st = State();
  if (!st.formatsBuilt) {
    st.formats.SetCommaText(u"m/d/y,d/m/y,y/m/d");
    st.formatsBuilt = true;
  }
  return st.formats;
}

const TStringList& TDateHelper::GetDateSeparators() {
  TDateState& st = Ready();
  if (!st.separatorsBuilt) {
    st.separators.Clear();
    auto add = [&st](char16_t c) {
      if (c == 0) return;
      const u16 sep(1, c);
      for (const u16& have : st.separators)
        if (have == sep) return;
      st.separators.Add(sep);
    };
    add(FormatSettings().DateSeparator);
    add(u'/');
    add(u'-');
    if (st.dotFlag) add(u'.');
    add(u'\'');
    st.separatorsBuilt = true;
  }
  return st.separators;
}

u16 TDateHelper::GetDateFormatByIndex(int i, const TStringList* list) {
  const TStringList& l = list ? *list : GetDefaultDateFormats();
  if (i < 0) i = 0;
  if (i >= l.Count()) return u16();
  return l[i];
}

int TDateHelper::GetDateFormatIndex(u16v aShortDateFormat) {
  TDateState& st = Ready();
  u16 f(aShortDateFormat);
  if (f.empty()) f = Trim(st.preferred);
  if (f.empty()) return -1;
  const char16_t first = AsciiLowerCase(f.substr(0, 1))[0];
  const TStringList& formats = GetDefaultDateFormats();
  for (int i = 0; i < formats.Count(); ++i) {
    if (!formats[i].empty() && formats[i][0] == first) return i;
  }
  return -1;
}

u16 TDateHelper::GetCurrentDateFormat() {
  return GetDateFormatByIndex(GetDateFormatIndex(u""), &GetDefaultDateFormats());
}

u16 TDateHelper::NormalizeDateFormat(u16v s) {
  u16 r;
  for (char16_t c : s) {
    if (c == u'"') continue;
    if (c == u'D' || c == u'd' || c == u'M' || c == u'm' || c == u'Y' || c == u'y') {
      r += c;
    } else {
      r += u'"';
      r += c;
      r += u'"';
    }
  }
  return r;
}

// ---------------------------------------------------------------------------------------
// State

u16 TDateHelper::PreferredDateFormat() { return Ready().preferred; }
u16 TDateHelper::ConfirmedDateFormat() { return Ready().confirmed; }
int TDateHelper::CurrentYear() { return Ready().currentYear; }
bool TDateHelper::IsDotConsideredAsSeparator() { return Ready().dotFlag; }

void TDateHelper::SetPreferredDateFormat(u16v s) {
  TDateState& st = Ready();
  st.preferred = GetDateFormatByIndex(GetDateFormatIndex(s));
  st.confirmed = st.preferred;
}

void TDateHelper::SetConfirmedDateFormat(u16v s) {
  TDateState& st = Ready();
  if (st.confirmed != s) st.confirmed = u16(s);
}

void TDateHelper::SetConfirmedAsPreferredDateFormat() {
  TDateState& st = Ready();
  st.preferred = st.confirmed;
}

bool TDateHelper::RescanNeeded() {
  TDateState& st = Ready();
  return GetDateFormatIndex(st.preferred) != GetDateFormatIndex(st.confirmed);
}

void TDateHelper::ConsiderDotAsSeparator(bool value) {
  TDateState& st = Ready();
  st.dotFlag = value;
  st.separatorsBuilt = false;
  st.separators.Clear();
}

void TDateHelper::InitCurrentYear() { Ready().currentYear = YearOf(Today()); }

void TDateHelper::SetCurrentYear(int y) { Ready().currentYear = y; }

void TDateHelper::Reset() { Initialise(true); }

}  // namespace moravex
