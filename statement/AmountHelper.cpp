#include "statement/AmountHelper.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "platform/CharPresence.h"
#include "platform/FormatSettings.h"
#include "platform/NumberText.h"

namespace moravex {

namespace {

constexpr double kMaxAmount = 999999999999.99;
constexpr size_t kMaxAmountLength = 120;

// 1-based position of the first c, 0 when absent (the decimal-mark rules compare them).
size_t Pos1(u16v s, char16_t c) {
  size_t p = s.find(c);
  return p == u16v::npos ? 0 : p + 1;
}

// Optional minus, digits, and optionally a dot followed by digits.
bool IsPlainNumber(u16v s) {
  size_t i = 0;
  if (i < s.size() && s[i] == u'-') ++i;
  const size_t digits = i;
  while (i < s.size() && IsDigit(s[i])) ++i;
  if (i == digits) return false;
  if (i == s.size()) return true;
  if (s[i] != u'.') return false;
  const size_t fraction = ++i;
  while (i < s.size() && IsDigit(s[i])) ++i;
  return i > fraction && i == s.size();
}

// The two shapes nearly every amount cell has, read in one pass without a copy:
//   -?d+(.d+)?     a plain number: "-44.24", "2500"
//   -?d[d.]*,dd    a decimal comma, dots grouping: "-2.455,76", "-44,24"
// For both, with "." or "," as the locale's decimal separator and no forced mark or a forced
// ".", the general way below ends by reading the same digits as one decimal number with
// TryStrToFloat: the first shape as it is (its dot written as the separator), the second
// once the clean-up has dropped its dots and turned its comma into a decimal point (nothing
// else in the clean-up or the rules after it applies to a text of digits, dots, a comma and
// a leading minus that ends in a digit). That reading is the decimal value correctly
// rounded. When every digit together is an integer m <= 2^53 and f <= 22 digits follow the
// mark, m and 10^f are both exact doubles, so m / 10^f, a single correctly rounded IEEE
// division, is that same double; the sign is put on afterwards, as TryStrToFloat does.
// A number with more digits, or any other text, gets false and takes the general way.
bool ReadCommonShape(u16v s, double& value) {
  static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                      1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  constexpr uint64_t kExact = uint64_t{1} << 53;
  const size_t n = s.size();
  const bool negative = n > 0 && s[0] == u'-';
  size_t i = negative ? 1 : 0;
  if (i >= n || !IsDigit(s[i])) return false;
  uint64_t m = 0;
  size_t dots = 0;
  size_t lastDot = 0;
  const auto addDigit = [&m](char16_t c) {
    if (m > (kExact - 9) / 10) return false;
    m = m * 10 + static_cast<uint64_t>(c - u'0');
    return true;
  };
  for (; i < n; ++i) {
    const char16_t c = s[i];
    if (c >= u'0' && c <= u'9') {
      if (!addDigit(c)) return false;
    } else if (c == u'.') {
      ++dots;
      lastDot = i;
    } else {
      break;
    }
  }
  size_t fraction = 0;
  if (i == n) {
    // The plain shape: no dot, or one with digits after it.
    if (dots > 1 || (dots == 1 && lastDot == n - 1)) return false;
    fraction = dots == 1 ? n - 1 - lastDot : 0;
  } else {
    // The decimal comma: the comma and two digits end the text.
    if (s[i] != u',' || i + 3 != n || !IsDigit(s[i + 1]) || !IsDigit(s[i + 2])) return false;
    if (!addDigit(s[i + 1]) || !addDigit(s[i + 2])) return false;
    fraction = 2;
  }
  if (fraction >= std::size(kPow10)) return false;
  const double v = static_cast<double>(m) / kPow10[fraction];
  value = negative ? -v : v;
  return true;
}

// AmountCleanup on t in place.
void CleanupIn(u16& t) {
  TrimIn(t);
  for (char16_t& c : t)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  TPresent present(t);

  // Brackets mark a negative amount.
  if (present.Has(u'(') && present.Has(u')') && t.find(u'(') != u16::npos &&
      t.find(u')') != u16::npos) {
    ReplaceFirstIn(t, u")", u"");
    ReplaceFirstIn(t, u"(", u"");
    t.insert(0, 1, u'-');
    present.Add(u'-');
  }

  // Minus signs as some code pages deliver them, then signs, codes and symbols that
  // carry no value.
  static const char16_t* const kToMinus[] = {u"\u00AF$", u"_$", u"\u0096"};
  for (const char16_t* m : kToMinus) {
    if (!present.MayHold(m)) continue;
    ReplaceAllIn(t, m, u"-");
    present.Add(u'-');
  }
  static const char16_t* const kDropped[] = {
      u"--", u"+", u"#", u"(", u")", u"US$", u"USD", u"GBP", u"EUR", u"AED",
      u"\u00E2\u201A\u00AC",  // the euro sign's UTF-8 bytes read as windows-1252
      u"$", u"\u20AC", u"\u00A3", u"\u00A5", u"\u00C2", u"\u00A8", u"\u00A4", u"POS"};
  for (const char16_t* d : kDropped)
    if (present.MayHold(d)) ReplaceAllIn(t, d, u"");

  // Debit and credit markers at the end.
  if (EndsWith(t, u" DR")) ReplaceAllIn(t, u" DR", u"-");
  if (EndsWith(t, u"OD")) ReplaceAllIn(t, u"OD", u"-");
  if (EndsWith(t, u" D")) ReplaceAllIn(t, u" D", u"-");
  if (EndsWith(t, u"D")) {
    t.pop_back();
    t.insert(0, 1, u'-');
  }
  if (EndsWith(t, u"C")) t.pop_back();
  if (present.Has(u'C') && present.Has(u'R')) {
    ReplaceFirstIn(t, u" CR", u"-");
    ReplaceFirstIn(t, u"CR ", u"-");
    if (EndsWith(t, u"CR")) ReplaceFirstIn(t, u"CR", u"-");
  }
  if (EndsWith(t, u"DB")) ReplaceFirstIn(t, u"DB", u"-");

  if (present.Has(u'R')) RemoveCharIn(t, u'R');
  if (present.Has(u'K') && present.Has(u'T')) ReplaceAllIn(t, u"KT", u"");
  if (present.other) RemoveCharIn(t, u'\u00A0');
  if (present.Has(u'\'')) RemoveCharIn(t, u'\'');

  // A comma two places before the end is a decimal comma: 1.234,56 -> 1234.56.
  if (t.size() >= 3 && t[t.size() - 3] == u',') {
    const size_t comma = t.size() - 3;
    const char16_t tail[2] = {t[comma + 1], t[comma + 2]};
    t.resize(comma);
    RemoveCharIn(t, u'.');
    t += u'.';
    for (char16_t c : tail)
      if (c != u'.') t += c;
  }
}

// Whether the grouping marks of s stand where the locale puts them: one to three digits
// before the first, exactly three after each, and none after the decimal mark. "1234,567"
// and ",500" are not grouped thousands but a typing slip, and are not read as if they were.
bool FitsGrouping(u16v s, char16_t decimal, char16_t group) {
  if (group == decimal) return true;
  const size_t mark = s.find(decimal);
  const size_t first = s.find(group);
  if (first != u16v::npos && first < mark) {
    size_t lead = 0;
    while (lead < first && IsDigit(s[first - 1 - lead])) ++lead;
    if (lead == 0 || lead > 3) return false;
  }
  for (size_t at = first; at != u16v::npos && at < mark; at = s.find(group, at + 1)) {
    size_t digits = 0;
    while (at + 1 + digits < s.size() && IsDigit(s[at + 1 + digits])) ++digits;
    if (digits != 3) return false;
  }
  return mark == u16v::npos || s.find(group, mark + 1) == u16v::npos;
}

// The blanks a locale may group thousands with.
constexpr bool IsBlankMark(char16_t c) {
  return c == u' ' || c == u'\u00A0' || c == u'\u2009' || c == u'\u202F';
}

// Whether the number of s stands in one piece: from its first digit to its last, nothing but
// digits, the locale's marks and "." (a plain number's point), and a blank only where the
// locale groups with one. A sign, a currency or parentheses belong around the number; inside
// it ("1.23 4", "$1.23$4", "1,56(7)") the reading drops them unseen and joins the digits on
// both sides into one number the user never typed. Where the locale groups with a blank, any
// blank typed between the digits becomes that mark.
bool MakeOneNumber(u16& s, char16_t decimal, char16_t group) {
  constexpr u16v kDigits = u"0123456789";
  const size_t first = s.find_first_of(kDigits);
  if (first == u16::npos) return true;  // no number at all: the reading refuses it
  const size_t last = s.find_last_of(kDigits);
  for (size_t i = first; i < last; ++i) {
    char16_t& c = s[i];
    if (IsDigit(c) || c == decimal || c == group || c == u'.') continue;
    if (!IsBlankMark(group) || !IsBlankMark(c)) return false;
    c = group;
  }
  return true;
}

// The digits after the first "." of s.
size_t DecimalPlaces(u16v s) {
  const size_t point = s.find(u'.');
  if (point == u16v::npos) return 0;
  size_t places = 0;
  while (point + 1 + places < s.size() && IsDigit(s[point + 1 + places])) ++places;
  return places;
}

// The decimal mark forced for as long as it lives.
class TForcedMarkScope {
 public:
  explicit TForcedMarkScope(u16 mark) : FSaved(TAmountHelper::ForcedDecimalMark()) {
    TAmountHelper::ForcedDecimalMark() = std::move(mark);
  }
  ~TForcedMarkScope() { TAmountHelper::ForcedDecimalMark() = FSaved; }
  TForcedMarkScope(const TForcedMarkScope&) = delete;
  TForcedMarkScope& operator=(const TForcedMarkScope&) = delete;

