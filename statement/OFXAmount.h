// The amounts of the QFX writer: two decimals, "-" before a value below zero.
#pragma once

#include "platform/TextUtils.h"

namespace moravex {

// The picture amounts are written with.
inline constexpr char16_t kOFXAmountPattern[] = u"0.00;-0.00";

// Out := FormatFloat(kOFXAmountPattern, Value) with the process-wide decimal separator,
// keeping Out's room. A statement writes an amount for each of its lines, and the common
// ones (at most two decimals) are written here without reading the picture again.
void FormatOFXAmountInto(u16& Out, double Value);

}  // namespace moravex
