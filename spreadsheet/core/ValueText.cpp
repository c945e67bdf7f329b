#include "spreadsheet/core/ValueText.h"

#include "spreadsheet/core/VadMath.h"

namespace moravex {

u16 GeneralNumberText(double d, const TFormatSettings& settings) {
  // The general format marks positive exponents with "+" after the fact; values show
  // them without it, so that mark is the one thing taken back here.
  u16 text = VadMath::FloatToStrGeneral(15, 5, settings, d);
  const size_t e = text.find(u"E+");
  if (e != u16::npos) text.erase(e + 1, 1);
  return text;
}

u16 DateTimeText(TDateTime dt, const TFormatSettings& settings) {
  u16 text = FormatDateTime(settings.ShortDateFormat, dt, settings);
  int hour = 0, minute = 0, second = 0, msec = 0;
  DecodeTime(dt, hour, minute, second, msec);
  if (hour != 0 || minute != 0 || second != 0 || msec != 0) {
    text.push_back(u' ');
    text += FormatDateTime(settings.LongTimeFormat, dt, settings);
  }
  return text;
}

}  // namespace moravex
