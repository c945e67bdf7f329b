// One attempt of the date-time parser: the text walked with one or two patterns.
// Internal to the parser; DateTimeParser.h is the interface.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "platform/DateTime.h"
#include "platform/TextUtils.h"
#include "spreadsheet/core/DateTimeFormatInfo.h"

namespace moravex::datetime_detail {

enum class TOutcome {
  Ok,
  Fail,
  // The patterns were used up with text left over at a clean boundary: the caller may try
  // the same first pattern followed by another.
  Incomplete,
};

// Walks text with the pattern parts in turn (then with nothing, so that trailing zone and
// AM/PM marks are still taken) and, on success, builds the value.
TOutcome WalkAttempt(u16v text, std::initializer_list<u16v> parts, const DateTimeFormatInfo& info,
                     bool exact, uint8_t styles, TDateTime& value);

}  // namespace moravex::datetime_detail
