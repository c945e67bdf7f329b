#include "statement/DateHelperMonths.h"

#include "platform/FormatSettings.h"
#include "statement/DateHelperCaches.h"
#include "statement/DateHelperTables.h"

namespace moravex::date_recogniser {

namespace {

// The characters that TMatchHelper::Match drops from the text it tests, blank included.
// The abbreviation test below decides what that matcher would, without building texts.
bool IsIgnoredByMatcher(char16_t c) {
  switch (c) {
    case u'(': case u')': case u':': case u'/': case u'$': case u'\u20AC': case u'\u00A3':
    case u'\u00A5': case u'\u00C2': case u'\u2122': case u'\u00AE': case u'*': case u'&':
    case u'\\': case u'|': case u'.': case u'=': case u'-': case u'#': case u'\'': case u'`':
    case u' ':
      return true;
    default:
      return false;
  }
}

bool IsMonthAbbreviationWork(u16v s) {
  // The matcher drops its ignored characters (the "payment s" rewrite keeps lengths),
  // upper-cases the rest and compares it with the three-letter entries. Neither the month
  // translation nor that normalisation drops a digit, and no abbreviation holds one; an
  // empty text matches none either.
  if (s.empty()) return false;
  for (char16_t c : s)
    if (IsDigitUnit(c)) return false;
  thread_local u16 r;
  r.assign(s);
  MonthToEnglishIn(r);
  char16_t kept[3];
  size_t n = 0;
  for (char16_t c : r) {
    if (IsIgnoredByMatcher(c)) continue;
    if (n == 3) return false;
    kept[n++] = c;
  }
  if (n != 3) return false;
  // Units that stand next to each other only now may form a surrogate pair, whose mapping
  // is a pair again: never a letter of an abbreviation, as the unit-wise mapping gives.
  for (char16_t& c : kept) c = UpperCaseChar(c);
  static constexpr char16_t kAbbreviations[12][3] = {
      {u'J', u'A', u'N'}, {u'F', u'E', u'B'}, {u'M', u'A', u'R'}, {u'A', u'P', u'R'},
      {u'M', u'A', u'Y'}, {u'J', u'U', u'N'}, {u'J', u'U', u'L'}, {u'A', u'U', u'G'},
      {u'S', u'E', u'P'}, {u'O', u'C', u'T'}, {u'N', u'O', u'V'}, {u'D', u'E', u'C'}};
  for (const auto& a : kAbbreviations)
    if (kept[0] == a[0] && kept[1] == a[1] && kept[2] == a[2]) return true;
  return false;
}

// Whether UpperCase(name) starts with m (m upper-cased already), without building the
// upper-cased name: unit by unit up to the first surrogate, which needs the whole mapping.
inline bool UpperStartsWith(u16v name, u16v m) {
  if (m.size() > name.size()) return false;
  // The first unit decides for nearly every name: an ASCII one is compared at once.
  if (!m.empty() && name[0] < 0x80 &&
      (name[0] >= u'a' && name[0] <= u'z' ? name[0] - 32 : name[0]) != m[0])
    return false;
  for (size_t k = 0; k < m.size(); ++k) {
    const char16_t c = name[k];
    if (IsSurrogate(c)) return StartsWith(UpperCase(name), m);
    if (UpperCaseChar(c) != m[k]) return false;
  }
  return true;
}

}  // namespace

// The answer depends on the text alone, and the texts asked about are the words of a
// statement's fields, which repeat from row to row: short ones are remembered.
bool IsMonthAbbreviationOf(u16v s) {
  thread_local TShortTextMemo memo;
  return memo.Answer(s, IsMonthAbbreviationWork);
}

int MonthNumber(u16v s) {
  thread_local u16 m;
  m.assign(s);
  MonthToEnglishIn(m);
  UpperCaseIn(m);
  TrimIn(m);
  if (m.size() < 3) return 0;
  static const u16 kShortUpper[12] = {u"JAN", u"FEB", u"MAR", u"APR", u"MAY", u"JUN",
                                      u"JUL", u"AUG", u"SEP", u"OCT", u"NOV", u"DEC"};
  static const u16 kLongUpper[12] = {u"JANUARY", u"FEBRUARY", u"MARCH",     u"APRIL",
                                     u"MAY",     u"JUNE",     u"JULY",      u"AUGUST",
                                     u"SEPTEMBER", u"OCTOBER", u"NOVEMBER", u"DECEMBER"};
  const TFormatSettings& fs = FormatSettings();
  for (int i = 0; i < 12; ++i) {
    // The English short and long names of a month share their first letter.
    const bool english = kShortUpper[i][0] == m[0] &&
                         (StartsWith(kShortUpper[i], m) || StartsWith(kLongUpper[i], m));
    if (english || UpperStartsWith(fs.ShortMonthNames[i], m) ||
        UpperStartsWith(fs.LongMonthNames[i], m))
      return i + 1;
  }
  return 0;
}

}  // namespace moravex::date_recogniser
