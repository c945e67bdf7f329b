// The amounts of the QFX writer: two decimals, "-" before a value below zero.
#pragma once

#include <cstddef>

#include "platform/TextUtils.h"

namespace moravex {

// The picture amounts are written with.
inline constexpr char16_t kOFXAmountPattern[] = u"0.00;-0.00";

// Out := FormatFloat(kOFXAmountPattern, Value) with the process-wide decimal separator,
// keeping Out's room. A statement writes an amount for each of its lines, and the common
// ones (at most two decimals) are written here without reading the picture again.
void FormatOFXAmountInto(u16& Out, double Value);

// The room FormatOFXAmountChars writes in at the most.
inline constexpr size_t kOFXAmountChars = 24;
// FormatOFXAmountInto's text of Value as bytes at Out, when the common way makes it and the
// decimal separator is printable ASCII other than "&", "<" and ">": a text a value line writes
// as it is. Returns its length; 0, writing nothing certain, for any other value or separator.
size_t FormatOFXAmountChars(char* Out, double Value);

}  // namespace moravex
