// The two built-in number formats that follow the machine's regional settings: the short
// date (format 14) and the date with hours and minutes (format 22). They are built from the
// settings' short date and long time patterns each time they are asked for, so a change of
// settings shows at once.
#pragma once

#include "platform/FormatSettings.h"
#include "platform/TextUtils.h"

namespace moravex::TVadNumberFormat {

// Day, month and year codes in the order and widths of the short date pattern, joined by
// its date separator ("/" as it is, any other character escaped with a backslash).
u16 Get_RegionalDateString(const TFormatSettings& settings);
// The regional date, a space, the hour code of the long time pattern ("hh" or "h"), its
// time separator and "mm".
u16 Get_RegionalDateTimeString(const TFormatSettings& settings);
// The same under the current settings.
u16 Get_RegionalDateString();
u16 Get_RegionalDateTimeString();

}  // namespace moravex::TVadNumberFormat
