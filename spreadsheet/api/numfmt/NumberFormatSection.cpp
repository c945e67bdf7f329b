/*
 * Renders one number section by walking it left to right. FormatNumber first takes a leading
 * colour block. Then, at each position, it tries in turn the locale block, the elapsed-time block,
 * other bracket blocks, literals, date and time codes, digit placeholders and "@". Each recogniser
 * moves the shared position and appends to the shared result. A pass that moves nothing tries
 * "General"; if that fails, the whole section falls back to the number's General text. The hasDate
 * and hasTime flags, together with NoNumber and TextPlaceholder, decide whether WithSign puts a
 * minus in front.
 */
#include "spreadsheet/api/numfmt/NumberFormatSection.h"

#include <cmath>

#include "spreadsheet/api/numfmt/NumberFormatDates.h"
#include "spreadsheet/api/numfmt/NumberFormatDigits.h"
#include "spreadsheet/api/numfmt/NumberFormatLocale.h"
#include "spreadsheet/core/CellValue.h"
#include "spreadsheet/core/ExcelFileQueries.h"
#include "spreadsheet/core/ValueText.h"
#include "spreadsheet/core/VevoZedFormatSettings.h"

namespace moravex::TVadNumberFormat {

namespace {

// A well-formed surrogate pair counts as 2 units and anything else as 1, so an escaped or fill
// character outside the BMP is taken whole; a lone surrogate counts as 1.
size_t CharUnits(u16v s, size_t i) {
  return IsHighSurrogate(s[i]) && i + 1 < s.size() && IsLowSurrogate(s[i + 1]) ? 2 : 1;
}

bool IsPlainLiteral(char16_t c) {
  if (c >= u'1' && c <= u'9') return true;  // "0" is a placeholder, never a literal
  switch (c) {
    case u' ': case u'$': case u'(': case u')': case u'!': case u'^': case u'&': case u'\'':
    case u'-': case u'\u00B4': case u'~': case u'{': case u'}': case u'=': case u'<': case u'>':
    case u'/':
      return true;
    default:
      return false;
  }
}

struct TNamedColor {
  u16v Name;
  uint32_t Rgb;
};
// Matched against the upper-cased bracket body, so "[Red]" and "[RED]" both hit "RED"; the values
// are handed to TUIColor::FromRgb.
constexpr TNamedColor kNamedColors[] = {
    {u"BLACK", 0x000000}, {u"CYAN", 0x00FFFF},    {u"BLUE", 0x0000FF},  {u"GREEN", 0x008000},
    {u"MAGENTA", 0xFF00FF}, {u"RED", 0xFF0000}, {u"WHITE", 0xFFFFFF}, {u"YELLOW", 0xFFFF00},
};

// The palette number of "COLOR" and 1 to 3 digits; -1 for any other name.
int32_t PaletteNumber(u16v upperName) {
  if (!StartsWith(upperName, u"COLOR")) return -1;
  const u16v digits = upperName.substr(5);
  // "COLOR" with no digits, or with more than three, is no palette name; "COLOR10" gives 10, and
  // "COLOR0" gives 0, which PaletteColor then rejects.
  if (digits.empty() || digits.size() > 3) return -1;
  int32_t n = 0;
  for (char16_t c : digits) {
    if (c < u'0' || c > u'9') return -1;
    n = n * 10 + (c - u'0');
  }
  return n;
}

// "COLOR" and 1 to 3 digits within the palette; false otherwise.
bool PaletteColor(const TExcelFileQueries* workbook, u16v upperName, TUIColor& color) {
  if (workbook == nullptr) return false;
  const int32_t n = PaletteNumber(upperName);
  // Palette numbers count from 1 but GetColorPalette is indexed from 0, so "[Color10]" reads entry
  // 9.
  if (n < 1 || n > TExcelFileQueries::PaletteSize) return false;
  try {
    color = TUIColor::FromRgb(workbook->GetColorPalette(n - 1));
  } catch (...) {
    return false;  // a workbook that cannot answer leaves the colour as it was
  }
  return true;
}

}  // namespace

u16 UpperSection(u16v section) {
  u16 up(section);
  for (char16_t& c : up) c = UpperCaseChar(c);
  return up;
}

int32_t CheckColor(const TExcelFileQueries* workbook, u16v section, TUIColor& color) {
  // Only a block at index 0 counts, and the first "]" anywhere in the section closes it.
  if (section.empty() || section[0] != u'[') return 0;
  const size_t close = section.find(u']');
  if (close == u16v::npos) return 0;
  const u16 name = UpperSection(section.substr(1, close - 1));
  for (const TNamedColor& c : kNamedColors) {
    if (name == c.Name) {
      color = TUIColor::FromRgb(c.Rgb);
      // The position just past "]", such as 5 for "[Red]0.00".
      return static_cast<int32_t>(close + 1);
    }
  }
  // A bracket that names neither kind of colour returns 0, so the walk's other recognisers see it
  // from the start.
  return PaletteColor(workbook, name, color) ? static_cast<int32_t>(close + 1) : 0;
}

bool IsColorName(u16v upperName) {
  for (const TNamedColor& c : kNamedColors)
    if (upperName == c.Name) return true;
  // PaletteNumber checks only the shape, so "COLOR0" and "COLOR999" pass here too.
  return PaletteNumber(upperName) >= 0;
}

bool CheckOptional(u16v section, int32_t& position, u16& result) {
  const size_t p = static_cast<size_t>(position);
  if (p >= section.size() || section[p] != u'[') return false;
  const size_t close = section.find(u']', p + 1);
  if (close == u16v::npos) return false;
  // "[$€-407]" appends "€", "[$-409]" appends nothing (the "-" is at index 0 of the body), and
  // "[$USD]" appends "USD". Other blocks, such as conditions, are skipped with no text.
  if (p + 1 < close && section[p + 1] == u'$') {
    const u16v body = section.substr(p + 2, close - p - 2);
    result += body.substr(0, body.find(u'-'));
  }
  position = static_cast<int32_t>(close + 1);
  return true;
}

int32_t AdvanceQuote(u16v section, int32_t openIndex, u16& result) {
  // An unclosed quote takes the rest of the section.
  const size_t from = static_cast<size_t>(openIndex) + 1;
  const size_t close = section.find(u'"', from);
  const size_t end = close == u16v::npos ? section.size() : close;
  if (from < end) result += section.substr(from, end - from);
  return static_cast<int32_t>(end);
}

bool CheckLiteral(u16v section, int32_t& position, u16& result, TAdaptativeFormats& adaptive) {
  const size_t p = static_cast<size_t>(position);
  const size_t n = section.size();
  if (p >= n) return false;
  const char16_t c = section[p];
  if (IsPlainLiteral(c)) {
    result.push_back(c);
    position += 1;
    return true;
  }
  switch (c) {
    case u'\\':
      if (p + 1 < n) {
        // An escaped surrogate pair is copied as two units, so it is never split.
        const size_t u = CharUnits(section, p + 1);
        result += section.substr(p + 1, u);
        position = static_cast<int32_t>(p + 1 + u);
      } else {
        position += 1;  // a trailing "\" shows nothing
      }
      return true;
    case u'*':
      // The fill repeats its character across the cell; a text without a width shows
      // none of it, so only its place is kept.
      if (p + 1 < n) {
        // FillPos is the length of the result at this point, where the fill would go; the fill
        // character itself is skipped.
        adaptive.FillPos = static_cast<int32_t>(result.size());
        position = static_cast<int32_t>(p + 1 + CharUnits(section, p + 1));
      } else {
        position += 1;
      }
      return true;
    case u'_':
      if (p + 1 < n) {
        result.push_back(u' ');
        // AddSeparator gets the index of the padded character in section and the index of the
        // inserted space in result.
        adaptive.AddSeparator(section, static_cast<int32_t>(p + 1), static_cast<int32_t>(result.size() - 1));
        position = static_cast<int32_t>(p + 1 + CharUnits(section, p + 1));
      } else {
        position += 1;
      }
      return true;
    case u'"': {
      const int32_t close = AdvanceQuote(section, position, result);
      // This steps past the closing quote; for an unclosed quote close equals n, so the walk ends.
      position = close < static_cast<int32_t>(n) ? close + 1 : close;
      return true;
    }
    default:
      return false;
  }
}

u16 SectionGeneralText(double v, const TFormatSettings& settings) {
  if (!std::isfinite(v)) return u"#NUM!";
  return GeneralNumberText(v, settings);
}

bool NeedsToAvoidNegSign(bool omitMinus, bool dates1904, bool hasDate, bool noNumber, bool textPlaceholder,
                         bool hasTime) {
  const bool dateOrTime = hasDate || hasTime;
  // Dates and times drop the sign only in the 1900 system: with hasDate set, dates1904 false gives
  // true, while dates1904 true with no other flag gives false and the minus shows. noNumber counts
  // only when neither a date nor a time showed.
  return textPlaceholder || omitMinus || (dateOrTime && !dates1904) || (noNumber && !dateOrTime);
}

namespace {

// The state of one section's rendering.
struct TSectionRender {
  // This is a copy of the active record, so a locale block switches culture for this section
  // alone.
  explicit TSectionRender(const TFormatSettings& settings) : Settings(settings) {}
  u16v Section;
  u16v Upper;
  TSectionSettings Settings;
  double V = 0;
  bool Dates1904 = false;
  u16 Result;
  // Stays true until a General path clears it; it is passed to CheckNumber and to
  // NeedsToAvoidNegSign.
  bool NoNumber = true;
  bool TextPlaceholder = false;
};

u16 WithSign(const TSectionRender& r, bool omitMinus, bool hasDate, bool hasTime, u16 text,
             TAdaptativeFormats& adaptive) {
  if (r.V < 0 && !NeedsToAvoidNegSign(omitMinus, r.Dates1904, hasDate, r.NoNumber, r.TextPlaceholder, hasTime)) {
    // Inserting at 0 shifts every position the adaptive formats recorded, hence
    // InsertedPosition(0, 1).
    text.insert(text.begin(), u'-');
    adaptive.InsertedPosition(0, 1);
  }
  return text;
}

// The whole section shown as the General text of the number, with its sign.
u16 GeneralFallback(TSectionRender& r, bool omitMinus, bool hasDate, bool hasTime, TAdaptativeFormats& adaptive) {
  // The positions recorded during the partial walk point into text that is thrown away.
  adaptive.Clear();
  // fabs because the sign is added by WithSign alone.
  return WithSign(r, omitMinus, hasDate, hasTime, SectionGeneralText(std::fabs(r.V), r.Settings.Get()), adaptive);
}

}  // namespace

u16 FormatNumber(const TExcelFileQueries* workbook, bool omitMinus, u16v section, double v, bool dates1904,
                 TUIColor& color, bool& hasDate, bool& hasTime, int32_t& percentCount,
                 TAdaptativeFormats& adaptive) {
  const u16 upper = UpperSection(section);
  return FormatNumber(workbook, omitMinus, section, upper, v, dates1904, color, hasDate, hasTime, percentCount,
                      adaptive);
}

u16 FormatNumber(const TExcelFileQueries* workbook, bool omitMinus, u16v section, u16v upperSection, double v,
                 bool dates1904, TUIColor& color, bool& hasDate, bool& hasTime, int32_t& percentCount,
                 TAdaptativeFormats& adaptive) {
  // The settings are read on each call, so a change of active record applies to the next cell.
  TSectionRender r(TVevoZedFormatSettings::Current().ActiveRecord());
  r.Section = section;
  r.Upper = upperSection;
  r.V = v;
  r.Dates1904 = dates1904;
  const int32_t n = static_cast<int32_t>(section.size());
  int32_t pos = CheckColor(workbook, section, color);
  // Stays -1 until CheckEllapsedTime records the position just past an "[h]" block; the comparison
  // at CheckDate makes an "mm" right after it read as minutes.
  int32_t afterHours = -1;
  while (pos < n) {
    const int32_t start = pos;
    // The guard matches CheckRegionalSettings' precondition of "[$" with at least four characters
    // left.
    if (n - pos >= 4) CheckRegionalSettings(section, r.Settings, pos, false, r.Result);
    // The upper-cased text lets codes match in any case; its positions equal the section's because
    // UpperSection maps unit by unit.
    if (pos < n) CheckEllapsedTime(r.Upper, pos, r.Result, v, dates1904, hasDate, hasTime, afterHours);
    // A date error replaces the whole section's text and stops the walk.
    if (r.Result == kDateErrorText) return r.Result;
    if (pos < n) CheckOptional(section, pos, r.Result);
    if (pos < n) CheckLiteral(section, pos, r.Result, adaptive);
    if (pos < n) {
      // "[h]:mm": minutes only when the hours block is what came right before.
      CheckDate(r.Settings.Get(), section, r.Upper, v, dates1904, pos, r.Result, pos == afterHours, hasDate, hasTime);
      if (r.Result == kDateErrorText) return r.Result;
    }
    // Once a date or time has shown, placeholders are no longer read as digits.
    if (pos < n && !hasDate && !hasTime) {
      const TNumberRun run =
          CheckNumber(section, v, r.Settings, pos, r.Result, adaptive, percentCount, r.NoNumber);
      // A General run makes the entire section the number's General text, and any text built so
      // far is discarded.
      if (run == TNumberRun::General) {
        r.NoNumber = false;
        return GeneralFallback(r, omitMinus, hasDate, hasTime, adaptive);
      }
    }
    if (pos < n && section[static_cast<size_t>(pos)] == u'@') {
      // "@" in a number section shows the value's simple string; TextPlaceholder then keeps the
      // minus off.
      r.Result += TCellValue(v).ToSimpleString();
      r.TextPlaceholder = true;
      ++pos;
    }
    // Any recogniser that moved sends the walk round again; only a pass that moves nothing reaches
    // the checks below.
    if (pos != start) continue;
    // "General" matches in any case and is appended unsigned, consuming its 7 letters.
    if (StartsWith(u16v(r.Upper).substr(static_cast<size_t>(pos)), u"GENERAL")) {
      r.Result += SectionGeneralText(std::fabs(v), r.Settings.Get());
      r.NoNumber = false;
      pos += 7;
      continue;
    }
    // Nothing understands this character: the section shows the number as General.
    return GeneralFallback(r, omitMinus, hasDate, hasTime, adaptive);
  }
  // The sign is decided only after the walk, once hasDate, hasTime, NoNumber and TextPlaceholder
  // are final.
  return WithSign(r, omitMinus, hasDate, hasTime, std::move(r.Result), adaptive);
}

}  // namespace moravex::TVadNumberFormat
