// Writing a rich string as HTML: the encoded text with, around each run, the tags that
// change the cell font into the run's font. Every run's tags are closed before the next
// run's open, so the output is always well nested.
#include <charconv>
#include <cmath>
#include <vector>

#include "spreadsheet/core/ExcelFileQueries.h"
#include "spreadsheet/core/HtmlEntities.h"
#include "spreadsheet/core/RichString.h"
#include "spreadsheet/core/VadFormat.h"
#include "spreadsheet/core/VadMath.h"

namespace moravex {
namespace {

// The same size classes as the reader's table; SizeClass maps back by the same midpoints, so a
// class read and then written stays the same.
constexpr int32_t kSizeClasses[7] = {8, 9, 12, 14, 18, 24, 34};

// Widens each byte to one code unit, so only ASCII text comes out as written.
void AppendAscii(u16& out, const char* s) {
  while (*s != 0) out += static_cast<char16_t>(*s++);
}

void AppendNumber(u16& out, double d) {
  char buf[32];
  // to_chars without a format gives the shortest text that reads back the same double, such as
  // "14" or "10.5".
  const auto r = std::to_chars(buf, buf + sizeof buf, d);
  for (const char* p = buf; p != r.ptr; ++p) out += static_cast<char16_t>(*p);
}

void AppendRgb(u16& out, uint32_t rgb) {
  static const char kHex[] = "0123456789ABCDEF";
  out += u'#';
  // Six hex digits, high nibble first from shift 20 down to 0: 0x1A2B3C writes "#1A2B3C"; bits
  // above the lower 24 are not written.
  for (int shift = 20; shift >= 0; shift -= 4) out += static_cast<char16_t>(kHex[(rgb >> shift) & 0xF]);
}

// The point size of a font under the zoom factor, rounded to a whole or half point.
double ZoomedPoints(const TVadFont& font, double zoom) {
  // Size is in twentieths: 230 at zoom 1.2 is 13.8 points, doubled 27.6, rounded 28, halved 14.
  return VadMath::Round(font.Size / 20.0 * zoom * 2) / 2;
}

// The HTML size class (1..7) nearest to a point size, as the reader maps them back.
int32_t SizeClass(double points) {
  // The class boundaries are the midpoints 8.5, 10.5, 13, 16, 21 and 29: 14 points passes 13 but
  // not 16, so k is 3 and the class is 4.
  for (int32_t k = 0; k < 6; ++k)
    if ((kSizeClasses[k] + kSizeClasses[k + 1]) / 2.0 >= points) return k + 1;
  return 7;
}

// Writes opening tags into the shared output and keeps their closing tags on a stack until
// CloseAll.
class TTagWriter {
 public:
  TTagWriter(u16& out, const TExcelFileQueries* workbook, const THtmlWriteOptions& options)
      : FOut(out), FWorkbook(workbook), FOptions(options) {}

  void Open(const char* tag, const char* close) {
    AppendAscii(FOut, tag);
    FClose.push_back(close);
  }
  void CloseAll() {
    // Closing in reverse order of opening keeps the tags nested.
    for (auto it = FClose.rbegin(); it != FClose.rend(); ++it) AppendAscii(FOut, *it);
    FClose.clear();
  }

  // The tags that turn the base font into the font.
  void DiffFont(const TVadFont& base, const TVadFont& font) {
    if (FOptions.StyleMode == 1) return DiffFontCss(base, font);
    // An empty name, or a size of 0 or less, writes no attribute.
    const bool face = font.Name != base.Name && !font.Name.empty();
    const bool size = font.Size != base.Size && font.Size > 0;
    // A colour is written only when it differs and ToRgb gives an RGB value for it.
    const auto color = font.Color != base.Color ? font.Color.ToRgb(FWorkbook) : std::nullopt;
    if (face || size || color) {
      AppendAscii(FOut, "<font");
      if (face) {
        AppendAscii(FOut, " face=\"");
        FOut += THtmlEntities::EncodeAsHtml(font.Name, FOptions.AsciiOnly, false);
        FOut += u'"';
      }
      if (size) {
        AppendAscii(FOut, " size=\"");
        AppendNumber(FOut, SizeClass(ZoomedPoints(font, FOptions.Zoom)));
        FOut += u'"';
      }
      if (color) {
        AppendAscii(FOut, " color=\"");
        AppendRgb(FOut, *color);
        FOut += u'"';
      }
      // The ">" ends the font start tag built above, whose attributes were appended directly.
      Open(">", "</font>");
    }
    using namespace TVadFontStyles;
    // Tags can only add a style, so a style the cell font has and the run lacks is not written
    // here; CSS mode can switch it off.
    const auto added = [&](uint16_t s) { return font.HasStyle(s) && !base.HasStyle(s); };
    if (added(Bold)) Open("<b>", "</b>");
    if (added(Italic)) Open("<i>", "</i>");
    if (font.Underline != TVadUnderline::None && base.Underline == TVadUnderline::None) Open("<u>", "</u>");
    if (added(StrikeOut)) Open("<s>", "</s>");
    if (added(Subscript)) Open("<sub>", "</sub>");
    if (added(Superscript)) Open("<sup>", "</sup>");
  }

