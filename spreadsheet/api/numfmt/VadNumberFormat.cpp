#include "spreadsheet/api/numfmt/VadNumberFormat.h"

#include <array>
#include <charconv>
#include <cmath>
#include <memory>
#include <optional>

#include "platform/DateTime.h"
#include "spreadsheet/api/numfmt/FormatSections.h"
#include "spreadsheet/api/numfmt/NumberFormatSection.h"
#include "spreadsheet/api/numfmt/ParsedFormatCache.h"
#include "spreadsheet/core/ExcelFileQueries.h"
#include "spreadsheet/core/FormulaMessages.h"
#include "spreadsheet/core/VadDateTime.h"
#include "spreadsheet/core/VadMath.h"
#include "spreadsheet/core/ValueText.h"
#include "spreadsheet/core/VevoZedFormatSettings.h"

namespace moravex::TVadNumberFormat {

namespace {

struct TRenderState {
  const TExcelFileQueries* Workbook = nullptr;
  bool Dates1904 = false;
  TUIColor* Color = nullptr;
  bool HasDate = false;
  bool HasTime = false;
  int32_t PercentCount = 0;
  TAdaptativeFormats Adaptive;
};

u16 ErrorText(const TCellValue& value) {
  const double code = value.NumberValue();
  u16v text;
  if (code >= 0 && code <= 255) text = TFormulaMessages::ErrString(static_cast<int32_t>(code));
  if (text.empty()) text = TFormulaMessages::ErrString(0x2A);
  return u16(text);
}

// Whether text, a general number text written with the decimal separator, stands for
// exactly v when read back.
bool ReadsBackAs(u16v text, char16_t decimalSeparator, double v) {
  std::array<char, 40> ascii{};
  if (text.size() > ascii.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == decimalSeparator)
      ascii[i] = '.';
    else if (c < 0x80)
      ascii[i] = static_cast<char>(c);
    else
      return false;
  }
  // from_chars takes no leading "+", which only the exponent carries here.
  double read = 0;
  const char* end = ascii.data() + text.size();
  const auto [at, error] = std::from_chars(ascii.data(), end, read);
  return error == std::errc() && at == end && read == v;
}

// The significant digits a General cell of standard width has room for, by magnitude.
int GeneralPrecision(double a) { return a < 1E10 ? 10 : (a < 1E11 ? 11 : 6); }

// Most General numbers are short decimals, whose text is their digits as they stand: it is
// what the general conversion gives them and it reads back, so neither the conversion nor
// the check is needed. Only with the usual separators: any other one takes the check.
bool TryAppendShortGeneral(double v, u16& out) {
  const char16_t separator = TVevoZedFormatSettings::Current().ActiveRecord().DecimalSeparator;
  if (separator != u'.' && separator != u',') return false;
  return TryAppendShortDecimal(v, GeneralPrecision(std::fabs(v)), separator, out);
}

u16 BooleanText(const TCellValue& value) { return value.NumberValue() != 0 ? u"TRUE" : u"FALSE"; }

// "[$-F800]" and "[$-F400]": the machine's long date, the long time pattern.
bool SystemDateTimeSection(u16v up, double serial, const TDateTime* dateTime, TRenderState& s, u16& text) {
  const bool longDate = up.find(u"[$-F800]") != u16::npos;
  if (!longDate && up.find(u"[$-F400]") == u16::npos) return false;
  TDateTime dt = 0;
  // As in every date section, the 1900 system has no date before its epoch.
  if (dateTime != nullptr)
    dt = *dateTime;
  else if ((serial < 0 && !s.Dates1904) || !TVadDateTime::TryFromOADate(s.Dates1904, serial, dt)) {
    text = kNoSectionText;
    return true;
  }
  const TFormatSettings& settings = TVevoZedFormatSettings::Current().ActiveRecord();
  text = FormatDateTime(longDate ? settings.LongDateFormat : settings.LongTimeFormat, dt, settings);
  s.HasDate = longDate;
  s.HasTime = !longDate;
  return true;
}

// Appends the text of a number (or a date-time's serial) under the section that applies
// to it.
void FormatSerial(const TParsedFormat& format, double serial, const TDateTime* dateTime, TRenderState& s,
                  u16& out) {
  const TChosenSection chosen = format.Sections.GetSection(serial);
  if (!chosen.Found) {
    out += kNoSectionText;
    return;
  }
  if (chosen.UseGeneral) {
    if (!TryAppendShortGeneral(serial, out)) out += FormatEmptyFormat(TCellValue(serial));
    return;
  }
  // Plain number and date sections, the bulk of a statement's cells, skip the section walk
  // and write straight into out.
  const auto index = static_cast<size_t>(chosen.Index);
  const TFormatSettings& settings = TVevoZedFormatSettings::Current().ActiveRecord();
  if (format.PlainSections[index] && std::isfinite(serial)) {
    if (format.PlainSections[index]->Colored()) CheckColor(s.Workbook, chosen.Text, *s.Color);
    format.PlainSections[index]->Render(serial, chosen.OmitMinus, settings, out);
    return;
  }
  // A section of "General" alone: the general text, its minus sign unless the section
  // leaves it out.
  if (format.GeneralSections[index] && std::isfinite(serial)) {
    if (serial < 0 && !chosen.OmitMinus) out += u'-';
    AppendGeneralNumberText(std::fabs(serial), settings, out);
    return;
  }
  // A plain date section that declines the value has appended nothing.
  if (format.PlainDates[index] && format.PlainDates[index]->Render(serial, s.Dates1904, settings, out)) {
    s.HasDate = true;
    return;
  }
  const u16v upper = format.UpperSections[index];
  u16 text;
  if (SystemDateTimeSection(upper, serial, dateTime, s, text)) {
    out += text;
    return;
  }
  out += FormatNumber(s.Workbook, chosen.OmitMinus, chosen.Text, upper, serial, s.Dates1904, *s.Color,
                      s.HasDate, s.HasTime, s.PercentCount, s.Adaptive);
}

void FormatDateTimeValue(const TParsedFormat& format, TDateTime dt, TRenderState& s, u16& out) {
  double serial = 0;
  if (!TVadDateTime::TryToOADate(s.Dates1904, dt, serial)) {
    out += kNoSectionText;
    return;
  }
  if (serial >= 0) {
    FormatSerial(format, serial, &dt, s, out);
    return;
  }
  const TChosenSection chosen = s.Dates1904 ? format.Sections.GetSection(serial) : TChosenSection();
  // No date before the 1900 epoch, and none where no section applies.
  if (!chosen.Found) {
    out += kNoSectionText;
    return;
  }
  if (chosen.UseGeneral) {
    out += FormatEmptyFormat(TCellValue(serial));
    return;
  }
  const u16v upper = format.UpperSections[static_cast<size_t>(chosen.Index)];
  out += u"-";
  out += FormatNumber(s.Workbook, chosen.OmitMinus, chosen.Text, upper, -serial, true, *s.Color, s.HasDate,
                      s.HasTime, s.PercentCount, s.Adaptive);
}

// The colour of a text shown unchanged: only a section 0 made of a colour block alone, or
// followed by "General", lends it its colour.
void TextSectionColor(const TFormatSections& sections, TRenderState& s) {
  const u16& section0 = sections.Sections[0].SectionText;
  TUIColor color = *s.Color;
  const int32_t after = CheckColor(s.Workbook, section0, color);
  if (after == 0) return;
  const u16v rest = u16v(section0).substr(static_cast<size_t>(after));
  if (rest.empty() || SameText(rest, u"General")) *s.Color = color;
}

u16 FormatText(const TFormatSections& sections, const TCellValue& value, TRenderState& s) {
  const u16& text = value.AsString().ToString();
  if (sections.SectionCount < 4) {
    TextSectionColor(sections, s);
    return text;
  }
  const u16v section = sections.Sections[3].SectionText;
  int32_t pos = CheckColor(s.Workbook, section, *s.Color);
  const int32_t n = static_cast<int32_t>(section.size());
  u16 result;
  while (pos < n) {
    if (CheckOptional(section, pos, result) || CheckLiteral(section, pos, result, s.Adaptive)) continue;
    if (section[static_cast<size_t>(pos)] != u'@') {
      s.Adaptive.Clear();
      return text;  // a character no text section knows: the text as it is
    }
    result += text;
    ++pos;
  }
  return result;
}

void FormatWithFormat(const TParsedFormat& format, const TCellValue& value, TRenderState& s, u16& out) {
  switch (value.Kind()) {
    case TCellValueKind::Empty:
      return;
    case TCellValueKind::Number:
      FormatSerial(format, value.NumberValue(), nullptr, s, out);
      return;
    case TCellValueKind::DateTime:
      FormatDateTimeValue(format, value.NumberValue(), s, out);
      return;
    case TCellValueKind::StringValue:
      out += FormatText(format.Sections, value, s);
      return;
    case TCellValueKind::Boolean:
      out += BooleanText(value);
      return;
    case TCellValueKind::Error:
      out += ErrorText(value);
      return;
    default:
      out += value.ToSimpleString();
      return;
  }
}

// How RenderInto ended: with the text rendered; with a text that reports nothing more (a
// hidden zero, or the value's plain text after a failure); or without a text, for a string
// whose formatting runs the format keeps, which the caller shows itself.
enum class TRenderEnd { Rendered, PlainText, RichStringKept };

// The text of a number value under format into out, replacing what out held.
TRenderEnd RenderNumberInto(double number, const TParsedFormat& format, TRenderState& s, u16& out) {
  out.clear();
  try {
    if (number == 0 && s.Workbook != nullptr && s.Workbook->Get_HideZeroValues()) return TRenderEnd::PlainText;
    s.Dates1904 = s.Workbook != nullptr && s.Workbook->Get_OptionsDates1904();
    if (format.Sections.Format.empty()) {
      if (!TryAppendShortGeneral(number, out)) out += FormatEmptyFormat(TCellValue(number));
    } else {
      FormatSerial(format, number, nullptr, s, out);
    }
    return TRenderEnd::Rendered;
  } catch (...) {
    // As RenderInto below.
    out = TCellValue(number).ToSimpleString();
    return TRenderEnd::PlainText;
  }
}

// The text of shown (no formula) under format into out, replacing what out held.
TRenderEnd RenderInto(const TCellValue& shown, const TParsedFormat& format, TRenderState& s, u16& out) {
  if (shown.IsNumber()) return RenderNumberInto(shown.NumberValue(), format, s, out);
  out.clear();
  try {
    if (shown.IsString() && shown.AsString().Get_RTFRunCount() > 0 && !format.Sections.ConvertRichToString())
      return TRenderEnd::RichStringKept;
    s.Dates1904 = s.Workbook != nullptr && s.Workbook->Get_OptionsDates1904();
    if (format.Sections.Format.empty())
      out += FormatEmptyFormat(shown);
    else
      FormatWithFormat(format, shown, s, out);
    return TRenderEnd::Rendered;
  } catch (...) {
    // The engine never fails a cell: what the workbook or the platform could not answer
    // shows as the value's plain text.
    out = shown.ToSimpleString();
    return TRenderEnd::PlainText;
  }
}

}  // namespace

