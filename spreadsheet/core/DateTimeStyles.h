// The style bits every entry of the date-time parser takes. Apart from the parser so that
// its single attempts (DateTimeWalk) read the same bits without the parser's interface.
#pragma once

#include <cstdint>

namespace moravex {

enum : uint8_t {
  dtsAllowLeadingWhite = 0x01,   // trim leading white space from text and pattern
  dtsAllowTrailingWhite = 0x02,  // trim trailing white space from both
  dtsSloppy = 0x04,              // numbers need no leading zeros; blanks and commas stand for blanks
  dtsNoCurrentDateDefault = 0x08,  // a time alone lies on 30 December 1899, not today
};

}  // namespace moravex
