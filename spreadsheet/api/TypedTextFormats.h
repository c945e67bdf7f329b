// The number formats a typed text earns: the currency format built from the locale for a
// text that carried the currency symbol, and the built-in format of a date or time text.
#pragma once

#include <cstdint>

#include "platform/FormatSettings.h"
#include "platform/TextUtils.h"

namespace moravex {

// The currency format of settings: positive section by CurrencyFormat, "_)" after the
// patterns with parentheses, ";[Red]" and the negative section by NegCurrFormat. The number
// part is "#,##0" (so that 0 and amounts below 1 keep their digits), with "." and
// CurrencyDecimals zeros when withDecimals.
u16 CurrencyFormatFor(const TFormatSettings& settings, bool withDecimals);

// The built-in number format of a date or time text (14, 17, 18, 19, 20, 21 or 22), from the
// separators and AM/PM designators of settings.
int32_t CalcInternalFormatId(u16v text, const TFormatSettings& settings);

}  // namespace moravex
