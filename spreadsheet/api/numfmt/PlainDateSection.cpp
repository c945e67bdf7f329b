/*
 * Parses a plain day-month-year section once into a list of numeric fields and single-character
 * separators, and renders each serial from that list. TryParse fills FParts from the section text.
 * Render decodes the serial to year, month and day, then writes each part in order. It returns
 * false on negative or unconvertible serials so the caller can use the general walk.
 */
#include "spreadsheet/api/numfmt/PlainDateSection.h"

#include "platform/DateTime.h"
#include "spreadsheet/api/numfmt/NumberFormatDateParts.h"

namespace moravex::TVadNumberFormat {

namespace {


bool IsPlainSeparator(char16_t c) { return c == u'/' || c == u'-' || c == u' ' || c == u','; }

// v zero-padded to width digits (v >= 0).
void AppendPadded(u16& text, int v, int width) {
  // Twelve slots cover every digit of a non-negative int.
  char16_t digits[12];
  int n = 0;
  do {
    digits[n++] = static_cast<char16_t>(u'0' + v % 10);
    v /= 10;
  } while (v > 0 && n < 12);
  // For example, day 7 with width 2 gives "07"; a value with more digits than the width is never
  // truncated.
  for (int k = n; k < width; ++k) text.push_back(u'0');
  while (n > 0) text.push_back(digits[--n]);
}

}  // namespace

bool TPlainDateSection::TryParse(u16v section, TPlainDateSection& plan) {
  std::vector<TPart> parts;
  const size_t n = section.size();
  // An empty section, one over 64 units, or one that starts with a separator is rejected.
  if (n == 0 || n > 64 || IsPlainSeparator(section[0])) return false;
  size_t p = 0;
  while (p < n) {
    const char16_t c = AsciiUpperChar(section[p]);
    if (IsPlainSeparator(c)) {
      parts.push_back({TField::Literal, 1, c});
      ++p;
      continue;
    }
    // Any other character, "." included, rejects the whole section.
    if (c != u'D' && c != u'M' && c != u'Y') return false;
    size_t run = 1;
    while (p + run < n && AsciiUpperChar(section[p + run]) == c) ++run;
    // Day and month names, month initials and long runs take other paths.
    if (c != u'Y' && run > 2) return false;
    if (run > 8) return false;
    const TField field = c == u'D' ? TField::Day : c == u'M' ? TField::Month : TField::Year;
    parts.push_back({field, static_cast<uint8_t>(run), 0});
    p += run;
  }
  plan.FParts = std::move(parts);
  return true;
}

bool TPlainDateSection::Render(double v, bool dates1904, const TFormatSettings& settings, u16& text) const {
  TDateTime dt = 0;
  if (v < 0 || !GetDateValue(dates1904, v, 0, dt)) return false;
  int year = 0, month = 0, day = 0;
  DecodeDate(dt, year, month, day);
  if (year < 0) return false;
  for (const TPart& part : FParts) {
    switch (part.Field) {
      case TField::Day:
        AppendPadded(text, day, part.Count);
        break;
      case TField::Month:
        AppendPadded(text, month, part.Count);
        break;
      case TField::Year:
        // One or two letters show the year in the century, more the whole year.
        if (part.Count <= 2)
          AppendPadded(text, year % 100, 2);
        else
          AppendPadded(text, year, 4);
        break;
      case TField::Literal:
        // "/" becomes the settings' date separator; the other separators show as themselves.
        text.push_back(part.Literal == u'/' ? settings.DateSeparator : part.Literal);
        break;
    }
  }
  return true;
}

}  // namespace moravex::TVadNumberFormat
