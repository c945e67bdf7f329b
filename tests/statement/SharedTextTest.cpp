#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ProgramState.h"
#include "statement/ParsedTransaction.h"
#include "statement/SharedText.h"

namespace moravex {
namespace {

TEST(TextInternerTest, EqualTextsShareOneCopyWithinTheBound) {
  TTextInterner interner;
  const TSharedText a = interner.Share(u"MAPLE STREET GROCERY");
  EXPECT_EQ(interner.Share(u16(u"MAPLE STREET GROCERY")), a);
  EXPECT_NE(interner.Share(u"MAPLE STREET GROCER"), a);
  EXPECT_EQ(interner.Share(u""), nullptr);

  // Past the bound texts still come back whole, only no longer shared. Each text is asked
  // for twice, so the column stays one worth sharing.
  for (size_t k = 0; k < TTextInterner::kMostTexts; ++k) {
    const u16 text = u16(u"t").append(Utf8ToUtf16(std::to_string(k)));
    interner.Share(text);
    interner.Share(text);
  }
  ASSERT_TRUE(interner.Sharing());
  const TSharedText late = interner.Share(u"late");
  ASSERT_NE(late, nullptr);
  EXPECT_EQ(*late, u"late");
  EXPECT_NE(interner.Share(u"late"), late);
  EXPECT_EQ(interner.Share(u"MAPLE STREET GROCERY"), a);
}

// The table names its texts by their bodies and keeps its own hold on each, and compares the
// text handed out last first: every ask, the last text's, an earlier one's and a new one's,
// across every growth of the table, gets the very text handed out the first time, and a text
// its rows have all let go is still found (the sanitizer sees a body read after it went).
TEST(TextInternerTest, TextsAskedAgainAcrossTheTablesGrowthAreTheFirstOnesHanded) {
  TTextInterner interner;
  std::vector<TSharedText> handed;
  const auto text = [](size_t k) { return u"PAYEE " + Utf8ToUtf16(std::to_string(k)); };
  for (size_t k = 0; k < 3000; ++k) {
    handed.push_back(interner.Share(text(k)));
    ASSERT_EQ(*handed.back(), text(k));
    ASSERT_EQ(interner.Share(text(k)), handed[k]) << k;
    ASSERT_EQ(interner.Share(text(k / 2)), handed[k / 2]) << k;
    ASSERT_EQ(interner.Share(text(k / 2)), handed[k / 2]) << k;
  }
  ASSERT_TRUE(interner.Sharing());
  handed.clear();
  for (size_t k = 0; k < 3000; k += 7) {
    const TSharedText again = interner.Share(text(k));
    ASSERT_EQ(*again, text(k));
    ASSERT_EQ(interner.Share(text(k)), again);
  }
}

// A column is judged on its first texts: one whose texts hardly come again stops being looked
// up, one whose texts do keeps sharing them. Either way every text comes back as asked for.
TEST(TextInternerTest, AColumnOfDifferentTextsStopsBeingLookedUp) {
  struct TCase {
    const char* Name;
    size_t Distinct;  // the column cycles through this many texts
    bool Shares;
  };
  for (const TCase& c : {TCase{"descriptions", SIZE_MAX, false}, TCase{"payees", 300, true}}) {
    SCOPED_TRACE(c.Name);
    TTextInterner interner;
    const auto text = [&c](size_t k) { return u"MERCHANT " + Utf8ToUtf16(std::to_string(k % c.Distinct)); };
    const TSharedText first = interner.Share(text(0));
    for (size_t k = 1; k < 2 * TTextInterner::kJudgedAfter; ++k) {
      const TSharedText given = interner.Share(text(k));
      ASSERT_TRUE(given);
      ASSERT_EQ(*given, text(k));
    }
    EXPECT_EQ(interner.Sharing(), c.Shares);
    const TSharedText again = interner.Share(text(0));
    EXPECT_EQ(*again, text(0));
    EXPECT_EQ(again == first, c.Shares);
    // Two equal texts one after the other are shared all the same.
    EXPECT_EQ(interner.Share(u"MERCHANT TWICE"), interner.Share(u"MERCHANT TWICE"));
  }
}

// A shared text lives as long as a row holds it, not as long as the table that handed it
// out, and goes with its last holder (the sanitizers see a text freed early or never).
TEST(TextInternerTest, TextsOutliveTheirInterner) {
  TParsedTransaction row;
  TSharedText copy;
  {
    TTextInterner interner;
    row.SetRawDate(interner.Share(u"01/02/2024"));
    copy = interner.Share(u"01/02/2024");
  }
  EXPECT_EQ(row.RawDate(), u"01/02/2024");
  TSharedText moved = std::move(copy);
  EXPECT_EQ(copy, nullptr);  // NOLINT: a moved-from text is the empty text
  row.SetRawDate(u"");
  ASSERT_TRUE(moved);
  EXPECT_EQ(*moved, u"01/02/2024");
  const TSharedText& same = moved;
  moved = same;
  EXPECT_EQ(*moved, u"01/02/2024");
}

// Rows that share a payee, memo or date text each change their own: a row's edit must never
// reach the other rows holding the same text.
TEST(TextInternerTest, RowsSharingTextsEditTheirOwn) {
  testing::ResetProgramState();
  TTextInterner interner;
  TParsedTransaction first, second;
  for (TParsedTransaction* t : {&first, &second}) {
    t->SetRawDate(interner.Share(u"01/02/2024"));
    t->SetCleanRawMemo(interner.Share(u"DEBIT PURCHASE"));
    t->SetMemo(t->RawMemo());
    t->SetCleanPayee(interner.Share(u"DEBIT PURCHASE"));
  }

  first.SetRawMemo(u"CARD 7731 CEDAR PHARMACY");
  first.SetRawDate(u"01/03/2024");
  second.SetMemo(u"LAKESIDE DINER");
  second.EnhanceMemo();  // the payee is boiler-plate: the memo becomes the payee
  EXPECT_EQ(first.RawMemo(), u"CARD 7731 CEDAR PHARMACY");
  EXPECT_EQ(first.Memo(), u"DEBIT PURCHASE");  // the memo kept its text when the raw memo changed
  EXPECT_EQ(first.Payee(), u"DEBIT PURCHASE");
  EXPECT_EQ(first.RawDate(), u"01/03/2024");
  EXPECT_EQ(second.RawMemo(), u"DEBIT PURCHASE");
  EXPECT_EQ(second.Payee(), u"LAKESIDE DINER");
  EXPECT_EQ(second.MappedPayee(), u"DEBIT PURCHASE");
  EXPECT_EQ(second.RawDate(), u"01/02/2024");
}

// The writer reads a row's memo and mapped payee through Visit, without a copy: the text it is
// handed must be the getter's, unit for unit, whether kept a byte a unit, in UTF-16 units or
// as a text of the row's own, and it comes as bytes exactly when every unit is below U+0100.
TEST(TextInternerTest, VisitingAFieldGivesTheGettersText) {
  testing::ResetProgramState();
  struct TSeen {
    u16 Text;
    bool Bytes = false;
  };
  const auto seen = [](auto view) {
    TSeen r{u16(view.begin(), view.end())};
    r.Bytes = sizeof(view[0]) == 1;
    return r;
  };
  for (const u16& text : {u16(), u16(u"MAPLE <br>GROCERY"), u16(u"Caf\u00e9 Z\u00fcrich \u00ff\u0080"),
                         u16(u"\u0100 Warszawa \u0141\u00f3d\u017a"), u16(u"\U0001F600 smile")}) {
    SCOPED_TRACE(Utf16ToUtf8(text));
    const bool bytes = !text.empty() && std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x100; });
    TParsedTransaction row;
    row.SetRawMemo(text);
    row.SetMemoToRawMemo();
    row.SetPayee(text);
    const TSeen memo = row.VisitMemo(seen), payee = row.VisitMappedPayee(seen);
    EXPECT_EQ(memo.Text, row.Memo());
    EXPECT_EQ(memo.Bytes, bytes);
    EXPECT_EQ(payee.Text, row.MappedPayee());
    EXPECT_EQ(payee.Bytes, bytes);
    // Texts of the row's own come as units.
    row.SetMemo(u"OWN MEMO " + text);
    row.SetMappedPayee(u"OWN PAYEE " + text);
    EXPECT_EQ(row.VisitMemo(seen).Text, row.Memo());
    EXPECT_EQ(row.VisitMappedPayee(seen).Text, row.MappedPayee());
  }
}

