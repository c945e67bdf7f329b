// The format settings of a named culture ("de-DE", "sr-Latn-CS", "en-029"): month and day
// names, AM and PM designators, date and time patterns and separators as the locale data
// of ICU gives them.
#pragma once

#include "platform/FormatSettings.h"
#include "platform/TextUtils.h"

namespace moravex {

// Fills out with the settings of the culture named by a BCP-47 tag and returns true. A tag
// that does not parse, or a culture for which ICU has no data of its own (it would fall
// back to the root locale), returns false and leaves out unchanged. Results are kept for
// the life of the process, since building them costs far more than a cell's rendering.
// Safe to call from any thread.
bool TryGetCultureSettings(u16v cultureName, TFormatSettings& out);

}  // namespace moravex
