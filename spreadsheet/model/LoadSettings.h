// What the workbook object tells the record decoders while a file loads: whether damaged
// parts that can be survived are reported to the trace instead of failing the open (the
// tolerate switch, off unless a caller turns it on), and the file's name for those reports.
#pragma once

#include "platform/TextUtils.h"

namespace moravex {

struct TLoadSettings {
  bool Tolerate = false;
  u16 FileName;
};

}  // namespace moravex