// Row's payee reads, and is visited, as Payee would as a text of its own (bytes exactly when
// every unit is below U+0100), and keeps its text when the raw memo Memo changes and goes.
void ExpectPayeeReadsAsItsOwn(TParsedTransaction& row, u16v Memo, u16v Payee) {
  const auto seen = [](auto view) { return std::pair(u16(view.begin(), view.end()), sizeof(view[0]) == 1); };
  const bool bytes = std::all_of(Payee.begin(), Payee.end(), [](char16_t u) { return u < 0x100; });
  EXPECT_EQ(row.Payee(), Payee);
  EXPECT_EQ(row.MappedPayee(), Payee);
  EXPECT_EQ(row.Description(), Payee);
  EXPECT_EQ(row.VisitMappedPayee(seen), std::pair(u16(Payee), bytes));

  row.SetRawMemo(u"ANOTHER MEMO ALTOGETHER, LONGER THAN THE FIRST");
  EXPECT_EQ(row.Payee(), Payee);
  EXPECT_EQ(row.VisitMappedPayee(seen), std::pair(u16(Payee), bytes));
  EXPECT_EQ(row.Memo(), Memo);
  row.SetRawMemo(u"");
  EXPECT_EQ(row.Payee(), Payee);
  EXPECT_EQ(row.MappedPayee(), Payee);
}

