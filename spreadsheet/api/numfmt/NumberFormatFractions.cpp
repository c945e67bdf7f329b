#include "spreadsheet/api/numfmt/NumberFormatFractions.h"

namespace moravex::TVadNumberFormat {

bool CheckFraction([[maybe_unused]] u16v section, [[maybe_unused]] int32_t runStart,
                   [[maybe_unused]] int32_t barPos, [[maybe_unused]] double m,
                   [[maybe_unused]] const TFormatSettings& settings, [[maybe_unused]] u16& result,
                   [[maybe_unused]] TAdaptativeFormats& adaptive, [[maybe_unused]] int32_t& percentCount,
                   [[maybe_unused]] bool& noNumber) {
  return false;
}

}  // namespace moravex::TVadNumberFormat
