// Keyword matching of statement texts (column titles, markers, payee phrases) against
// phrase tables held as comma-separated quoted lists.
#pragma once

#include "platform/StringList.h"
#include "platform/TextUtils.h"

namespace moravex {

class TMatchHelper {
 public:
  TMatchHelper() = delete;

  // True when any phrase of MatchesAsString (plus ExtraValue, when given) equals the
  // normalised sValue (HasToBeExact), begins it (HastoStartWith) or occurs in it.
  // Punctuation, currency signs, spaces and letter case of sValue do not matter.
  static bool Match(u16v sValue, u16v MatchesAsString, bool HasToBeExact, bool HastoStartWith,
                    u16v ExtraValue = u"");

  // Whether Match disregards the unit c of sValue: a punctuation mark or currency sign (the
  // blank, dropped too, is not one of them).
  static bool Ignores(char16_t c);

  // 0-based index of the first entry of list that matches and is not claimed yet in
  // ExcludeList (and is not disqualified by NegativeMatch), else -1. Unless dry, the
  // claimed title is appended to ExcludeList.
  static int MatchList(const TStringList& list, u16v MatchesAsString, bool HasToBeExact,
                       bool HastoStartWith, u16v ExtraValue, TStringList* ExcludeList,
                       u16v NegativeMatch, bool NegativeMatchStart, bool dry);
};

}  // namespace moravex
