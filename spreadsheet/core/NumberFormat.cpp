/*
 * Reads from a text about to be parsed as a number whether it carries an exponent, a percent sign
 * or a currency symbol, and yields the text to parse. Create tests the exponent on the raw text,
 * then CheckPercent fills stripped, and only when no percent was found does CheckCurrency look at
 * that stripped text.
 */
#include "spreadsheet/core/NumberFormat.h"

namespace moravex {

TNumberFormat TNumberFormat::Create(u16v text, const TFormatSettings& settings, u16& stripped) {
  TNumberFormat nf;
  stripped.clear();
  const size_t e = text.find_first_of(u"eE");
  // An e at index 0 alone does not count: "e5" gives false, while "1e5" and "ee" give true.
  nf.HasExp = e != u16v::npos && (e > 0 || text.find_first_of(u"eE", 1) != u16v::npos);
  nf.CheckPercent(text, stripped);
  if (!nf.HasPercent) nf.CheckCurrency(stripped, settings.CurrencyString);
  return nf;
}

void TNumberFormat::CheckPercent(u16v text, u16& stripped) {
  const u16v trimmed = TrimView(text);
  HasPercent = !trimmed.empty() && (trimmed.front() == u'%' || trimmed.back() == u'%');
  if (!HasPercent)
    stripped = u16(text);
  else if (trimmed.front() == u'%')
    stripped = u16(trimmed.substr(1));
  else
    stripped = u16(trimmed.substr(0, trimmed.size() - 1));
}

void TNumberFormat::CheckCurrency(u16v text, u16v currency) {
  HasCurrency = false;
  if (currency.empty()) return;
  const u16v trimmed = TrimView(text);
  const size_t at = trimmed.find(currency);
  if (at == u16v::npos) return;
  auto all = [](u16v part, char16_t a, char16_t b) {
    for (char16_t c : part)
      if (c != a && c != b) return false;
    return true;
  };
  if (at < 3 && all(trimmed.substr(0, at), u'-', u'(')) {
    HasCurrency = true;
    return;
  }
  const u16v after = trimmed.substr(at + currency.size());
  HasCurrency = after.size() < 3 && all(after, u'-', u')');
}

}  // namespace moravex
