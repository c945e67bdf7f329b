#include "statement/AmountHelper.h"

#include "platform/FormatSettings.h"
#include "platform/NumberText.h"

namespace moravex {

namespace {

constexpr double kMaxAmount = 999999999999.99;
constexpr size_t kMaxAmountLength = 120;

u16 RemoveAll(u16v s, u16v what) { return ReplaceAll(s, what, u""); }

u16 ReplaceFirst(u16v s, u16v from, u16v to) { return StringReplace(s, from, to, false); }

bool IsBlank(char16_t c) { return c == u' '; }

// 1-based position of the first c, 0 when absent (the decimal-mark rules compare them).
size_t Pos1(u16v s, char16_t c) {
  size_t p = s.find(c);
  return p == u16v::npos ? 0 : p + 1;
}

}  // namespace

u16& TAmountHelper::ForcedDecimalMark() {
  static u16 mark;
  return mark;
}

u16 TAmountHelper::AmountCleanup(u16v s) {
  u16 t = AsciiUpperCase(Trim(s));

  // Brackets mark a negative amount.
  if (t.find(u'(') != u16::npos && t.find(u')') != u16::npos) {
    t = ReplaceFirst(t, u")", u"");
    t = u"-" + ReplaceFirst(t, u"(", u"");
  }

  // Minus signs as some code pages deliver them, then signs, codes and symbols that
  // carry no value.
  static const char16_t* const kToMinus[][2] = {
      {u"\u00AF$", u"-"}, {u"_$", u"-"}, {u"\u0096", u"-"}};
  for (const auto& r : kToMinus) t = ReplaceAll(t, r[0], r[1]);
  static const char16_t* const kDropped[] = {
      u"--", u"+", u"#", u"(", u")", u"US$", u"USD", u"GBP", u"EUR", u"AED",
      u"\u00E2\u201A\u00AC",  // the euro sign's UTF-8 bytes read as windows-1252
      u"$", u"\u20AC", u"\u00A3", u"\u00A5", u"\u00C2", u"\u00A8", u"\u00A4", u"POS"};
  for (const char16_t* d : kDropped) t = RemoveAll(t, d);

  // Debit and credit markers at the end.
  if (EndsWith(t, u" DR")) t = ReplaceAll(t, u" DR", u"-");
  if (EndsWith(t, u"OD")) t = ReplaceAll(t, u"OD", u"-");
  if (EndsWith(t, u" D")) t = ReplaceAll(t, u" D", u"-");
  if (EndsWith(t, u"D")) t = u"-" + t.substr(0, t.size() - 1);
  if (EndsWith(t, u"C")) t.pop_back();
  t = ReplaceFirst(t, u" CR", u"-");
  t = ReplaceFirst(t, u"CR ", u"-");
  if (EndsWith(t, u"CR")) t = ReplaceFirst(t, u"CR", u"-");
  if (EndsWith(t, u"DB")) t = ReplaceFirst(t, u"DB", u"-");

  for (u16v d : {u16v(u"R"), u16v(u"KT"), u16v(u"\u00A0"), u16v(u"'")}) t = RemoveAll(t, d);

  // A comma two places before the end is a decimal comma: 1.234,56 -> 1234.56.
  if (t.size() >= 3 && t[t.size() - 3] == u',') {
    const size_t comma = t.size() - 3;
    t = RemoveAll(u16v(t).substr(0, comma), u".") + u"." + RemoveAll(u16v(t).substr(comma + 1), u".");
  }
  return t;
}

bool TAmountHelper::TryConvertAmount(u16v s, double& value, bool Strict) {
  value = 0;
  try {
    if (s.size() > kMaxAmountLength) return false;
    u16 t = AmountCleanup(s);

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
      t = Trim(u16v(t).substr(first));
    }

    const u16& forced = ForcedDecimalMark();
    if (forced == u",") {
      t = ReplaceAll(RemoveAll(t, u"."), u",", u".");
    } else if (forced == u".") {
      t = RemoveAll(t, u",");
    } else {
      const size_t d = Pos1(t, u'.');
      const size_t c = Pos1(t, u',');
      const size_t b = Pos1(t, u' ');
      if (d > 0 && c > 0 && c < d) {
        t = RemoveAll(t, u",");  // 1,234.56
      } else if (d > 0 && c > 0 && d < c) {
        t = ReplaceAll(RemoveAll(t, u"."), u",", u".");  // 1.234,56
      } else if (b > 0 && c > 0 && b < c) {
        t = ReplaceAll(RemoveAll(t, u" "), u",", u".");  // 1 234,56
      } else if (c > 0 && d == 0) {
        const size_t after = t.size() - c;
        if (after == 1 || after == 2 || after == 4) t = ReplaceAll(t, u",", u".");  // 12,5 12,50 12,5000
      }
    }

    // The text now uses "." as its decimal mark, and any comma left is a thousands
    // separator. Commas always go: keeping them where the locale's decimal separator is
    // "," would read 1,234 as 1.234.
    const char16_t D = FormatSettings().DecimalSeparator;
    if (!IsBlank(D)) t = RemoveAll(t, u" ");
    t = RemoveAll(t, u",");
    if (D != u'.') t = ReplaceAll(t, u".", u16(1, D));

    if (!Strict) {
      size_t end = t.size();
      while (end > 0 && !IsDigit(t[end - 1]) && t[end - 1] != u'-' && t[end - 1] != u'E' &&
             t[end - 1] != u'e' && t[end - 1] != D)
        --end;
      t.resize(end);
    }

    if (t.empty() || t == u16(1, D) || t.find_first_of(u"Ee") != u16::npos) return false;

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
