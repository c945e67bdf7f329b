// Sections that are a plain calendar date and nothing else: day, month and year numbers
// with separators between them ("mm/dd/yyyy", "d-m-yy", "yyyy-mm-dd"). Date columns of
// statements are formatted this way, cell after cell, so such a section is rendered here
// from its parsed fields instead of being translated into a date picture for every cell.
// The text is the one the general walk gives; names, times, locale blocks, literals
// other than "/", "-", " " and ",", a "." (which the walk may read as a fraction of a
// second), negative serials and serials outside the date range are left to the walk.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/FormatSettings.h"
#include "platform/TextUtils.h"

namespace moravex::TVadNumberFormat {

class TPlainDateSection {
 public:
  // Whether section has the plain shape; when it has, plan describes it.
  static bool TryParse(u16v section, TPlainDateSection& plan);

  // Appends the date of serial v to text and returns true; false (text unchanged) when the
  // value is one the walk must handle (negative, outside the date range).
  bool Render(double v, bool dates1904, const TFormatSettings& settings, u16& text) const;

 private:
  enum class TField : uint8_t { Day, Month, Year, Literal };
  struct TPart {
    TField Field;
    uint8_t Count;     // letters in the run
    char16_t Literal;  // for TField::Literal; "/" stands for the date separator
  };
  std::vector<TPart> FParts;
};

}  // namespace moravex::TVadNumberFormat