u16 FormatEmptyFormat(const TCellValue& value) {
  switch (value.Kind()) {
    case TCellValueKind::Error:
      return ErrorText(value);
    case TCellValueKind::Boolean:
      return BooleanText(value);
    case TCellValueKind::Number: {
      const double v = value.NumberValue();
      if (!std::isfinite(v)) return u"#NUM!";
      u16 text;
      if (TryAppendShortGeneral(v, text)) return text;
      const TFormatSettings& settings = TVevoZedFormatSettings::Current().ActiveRecord();
      text = VadMath::FloatToStrGeneral(GeneralPrecision(std::fabs(v)), 0, settings, v);
      // The text is all the converter ever sees of the cell: a short text that stands for
      // another number (123456789.12 as 123456789.1, a balance losing its cents) would be
      // read as that other number, so such a cell shows all 15 digits a spreadsheet keeps.
      if (!ReadsBackAs(text, settings.DecimalSeparator, v)) text = VadMath::FloatToStrGeneral(15, 0, settings, v);
      return text;
    }
    default:
      return value.ToSimpleString();
  }
}

TRichString FormatValue(const TCellValue& value, u16v format, TUIColor& color, const TExcelFileQueries* workbook,
                        bool& hasDate, bool& hasTime, int32_t& percentCount, TAdaptativeFormats& adaptive) {
  hasDate = false;
  hasTime = false;
  percentCount = 0;
  // A formula shows its cached result, never its text. Any other value is read in place:
  // copying a cell value for every cell costs more than rendering most of them.
  std::optional<TCellValue> cachedResult;
  if (value.IsFormula()) cachedResult.emplace(value.ToSingleFormulaValue());
  const TCellValue& shown = cachedResult ? *cachedResult : value;
  std::shared_ptr<const TParsedFormat> parsed;
  try {
    parsed = ParsedFormat(format);
  } catch (...) {
    return TRichString(shown.ToSimpleString());  // as any other failure of the engine
  }
  TRenderState s;
  s.Workbook = workbook;
  s.Color = &color;
  u16 text;
  const TRenderEnd end = RenderInto(shown, *parsed, s, text);
  if (end == TRenderEnd::RichStringKept) return shown.AsString();
  if (end == TRenderEnd::PlainText) return TRichString(std::move(text));
  hasDate = s.HasDate;
  hasTime = s.HasTime;
  percentCount = s.PercentCount;
  adaptive = std::move(s.Adaptive);
  return TRichString(std::move(text));
}

