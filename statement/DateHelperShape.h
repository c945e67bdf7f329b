// A refusal of the date recogniser read off the text as it is given, before any of its
// rewrites. Internal to the recogniser (DateHelper*.cpp).
#pragma once

#include <cstddef>

#include "platform/TextUtils.h"

namespace moravex::date_recogniser {

// Amounts are not dates: true when a currency sign or a plus stands before the first
// significant digit (1-9), or when there is no such digit at all.
bool IsNoDate(u16v t);

// True when the rewrites of s (ConvertWords up to MayStillBeDate) are shown, in one pass over
// s, to end in a refusal: a text without a significant digit, or one with more than two parts.
// Such a text is no date, and ConvertDate refuses it without rewriting it. False says
// nothing. The proof is beside the definition.
bool TooManyPartsAsGiven(u16v s);

// TooManyPartsAsGiven, or a text shown to have one or two parts of which none can be a day
// (YearToUse as ConvertDate uses it). True: no date. False says nothing.
bool RefusedAsGiven(u16v s, int YearToUse);

// Whether the rewrites may leave a text that begins as s[0, end) does beginning with one of
// the three-letter month forms, as the cut of a range such as "Jan 5/Jan 10" needs. True says
// nothing.
bool MayBeginWithMonth(u16v s, size_t end);

}  // namespace moravex::date_recogniser
