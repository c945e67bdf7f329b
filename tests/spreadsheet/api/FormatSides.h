// The borders of a format as the tests of range formats compare them.
#pragma once

#include <string>

#include "spreadsheet/core/VadFormat.h"

namespace moravex {

// The four sides of a format as "LRTB", a dash for a side without a line.
inline std::string FormatSides(const TVadFormat& format) {
  std::string sides;
  for (const TVadOneBorder* side : {&format.Borders.Left, &format.Borders.Right, &format.Borders.Top,
                                    &format.Borders.Bottom})
    sides += side->Style == TVadBorderStyle::None ? '-' : 'x';
  return sides;
}

}  // namespace moravex
