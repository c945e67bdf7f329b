// Reading a small HTML subset into a rich string: the plain text from THtmlParsedString,
// and a run wherever the tags change the font.
#include <cmath>
#include <optional>

#include "spreadsheet/core/CoreSwitch.h"
#include "spreadsheet/core/ExcelFileQueries.h"
#include "spreadsheet/core/HtmlColors.h"
#include "spreadsheet/core/HtmlParsedString.h"
#include "spreadsheet/core/NumberConvert.h"
#include "spreadsheet/core/RichString.h"
#include "spreadsheet/core/StringHelpers.h"
#include "spreadsheet/core/UList.h"
#include "spreadsheet/core/VadFormat.h"
#include "spreadsheet/core/VadMath.h"
#include "spreadsheet/core/ValueConversions.h"

namespace moravex {
namespace {

// The HTML font size classes 1..7, in points.
constexpr int32_t kSizeClasses[7] = {8, 9, 12, 14, 18, 24, 34};

// The font stack of the push-family tags (tt, font, big, small, h1..h6).
class TFontState {
 public:
  void Push(const TVadFont& font) { FStack.Push(font); }
  // Restores the font pushed last; nothing happens on an empty stack.
  void Pop(TVadFont& font) {
    if (FStack.Count() > 0) font = FStack.Pop();
  }

