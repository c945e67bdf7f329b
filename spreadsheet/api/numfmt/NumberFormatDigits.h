// The number proper of a section: digit placeholders "0", "#" and "?", the decimal point,
// grouping and scaling commas, percent signs and scientific notation, with the literal text
// that stands among them.
#pragma once

#include <cstdint>

#include "platform/FormatSettings.h"
#include "platform/TextUtils.h"
#include "spreadsheet/api/numfmt/AdaptativeFormats.h"
#include "spreadsheet/api/numfmt/SectionSettings.h"

namespace moravex::TVadNumberFormat {

enum class TNumberRun {
  None,       // no digit placeholder from the position on: nothing changed, noNumber set
  Rendered,   // the rest of the section was rendered and appended; position at its end
  General,    // the run cannot show this number (an exponent with a percent sign, a fixed
              // denominator of more than 15 digits): the caller shows the section as
              // General; position at the end
};

// From position to the end of section, as one run. Digits are |v| rounded to 15
// significant digits, then half away from zero to the decimals shown; the sign is left to
// the caller, which reads noNumber (true when every digit shown is 0). Infinity and NaN
// replace the whole result by "#NUM!". A run with a fraction bar between placeholders
// shows a whole part and a fraction (NumberFormatFractions.h). A locale block in the run
// may change settings.
// percentCount rises by the "%" met. Never raises.
TNumberRun CheckNumber(u16v section, double v, TSectionSettings& settings, int32_t& position, u16& result,
                       TAdaptativeFormats& adaptive, int32_t& percentCount, bool& noNumber);

}  // namespace moravex::TVadNumberFormat
