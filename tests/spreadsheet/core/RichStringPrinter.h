// How a failing check shows a rich string: its text, then each run's first character and
// font. Every test file that compares rich strings includes this one printer, so that the
// printer the test framework compiles for the type is the same in each of them.
#pragma once

#include <ostream>

#include "platform/TextUtils.h"
#include "spreadsheet/core/RichString.h"

namespace moravex {

inline void PrintTo(const TRichString& r, std::ostream* os) {
  *os << Utf16ToUtf8(r.ToString());
  for (const TRTFRun& run : r.GetRuns())
    *os << " (" << run.FirstChar << "," << Utf16ToUtf8(run.Font.Name) << "," << run.Font.Size << ",style "
        << run.Font.Style << ")";
}

}  // namespace moravex
