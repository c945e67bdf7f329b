#include "statement/CSVTitleWords.h"

#include <initializer_list>

namespace moravex::title_words {

namespace {

// One phrase table made of several.
u16 JoinPhrases(std::initializer_list<u16v> tables) {
  u16 words;
  for (u16v table : tables) {
    if (!words.empty()) words += u", ";
    words += table;
  }
  return words;
}

}  // namespace

const u16& AmountWords() {
  static const u16 words = JoinPhrases({kAmountWordsHead, kAmountCurrencyWords});
  return words;
}

// A title that holds any money or balance word is never the date column ("Amount Date").
// The leading empty entry never matches.
const u16& DateNegativeWords() {
  static const u16 words =
      JoinPhrases({u"\"\"", kAmountOutWords, kAmountInWords, kAmountWordsHead, kBalanceWords});
  return words;
}

const u16& MemoWords() {
  static const u16 words = JoinPhrases({kMemoRoleWords, kDescriptionWords});
  return words;
}

// Words that make a line look like a column header: the titles of the date, money, text,
// check and balance roles, and the header-only words.
const u16& HeaderWords() {
  static const u16 words =
      JoinPhrases({kDateWordsExact, kHeaderOnlyDateWords, kAmountWordsHead, kAmountOutWords,
                   kAmountInWords, kDescriptionWords, kHeaderOnlyTypeWords, kNameWords,
                   kHeaderOnlyCategoryWords, kCheckWords, kBalanceWords});
  return words;
}

}  // namespace moravex::title_words
