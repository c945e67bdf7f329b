// A refusal of the date recogniser read off the text as it is given, before any of its
// rewrites. Internal to the recogniser (DateHelper*.cpp).
#pragma once

#include <cstddef>

#include "platform/TextUtils.h"

namespace moravex::date_recogniser {

// Whether a digit and a unit that is neither a digit nor a blank, comma, dash, dot or slash
// stand side by side in a and b, where a "/" goes between them (SeparateDigitsFromLetters).
constexpr bool DigitMeetsLetter(char16_t a, char16_t b) {
  const auto kind = [](char16_t c) {
    if (c >= u'0' && c <= u'9') return 0;
    if (c == u' ' || c == u',' || c == u'-' || c == u'.' || c == u'/') return 1;
    return 2;
  };
  const int x = kind(a);
  const int y = kind(b);
  return x != y && x != 1 && y != 1;
}

// Whether no date separator (TDateHelper::GetDateSeparators) is a digit: only then does every
// run of digits of a text stay one on the way.
bool NoDigitSeparator();

// Whether the rest of the way (from the month names on) can still end in a date for the
// working text t, with YearToUse given to a date without one. False: no date. The proof is
// beside the definition.
bool MayStillBeDate(u16v t, int YearToUse);

// Amounts are not dates: true when a currency sign or a plus stands before the first
// significant digit (1-9), or when there is no such digit at all.
bool IsNoDate(u16v t);

// True when the rewrites of s (ConvertWords up to MayStillBeDate) are shown, in one pass over
// s, to end in a refusal: a text without a significant digit, or one with more than two parts.
// Such a text is no date, and ConvertDate refuses it without rewriting it. False says
// nothing. The proof is beside the definition.
bool TooManyPartsAsGiven(u16v s);

// The "/" to come that TooManyPartsAsGiven counts on s[0, end) (see there), counted until
// they reach `enough`. With `skip` the walk passes over the stretches that cannot add to the
// count; without, it reads every unit. The count is the same.
int PartsAsGiven(u16v s, size_t end, int enough, bool skip = true);

// TooManyPartsAsGiven, or a text shown to have one or two parts of which none can be a day
// (YearToUse as ConvertDate uses it). True: no date. False says nothing.
bool RefusedAsGiven(u16v s, int YearToUse);

// Whether the rewrites may leave a text that begins as s[0, end) does beginning with one of
// the three-letter month forms, as the cut of a range such as "Jan 5/Jan 10" needs. True says
// nothing.
bool MayBeginWithMonth(u16v s, size_t end);

// MayBeginWithMonth, and the form begun may come back after the first "/", as it must for the
// cut of a range to keep only the first date, with a digit 1-9 in what the cut keeps (without,
// the text is refused at once). True says nothing; false: the cut leaves no date.
bool MayCutRange(u16v s, size_t end);

}  // namespace moravex::date_recogniser