// A payee that reads as a piece of the raw memo is held as that piece: it must read, and be
// visited, exactly as a text of its own would (bytes exactly when every unit is below U+0100),
// and keep its text when the raw memo changes or goes after it.
TEST(PayeePieceTest, PayeeCutFromTheMemoReadsAsATextOfItsOwn) {
  testing::ResetProgramState();
  const struct {
    u16v Memo, Payee;
  } cases[] = {
      {u"CARD 7731 CEDAR PHARMACY", u"CARD"},                  // at the start
      {u"CARD 7731 CEDAR PHARMACY", u"CEDAR"},                 // inside
      {u"CARD 7731 CEDAR PHARMACY", u"PHARMACY"},              // at the end
      {u"CARD 7731 CEDAR PHARMACY", u"CARD 7731 CEDAR PHARMACY"},
      {u"CARD 7731 CEDAR PHARMACY", u"CEDAR PHARMACY INC"},    // runs past the end
      {u"CARD 7731 CEDAR PHARMACY", u"Cedar"},                 // not a piece
      {u"ABABAC ABAC", u"ABAC"},                               // after a false start
      {u"SHOP", u"SHOPS"},
      {u"CAF\u00c9", u"\u00c9"},                              // the last unit
      {u"Caf\u00e9 Z\u00fcrich \u00ff", u"Z\u00fcrich \u00ff"},
      {u"\u0141\u00f3d\u017a KAWIARNIA", u"KAWIARNIA"},        // a byte-a-unit piece of a wide memo
      {u"\u0141\u00f3d\u017a KAWIARNIA", u"\u00f3d\u017a"},    // a wide piece of a wide memo
      {u"\U0001F600 SMILE SHOP", u"SMILE SHOP"},
      {u"SMILE SHOP", u"SMILE \u0141"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.Memo) + " / " + Utf16ToUtf8(c.Payee));
    TParsedTransaction row;
    row.SetRawMemo(c.Memo);
    row.SetMemoToRawMemo();
    row.SetPayee(c.Payee);
    ExpectPayeeReadsAsItsOwn(row, c.Memo, c.Payee);
    ExpectPayeeReadsAsItsOwn(row, c.Memo, c.Payee);
  }
}

