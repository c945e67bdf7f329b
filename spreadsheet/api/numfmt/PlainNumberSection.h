// Sections that are a plain number and nothing else: digit placeholders "0" and "#",
// grouping commas, one decimal point, and a few literal characters around them ("0",
// "#,##0.00", "-#,##0.00", "($#,##0.00)"). Amount columns of statements are formatted this
// way, cell after cell, so such a section is rendered here straight from its parsed shape
// instead of through the general section walk. A leading colour block, escaped characters
// and locale blocks ("[$$-409]#,##0.00", as currency formats are written) count as literal
// text too. The text is the one the walk gives, sign rules included; anything outside this
// shape (other brackets, "%", "E", "?", "_", "*", quotes, dates, a comma that scales) is
// left to the walk.
#pragma once

#include <cstdint>

#include "platform/FormatSettings.h"
#include "platform/TextUtils.h"

namespace moravex::TVadNumberFormat {

class TPlainNumberSection {
 public:
  // Whether section has the plain shape; when it has, plan describes it.
  static bool TryParse(u16v section, TPlainNumberSection& plan);

  // Appends the section's text for a finite v to text; omitMinus: the section stands for
  // the sign. Appending lets the export render into one buffer it keeps for the whole save.
  void Render(double v, bool omitMinus, const TFormatSettings& settings, u16& text) const;
  // Whether the section begins with a colour block, which the caller reads as the walk
  // does (the colour is the workbook's to answer); Render writes no text for it.
  bool Colored() const { return FColored; }

 private:
  u16 FPrefix;            // literal text before the number
  u16 FSuffix;            // literal text after it
  u16 FIntPlaceholders;   // "0" and "#" before the decimal point, commas left out
  u16 FFracPlaceholders;  // "0" and "#" after it
  bool FFracAllZeros = true;  // no "#" after the point: every decimal shows
  bool FHasPoint = false;
  bool FGrouping = false;
  bool FColored = false;
};

}  // namespace moravex::TVadNumberFormat
