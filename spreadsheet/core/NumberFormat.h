// What a text about to be read as a number implies about its format: a percent sign at
// either end, the settings' currency symbol at either end, an exponent.
#pragma once

#include "platform/FormatSettings.h"
#include "platform/TextUtils.h"

namespace moravex {

struct TNumberFormat {
  bool HasPercent = false;
  bool HasCurrency = false;
  bool HasExp = false;  // an "e" or "E" after the first character

  // The three flags for text; stripped receives the text to parse: without its one
  // leading or trailing "%" (trimmed) when there is one, else the text as given. A
  // currency symbol stays in the stripped text (so "$12" is no number).
  static TNumberFormat Create(u16v text, const TFormatSettings& settings, u16& stripped);
  // Sets HasPercent and the stripped text.
  void CheckPercent(u16v text, u16& stripped);
  // Sets HasCurrency: the symbol after nothing but "-" and "(" within the first three
  // places ("$5", "-$5", "($5)"), or before fewer than three characters that are all "-"
  // or ")" ("5$", "5 €-", "(5€)"). An empty currency string never matches.
  void CheckCurrency(u16v text, u16v currency);
};

}  // namespace moravex