void FormatValueInto(const TCellValue& value, const TParsedFormat& format, TUIColor& color,
                     const TExcelFileQueries* workbook, u16& out) {
  // The cached result is made only for a formula: an empty optional value, the other way
  // to write this, still clears its whole room for every number the export renders.
  if (value.IsFormula()) {
    FormatValueInto(TCellValue(value.ToSingleFormulaValue()), format, color, workbook, out);
    return;
  }
  TRenderState s;
  s.Workbook = workbook;
  s.Color = &color;
  if (RenderInto(value, format, s, out) == TRenderEnd::RichStringKept) out = value.AsString().ToString();
}

void FormatNumberInto(double number, const TParsedFormat& format, TUIColor& color,
                      const TExcelFileQueries* workbook, u16& out) {
  TRenderState s;
  s.Workbook = workbook;
  s.Color = &color;
  RenderNumberInto(number, format, s, out);
}

// The one section is chosen for every number, sign included, and shows it as FormatSerial's
// General section does: the minus, then the general text of the magnitude, which is its
// short decimal when it has one. A zero is never a short decimal, so a sheet that hides
// zeros is never asked.
size_t ShortGeneralText(double number, const TParsedFormat& format, char decimalSeparator,
                        char (&text)[kShortDecimalMax]) {
  return format.GeneralOnly ? ShortDecimalText(number, 15, decimalSeparator, text) : 0;
}

