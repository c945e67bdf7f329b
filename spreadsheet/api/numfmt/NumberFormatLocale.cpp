#include "spreadsheet/api/numfmt/NumberFormatLocale.h"

#include "platform/CultureSettings.h"
#include "platform/NumberText.h"

namespace moravex::TVadNumberFormat {

namespace {

// The identifier from the last four (at most) characters of text; false when one of them
// is no hexadecimal digit or there are none. Characters before those four are not looked
// at ("1010409" reads as 0409).
bool ReadLcid(u16v text, uint16_t& lcid) {
  if (text.empty()) return false;
  const u16v digits = text.substr(text.size() > 4 ? text.size() - 4 : 0);
  uint32_t v = 0;
  for (char16_t c : digits) {
    const int h = HexDigitValue(c);
    if (h < 0) return false;
    v = v * 16 + static_cast<uint32_t>(h);
  }
  lcid = static_cast<uint16_t>(v);
  return true;
}

void AppendBlockText(u16v text, bool quote, u16& result) {
  if (text.empty()) return;
  if (!quote) {
    result += text;
    return;
  }
  result.push_back(u'"');
  for (char16_t c : text) {
    if (c == u'"') result.push_back(u'\\');
    result.push_back(c);
  }
  result.push_back(u'"');
}

// The culture's names and patterns with the separators and currency of the settings in
// force: a locale block never changes how amounts are written. False when the identifier
// names no culture we know; culture is then left as it was.
bool CultureFor(uint16_t lcid, const TFormatSettings& settings, TFormatSettings& culture) {
  const u16v name = GetLocaleNameFromLCID(lcid);
  if (name.empty()) return false;
  if (!TryGetCultureSettings(name, culture)) return false;
  culture.DecimalSeparator = settings.DecimalSeparator;
  culture.ThousandSeparator = settings.ThousandSeparator;
  culture.CurrencyString = settings.CurrencyString;
  culture.CurrencyFormat = settings.CurrencyFormat;
  culture.CurrencyDecimals = settings.CurrencyDecimals;
  culture.NegCurrFormat = settings.NegCurrFormat;
  culture.DateSeparator = settings.DateSeparator;
  culture.TimeSeparator = settings.TimeSeparator;
  return true;
}

// Reads the block at position (see CheckRegionalSettings); hasLcid tells whether it named
// a locale identifier, given in lcid.
bool ReadBlock(u16v section, int32_t& position, bool quote, u16& result, bool& hasLcid, uint16_t& lcid) {
  hasLcid = false;
  if (position < 0) return false;
  const size_t start = static_cast<size_t>(position);
  if (start + 4 > section.size() || section[start] != u'[' || section[start + 1] != u'$') return false;
  // An unterminated block is no block: left to the caller, the section then shows the
  // number as General rather than swallowing it with the rest of the section.
  const size_t close = section.find(u']', start + 2);
  if (close == u16v::npos) return false;
  const u16v body = section.substr(start + 2, close - start - 2);
  const size_t dash = body.find(u'-');
  AppendBlockText(body.substr(0, dash), quote, result);
  position = static_cast<int32_t>(close + 1);
  hasLcid = dash != u16v::npos && ReadLcid(body.substr(dash + 1), lcid);
  return true;
}

}  // namespace

bool CheckRegionalSettings(u16v section, TFormatSettings& settings, int32_t& position, bool quote, u16& result) {
  bool hasLcid = false;
  uint16_t lcid = 0;
  if (!ReadBlock(section, position, quote, result, hasLcid, lcid)) return false;
  TFormatSettings culture;
  if (hasLcid && CultureFor(lcid, settings, culture)) settings = std::move(culture);
  return true;
}

bool CheckRegionalSettings(u16v section, TSectionSettings& settings, int32_t& position, bool quote, u16& result) {
  bool hasLcid = false;
  uint16_t lcid = 0;
  if (!ReadBlock(section, position, quote, result, hasLcid, lcid)) return false;
  TFormatSettings culture;
  if (hasLcid && CultureFor(lcid, settings.Get(), culture)) settings.Replace(std::move(culture));
  return true;
}

}  // namespace moravex::TVadNumberFormat
