// Month names inside the date recogniser: the test for an English three-letter month
// abbreviation and the month number a name stands for. Internal to the recogniser
// (DateHelper*.cpp).
#pragma once

#include "platform/TextUtils.h"

namespace moravex::date_recogniser {

// TDateHelper::IsMonthAbbreviation. The answer depends on the text alone; short texts are
// answered from a memory (TShortTextMemo) after the first time.
bool IsMonthAbbreviationOf(u16v s);
// TDateHelper::LocateMonth without the recogniser's start-up: 1-12 for a month name, English
// or of the format settings, long or abbreviated (any beginning of at least three letters),
// after translation by MonthToEnglishIn; 0 otherwise.
int MonthNumber(u16v s);

}  // namespace moravex::date_recogniser