// Rows, in turn of two accounts, sharing one interned memo text (the interner gone by the
// return), each with its payee held as pieces of the memo (at most MostPieces).
TParsedTransactionList RowsSharingAMemo(u16v Memo, std::initializer_list<u16v> Payees, size_t MostPieces) {
  TParsedAccount* const accounts[] = {TParsedAccount::Create(u"a.csv"), TParsedAccount::Create(u"b.csv")};
  TTextInterner memos;
  TParsedTransactionList rows;
  for (const u16v payee : Payees) {
    auto row = std::make_unique<TParsedTransaction>(accounts[rows.size() % 2]);
    row->SetCleanRawMemo(memos.Share(Memo));
    row->SetMemoToRawMemo();
    EXPECT_TRUE(row->SetCleanPayeeInRawMemo(payee, MostPieces)) << Utf16ToUtf8(payee);
    rows.push_back(std::move(row));
  }
  return rows;
}

// Rows that share one memo text each keep a piece of it; a row's edits, a row freed, the
// table freed, the accounts freed in either order leave the other rows' payees whole (the
// sanitizer sees a piece read from a text that is gone).
TEST(PayeePieceTest, RowsSharingAMemoKeepTheirPayees) {
  for (const bool accountsFirst : {false, true}) {
    SCOPED_TRACE(accountsFirst);
    testing::ResetProgramState();
    TParsedTransactionList rows =
        RowsSharingAMemo(u"POS PURCHASE NORTHWIND KITCHEN #27",
                         {u"NORTHWIND", u"KITCHEN #27", u"POS PURCHASE", u"NORTHWIND KITCHEN"}, 1);
    EXPECT_FALSE(rows[0]->SetCleanPayeeInRawMemo(u"SOUTHWIND"));
    EXPECT_EQ(rows[0]->Payee(), u"NORTHWIND");
    rows[0]->SetRawMemo(u"CARD 1 NORTHWIND");
    rows[1]->SetMappedPayee(u"Kitchen");
    rows[2]->EnhanceMemo();  // boiler-plate payee: the memo becomes the payee
    rows[3]->SetCleanRawMemo(TSharedText::Make(u"NORTHWIND KITCHEN"));
    EXPECT_EQ(rows[0]->Payee(), u"NORTHWIND");
    EXPECT_EQ(rows[1]->Payee(), u"KITCHEN #27");
    EXPECT_EQ(rows[1]->MappedPayee(), u"Kitchen");
    EXPECT_EQ(rows[2]->Payee(), u"POS PURCHASE NORTHWIND KITCHEN #27");
    EXPECT_EQ(rows[2]->MappedPayee(), u"POS PURCHASE");
    EXPECT_EQ(rows[3]->Payee(), u"NORTHWIND KITCHEN");
    EXPECT_EQ(rows[3]->Memo(), u"POS PURCHASE NORTHWIND KITCHEN #27");

    // A payee taken over by a row of another memo.
    TParsedTransaction other;
    other.SetRawMemo(u"ACH NORTHWIND");
    other.SetPayee(rows[0]->Payee());
    rows[2]->SetPayee(rows[3]->Payee());
    rows.erase(rows.begin());
    if (accountsFirst) TParsedAccount::ClearRegistry();
    rows.erase(rows.begin() + 2);
    EXPECT_EQ(other.Payee(), u"NORTHWIND");
    EXPECT_EQ(rows[1]->Payee(), u"NORTHWIND KITCHEN");
    EXPECT_EQ(rows[1]->VisitMappedPayee([](auto v) { return u16(v.begin(), v.end()); }), u"NORTHWIND KITCHEN");
    if (!accountsFirst) TParsedAccount::ClearRegistry();
    EXPECT_EQ(rows[0]->Payee(), u"KITCHEN #27");
  }
}

