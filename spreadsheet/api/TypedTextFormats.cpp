/*
 * Builds number-format text from locale settings. CurrencyFormatFor joins an expanded positive
 * layout and a negative layout into "positive;[Red]negative". CalcInternalFormatId counts the date
 * and time separators in a typed text and picks a built-in format id from them.
 */
#include "spreadsheet/api/TypedTextFormats.h"

namespace moravex {

namespace {

// Positive layouts 0..3 and negative layouts 0..15, S the symbol, N the number, B a blank,
// "-" the sign, "(" and ")" the parentheses; each written in format text below.
constexpr const char16_t* PositiveLayouts[] = {u"SN", u"NS", u"SBN", u"NBS"};
constexpr const char16_t* NegativeLayouts[] = {u"(SN)",  u"-SN",  u"S-N",  u"SN-",   u"(NS)",  u"-NS",
                                               u"N-S",   u"NS-",  u"-NBS", u"-SBN",  u"NBS-",  u"SBN-",
                                               u"SB-N",  u"N-BS", u"(SBN)", u"(NBS)"};

// Copies the layout, putting symbol and number in place of S and N, and escaping the blank and the
// parentheses with a backslash so that they show literally.
u16 Expand(u16v layout, u16v symbol, u16v number) {
  u16 out;
  for (const char16_t c : layout) {
    switch (c) {
      case u'S': out += symbol; break;
      case u'N': out += number; break;
      case u'B': out += u"\\ "; break;
      case u'(': out += u"\\("; break;
      case u')': out += u"\\)"; break;
      default: out += c; break;
    }
  }
  return out;
}

}  // namespace

u16 CurrencyFormatFor(const TFormatSettings& settings, bool withDecimals) {
  u16 number = u"#,##0";
  if (withDecimals && settings.CurrencyDecimals > 0) number += u"." + u16(settings.CurrencyDecimals, u'0');
  // Layout numbers above 3 (or above 15 for negatives) fall back to layout 0.
  const int32_t positive = settings.CurrencyFormat <= 3 ? settings.CurrencyFormat : 0;
  const int32_t negative = settings.NegCurrFormat <= 15 ? settings.NegCurrFormat : 0;
  u16 format = Expand(PositiveLayouts[positive], settings.CurrencyString, number);
  // These four negative layouts are wrapped in parentheses, so "_)" pads the positive section by
  // the width of ")".
  if (negative == 0 || negative == 4 || negative == 14 || negative == 15) format += u"_)";
  // With symbol "$", both layouts 0 and no decimals, the result is "$#,##0_);[Red]\($#,##0\)".
  return format + u";[Red]" + Expand(NegativeLayouts[negative], settings.CurrencyString, number);
}

int32_t CalcInternalFormatId(u16v text, const TFormatSettings& settings) {
  u16 am = UpperCase(settings.TimeAMString);
  u16 pm = UpperCase(settings.TimePMString);
  if (am.empty()) am = u"AM";
  if (pm.empty()) pm = u"PM";
  int32_t dates = 0;
  size_t timeFrom = 0;
  // A fourth date separator stops this scan, and time separators are then counted only after it.
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != settings.DateSeparator) continue;
    ++dates;
    if (dates == 4) {
      timeFrom = i + 1;
      break;
    }
  }
  int32_t times = 0;
  for (size_t i = timeFrom; i < text.size() && times < 3; ++i)
    if (text[i] == settings.TimeSeparator) ++times;
  if (dates > 3) dates = 3;
  if (dates >= 2) return times > 0 ? 22 : 14;
  if (dates == 1) return times > 0 ? 22 : 17;
  const u16 upper = UpperCase(text);
  // The designator must appear after the first character. For example, "10:30 PM" gives one time
  // separator and an AM/PM match, so the id is 18.
  const bool hasAmPm = upper.size() > 1 && (upper.find(am, 1) != u16::npos || upper.find(pm, 1) != u16::npos);
  if (times >= 2) return hasAmPm ? 19 : 21;
  if (times == 1) return hasAmPm ? 18 : 20;
  return 22;
}

}  // namespace moravex
