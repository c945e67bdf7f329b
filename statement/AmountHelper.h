// Recognition of amount cells: currency signs and codes, brackets, debit and credit
// markers, and either the dot or the comma as decimal mark.
#pragma once

#include "platform/TextUtils.h"

namespace moravex {

class TAmountHelper {
 public:
  TAmountHelper() = delete;

  // The text stripped of currency signs and codes, with debit markers turned into a minus
  // and a decimal comma (third character from the end) turned into a dot.
  static u16 AmountCleanup(u16v s);
  // True when s is an amount; value receives it (0 when not). Without Strict, stray
  // characters at both ends are dropped. Never throws.
  static bool TryConvertAmount(u16v s, double& value, bool Strict);
  static double ConvertAmount(u16v s);
  static bool isThisAmount(u16v s);
  // A long number in exponent form (a card number shown as 4.5E+15), which is no amount.
  static bool isThisEAmount(u16v s);
  // An amount the user typed as the statement shows it ("3,726.70" in en-US, "3.726,70" in
  // de-DE, a sign, parentheses, a currency symbol): TryConvertAmount (Strict) with the
  // locale's decimal mark in force instead of a guess. Grouping marks fit the locale when
  // one to three digits stand before the first, exactly three after each, and none after
  // the decimal mark; a text whose marks do not fit still reads when it is a plain number
  // with "." as decimal point ("0.00" in de-DE, the way the field was always read), and is
  // no amount otherwise ("1234,567" and ",500" in en-US). More than two decimal places is
  // no amount either ("1234,567" in de-DE). Never throws.
  static bool TryConvertTypedAmount(u16v s, double& value);
  // "," or "." fixes the decimal mark instead of guessing it; empty guesses.
  static u16& ForcedDecimalMark();
};

}  // namespace moravex