 private:
  void DiffFontCss(const TVadFont& base, const TVadFont& font) {
    u16 style;
    if (font.Name != base.Name && !font.Name.empty()) {
      AppendAscii(style, "font-family: ");
      style += THtmlEntities::EncodeAsHtml(font.Name, FOptions.AsciiOnly, false);
      style += u';';
    }
    if (font.Size != base.Size && font.Size > 0) {
      AppendAscii(style, "font-size: ");
      AppendNumber(style, ZoomedPoints(font, FOptions.Zoom));
      AppendAscii(style, "pt;");
    }
    if (font.Color != base.Color)
      if (const auto rgb = font.Color.ToRgb(FWorkbook)) {
        AppendAscii(style, "color: ");
        AppendRgb(style, *rgb);
        style += u';';
      }
    using namespace TVadFontStyles;
    const auto changed = [&](uint16_t s) { return font.HasStyle(s) != base.HasStyle(s); };
    if (changed(Bold))
      AppendAscii(style, font.HasStyle(Bold) ? "font-weight: bold;" : "font-weight: normal;");
    if (changed(Italic))
      AppendAscii(style, font.HasStyle(Italic) ? "font-style: italic;" : "font-style: normal;");
    // Underline and strike-through share one text-decoration value, so a change in either writes
    // both as the run has them.
    if (changed(StrikeOut) || font.Underline != base.Underline) {
      const bool under = font.Underline != TVadUnderline::None;
      const bool strike = font.HasStyle(StrikeOut);
      AppendAscii(style, !under && !strike ? "text-decoration: none;"
                         : under && strike ? "text-decoration: underline line-through;"
                         : under           ? "text-decoration: underline;"
                                           : "text-decoration: line-through;");
    }
    if (changed(Subscript) || changed(Superscript))
      AppendAscii(style, font.HasStyle(Subscript)     ? "vertical-align: sub;"
                         : font.HasStyle(Superscript) ? "vertical-align: super;"
                                                      : "vertical-align: baseline;");
    // No span is written when the run differs from the cell font in nothing written.
    if (style.empty()) return;
    AppendAscii(FOut, "<span style='");
    FOut += style;
    Open("'>", "</span>");
  }

  u16& FOut;
  const TExcelFileQueries* FWorkbook;
  const THtmlWriteOptions& FOptions;
  std::vector<const char*> FClose;
};

// The cell font's own decorations, for text that starts before the first run.
void OpenCellFont(const TVadFont& cell, int32_t styleMode, TTagWriter& tags, u16& out) {
  using namespace TVadFontStyles;
  const bool under = cell.Underline != TVadUnderline::None;
  const bool strike = cell.HasStyle(StrikeOut);
  // The cell font's decorations are written only in CSS mode; its sub- and superscript in both
  // modes.
  if (styleMode == 1 && (under || strike)) {
    AppendAscii(out, "<span style = 'text-decoration: ");
    if (under) AppendAscii(out, "underline");
    if (strike) AppendAscii(out, " line-through");
    const bool dbl =
        cell.Underline == TVadUnderline::Double || cell.Underline == TVadUnderline::DoubleAccounting;
    if (dbl && !strike) AppendAscii(out, ";text-decoration-line: underline;text-decoration-style: double");
    // ";'>" ends the style value and the span start tag.
    tags.Open(";'>", "</span>");
  }
  if (cell.HasStyle(Subscript)) tags.Open("<sub>", "</sub>");
  if (cell.HasStyle(Superscript)) tags.Open("<sup>", "</sup>");
}

}  // namespace

u16 TRichString::ToHtml(const TExcelFileQueries* workbook, const TVadFormat& cellFormat,
                        const THtmlWriteOptions& options) const {
  const auto encode = [&](size_t from, size_t to) {
    return THtmlEntities::EncodeAsHtml(u16v(FText).substr(from, to - from), options.AsciiOnly,
                                       options.LineBreaksAsBr);
  };
  if (FText.empty() && FRuns.empty()) return {};
  if (FRuns.empty()) return encode(0, FText.size());
  u16 out;
  // outer keeps the cell-font tags open around the whole text; inner holds one run's tags at a
  // time.
  TTagWriter outer(out, workbook, options);
  TTagWriter inner(out, workbook, options);
  const TVadFont& cellFont = cellFormat.Font;
  // Cell-font decorations are opened only when some text precedes the first run.
  if (FRuns[0].FirstChar > 0) OpenCellFont(cellFont, options.StyleMode, outer, out);
  size_t pos = 0;
  for (const TRTFRun& run : FRuns) {
    // Runs may come from a damaged file: positions past the text clip to its end, and a
    // run that starts before the previous one is passed over.
    if (run.FirstChar < 0 || size_t(run.FirstChar) < pos) continue;
    // Example: text of 5 characters, runs at 2 and 9: the second run is clipped to 5 and its tags
    // enclose nothing.
    const size_t at = std::min(size_t(run.FirstChar), FText.size());
    out += encode(pos, at);
    // The previous run's tags are closed before this run's open, and each run is compared with the
    // cell font, not with the previous run.
    inner.CloseAll();
    inner.DiffFont(cellFont, run.Font);
    pos = at;
  }
  out += encode(pos, FText.size());
  inner.CloseAll();
  outer.CloseAll();
  return out;
}

}  // namespace moravex