// A text is kept a byte a unit exactly when every unit is below U+0100, whatever its length and
// wherever its one wide unit stands (the check and the narrowing take eight units at a time).
TEST(SharedTextTest, ATextIsKeptAsBytesExactlyWhenEveryUnitFits) {
  const auto seen = [](auto view) { return std::pair(u16(view.begin(), view.end()), sizeof(view[0]) == 1); };
  for (size_t size = 1; size <= 40; ++size) {
    for (size_t at = 0; at <= size; ++at) {  // at == size: no odd unit
      for (const char16_t odd : {u'\u00ff', u'\u0080', u'\u0100', u'\u01ff', u'\uff00', u'\u4e2d'}) {
        u16 text;
        for (size_t k = 0; k < size; ++k) text += static_cast<char16_t>(u'A' + k % 26);
        if (at < size) text[at] = odd;
        SCOPED_TRACE(::testing::Message() << size << " " << at << " " << static_cast<int>(odd));
        const bool bytes = at == size || odd < 0x100;
        const TSharedText shared = TSharedText::Make(text);
        ASSERT_EQ(shared.Visit(seen), std::pair(text, bytes));
        ASSERT_EQ(shared.Text(), text);
      }
    }
  }
}

// The room of a text let go before any other is made serves the next text, and no other room
// is handed out twice: the texts still held keep their units.
TEST(SharedTextTest, OnlyTheLastTextMadeGivesItsRoomBack) {
  const auto place = [](const TSharedText& t) { return t.Visit([](auto v) { return static_cast<const void*>(v.data()); }); };
  TSharedText kept = TSharedText::Make(u"KEPT 01/02/2024");
  TSharedText last = TSharedText::Make(u"NORTHWIND KITCHEN");
  const void* lastPlace = place(last);
  last = nullptr;
  TSharedText next = TSharedText::Make(u"SOUTHWIND KITCHEN");
  EXPECT_EQ(place(next), lastPlace);
  // A text made before the last one is let go: its room is not taken again.
  const void* keptPlace = place(kept);
  kept = nullptr;
  TSharedText after = TSharedText::Make(u"KEPT 01/03/2024");
  EXPECT_NE(place(after), keptPlace);
  EXPECT_EQ(next.Text(), u"SOUTHWIND KITCHEN");
  EXPECT_EQ(after.Text(), u"KEPT 01/03/2024");
  // A copy still held keeps the room from going back.
  TSharedText held = TSharedText::Make(u"HELD");
  const TSharedText copy = held;
  held = nullptr;
  const TSharedText later = TSharedText::Make(u"LATE");
  EXPECT_EQ(copy.Text(), u"HELD");
  EXPECT_EQ(later.Text(), u"LATE");
}

