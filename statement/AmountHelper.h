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
  // "," or "." fixes the decimal mark instead of guessing it; empty guesses.
  static u16& ForcedDecimalMark();
};

}  // namespace moravex
