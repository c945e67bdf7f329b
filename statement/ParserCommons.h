// Clean-up of statement descriptions: card and transfer boiler-plate, masked card numbers,
// reference numbers, dates and currency codes around a merchant's name, and check numbers
// hidden inside descriptions.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/OpenTable.h"
#include "platform/StringList.h"
#include "platform/TextUtils.h"
#include "statement/SharedText.h"

namespace moravex {

// Bullets become "-" and the left single quote becomes "'"; nothing else changes.
u16 CleanupText(u16v S);
// The memo without bank phrases and a leading or trailing date.
u16 CleanupMemoForPayee(u16v Memo);
// A short payee derived from a memo. Never empty unless Memo is.
void CleanupPayee(u16v Memo, u16& Payee);

// The payees of one statement's rows, derived from their memos: CleanupPayee, then
// CleanupText as a transaction stores a payee, the rows of one payee sharing one text. The
// descriptions of a statement repeat: a memo met before gets the payee it got then. The payee
// of a memo depends on the memo alone, but for the dates recognised in it, and recognising a
// date can teach the date recogniser the file's date order: such a memo is worked out afresh
// every time, so the recogniser learns exactly what CleanupPayee would teach it. Meant for one
// pass over the rows, during which nothing else changes the date recogniser.
class TPayeeCleaner {
 public:
  // The payee of Memo, given in either form TSharedText::Visit hands a text; the view lasts
  // until the next call. Most payees are then found in their own memo and need no text of
  // their own: none is made here.
  u16v Payee(u16v Memo) { return PayeeOf(Memo); }
  u16v Payee(std::basic_string_view<unsigned char> Memo) { return PayeeOf(Memo); }
  // Text shared with the rows that hold it as their payee; CleanupText must leave it unchanged.
  TSharedText Share(u16v Text) { return FPayees.Share(Text); }

 private:
  template <class Unit>
  u16v PayeeOf(std::basic_string_view<Unit> Memo) {
    // Widened into a buffer kept from row to row: no allocation a row.
    FMemo.resize(Memo.size());
    std::copy(Memo.begin(), Memo.end(), FMemo.begin());
    return Derive();
  }
  // The payee of FMemo.
  u16v Derive();

  using TSlot = TIndexSlot;  // Index: + 1 into FKnown
  struct TKnown {
    size_t Offset = 0;  // of the memo in FMemos
    size_t Size = 0;
    size_t PayeeOffset = 0;  // of its payee in FKnownPayees
    size_t PayeeSize = 0;
  };
  // The memos met, their units one after the other in FMemos, and the payees they got, theirs
  // in FKnownPayees (a payee is never longer than its memo).
  TOpenTable<TSlot> FTable;
  std::vector<TKnown> FKnown;
  u16 FMemos, FKnownPayees;
  TTextInterner FPayees;
  u16 FMemo, FPayee;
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
