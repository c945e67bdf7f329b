// The comparers that dictionaries of names are built with, under the names the callers
// use: case-sensitive keys compare ordinally, and both case-insensitive kinds share the
// case-insensitive ordinal comparer (culture-independent, so a key found on one machine is
// found on every other).
#pragma once

#include "spreadsheet/core/StringComparers.h"

namespace moravex {

struct StringComparer {
  static const IStringComparer& InvariantCulture() { return TVadStringComparer::Ordinal(); }
  static const IStringComparer& InvariantCultureIgnoreCase() { return TVadIStringComparer::Ordinal(); }
  static const IStringComparer& OrdinalIgnoreCase() { return TVadIStringComparer::Ordinal(); }
};

}  // namespace moravex
