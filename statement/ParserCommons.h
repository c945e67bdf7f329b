// Clean-up of statement descriptions: card and transfer boiler-plate, masked card numbers,
// reference numbers, dates and currency codes around a merchant's name, and check numbers
// hidden inside descriptions.
#pragma once

#include "platform/StringList.h"
#include "platform/TextMap.h"
#include "platform/TextUtils.h"

namespace moravex {

// Bullets become "-" and the left single quote becomes "'"; nothing else changes.
u16 CleanupText(u16v S);
// The memo without bank phrases and a leading or trailing date.
u16 CleanupMemoForPayee(u16v Memo);
// A short payee derived from a memo. Never empty unless Memo is.
void CleanupPayee(u16v Memo, u16& Payee);

// CleanupPayee for the rows of one statement, whose descriptions repeat: a memo met before
// gets the payee it got then. The payee of a memo depends on the memo alone, but for the
// dates recognised in it, and recognising a date can teach the date recogniser the file's
// date order: such a memo is worked out afresh every time, so the recogniser learns exactly
// what CleanupPayee would teach it. Meant for one pass over the rows, during which nothing
// else changes the date recogniser.
class TPayeeCleaner {
 public:
  void Cleanup(u16v Memo, u16& Payee);

 private:
  TTextMap FPayees;
  // Memos looked up and found. A statement whose descriptions hardly repeat (a card number,
  // a reference, a time in each) would fill the table for nothing: once the first memos show
  // that few come again, no more are kept, nor looked for.
  size_t FLookups = 0;
  size_t FHits = 0;
};

u16 CleanUpCheck(u16v S);
// The check number written in a memo ("CHECK NO. 1234"), empty when there is none.
void ExtractCheckFromMemo(u16v Memo, u16& Check);

}  // namespace moravex