 private:
  u16 FSaved;
};

}  // namespace

bool TAmountHelper::TryConvertTypedAmount(u16v s, double& value) {
  value = 0;
  const char16_t decimal = FormatSettings().DecimalSeparator;
  const char16_t group = FormatSettings().ThousandSeparator;
  u16 trimmed = Trim(s);
  if (!MakeOneNumber(trimmed, decimal, group)) return false;
  u16 text;
  if (FitsGrouping(trimmed, decimal, group)) {
    // The locale's marks made plain: no grouping, "." as decimal point.
    for (const char16_t c : trimmed)
      if (c == decimal)
        text += u'.';
      else if (c != group)
        text += c;
  } else if (IsPlainNumber(trimmed)) {
    text = trimmed;
  } else {
    return false;
  }
  // Money is typed to the cent, and the file holds no more. A third place would be rounded
  // away unseen, and "1234,567" under a decimal comma is far likelier thousands grouped the
  // other way than a tenth of a cent.
  if (DecimalPlaces(text) > 2) return false;
  const TForcedMarkScope forced(u".");
  return TryConvertAmount(text, value, true);
}

u16& TAmountHelper::ForcedDecimalMark() {
  static u16 mark;
  return mark;
}

u16 TAmountHelper::AmountCleanup(u16v s) {
  u16 t(s);
  CleanupIn(t);
  return t;
}

bool TAmountHelper::TryConvertAmount(u16v s, double& value, bool Strict) {
  value = 0;
  try {
    if (s.size() > kMaxAmountLength) return false;
    // Most amount cells are plain numbers (-123.45, 2500): the clean-up and the rules
    // below leave them as they are, but for the dot written as the locale's decimal
    // separator (the guess needs a comma to act, a forced "." removes only commas). That
    // holds for "." and "," as separator; any other goes the whole way.
    const char16_t D = FormatSettings().DecimalSeparator;
    const u16& forcedMark = ForcedDecimalMark();
    const bool commonMarks = (D == u'.' || D == u',') && (forcedMark.empty() || forcedMark == u".");
    if (double v = 0; commonMarks && ReadCommonShape(s, v)) {
      if (!(v <= kMaxAmount)) return false;
      value = v;
      return true;
    }
    // The number read at the end needs a digit, and no step on the way writes one (unless
    // the decimal separator is one): a text without digits, a payee, is no amount.
    if (!IsDigit(D) && std::none_of(s.begin(), s.end(), [](char16_t c) { return IsDigit(c); }))
      return false;
    if (commonMarks && IsPlainNumber(s)) {
      double v = 0;
      bool ok;
      if (D == u'.') {
        ok = TryStrToFloat(s, v, FormatSettings());
      } else {
        char16_t local[kMaxAmountLength];
        std::copy(s.begin(), s.end(), local);
        std::replace(local, local + s.size(), u'.', D);
        ok = TryStrToFloat(u16v(local, s.size()), v, FormatSettings());
      }
      if (!ok || !(v <= kMaxAmount)) return false;
      value = v;
      return true;
    }
    // Called for every field of every row: one buffer per thread, reused.
    thread_local u16 t;
    t.assign(s);
    CleanupIn(t);

    // Two dots such as 12.31.20 make a date, not an amount.
    if (t.size() >= 3 && t[t.size() - 3] == u'.') {
      const size_t last = t.size() - 3;
      const size_t comma = t.find(u',');
      if ((comma == u16::npos || comma < last) && t.find(u'.') < last) return false;
    }

    // A trailing minus sign moves to the front.
    if (!t.empty() && t.size() < kMaxAmountLength && t.back() == u'-') {
      t.pop_back();
      t.insert(t.begin(), u'-');
    }

    if (!Strict) {
      size_t first = 0;
      while (first < t.size() && !IsDigit(t[first]) && t[first] != u'+' && t[first] != u',' &&
             t[first] != u'-' && t[first] != u'.')
        ++first;
      t.erase(0, first);
      TrimIn(t);
    }

    const u16& forced = ForcedDecimalMark();
    if (forced == u",") {
      RemoveCharIn(t, u'.');
      ReplaceCharIn(t, u',', u'.');
    } else if (forced == u".") {
      RemoveCharIn(t, u',');
    } else {
      const size_t d = Pos1(t, u'.');
      const size_t c = Pos1(t, u',');
      const size_t b = Pos1(t, u' ');
      if (d > 0 && c > 0 && c < d) {
        RemoveCharIn(t, u',');  // 1,234.56
      } else if (d > 0 && c > 0 && d < c) {
        RemoveCharIn(t, u'.');  // 1.234,56
        ReplaceCharIn(t, u',', u'.');
      } else if (b > 0 && c > 0 && b < c) {
        RemoveCharIn(t, u' ');  // 1 234,56
        ReplaceCharIn(t, u',', u'.');
      } else if (c > 0 && d == 0) {
        const size_t after = t.size() - c;
        // 12,5 12,50 12,5000
        if (after == 1 || after == 2 || after == 4) ReplaceCharIn(t, u',', u'.');
      }
    }

    // The text now uses "." as its decimal mark, and any comma left is a thousands
    // separator. Commas always go: keeping them where the locale's decimal separator is
    // "," would read 1,234 as 1.234.
    if (!IsAsciiSpace(D)) RemoveCharIn(t, u' ');
    RemoveCharIn(t, u',');
    if (D != u'.') ReplaceCharIn(t, u'.', D);

    if (!Strict) {
      size_t end = t.size();
      while (end > 0 && !IsDigit(t[end - 1]) && t[end - 1] != u'-' && t[end - 1] != u'E' &&
             t[end - 1] != u'e' && t[end - 1] != D)
        --end;
      t.resize(end);
    }

    if (t.empty() || (t.size() == 1 && t[0] == D) || t.find_first_of(u"Ee") != u16::npos)
      return false;

    double v = 0;
    if (!TryStrToFloat(t, v, FormatSettings()) || !(v <= kMaxAmount)) return false;
    value = v;
    return true;
  } catch (...) {
    value = 0;
    return false;
  }
}

double TAmountHelper::ConvertAmount(u16v s) {
  double v = 0;
  TryConvertAmount(s, v, false);
  return v;
}

bool TAmountHelper::isThisAmount(u16v s) {
  if (s.empty()) return false;
  double scratch = 0;
  return TryConvertAmount(s, scratch, true);
}

bool TAmountHelper::isThisEAmount(u16v s) {
  if (UpperCase(s).find(u'E') == u16::npos) return false;
  double v = 0;
  return TryStrToFloat(s, v, FormatSettings()) && v > kMaxAmount;
}

}  // namespace moravex