 private:
  TFStack<TVadFont> FStack;
};

bool IsAttrNameChar(char16_t c) { return Char_IsLetterOrDigit(c) || c == u'-' || c == u'_'; }

bool IsUnquotedValueChar(char16_t c) {
  return Char_IsLetterOrDigit(c) || c == u'_' || c == u'-' || c == u'.' || c == u':' || c == u'#' ||
         c == u'+';
}

void SkipSpace(u16v s, size_t& p) {
  while (p < s.size() && Char_IsWhitespace(s[p])) ++p;
}

// One attribute "name = value" at s[p]; moves p past it. Nothing when it cannot be read.
bool GetAttr(u16v s, size_t& p, u16& name, u16& value) {
  SkipSpace(s, p);
  const size_t nameStart = p;
  while (p < s.size() && IsAttrNameChar(s[p])) ++p;
  name = AsciiLowerCase(s.substr(nameStart, p - nameStart));
  SkipSpace(s, p);
  if (p + 1 >= s.size() || s[p] != u'=') return false;
  ++p;
  SkipSpace(s, p);
  if (p >= s.size()) return false;
  if (s[p] == u'"' || s[p] == u'\'') {
    const size_t close = s.find(s[p], p + 1);
    if (close == u16v::npos) return false;
    value = u16(s.substr(p + 1, close - p - 1));
    p = close + 1;
    return true;
  }
  const size_t valueStart = p;
  while (p < s.size() && IsUnquotedValueChar(s[p])) ++p;
  value = u16(s.substr(valueStart, p - valueStart));
  return true;
}

// A number read with the invariant settings, rounded halves-to-even; nothing when it is no
// number or is beyond the 32-bit range.
std::optional<int32_t> RoundedNumber(u16v text, double factor) {
  double d = 0;
  if (!ConvertToNumber(text, false, d)) return std::nullopt;
  const double r = VadMath::Round(d * factor);
  if (!std::isfinite(r) || r < INT32_MIN || r > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(r);
}

// The BIFF8 system colours that HTML colour indexes reach (index 56 and up).
std::optional<uint32_t> SystemColor(int32_t index) {
  switch (index) {
    case 0x40:
    case 0x4D:
    case 0x4F:
    case 0x51:
      return 0x000000;  // window text, chart lines
    case 0x41:
    case 0x4E:
      return 0xFFFFFF;  // window and chart background
    default:
      return std::nullopt;  // transparent (0x7FFF) and unknown codes: no colour
  }
}

// A colour attribute: a whole 32-bit integer is a palette colour, anything else an HTML
// colour text.
std::optional<uint32_t> GetMsHtmlColor(u16v text, const TExcelFileQueries* workbook) {
  int32_t n = 0;
  if (!TryParse(text, n)) return THtmlColors::GetColor(text);
  const int32_t index = n > 7 ? n - 7 : n;
  if (index < 0) return std::nullopt;
  if (index < TExcelFileQueries::PaletteSize) return PaletteColor(workbook, index > 0 ? index - 1 : 0);
  return SystemColor(index);
}

// A "size" attribute as an HTML size class ("+1", "-2", "5"); false stops the tag.
bool ApplySizeClass(u16v rawValue, TVadFont& font) {
  const u16 value = Trim(rawValue);
  if (value.empty()) return false;
  int64_t index = 0;
  if (value[0] == u'+' || value[0] == u'-') {
    const double points = font.Size / 20.0;
    int32_t current = 6;
    for (int32_t k = 0; k < 6; ++k)
      if ((kSizeClasses[k] + kSizeClasses[k + 1]) / 2.0 >= points) {
        current = k;
        break;
      }
    const auto step = RoundedNumber(value, 1);
    if (!step) return false;
    index = int64_t(current) + *step;
  } else {
    const auto absolute = RoundedNumber(value, 1);
    if (!absolute) return false;
    index = int64_t(*absolute) - 1;
  }
  index = index < 0 ? 0 : (index > 6 ? 6 : index);
  font.Size = kSizeClasses[index] * 20;
  return true;
}

// The attributes of a font tag, from attrs (the tag text after its name).
void DoFont(u16v attrs, TVadFont& font, const TExcelFileQueries* workbook, bool sizeInTwentieths) {
  size_t p = 0;
  u16 name, value;
  while (p < attrs.size() && GetAttr(attrs, p, name, value)) {
    switch (CoreSwitch::HashDoFont(name)) {
      case 50: {  // color
        const auto rgb = GetMsHtmlColor(value, workbook);
        if (!rgb) return;
        font.Color = TExcelColor::FromRgb(*rgb);
        break;
      }
      case 53: {  // face: the first family of a list
        font.Scheme = TFontScheme::None;
        font.Name = value.substr(0, value.find(u','));
        break;
      }
      case 71:  // point-size
        if (const auto size = RoundedNumber(value, 20)) font.Size = *size;
        break;
      case 79:  // size
        if (sizeInTwentieths) {
          const auto size = RoundedNumber(value, 1);
          if (!size) return;
          font.Size = *size;
        } else if (!ApplySizeClass(value, font)) {
          return;
        }
        break;
      default:
        break;
    }
  }
}

void SetStyle(TVadFont& font, uint16_t style, bool on) {
  font.Style = on ? (font.Style | style) : (font.Style & ~style);
}

// Applies one tag to the current font.
void GetFontDef(u16v tagText, TVadFont& font, TFontState& state, const TExcelFileQueries* workbook,
                bool sizeInTwentieths) {
  const u16 tag = AsciiLowerCase(tagText);
  size_t nameEnd = 0;
  while (nameEnd < tag.size() && !Char_IsWhitespace(tag[nameEnd])) ++nameEnd;
  const int32_t label = CoreSwitch::HashGetFontIndex(u16v(tag).substr(0, nameEnd));
  using namespace TVadFontStyles;
  switch (label) {
    case 45:
    case 82:
      SetStyle(font, Bold, true);
      break;
    case 4:
    case 21:
      SetStyle(font, Bold, false);
      break;
    case 65:
    case 52:
      SetStyle(font, Italic, true);
      break;
    case 16:
    case 7:
      SetStyle(font, Italic, false);
      break;
    case 77:
    case 81:
      SetStyle(font, StrikeOut, true);
      break;
    case 18:
    case 20:
      SetStyle(font, StrikeOut, false);
      break;
    case 84:
      SetStyle(font, Superscript, true);
      break;
    case 23:
      SetStyle(font, Superscript, false);
      break;
    case 83:
      SetStyle(font, Subscript, true);
      break;
    case 22:
      SetStyle(font, Subscript, false);
      break;
    case 88:
      font.Underline = TVadUnderline::Single;
      break;
    case 28:
      font.Underline = TVadUnderline::None;
      break;
    case 87:
      state.Push(font);
      font.Name = u"Courier New";
      break;
    case 55:
      state.Push(font);
      DoFont(u16v(tagText).substr(nameEnd), font, workbook, sizeInTwentieths);
      break;
    // big and small step the HTML size class even when size attributes are read as
    // twentieths of a point: "+1" twentieth would shrink the text to nothing.
    case 46:
      state.Push(font);
      DoFont(u" size = \"+1\"", font, workbook, false);
      break;
    case 80:
      state.Push(font);
      DoFont(u" size = \"-1\"", font, workbook, false);
      break;
    case 59:
    case 60:
    case 61:
    case 62:
    case 63:
    case 64: {
      static constexpr int32_t kHeadingSizes[6] = {480, 360, 270, 240, 200, 150};
      state.Push(font);
      font.Size = kHeadingSizes[label - 59];
      SetStyle(font, Bold, true);
      break;
    }
    case 26:
    case 8:
    case 5:
    case 19:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
      state.Pop(font);
      break;
    default:
      break;
  }
}

}  // namespace

void TRichString::SetFromHtml(u16v html, const TVadFormat& cellFormat, const TExcelFileQueries* workbook,
                              bool sizeInTwentieths) {
  THtmlParsedString parsed(html);
  TVadFont current = cellFormat.Font;
  TVadFont lastEmitted = current;
  TFontState state;
  std::vector<TRTFRun> runs;
  const auto& tags = parsed.Tags;
  const int32_t length = static_cast<int32_t>(parsed.Text.size());
  for (size_t i = 0; i < tags.size();) {
    const int32_t position = tags[i].Position;
    for (; i < tags.size() && tags[i].Position == position; ++i)
      GetFontDef(tags[i].Text, current, state, workbook, sizeInTwentieths);
    if (current != lastEmitted && length > 0 && position < length) {
      runs.push_back({position, current});
      lastEmitted = current;
    }
  }
  FText = std::move(parsed.Text);
  FRuns = std::move(runs);
}

TRichString TRichString::FromHtml(u16v html, const TVadFormat& cellFormat,
                                  const TExcelFileQueries* workbook) {
  TRichString r;
  r.SetFromHtml(html, cellFormat, workbook);
  return r;
}

}  // namespace moravex
