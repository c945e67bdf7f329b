#include <gtest/gtest.h>

#include <algorithm>
#include <string>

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
    const u16 text = u"t" + Utf8ToUtf16(std::to_string(k));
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

}  // namespace
}  // namespace moravex