TRichString FormatValue(const TCellValue& value, u16v format, TUIColor& color, const TExcelFileQueries* workbook,
                        bool& hasDate, bool& hasTime, TAdaptativeFormats& adaptive) {
  int32_t percentCount = 0;
  return FormatValue(value, format, color, workbook, hasDate, hasTime, percentCount, adaptive);
}

TRichString FormatValue(const TCellValue& value, u16v format, TUIColor& color, const TExcelFileQueries* workbook,
                        bool& hasDate, bool& hasTime) {
  TAdaptativeFormats adaptive;
  return FormatValue(value, format, color, workbook, hasDate, hasTime, adaptive);
}

TRichString FormatValue(const TCellValue& value, u16v format, TUIColor& color,
                        const TExcelFileQueries* workbook) {
  bool hasDate = false;
  bool hasTime = false;
  return FormatValue(value, format, color, workbook, hasDate, hasTime);
}

u16 FormatValue(const TCellValue& value, u16v format, const TExcelFileQueries* workbook) {
  TUIColor color;
  return FormatValue(value, format, color, workbook).ToString();
}

bool HasDateOrTime(u16v format) {
  TUIColor color;
  bool hasDate = false, hasTime = false;
  FormatValue(TCellValue(0.0), format, color, nullptr, hasDate, hasTime);
  return hasDate || hasTime;
}

}  // namespace moravex::TVadNumberFormat
