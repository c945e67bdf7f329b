// Locale blocks of number-format sections: "[$€-407]", "[$-409]", "[$USD]". The text after
// "[$" is written (a currency symbol); a known locale identifier after "-" switches the
// rest of the section to that culture's names and patterns while the separators in force
// stay, so amounts keep the machine's decimal and group separators.
#pragma once

#include <cstdint>

#include "platform/FormatSettings.h"
#include "platform/TextUtils.h"
#include "spreadsheet/api/numfmt/SectionSettings.h"

namespace moravex::TVadNumberFormat {

// At "[$" with at least four characters left in section from position, reads the block:
// appends its text (between double quotes, inner quotes as \", when quote is set, for the
// date patterns), moves position past the "]" and, for a locale identifier with a culture
// of its own, replaces settings by that culture's with the separators and currency of the
// settings kept. A "[$" without a "]" is no block and is left as it is. Returns whether
// the position moved. Never raises.
bool CheckRegionalSettings(u16v section, TFormatSettings& settings, int32_t& position, bool quote, u16& result);
// The same for the renderer's settings, which copy a record only when the block switches
// culture.
bool CheckRegionalSettings(u16v section, TSectionSettings& settings, int32_t& position, bool quote, u16& result);

// The culture name of a Windows locale identifier ("en-US" for 0x0409), "" when unknown.
u16v GetLocaleNameFromLCID(uint16_t lcid);

}  // namespace moravex::TVadNumberFormat
