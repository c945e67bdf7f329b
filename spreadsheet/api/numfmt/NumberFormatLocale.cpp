#include "spreadsheet/api/numfmt/NumberFormatLocale.h"

#include <array>
#include <memory>
#include <optional>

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

// The fields of the settings in force that a culture's record takes over: a locale block
// never changes how amounts are written.
struct TKeptFields {
  char16_t DecimalSeparator = 0, ThousandSeparator = 0, DateSeparator = 0, TimeSeparator = 0;
  u16 CurrencyString;
  uint8_t CurrencyFormat = 0, CurrencyDecimals = 0, NegCurrFormat = 0;

  explicit TKeptFields(const TFormatSettings& s)
      : DecimalSeparator(s.DecimalSeparator), ThousandSeparator(s.ThousandSeparator),
        DateSeparator(s.DateSeparator), TimeSeparator(s.TimeSeparator), CurrencyString(s.CurrencyString),
        CurrencyFormat(s.CurrencyFormat), CurrencyDecimals(s.CurrencyDecimals), NegCurrFormat(s.NegCurrFormat) {}
  bool SameAs(const TFormatSettings& s) const {
    return DecimalSeparator == s.DecimalSeparator && ThousandSeparator == s.ThousandSeparator &&
           DateSeparator == s.DateSeparator && TimeSeparator == s.TimeSeparator &&
           CurrencyFormat == s.CurrencyFormat && CurrencyDecimals == s.CurrencyDecimals &&
           NegCurrFormat == s.NegCurrFormat && CurrencyString == s.CurrencyString;
  }
  void CopyTo(TFormatSettings& s) const {
    s.DecimalSeparator = DecimalSeparator;
    s.ThousandSeparator = ThousandSeparator;
    s.DateSeparator = DateSeparator;
    s.TimeSeparator = TimeSeparator;
    s.CurrencyString = CurrencyString;
    s.CurrencyFormat = CurrencyFormat;
    s.CurrencyDecimals = CurrencyDecimals;
    s.NegCurrFormat = NegCurrFormat;
  }
};

// The culture's names and patterns with the kept fields of settings; null when the
// identifier names no culture we know. A column of a locale-blocked format asks for the
// same culture cell after cell, and a culture's record is dozens of names and patterns, so
// the records made last on this thread are kept, by identifier and kept fields (the rest of
// a record is the locale data's, the same for the whole run). At most kCultureSlots records.
std::shared_ptr<const TFormatSettings> CultureFor(uint16_t lcid, const TFormatSettings& settings) {
  struct TSlot {
    uint16_t Lcid = 0;
    std::optional<TKeptFields> Kept;  // empty: the slot holds nothing yet
    std::shared_ptr<const TFormatSettings> Culture;
  };
  constexpr size_t kCultureSlots = 8;
  thread_local std::array<TSlot, kCultureSlots> slots;
  thread_local size_t next = 0;
  for (const TSlot& slot : slots)
    if (slot.Kept && slot.Lcid == lcid && slot.Kept->SameAs(settings)) return slot.Culture;
  std::shared_ptr<const TFormatSettings> culture;
  const u16v name = GetLocaleNameFromLCID(lcid);
  if (TFormatSettings record; !name.empty() && TryGetCultureSettings(name, record)) {
    TKeptFields(settings).CopyTo(record);
    culture = std::make_shared<const TFormatSettings>(std::move(record));
  }
  slots[next] = TSlot{lcid, TKeptFields(settings), culture};
  next = (next + 1) % kCultureSlots;
  return culture;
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
  if (!hasLcid) return true;
  if (const std::shared_ptr<const TFormatSettings> culture = CultureFor(lcid, settings)) settings = *culture;
  return true;
}

bool CheckRegionalSettings(u16v section, TSectionSettings& settings, int32_t& position, bool quote, u16& result) {
  bool hasLcid = false;
  uint16_t lcid = 0;
  if (!ReadBlock(section, position, quote, result, hasLcid, lcid)) return false;
  if (!hasLcid) return true;
  if (std::shared_ptr<const TFormatSettings> culture = CultureFor(lcid, settings.Get()))
    settings.Replace(std::move(culture));
  return true;
}

}  // namespace moravex::TVadNumberFormat
