// Fraction runs of number-format sections ("# ?/?", "?/8", "0 0/16").
//
// The fraction renderer is not part of this program yet. Until it is, a number run that
// holds a fraction bar is shown in the General format (with its sign), which shows the
// true value; showing only the whole part would drop the fraction from the amount.
#pragma once

#include <cstdint>

#include "platform/FormatSettings.h"
#include "platform/TextUtils.h"
#include "spreadsheet/api/numfmt/AdaptativeFormats.h"

namespace moravex::TVadNumberFormat {

// The place where the fraction renderer plugs in: renders the number run of section that
// starts at runStart, whose first fraction bar stands at barPos, for the magnitude m (with
// any percent scaling applied), appending to result and setting noNumber to false when a
// non-zero digit is shown. Returns false when it does not render the run; then the caller
// shows the section as General.
bool CheckFraction(u16v section, int32_t runStart, int32_t barPos, double m, const TFormatSettings& settings,
                   u16& result, TAdaptativeFormats& adaptive, int32_t& percentCount, bool& noNumber);

}  // namespace moravex::TVadNumberFormat
