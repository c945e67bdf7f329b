#include "spreadsheet/model/RegionalFormats.h"

#include "spreadsheet/core/VevoZedFormatSettings.h"

namespace moravex::TVadNumberFormat {

namespace {

char16_t Lower(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

bool IsDateLetter(char16_t c) {
  const char16_t l = Lower(c);
  return l == u'd' || l == u'm' || l == u'y';
}

// The character after the first run of letters that isLetter accepts, escaped unless it is
// plain; empty when there is no run or nothing follows it.
u16 SeparatorAfterFirstRun(u16v pattern, bool (*isLetter)(char16_t), char16_t plain) {
  size_t i = 0;
  while (i < pattern.size() && !isLetter(pattern[i])) ++i;
  if (i == pattern.size()) return u16();
  while (i < pattern.size() && isLetter(pattern[i])) ++i;
  if (i == pattern.size()) return u16();
  if (pattern[i] == plain) return u16(1, plain);
  return u16{u'\\', pattern[i]};
}

bool IsHour(char16_t c) { return Lower(c) == u'h'; }

}  // namespace

u16 Get_RegionalDateString(const TFormatSettings& settings) {
  const u16v pattern = settings.ShortDateFormat;
  int days = 0, months = 0, years = 0;
  char16_t first = 0;
  for (char16_t c : pattern) {
    const char16_t l = Lower(c);
    if (!IsDateLetter(c)) continue;
    if (first == 0) first = l;
    days += l == u'd';
    months += l == u'm';
    years += l == u'y';
  }
  if (first == 0) return u"mm/dd/yyyy";
  u16 separator = SeparatorAfterFirstRun(pattern, IsDateLetter, u'/');
  // Appended rather than assigned: GCC 12 at -O2 takes assigning a literal to an empty
  // string for an overlapping copy and warns (-Wrestrict), which it is not.
  if (separator.empty()) separator.push_back(u'/');
  const u16 day = days >= 2 ? u"dd" : u"d";
  const u16 month = months >= 2 ? u"mm" : u"m";
  const u16 year = years >= 4 ? u"yyyy" : u"yy";
  if (first == u'd') return day + separator + month + separator + year;
  if (first == u'm') return month + separator + day + separator + year;
  return year + separator + month + separator + day;
}

u16 Get_RegionalDateTimeString(const TFormatSettings& settings) {
  const u16v pattern = settings.LongTimeFormat;
  size_t h = 0;
  while (h < pattern.size() && !IsHour(pattern[h])) ++h;
  const bool twoDigitHour = h == pattern.size() || (h + 1 < pattern.size() && IsHour(pattern[h + 1]));
  u16 separator = SeparatorAfterFirstRun(pattern, IsHour, u':');
  // A pattern that runs straight on into another time code has no separator.
  if (!separator.empty()) {
    const char16_t next = Lower(separator.back());
    if (next == u'h' || next == u'm' || next == u's' || next == u't') separator.clear();
  }
  return Get_RegionalDateString(settings) + u" " + (twoDigitHour ? u"hh" : u"h") + separator + u"mm";
}

u16 Get_RegionalDateString() {
  return Get_RegionalDateString(TVevoZedFormatSettings::Current().ActiveRecord());
}

u16 Get_RegionalDateTimeString() {
  return Get_RegionalDateTimeString(TVevoZedFormatSettings::Current().ActiveRecord());
}

}  // namespace moravex::TVadNumberFormat
