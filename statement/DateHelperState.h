// The process-wide state of the date recogniser: the preferred and the proven date order,
// the current year, whether a dot separates the parts of a date, and the lists of orders and
// separators made from them. Internal to the recogniser (DateHelper*.cpp); the public face
// is TDateHelper, whose Ready() hands out the one state, set up on first use.
#pragma once

#include <cstdint>

#include "platform/StringList.h"
#include "platform/TextUtils.h"

namespace moravex::date_recogniser {

struct TDateState {
  bool initialized = false;
  // Changes with every change of the state that decides whether a text is a date (see
  // TRefusalCache).
  uint64_t generation = 0;
  int currentYear = 0;
  u16 preferred;
  u16 confirmed;
  bool dotFlag = true;
  // The lists keep their identity for the life of the process so that references handed
  // out stay valid; "dropping" a cache only empties it and marks it for rebuilding.
  bool formatsBuilt = false;
  TStringList formats;
  bool separatorsBuilt = false;
  TStringList separators;
  bool digitSeparator = false;  // whether a separator of the list holds a digit
};

// Whether ConvertDate refuses at once a text it has shown can no longer end in a date (on
// unless turned off). The answer is the same either way; tests turn it off to compare the
// refusal with the whole way.
bool& EarlyRefusal();

}  // namespace moravex::date_recogniser
