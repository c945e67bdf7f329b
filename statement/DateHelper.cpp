#include "statement/DateHelper.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/CharPresence.h"
#include "platform/Clock.h"
#include "platform/FormatSettings.h"
#include "platform/NumberText.h"
#include "statement/DateHelperCaches.h"
#include "statement/DateHelperMonths.h"
#include "statement/DateHelperShape.h"
#include "statement/DateHelperState.h"
#include "statement/DateHelperTables.h"
#include "statement/MatchHelper.h"

namespace moravex {

// The recogniser's rules. Its state (orders, separators, current year) lives in
// DateHelperState and is set up beside its members in DateHelperSettings, its word tables
// in DateHelperTables, the month names in DateHelperMonths and its memories in
// DateHelperCaches.
using date_recogniser::DigitMeetsLetter;
using date_recogniser::IsDigitUnit;
using date_recogniser::IsNoDate;
using date_recogniser::IsMonthAbbreviationOf;
using date_recogniser::kMonthStarts;
using date_recogniser::kDe;
using date_recogniser::kNd;
using date_recogniser::kOrdinalTh;
using date_recogniser::kRd;
using date_recogniser::kSt;
using date_recogniser::kShortWeekdays;
using date_recogniser::kTimeZones;
using date_recogniser::kWeekdays;
using date_recogniser::MayHold;
using date_recogniser::MayStillBeDate;
using date_recogniser::NoDigitSeparator;
using date_recogniser::MonthToEnglishIn;
using date_recogniser::TDateState;
using date_recogniser::TLetterPairs;
using date_recogniser::TWord;

namespace {

constexpr size_t npos = u16::npos;

// A date that the recogniser returns carries 13:00, so that a shift of the time zone by
// up to eleven hours either way (as some finance programs apply on import) keeps the day.
constexpr double kNoon13 = 780.0 / 1440.0;

int IntDef(u16v s, int def) { return StrToIntDef(s, def); }

bool ReadsNonNegative(u16v s) {
  int32_t v = 0;
  return TryStrToInt(s, v) && v >= 0;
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

// ---------------------------------------------------------------------------------------
// The recogniser runs on every field of every row of a statement, so it edits one buffer
// in place (TextUtils' ...In helpers) instead of building a new string for each of its
// many small rewrites, and skips the rewrites that cannot apply to the text at hand.

// Every blank becomes "/".
void BlanksToSlashes(u16& t) { ReplaceCharIn(t, u' ', u'/'); }

// Rules of the dot and blank shapes (the dot rule, then the three blank rules). They turn
// "12.31.2020", "Jan 15 2021", "15 Jan" and the like into slash-separated text.
void NormaliseDotsAndBlanks(u16& t, bool dotFlag) {
  // Dot rule.
  size_t dot = t.find(u'.');
  if (dot != npos && dot >= 1 && t.find(u'/') == npos && t.find(u',') == npos) {
    u16v first = u16v(t).substr(0, dot);
    if (IsMonthAbbreviationOf(first) || (IntDef(first, 99) < 13 && dotFlag)) {
      u16v rest = dot + 2 <= t.size() ? TrimView(u16v(t).substr(dot + 2)) : u16v();
      if (IntDef(rest, 0) < 32) ReplaceCharIn(t, u'.', u'/');
    }
  }

  // Blank rule 1: "15 Jan", "15 01".
  size_t blank = t.find(u' ');
  if (blank != npos && blank >= 1 && t.find(u'/') == npos && t.find(u',') == npos) {
    u16v first = u16v(t).substr(0, blank);
    u16v rest = u16v(t).substr(blank + 1);
    if (IsMonthAbbreviationOf(rest) || IntDef(rest, 99) < 13) {
      size_t inner = rest.find(u' ');
      if (inner != npos && inner >= 1)
        BlanksToSlashes(t);
      else if (IntDef(first, 99) < 32)
        BlanksToSlashes(t);
    }
  }

  // Blank rule 2: "Jan 15 2021", "12 31 2020".
  blank = t.find(u' ');
  if (blank != npos && blank >= 1) {
    u16v first = u16v(t).substr(0, blank);
    u16v rest = u16v(t).substr(blank + 1);
    if (IsMonthAbbreviationOf(first) || IntDef(first, 99) < 13) {
      size_t inner = rest.find(u' ');
      if (inner != npos && IntDef(rest.substr(inner + 1), 0) > 0) BlanksToSlashes(t);
    }
  }

  // Blank rule 3: "Jan 15", "12 31", "31 12".
  blank = t.find(u' ');
  if (blank != npos && blank >= 1) {
    u16v first = u16v(t).substr(0, blank);
    u16v rest = u16v(t).substr(blank + 1);
    if ((IsMonthAbbreviationOf(first) || IntDef(first, 99) < 13) && IntDef(rest, 99) < 32)
      BlanksToSlashes(t);
    else if ((IsMonthAbbreviationOf(rest) || IntDef(rest, 99) < 13) && IntDef(first, 99) < 32)
      BlanksToSlashes(t);
  }

  // Whatever blank is left joins its neighbours.
  RemoveCharIn(t, u' ');
}

// Splits a date order such as "m/d/y" into its three items; false for any other count.
bool SplitOrder(u16v fmt, u16v (&items)[3]) {
  size_t start = 0;
  for (int j = 0; j < 3; ++j) {
    const size_t p = fmt.find(u'/', start);
    if (j < 2) {
      if (p == npos) return false;
      items[j] = fmt.substr(start, p - start);
      start = p + 1;
    } else {
      if (p != npos) return false;
      items[j] = fmt.substr(start);
    }
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// ConvertDate

namespace {

// Plain numbers ("-123.45", "2500.00", "20201231") are what the date test sees most after
// dates. Of all the rewrites only two touch them: the first "-" becomes "/", and with dots
// allowed the dot becomes "/" (through the dot rule, the month test or the separators,
// whichever comes first), so they go straight to reading the parts. That holds while no
// separator is a digit. A leading minus leaves an empty first part, which no order reads
// as a day, a month or a year: such a text is no date.
enum class TPlain { No, NotADate, Read };

TPlain PlainNumber(u16v s, bool dotFlag, u16& t) {
  size_t i = 0;
  const bool minus = !s.empty() && s[0] == u'-';
  if (minus) ++i;
  const size_t digits = i;
  while (i < s.size() && IsDigitUnit(s[i])) ++i;
  if (i == digits) return TPlain::No;
  const size_t dot = i;
  if (i < s.size() && minus) {
    // A signed amount with decimal and thousands marks ("-1.234,56"): whatever the marks
    // become, the minus becomes the first "/" and leaves the first part empty.
    const bool marked = std::all_of(s.begin() + static_cast<std::ptrdiff_t>(i), s.end(),
                                     [](char16_t c) { return IsDigitUnit(c) || c == u'.' || c == u','; });
    if (marked && NoDigitSeparator()) return TPlain::NotADate;
  }
  if (i < s.size()) {
    if (s[i] != u'.') return TPlain::No;
    const size_t fraction = ++i;
    while (i < s.size() && IsDigitUnit(s[i])) ++i;
    if (i == fraction || i != s.size()) return TPlain::No;
  }
  if (!NoDigitSeparator()) return TPlain::No;
  if (minus) return TPlain::NotADate;
  t.assign(s);
  if (dot < s.size()) {
    if (!dotFlag) return TPlain::NotADate;
    t[dot] = u'/';
  }
  return TPlain::Read;
}

// An amount with thousands marks ("2.455,76", "1,234.56", "1.234.567,89"): runs of digits
// parted by single dots and commas. Nothing on the way acts on such a text but the dot rule
// and the turning of dots, commas and date separators into "/" (while no separator is a
// digit): every mark becomes "/", or a dot is left while dots may not separate and the text
// is refused. With three "/" or more no date reads (see MayStillBeDate). With two, the middle
// run is the day (m/d/y) or the month (d/m/y, y/m/d): a run of three to nine digits worth
// more than 12 is neither.
bool GroupedAmount(u16v s) {
  size_t marks = 0;
  size_t run = 0;  // where the current run of digits began
  u16v middle;
  for (size_t k = 0;; ++k) {
    if (k < s.size() && IsDigitUnit(s[k])) continue;
    if (k == run) return false;
    if (k == s.size()) break;
    if (s[k] != u'.' && s[k] != u',') return false;
    if (++marks == 2) middle = s.substr(run, k - run);
    run = k + 1;
  }
  if (marks < 2) return false;
  if (marks == 2 && (middle.size() < 3 || middle.size() > 9 || StrToIntDef(middle, 0) <= 12)) return false;
  return NoDigitSeparator();
}

// An amount with a decimal comma and no thousands marks ("193,75", "0,50"): a run of digits
// A, a comma, a run of digits B. Of all the rewrites only the turning of the comma into "/"
// acts on it (no other rule finds a letter, blank, dot, dash, colon or sign, and no date
// separator is a digit or a comma left to act), so the parts read are A, B and the year given
// to a date without one, written out. Whatever the order, the day is one of them and the
// month another. With that year at 100 or more its text has three digits or more: no day,
// and no month (above 12). So the day is A or B, and with it the month is B, or A or the
// year. Let A have at most nine digits, so that it reads as a number, and be 0 or above 31:
// as a day A is none (a day is 1 to 31, and the 29 February rule also needs 29), and with B
// the day, the month is A or the year, both 0 or above 12: no month. Such a text is no date.
bool CommaAmount(u16v s, int YearToUse) {
  size_t comma = 0;
  while (comma < s.size() && comma <= 9 && IsDigitUnit(s[comma])) ++comma;
  if (comma == 0 || comma > 9 || comma + 1 >= s.size() || s[comma] != u',') return false;
  for (size_t k = comma + 1; k < s.size(); ++k)
    if (!IsDigitUnit(s[k])) return false;
  if (YearToUse < 100) return false;
  const int a = StrToIntDef(s.substr(0, comma), -1);
  return (a == 0 || a > 31) && NoDigitSeparator();
}

// The letters of the words that the rewrites may drop from a text that holds the letters
// `have` (A-Z, one bit each): weekdays, time zones, ordinal endings and "de ". A word is only
// dropped from a text that holds all of its letters, and dropping never adds a letter, so no
// other letter is ever removed ("de c" becoming "dec" removes a blank only).
uint32_t DroppableLetters(uint32_t have) {
  uint32_t m = 0;
  const auto add = [&](const TWord& w) { m |= MayHold(have, w) ? w.letters : 0; };
  for (const TWord& w : kWeekdays) add(w);
  for (const TWord& w : kShortWeekdays) add(w);
  for (const TWord& w : kTimeZones) add(w);
  for (const TWord& w : kOrdinalTh) add(w);
  for (const TWord& w : {kSt, kDe, kNd, kRd}) add(w);
  return m;
}

// A number of three digits or more after words: "CHECK 1001", "SCHECK NR. 1001", "NON-BANK
// FEE 250", "OVERDRAFT FEE FOR ITEM #123456". s is L followed by D: D, the only digits of s,
// ends it and has three digits or more; L (not empty) holds only ASCII letters, blanks, dots,
// commas, dashes, "#" and "*". What the rewrites make of it:
// - no digit is written (month words become English names, all letters; no separator is a
//   digit), and none is removed but by the range cut, which cuts at a "/" and so drops D
//   whole: the text, left without a significant digit, is refused as an amount;
// - so D stays one run at the end. Before it stand what is left of L: letters, "/" and dots.
//   Blanks go or become "/", commas and dashes become "/" (a second dash stays or becomes
//   one), "#" and "*" go, and a dot becomes "/", refuses the text, or stays. Where a letter
//   meets D a "/" is written between them.
// The text read is then D alone; or it has three "/" or more: no date (see MayStillBeDate);
// or it has none, and its six or eight units are cut into pieces of two, two and the rest:
// the first holds a unit of L, no digit, so it reads as no number and, being two units, as no
// month name (they take three), and every order reads all three pieces; or its parts are
// parts of L (some may be empty), D last, and with one "/" the year given to a date without
// one, written out. The day of every order is one of them, and none is a day: a part of L
// reads as no number (it holds no digit, "$" nor sign but a dash), D is longer than two
// units, and so is the year written out unless the year given is 1 to 99. D alone has no
// "/": with neither six nor eight digits it has no date's shape. With six or eight it may read
// as one, so L must keep a unit: a letter that no word the rewrites may drop holds
// (DroppableLetters) is never removed, and month words are rewritten into words that are
// never empty.
bool NumberAfterWords(u16v s, int YearToUse) {
  size_t d = s.size();
  while (d > 0 && IsDigitUnit(s[d - 1])) --d;
  const size_t digits = s.size() - d;
  if (d == 0 || digits < 3) return false;
  uint32_t letters = 0;
  for (size_t k = d; k-- > 0;) {
    const char16_t c = s[k];
    const char16_t u = AsciiUpperChar(c);
    if (u >= u'A' && u <= u'Z')
      letters |= 1u << (u - u'A');
    else if (c != u' ' && c != u'.' && c != u',' && c != u'-' && c != u'#' && c != u'*')
      return false;
  }
  if ((digits == 6 || digits == 8) && (letters & ~DroppableLetters(letters)) == 0) return false;
  return (YearToUse < 1 || YearToUse > 99) && NoDigitSeparator();
}

// The slash-separated text cut into its three parts, as views of t (which must not change
// while they are used) or of yearText, where the year given to a date without one is written
// out. False when the text has no date's shape.
bool SplitDateParts(u16& t, int YearToUse, u16v (&parts)[3], u16& yearText) {
  // YYYYMMDD
  if (t.find(u'/') == npos && t.size() == 8) {
    int32_t y = 0;
    if (TryStrToInt(u16v(t).substr(0, 4), y) && y > 1900) {
      t.insert(6, 1, u'/');
      t.insert(4, 1, u'/');
    }
  }

  const size_t slashes = static_cast<size_t>(std::count(t.begin(), t.end(), u'/'));
  if (slashes == 1 || slashes == 2) {
    const size_t s1 = t.find(u'/');
    parts[0] = u16v(t).substr(0, s1);
    if (slashes == 1) {
      if (YearToUse <= 0) return false;
      parts[1] = u16v(t).substr(s1 + 1);
      yearText = IntToStr(YearToUse);
      parts[2] = yearText;
    } else {
      const size_t s2 = t.find(u'/', s1 + 1);
      parts[1] = u16v(t).substr(s1 + 1, s2 - s1 - 1);
      parts[2] = u16v(t).substr(s2 + 1);
    }
    return true;
  }
  // Runs of digits: MMDDYY and MMDDYYYY in whatever order. A cut through a surrogate pair
  // cannot be a date.
  if (t.size() != 6 && t.size() != 8) return false;
  if (IsLowSurrogate(t[2]) || IsLowSurrogate(t[4])) return false;
  parts[0] = u16v(t).substr(0, 2);
  parts[1] = u16v(t).substr(2, 2);
  parts[2] = u16v(t).substr(4);
  return true;
}

// Whether a date read in an order proves that order: only a day above 12 proves it (the
// caller's test), and only with a written year that looks like a real statement year.
bool ProvesOrder(const date_recogniser::TOrderProof& proof) {
  if (proof.FormatIndex < 0) return false;
  // The clock is read only where the answer depends on it.
  const int y = YearOf(Today());
  if (proof.Separated)
    return proof.WrittenYear > 2000 || (proof.WrittenYear > y % 100 - 5 && proof.WrittenYear <= y % 100);
  return proof.WrittenYear > 2000 && proof.WrittenYear < y + 100;
}

// Teaches the recogniser the order a date proved, if it proved one. Most dates of a file read
// in the order it has already learnt, and then there is nothing to teach whatever the clock
// says: the clock is not read.
void LearnOrder(const date_recogniser::TOrderProof& proof, const TDateState& st) {
  if (proof.FormatIndex < 0) return;
  const u16& order = TDateHelper::GetDefaultDateFormats()[proof.FormatIndex];
  if (order != st.confirmed && ProvesOrder(proof)) TDateHelper::SetConfirmedDateFormat(order);
}

// The last stage of ConvertDate: the text, slash-separated by now, read as day, month and
// year in the orders to try. Proof receives what the date read may prove about the file's
// order; the caller teaches it (LearnOrder).
bool ReadDateParts(u16& t, u16v s, u16v order, int YearToUse, TDateState& st, TDate& aDate,
                   date_recogniser::TOrderProof& proof) {
  u16v parts[3];
  u16 yearText;
  if (!SplitDateParts(t, YearToUse, parts, yearText)) return false;

  // Try the orders, beginning with the one asked for.
  const TStringList& formats = TDateHelper::GetDefaultDateFormats();
  const int n = formats.Count();
  int i0 = formats.IndexOf(order);
  if (i0 < 0) i0 = 0;
  bool monthByName = false;
  bool result = false;
  TDateTime date = 0;
  for (int k = 0; k < n && !result; ++k) {
    const int i = (i0 + k) % n;
    const u16& fmt = formats[i];
    u16v items[3];
    if (!SplitOrder(fmt, items)) continue;
    int di = -1, mi = -1, yi = -1;
    for (int j = 0; j < 3; ++j) {
      if (items[j].empty()) continue;
      const char16_t c = items[j][0];
      if (c == u'd' || c == u'D') di = j;
      if (c == u'm' || c == u'M') mi = j;
      if (c == u'y' || c == u'Y') yi = j;
    }
    if (di < 0 || mi < 0 || yi < 0) continue;

    const u16v dayPart = TrimView(parts[di]);
    if (dayPart.size() > 2) continue;
    const int day = IntDef(dayPart, 0);
    if (day <= 0) continue;

    const u16v yearPart = TrimView(parts[yi]);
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

    const u16v monthPart = parts[mi];
    if (monthPart.empty()) continue;
    int32_t month = 0;
    if (!TryStrToInt(monthPart, month)) {
      month = TDateHelper::LocateMonth(monthPart);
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

    // Learning the file's order: only a day above 12 can prove it (see ProvesOrder).
    if (day > 12 && day <= 31 && IntDef(t, 0) == 0 && !monthByName) {
      const bool separated = s.find(u'/') != u16v::npos || s.find(u'.') != u16v::npos ||
                             s.find(u'-') != u16v::npos;
      proof = {i, written, separated};
    }
  }

  if (result) aDate = date > 0 ? std::floor(date) + kNoon13 : date;
  return result;
}

// Drops or replaces the first occurrence of a table word in the upper-cased working text,
// skipping at once the words whose letters, or whose first two letters side by side, the
// text lacks. Up to the month names every rewrite either keeps the length and writes no
// letter, or shortens the text, so the letter pairs are rebuilt whenever they could have
// changed.
class TWordDropper {
 public:
  TWordDropper(u16& t, uint32_t letters) : FText(t), FLetters(letters) {}
  bool May(const TWord& w) { return MayHold(FLetters, w) && FPairs.May(FText, w.text); }
  void Drop(const TWord& w, u16v to) {
    if (May(w)) ReplaceFirstIn(FText, w.text, to);
  }
  bool AnyLetter() const { return FLetters != 0; }

 private:
  u16& FText;
  uint32_t FLetters;
  TLetterPairs FPairs;
};

// Times, time-zone names and notes, and weekdays go; a time inside the text leaves a blank.
void DropTimesAndWeekdays(u16& t, TPresent& present, TWordDropper& words) {
  // Time after the date: "12/31/2020 10:30", "2020-12-31T10:30:00". A text that begins
  // with a time has nothing before it and ends up empty.
  if (const size_t colon = present.Has(u':') ? t.find(u':') : npos; colon != npos) {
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
  if (present.Has(u'(')) {
    size_t blank = t.find(u' ');
    if (blank != npos) {
      size_t paren = t.find(u'(', blank + 1);
      if (paren != npos && t.find(u"UTC", paren + 1) != npos) t.resize(blank);
    }
  }

  if (words.AnyLetter()) {
    for (int w = 0; w < 7; ++w) {
      words.Drop(kWeekdays[w], u"");
      words.Drop(kShortWeekdays[w], u"");
    }
  }
  TrimIn(t);

  // A time inside the text (hh:mm:ss) leaves a blank behind.
  if (present.Has(u':')) {
    size_t p = t.find(u':');
    if (p != npos && p >= 2 && p + 5 < t.size() && t[p + 3] == u':' &&
        ReadsNonNegative(u16v(t).substr(p - 2, 2)) &&
        ReadsNonNegative(u16v(t).substr(p + 1, 2)) &&
        ReadsNonNegative(u16v(t).substr(p + 4, 2))) {
      t.replace(p - 2, 8, u" ");
      present.Add(u' ');
    }
  }

  if (words.AnyLetter()) {
    for (const TWord& zone : kTimeZones) words.Drop(zone, u" ");
    present.Add(u' ');
  }
}

// Marks around the parts go or become "/": "#", the first dash, ordinal endings ("1st",
// "2nd"), "de" ("15 de enero"), apostrophes ("Dec '20"), no-break spaces, "*", ", ".
void DropMarksAndOrdinals(u16& t, TPresent& present, TWordDropper& words) {
  if (present.Has(u'#')) RemoveCharIn(t, u'#');
  if (present.Has(u'-')) {
    ReplaceFirstIn(t, u" - ", u"/");
    ReplaceFirstIn(t, u"-", u"/");
    present.Add(u'/');
  }
  if (present.Has(u' ')) ReplaceFirstIn(t, u"/ ", u"/");
  if (words.AnyLetter()) {
    static constexpr TWord kDeC = u"DE C";
    words.Drop(kSt, u"");  // 1st
    if (words.May(kDeC)) ReplaceAllIn(t, kDeC.text, u"DEC");
    words.Drop(kDe, u"");  // 15 de enero
    words.Drop(kNd, u"");  // 2nd
    words.Drop(kRd, u"");  // 3rd
    for (const TWord& th : kOrdinalTh) words.Drop(th, u"");
  }
  if (present.Has(u'\'')) {
    ReplaceFirstIn(t, u"' ", u"/");  // Dec '20
    ReplaceFirstIn(t, u"'", u"/");
    ReplaceFirstIn(t, u"'", u"/");
  }
  if (present.other) {
    RemoveCharIn(t, u'\u00C2');  // UTF-8 no-break space read as a single-byte page
    RemoveCharIn(t, u'\u00A0');
  }
  if (present.Has(u'*')) RemoveCharIn(t, u'*');
  if (present.Has(u',')) ReplaceAllIn(t, u", ", u",");
}

// 15DEC2020 -> 15/DEC/2020: a "/" wherever digits and other text meet without a
// separator between them.
void SeparateDigitsFromLetters(u16& t) {
  bool split = false;
  for (size_t k = 1; k < t.size() && !split; ++k) split = DigitMeetsLetter(t[k - 1], t[k]);
  if (!split) return;
  thread_local u16 out;
  out.clear();
  for (size_t k = 0; k < t.size(); ++k) {
    if (k > 0 && DigitMeetsLetter(t[k - 1], t[k])) out += u'/';
    out += t[k];
  }
  t.swap(out);
}

// The way of ConvertDate for a text that is not a plain number: t holds the text
// upper-cased, present and letters what it holds.
bool ConvertWords(u16& t, TPresent& present, uint32_t letters, u16v s, u16v order, int YearToUse,
                  TDateState& st, TDate& aDate, date_recogniser::TOrderProof& proof) {
  TWordDropper words(t, letters);
  DropTimesAndWeekdays(t, present, words);
  DropMarksAndOrdinals(t, present, words);

  // Those rules act on dots and blanks only ('.' is never written on the way).
  if (present.Has(u'.') || present.Has(u' ')) NormaliseDotsAndBlanks(t, st.dotFlag);

  // "Jan 5/Jan 10": the first date of a range within one month.
  size_t slash = t.find(u'/');
  if (slash != npos && slash >= 4 && slash <= 6 && slash + 3 < t.size() &&
      t.compare(slash + 1, 3, t, 0, 3) == 0 && IsMonthAbbreviationOf(u16v(t).substr(0, 3))) {
    t.resize(slash);
  }

  if (IsNoDate(t)) return false;
  if (date_recogniser::EarlyRefusal() && !MayStillBeDate(t, YearToUse)) return false;
  MonthToEnglishIn(t);
  SeparateDigitsFromLetters(t);

  if (t.find(u'.') != npos) {
    if (!st.dotFlag) return false;
    size_t d = t.find(u'.');
    if (TDateHelper::LocateMonth(u16v(t).substr(0, d)) > 0) t[d] = u'/';
    if (t.find(u'.') == 2) ReplaceCharIn(t, u'.', u'/');
  }

  ReplaceAllIn(t, u", ", u"/");
  ReplaceCharIn(t, u',', u'/');
  for (const u16& sep : TDateHelper::GetDateSeparators()) {
    if (sep == u"/") continue;
    // No rewrite writes these three, so the text holds them only if it did at the start.
    if ((sep == u"-" || sep == u"." || sep == u"'") && !present.Has(sep[0])) continue;
    ReplaceAllIn(t, sep, u"/");
  }

  return ReadDateParts(t, s, order, YearToUse, st, aDate, proof);
}

// ConvertDate for a text that is not a plain number: t holds the text upper-cased, present
// and letters what it holds.
bool ConvertNotPlain(u16& t, TPresent& present, uint32_t letters, u16v s, u16v order, int YearToUse,
                     TDateState& st, TDate& aDate, date_recogniser::TOrderProof& proof) {
  // The words of a statement's descriptions come back row after row, and most take the
  // whole way below only to be refused. A refusal teaches the recogniser nothing, so it is
  // remembered (see TRefusalCache) and the text is refused again at once. A text without
  // letters (a numeric date, a number) skips most of that way and is not worth remembering.
  thread_local date_recogniser::TRefusalCache refusals;
  thread_local u16 key;
  const bool remember = letters != 0;
  if (remember && refusals.Refused(st.generation, s, YearToUse, key)) return false;
  const bool result = ConvertWords(t, present, letters, s, order, YearToUse, st, aDate, proof);
  if (remember && !result) refusals.Remember(key);
  return result;
}

}  // namespace

bool& date_recogniser::EarlyRefusal() {
  thread_local bool on = true;
  return on;
}

namespace {

// The answers ConvertDate remembers (see TConversionMemo), one memory per thread.
date_recogniser::TConversionMemo& Memo() {
  thread_local date_recogniser::TConversionMemo memo;
  return memo;
}

}  // namespace

TDateHelper::TRefusalStamp TDateHelper::RefusalStamp() {
  const TDateState& st = Ready();
  // Asked for row after row: the stamp is made again only when the state may have changed
  // (every change of the state bumps the generation; the rest is read here).
  thread_local TRefusalStamp last;
  thread_local uint64_t lastGeneration = 0;
  const uint64_t settings = FormatSettingsVersion();
  if (lastGeneration != st.generation || last.Settings != settings || last.DefaultYear != DefaultYear ||
      last.EarlyRefusal != date_recogniser::EarlyRefusal() || lastGeneration == 0) {
    const TStringList& separators = GetDateSeparators();
    last = {st.dotFlag, date_recogniser::EarlyRefusal(), DefaultYear, st.currentYear, settings, {}};
    for (const u16& separator : separators) last.Separators += separator;
    lastGeneration = st.generation;
  }
  return last;
}

bool TDateHelper::KnownRefusal(u16v s) {
  const TDateState& st = Ready();
  return Memo().RefusedLast(st.generation, s, DefaultYear);
}

bool TDateHelper::ConvertDate(u16v s, TDate& aDate, u16v aDateFormat, int YearToUse) {
  TDateState& st = Ready();
  aDate = 0;
  // Every date has a digit 1-9, and the text keeps it to the test for one below: case
  // mapping makes no digit, and no rewrite on the way inserts one. A text without (a
  // payee, a word) is therefore no date, and is answered here without the work.
  if (!HoldsDayDigit(s)) return false;
  if (YearToUse == 0) YearToUse = DefaultYear;
  // Nothing below changes the preferred order, so a view of it is enough.
  const u16v order = aDateFormat.empty() ? u16v(st.preferred) : aDateFormat;

  // One buffer per thread, reused from call to call.
  thread_local u16 t;
  date_recogniser::TConversionMemo::TAnswer answer;
  switch (PlainNumber(s, st.dotFlag, t)) {
    case TPlain::NotADate:
      return false;
    case TPlain::Read:
      answer.Result = ReadDateParts(t, s, order, YearToUse, st, aDate, answer.Proof);
      LearnOrder(answer.Proof, st);
      return answer.Result;
    case TPlain::No:
      if (date_recogniser::EarlyRefusal() &&
          (GroupedAmount(s) || CommaAmount(s, YearToUse) || NumberAfterWords(s, YearToUse)))
        return false;
      break;
  }

  // Any other text takes the way of rewrites, which costs: the same text asked again in the
  // same order gets the same answer while nothing that decides it changed (see
  // TConversionMemo), and what the date proved is taught again.
  date_recogniser::TConversionMemo& memo = Memo();
  if (const auto* known = memo.Find(st.generation, s, order, YearToUse)) {
    LearnOrder(known->Proof, st);
    aDate = known->Date;
    return known->Result;
  }
  // Most descriptions are refused on their shape alone, before any rewrite. A refusal teaches
  // nothing; a longer one is remembered all the same, for the row that asks again.
  if (date_recogniser::EarlyRefusal() && date_recogniser::RefusedAsGiven(s, YearToUse)) {
    if (s.size() > date_recogniser::TConversionMemo::kLongest) memo.Remember(s, order, YearToUse, answer);
    return false;
  }
  t.assign(s);
  UpperCaseIn(t);
  TPresent present(t);
  // The words below are all letters; a text without them (the usual numeric date, an
  // amount) skips their searches. Removing text never adds a letter.
  const uint32_t letters = present.Letters();
  // A balance line carries a date-like amount or a date that is not a transaction's.
  static constexpr TWord kBalance = u"BALANCE";
  if (!MayHold(letters, kBalance) || t.find(kBalance.text) == npos)
    answer.Result = ConvertNotPlain(t, present, letters, s, order, YearToUse, st, aDate, answer.Proof);
  answer.Date = aDate;
  memo.Remember(s, order, YearToUse, answer);
  LearnOrder(answer.Proof, st);
  return answer.Result;
}

bool TDateHelper::ConvertDate(u16v s, TDate& aDate, int YearToUse) {
  // GetCurrentDateFormat without the copy: the orders are built once and only Reset drops
  // them, so the view stays valid through the conversion. Past the list it is empty, as
  // GetDateFormatByIndex gives it, and the preferred order is taken.
  const int i = std::max(GetDateFormatIndex(u""), 0);
  const TStringList& formats = GetDefaultDateFormats();
  return ConvertDate(s, aDate, i < formats.Count() ? u16v(formats[i]) : u16v(), YearToUse);
}

bool TDateHelper::HoldsDayDigit(u16v s) {
  const size_t n = s.size();
#if defined(__SSE2__)
  // Eight units at a time (the last eight as one block, over units already seen): a unit is
  // a digit 1-9 when, less '1', it is at most 8 unsigned; a saturated subtraction of 8
  // leaves exactly those at zero.
  if (n >= 8) {
    const __m128i one = _mm_set1_epi16(u'1');
    const __m128i eight = _mm_set1_epi16(8);
    const __m128i zero = _mm_setzero_si128();
    const auto holds = [&](size_t i) {
      const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
      return _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(units, one), eight), zero)) != 0;
    };
    for (size_t i = 0; i + 8 <= n; i += 8)
      if (holds(i)) return true;
    return holds(n - 8);
  }
#endif
  return std::any_of(s.begin(), s.end(), [](char16_t c) { return c >= u'1' && c <= u'9'; });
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
  MonthToEnglishIn(r);
  return r;
}

int TDateHelper::LocateMonth(u16v s) {
  Ready();
  return date_recogniser::MonthNumber(s);
}

bool TDateHelper::IsMonthAbbreviation(u16v s) { return IsMonthAbbreviationOf(s); }

bool TDateHelper::HasMonth(u16v s) {
  const int m = LocateMonth(s);
  return m >= 1 && m <= 12;
}

}  // namespace moravex