// A payee made by dropping words and marks from the raw memo is held as up to four pieces of
// it: it must read, and be visited, exactly as a text of its own (bytes, the memo's form), and
// keep its text when the raw memo changes or goes. What cannot be so held is a text of its own.
TEST(PayeePieceTest, PayeeOfSeveralPiecesReadsAsATextOfItsOwn) {
  testing::ResetProgramState();
  const auto xs = [](size_t n) { return u16(n, u'x'); };
  const struct {
    u16 Memo, Payee;
    bool Pieces;  // held as pieces
  } cases[] = {
      {u"DEBIT CARD PURCHASE XXXXX9025 IC* NORTHWIND KITCHEN #2734 NAPERVILLE KS",
       u"X9025 IC NORTHWIND KITCHEN NAPERVILLE KS", true},                           // three pieces
      {u"INSTANT PAYMENT TO ANNA JOHNSON CONF# X3D3TKTUA5", u"INSTANT ANNA JOHNSON CONF X", true},
      {u"HILLTOP SHOES, LLC*Z9K8NRJSY 888-409-3479 OK", u"HILLTOP SHOES LLCZNRJSY OK", false},  // five
      {u"A-B-C-D-E", u"ABCD", true},                                                   // four, the most
      {u"A-B-C-D-E", u"ABCDE", false},                                                 // five
      {u"NORTHWIND KITCHEN", u"KITCHEN NORTHWIND", false},                             // out of order
      {u"Caf\u00e9 Z\u00fcrich 12 \u00ff", u"Caf\u00e9 \u00ff", true},                   // bytes above ASCII
      {u"\u0141\u00f3d\u017a KAWIARNIA 12 NOWA", u"KAWIARNIA NOWA", false},             // a wide memo
      {u"SMILE SHOP 12", u"SMILE \u0141", false},                                      // a wide payee
      {u"SMILE A SHOP", u"SMILE \u0141", false},  // a wide unit cut to a byte would be found
      {u"SMILEY \u00ff SHOP", u"SMILEY \u0141 SHOP", false},  // or saturated to one
      {xs(126) + u"-NORTH", u"xNORTH", true},                                         // a piece at 127
      {xs(127) + u"-NORTH", u"xNORTH", false},                                        // at 128
      {u16(u"Z-").append(xs(127)), u16(u"Z").append(xs(127)), true},                  // a piece of 127
      {u16(u"Z-").append(xs(128)), u16(u"Z").append(xs(128)), false},                 // of 128
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.Memo) + " / " + Utf16ToUtf8(c.Payee));
    // One piece only, as before, unless asked for more.
    TParsedTransaction one;
    one.SetRawMemo(c.Memo);
    EXPECT_FALSE(one.SetCleanPayeeInRawMemo(c.Payee));
    TParsedTransaction row;
    row.SetRawMemo(c.Memo);
    row.SetMemoToRawMemo();
    ASSERT_EQ(row.SetCleanPayeeInRawMemo(c.Payee, TSharedTextOrPiece::kMostPieces), c.Pieces);
    if (!c.Pieces) row.SetPayee(c.Payee);
    ExpectPayeeReadsAsItsOwn(row, c.Memo, c.Payee);
  }
}

// Rows sharing one memo text each hold their payee as pieces of it; the table freed, a row's
// edits, a payee copied to another row, rows and accounts freed in either order leave the
// other rows' payees whole (the sanitizer sees pieces read from a text that is gone).
TEST(PayeePieceTest, RowsSharingAMemoKeepTheirPayeesOfSeveralPieces) {
  const u16v memo = u"POS PURCHASE 4417 NORTHWIND* KITCHEN #27 AUBURN MS";
  const u16v payees[] = {u"NORTHWIND KITCHEN", u"POS NORTHWIND AUBURN MS", u"4417 KITCHEN", u"PURCHASE #27 MS"};
  for (const bool accountsFirst : {false, true}) {
    SCOPED_TRACE(accountsFirst);
    testing::ResetProgramState();
    TParsedTransactionList rows =
        RowsSharingAMemo(memo, {payees[0], payees[1], payees[2], payees[3]}, TSharedTextOrPiece::kMostPieces);
    rows[0]->SetRawMemo(u"CARD 1 NORTHWIND");
    rows[1]->SetMappedPayee(u"Northwind");
    rows[3]->SetCleanRawMemo(TSharedText::Make(u"PURCHASE"));
    TParsedTransaction other;
    other.SetRawMemo(u"ACH");
    other.SetPayee(rows[1]->Payee());
    for (size_t i = 0; i < std::size(payees); ++i) EXPECT_EQ(rows[i]->Payee(), payees[i]);
    EXPECT_EQ(rows[1]->MappedPayee(), u"Northwind");
    rows.erase(rows.begin() + 1);
    if (accountsFirst) TParsedAccount::ClearRegistry();
    EXPECT_EQ(other.Payee(), payees[1]);
    EXPECT_EQ(rows[1]->VisitMappedPayee([](auto v) { return u16(v.begin(), v.end()); }), payees[2]);
    rows.erase(rows.begin());
    if (!accountsFirst) TParsedAccount::ClearRegistry();
    EXPECT_EQ(rows[0]->Payee(), payees[2]);
    EXPECT_EQ(rows[1]->Payee(), payees[3]);
    EXPECT_EQ(rows[1]->Memo(), memo);
  }
}

}  // namespace
}  // namespace moravex
