// A transaction's own values: amounts, texts, rare fields, flags and split parts.
#include "ParsedModelFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace moravex {
namespace {

// ---------------------------------------------------------------------------------------
// Transaction values

TEST_F(ParsedModelTest, AmountSetters) {
  // A signed amount sets both sides: a negative value goes to AmountOut as its magnitude, a
  // positive one goes to AmountIn, and the other side is cleared, replacing the 99 given
  // beforehand.
  struct Case {
    double value, in, out;
  } cases[] = {{-12.5, 0, 12.5}, {0, 0, 0}, {3.25, 3.25, 0}};
  for (const Case& c : cases) {
    TParsedTransaction t;
    t.SetAmountOut(99);
    t.SetAmount(c.value);
    EXPECT_EQ(t.AmountIn(), c.in) << c.value;
    EXPECT_EQ(t.AmountOut(), c.out) << c.value;
    // HasAmount turns true once an amount is given, even when that amount is zero.
    EXPECT_TRUE(t.HasAmount());
  }
  TParsedTransaction t;
  EXPECT_FALSE(t.HasAmount());
  t.SetAmountIn(-2);  // stored as given
  t.SetAmountOut(5);
  // Amount reads as in minus out, so -2 and 5 give -7.
  EXPECT_EQ(t.Amount(), -7);
}

// Money in and money out are kept apart whatever the order they are given in, signed zeros
// and NaN as given, and a rare field given between them changes neither.
TEST_F(ParsedModelTest, AmountSidesKeepTheirValues) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  enum TOp { In, Out, Both, Rare };
  struct Case {
    const char* name;
    std::vector<std::pair<TOp, double>> steps;
    double in, out;
  } cases[] = {
      {"InOnly", {{In, 4}}, 4, 0},
      {"OutOnly", {{Out, 4}}, 0, 4},
      {"BothSides", {{Out, 5}, {In, 2}}, 2, 5},
      {"InThenOutThenInCleared", {{In, 2}, {Out, 5}, {In, 0}}, 0, 5},
      {"OutClearedKeepsIn", {{Out, 5}, {In, 2}, {Out, 0}}, 2, 0},
      {"NegativeZeroIn", {{Out, 5}, {In, -0.0}}, -0.0, 5},
      {"NegativeZeroOut", {{In, 3}, {Out, -0.0}}, 3, -0.0},
      {"ZeroAmountIsNegativeZeroOut", {{In, 3}, {Both, 0}}, 0, -0.0},
      {"NaNOut", {{In, 1}, {Out, nan}}, 1, nan},
      {"RareFieldBetween", {{Out, 5}, {Rare, 0}, {In, 2}, {Rare, 0}}, 2, 5},
      {"SignedAmountAfterBoth", {{In, 2}, {Out, 5}, {Both, 7}}, 7, 0},
  };
  // Counts NaN equal to NaN and tells zeros apart by sign, so a -0.0 that should have been +0.0
  // fails.
  const auto same = [](double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b));
  };
  for (const Case& c : cases) {
    TParsedTransaction t;
    for (const auto& [op, v] : c.steps) {
      if (op == In) t.SetAmountIn(v);
      if (op == Out) t.SetAmountOut(v);
      if (op == Both) t.SetAmount(v);
      // The rare step always sets fees to 1.5, whatever its value, to check that a field stored
      // away from the amounts leaves both sides alone.
      if (op == Rare) t.SetFees(1.5);
    }
    EXPECT_TRUE(same(t.AmountIn(), c.in)) << c.name << " in " << t.AmountIn();
    EXPECT_TRUE(same(t.AmountOut(), c.out)) << c.name << " out " << t.AmountOut();
    // Amount is checked as in minus out for every case; for "ZeroAmountIsNegativeZeroOut" that is
    // 0 - (-0.0), which is +0.0.
    EXPECT_TRUE(same(t.Amount(), c.in - c.out)) << c.name;
  }
}

TEST_F(ParsedModelTest, CategoryAndTags) {
  struct Case {
    // A null tag means the tag setter is never called; the category then still ends in " /".
    const char16_t *tag, *expected;
  } cases[] = {
      {nullptr, u"Food /"},
      {u"a, b", u"Food /a /b"},
      {u"a ,b", u"Food /a /b"},
      {u"a , b", u"Food /a /b"},
      {u"a,b,c", u"Food /a /b /c"},
      {u"  x  ", u"Food /x"},
  };
  for (const Case& c : cases) {
    TParsedTransaction t;
    t.SetRawCategory(u"Food");
    if (c.tag) t.SetRawTag(c.tag);
    // Tags are split at commas, trimmed of spaces, and each is appended as " /tag", so "a , b"
    // gives "Food /a /b".
    EXPECT_EQ(t.RawCategory(), c.expected);
    EXPECT_TRUE(t.HasCategory());
    EXPECT_TRUE(t.HasCategoryOrMemo());
  }
}

TEST_F(ParsedModelTest, DerivedTexts) {
  TParsedAccount* a = TParsedAccount::Create(u"a.csv");
  a->SetCurrency(u"EUR");
  TParsedTransaction t;
  // A transaction with no account reads an empty currency and name and type 0.
  EXPECT_EQ(t.Currency(), u"");
  EXPECT_EQ(t.AccountName(), u"");
  EXPECT_EQ(t.AccountType(), 0);
  EXPECT_FALSE(t.HasCategoryOrMemo());

  t.SetPayee(u"ACME");
  t.SetMemo(u"card 1234");
  t.SetReference2(u"R-9");
  EXPECT_EQ(t.MappedPayee(), u"ACME");
  EXPECT_EQ(t.Description(), u"ACME");
  // With both memo and payee present, the notes without category read as memo, ": " and payee,
  // while Notes joins memo and second reference with a space.
  EXPECT_EQ(t.NotesWithoutCategory(), u"card 1234: ACME");
  EXPECT_EQ(t.Notes(), u"card 1234 R-9");
  EXPECT_TRUE(t.HasCategoryOrMemo());

  TParsedTransaction m;
  m.SetMemo(u"only memo");
  EXPECT_EQ(m.Description(), u"only memo");
  // With the memo alone, it serves as description and as both kinds of notes.
  EXPECT_EQ(m.NotesWithoutCategory(), u"only memo");
  EXPECT_EQ(m.Notes(), u"only memo");
  m.SetRawTag(u"t1");
  EXPECT_EQ(m.ClassTag(), u"t1");
  m.SetRawClass(u"Business");
  // The class tag falls back to the raw tag until a raw class is given, which then takes its
  // place.
  EXPECT_EQ(m.ClassTag(), u"Business");

  t.SwitchAccount(a);
  // The currency comes from the account until the transaction is given its own.
  EXPECT_EQ(t.Currency(), u"EUR");
  t.SetCurrency(u"USD");
  EXPECT_EQ(t.Currency(), u"USD");

  TParsedTransaction quiet;
  quiet.SetRawInvestmentAction(u"BUYSTOCK");
  // Setting the raw investment action leaves the touched flag clear, but SetBillable marks it even
  // when given false.
  EXPECT_FALSE(quiet.isTouched());
  quiet.SetBillable(false);
  EXPECT_TRUE(quiet.isTouched());
  quiet.SetNotTouched();
  EXPECT_FALSE(quiet.isTouched());
}

TEST_F(ParsedModelTest, PriceFromAmountCommissionAndQuantity) {
  struct Case {
    const char* name;
    double price, quantity, amount, commission, expected;
  } cases[] = {
      {"Computed", 0, 10, -1005, 5, 100.0},
      {"NoQuantity", 0, 0, -1005, 5, 0},
      {"NoAmount", 0, 10, 0, 5, 0},
      {"Stored", 7.5, 10, -1005, 5, 7.5},
      {"RoundedToFourDecimals", 0, -3, 2, 0, 0.6667},
      {"NegativeCommission", 0, 4, 100, -20, 20},
  };
  for (const Case& c : cases) {
    TParsedTransaction t;
    // A nonzero stored price wins; otherwise the cases fit (|amount| - |commission|) / |quantity|
    // rounded to four decimals, as (1005 - 5) / 10 = 100 and 2 / 3 = 0.6667, with a zero quantity
    // or amount giving 0.
    t.SetPrice(c.price);
    t.SetQuantity(c.quantity);
    t.SetAmount(c.amount);
    t.SetCommission(c.commission);
    EXPECT_DOUBLE_EQ(t.Price(), c.expected) << c.name;
  }
}

TEST_F(ParsedModelTest, EnhanceMemoMovesBoilerPlateOutOfThePayee) {
  struct Case {
    const char* name;
    const char16_t *payee, *memo, *newPayee, *newMemo;
  } cases[] = {
      {"PayeeIsPhrase", u"POS PURCHASE", u"COFFEE SHOP", u"COFFEE SHOP", u"COFFEE SHOP"},
      {"PayeeBeginsWithPhrase", u"POS PURCHASE 1234", u"COFFEE SHOP", u"COFFEE SHOP",
       u"COFFEE SHOP POS PURCHASE 1234"},
      {"PayeeBeginsWithPhraseNoMemo", u"POS PURCHASE 1234", u"", u"POS PURCHASE 1234", u""},
      {"MemoBeginsWithPhrase", u"ACME", u"Bill Payment 55", u"ACME", u"ACME Bill Payment 55"},
      {"NothingToDo", u"ACME", u"groceries", u"ACME", u"groceries"},
      {"DoubleSpacesCollapse", u"A  B    C", u"x   y", u"A B C", u"x y"},
  };
  for (const Case& c : cases) {
    TParsedTransaction t;
    t.SetPayee(c.payee);
    t.SetRawMemo(c.memo);
    t.SetMemo(c.memo);
    // The flag is cleared first so that the check below shows EnhanceMemo itself never marks the
    // row as touched.
    t.SetNotTouched();
    t.EnhanceMemo();
    EXPECT_EQ(t.Payee(), c.newPayee) << c.name;
    EXPECT_EQ(t.Memo(), c.newMemo) << c.name;
    // What was read stays as it was read.
    EXPECT_EQ(t.MappedPayee(), c.payee) << c.name;
    EXPECT_EQ(t.RawMemo(), c.memo) << c.name;
    EXPECT_FALSE(t.isTouched()) << c.name;
  }
}

// The memo is often the raw memo and the mapped payee the payee; each keeps its own value
// when the other changes.
TEST_F(ParsedModelTest, MemoAndMappedPayeeKeepTheirOwnValues) {
  TParsedTransaction t;
  t.SetRawMemo(u"CARD 1234 SHOP");
  t.SetMemo(t.RawMemo());
  t.SetRawMemo(u"other");
  // A memo copied from the raw memo keeps its value when the raw memo changes later, and the
  // reverse holds too.
  EXPECT_EQ(t.Memo(), u"CARD 1234 SHOP");
  EXPECT_EQ(t.RawMemo(), u"other");
  t.SetMemo(u"other");
  t.SetRawMemo(u"third");
  EXPECT_EQ(t.Memo(), u"other");

  t.SetPayee(u"ACME");
  EXPECT_EQ(t.MappedPayee(), u"ACME");
  t.SetMappedPayee(u"Acme Inc");
  EXPECT_EQ(t.MappedPayee(), u"Acme Inc");
  EXPECT_EQ(t.Payee(), u"ACME");
  t.SetPayee(u"ACME 2");  // a new payee is its own mapping again
  // The mapped payee follows the payee until it is set itself, and a later SetPayee resets it to
  // the new payee.
  EXPECT_EQ(t.MappedPayee(), u"ACME 2");
  t.SetMappedPayee(t.MappedPayee() + u" Ltd");
  EXPECT_EQ(t.MappedPayee(), u"ACME 2 Ltd");
}

// The rare fields read as unset until given a value, and keep every value given,
// the defaults and negative zero included.
// The rare texts share one chain per transaction and the flags one word: setting one must
// leave every other as it was, and a reference to a text must stay good while others are
// added after it.
TEST_F(ParsedModelTest, RareTextsAndFlagsKeepTheirOwnValues) {
  using T = TParsedTransaction;
  // Each entry pairs a rare text's setter and getter, so all of them can be set and read back in
  // one loop.
  const struct {
    void (T::*Set)(u16v);
    const u16& (T::*Get)() const;
    u16v Value;
  } texts[] = {{&T::SetReference, &T::Reference, u"R1"},     {&T::SetCheckNum, &T::CheckNum, u"1001"},
               {&T::SetTransType, &T::TransType, u"DEBIT"},  {&T::SetRawName, &T::RawName, u"ACME"},
               {&T::SetAddress, &T::Address, u"1 MAIN ST"},  {&T::SetRawClass, &T::RawClass, u"HOME"},
               {&T::SetMappedCategory, &T::MappedCategory, u"FOOD"}};
  TParsedTransaction t;
  t.SetReference(u"R1");
  // The reference is held across the setting of every other text, so it must still read correctly,
  // now as "R2", after they are added.
  const u16& reference = t.Reference();
  for (const auto& text : texts) (t.*text.Set)(text.Value);
  t.SetReference(u"R2");
  EXPECT_EQ(reference, u"R2");
  for (const auto& text : texts) {
    // Reference is skipped here because its value was changed to "R2" after the table was applied.
    if (text.Get != &T::Reference) {
      EXPECT_EQ((t.*text.Get)(), text.Value);
    }
  }
  // A rare text that was never set reads as empty.
  EXPECT_EQ(t.Address2(), u"");
  t.SetCheckNum(u"");
  // Clearing one rare text to empty leaves the others as they were.
  EXPECT_EQ(t.CheckNum(), u"");
  EXPECT_EQ(t.TransType(), u"DEBIT");

  // Rate reads 1.0 before it is given any value.
  EXPECT_EQ(t.Rate(), 1.0);
  t.SetRate(1.0);
  EXPECT_EQ(t.Rate(), 1.0);
  t.SetRate(0.5);
  EXPECT_EQ(t.Rate(), 0.5);

  struct TFlag {
    void (TParsedTransaction::*Set)(bool);
    bool (TParsedTransaction::*Get)() const;
  };
  const TFlag flags[] = {{&TParsedTransaction::SetSplitPart, &TParsedTransaction::SplitPart},
                         {&TParsedTransaction::SetSplitParent, &TParsedTransaction::SplitParent},
                         {&TParsedTransaction::SetIsAdjustment, &TParsedTransaction::IsAdjustment},
                         {&TParsedTransaction::SetBillable, &TParsedTransaction::Billable}};
  for (const TFlag& on : flags) {
    TParsedTransaction u;
    u.SetMemo(u"M");
    (u.*on.Set)(true);
    // Only the flag that was set reads true; the memo is kept, category and amount stay unset, and
    // setting the flag marks the row as touched.
    for (const TFlag& other : flags) EXPECT_EQ((u.*other.Get)(), &other == &on);
    EXPECT_TRUE(u.HasMemo());
    EXPECT_FALSE(u.HasCategory());
    EXPECT_FALSE(u.HasAmount());
    EXPECT_TRUE(u.isTouched());
  }
}

TEST_F(ParsedModelTest, RareFieldsReadAsUnsetUntilGiven) {
  TParsedTransaction t;
  EXPECT_EQ(t.Ticker(), u"");
  EXPECT_EQ(t.Quantity(), 0);
  EXPECT_EQ(t.SettleDate(), 0);
  EXPECT_EQ(t.AlreadyAdded(), 0);
  // A transaction with no split parts has a null split list and a count of 0.
  EXPECT_EQ(t.Split(), nullptr);
  EXPECT_EQ(t.SplitCount(), 0);
  EXPECT_EQ(t.Reference(), u"");
  EXPECT_EQ(t.Id(), 0);
  EXPECT_EQ(t.Category(), 0);
  t.SetTicker(u"");
  // Setting a rare field marks the row as touched even when the value is empty.
  EXPECT_TRUE(t.isTouched());
  t.SetCategory(0);
  EXPECT_EQ(t.Category(), 0);

  t.SetQuantity(-0.0);
  // Negative zero is kept with its sign.
  EXPECT_TRUE(std::signbit(t.Quantity()));
  t.SetFees(3);
  t.SetFees(0);
  // A rare number set back to zero reads 0 again.
  EXPECT_EQ(t.Fees(), 0);
  t.SetTicker(u"ACME");
  t.SetTicker(u"");
  EXPECT_EQ(t.Ticker(), u"");
  t.SetReference(u"R1");
  t.SetReference(u"");
  EXPECT_EQ(t.Reference(), u"");
  t.SetCurrency(u"EUR");
  t.SetSettleDate(kMar2);
  t.SetAlreadyAdded(2);
  EXPECT_EQ(t.Currency(), u"EUR");
  EXPECT_EQ(t.SettleDate(), kMar2);
  EXPECT_EQ(t.AlreadyAdded(), 2);
  t.SetId(-7);
  t.SetCategory(3);
  EXPECT_EQ(t.Id(), -7);
  EXPECT_EQ(t.Category(), 3);
  t.SetCategory(0);
  EXPECT_EQ(t.Category(), 0);
  // Id and category are held apart: setting the category to 3 and then back to 0 leaves the id at
  // -7.
  EXPECT_EQ(t.Id(), -7);
}

// The row and the transaction type share a word with the flags, in a few bits each; the
// values past those bits are kept aside. Every pair of a first and a second value reads back
// the second, whichever side of the bits either falls, and leaves the other fields alone.
TEST_F(ParsedModelTest, RowAndTypeReadBackPastTheirBits) {
  // The rows lie on both sides of 1 << 24 and include negatives and the int limits, so each pair
  // writes in-bit and set-aside values over one another.
  const int rows[] = {0, 1, (1 << 24) - 2, (1 << 24) - 1, 1 << 24, std::numeric_limits<int>::max(),
                      -1, std::numeric_limits<int>::min()};
  const int types[] = {0, 1, 2, 3, 4, -1, std::numeric_limits<int>::max()};
  for (int first : rows) {
    for (int second : rows) {
      TParsedTransaction t;
      // The type and a flag are set first, so the checks after each row write show those
      // neighbours in the word are left alone.
      t.SetTransactionType(2);
      t.SetBillable(true);
      t.SetRow(first);
      EXPECT_EQ(t.Row(), first);
      t.SetRow(second);
      EXPECT_EQ(t.Row(), second) << first;
      EXPECT_EQ(t.TransactionType(), 2) << first << " " << second;
      EXPECT_TRUE(t.Billable());
      EXPECT_EQ(t.Id(), 0);
    }
  }
  for (int first : types) {
    for (int second : types) {
      TParsedTransaction t;
      // A fixed row just below 1 << 24 is set first, so the type writes can be checked against it
      // along with an unset flag.
      t.SetRow((1 << 24) - 2);
      t.SetTransactionType(first);
      EXPECT_EQ(t.TransactionType(), first);
      t.SetTransactionType(second);
      EXPECT_EQ(t.TransactionType(), second) << first;
      EXPECT_EQ(t.Row(), (1 << 24) - 2) << first << " " << second;
      EXPECT_FALSE(t.SplitPart());
    }
  }
}

// A row's rare texts and rare numbers are kept apart: giving either leaves the other's
// values and defaults as they were.
TEST_F(ParsedModelTest, RareTextsAndNumbersKeepEachOther) {
  TParsedTransaction t;
  t.SetCheckNum(u"7745");
  // The rate and the id are given values equal to their defaults before other fields, to check
  // that such values read back unchanged.
  t.SetRate(1.0);
  t.SetId(0);
  t.SetSplitAmount(0);
  EXPECT_EQ(t.Rate(), 1.0);
  EXPECT_EQ(t.Id(), 0);
  t.SetRate(0.5);
  t.SetSplitPart(true);
  t.SetSplitAmount(-0.0);
  t.SetReference(u"R9");
  EXPECT_EQ(t.CheckNum(), u"7745");
  EXPECT_EQ(t.Reference(), u"R9");
  EXPECT_EQ(t.Rate(), 0.5);
  // A split amount of -0.0 keeps its sign while the other rare fields are set.
  EXPECT_TRUE(std::signbit(t.SplitAmount()));
  EXPECT_EQ(t.Quantity(), 0);
  t.SetCheckNum(u"");
  EXPECT_EQ(t.CheckNum(), u"");
  EXPECT_EQ(t.Rate(), 0.5);
}

// The initiated date is the date the row was first given, unless it is set itself. It takes
// no room of its own while it is the date: a sweep of every short run of datings checks it
// against that rule, zeros of both signs and NaN included, bit for bit.
TEST_F(ParsedModelTest, InitiatedDateIsTheFirstDateGiven) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    bool Initiated;  // SetInitiatedDate, else SetDate
    double Value;
  } steps[] = {{false, kMar1}, {false, kMar2}, {false, 0.0}, {false, -0.0}, {false, nan},
               {true, kMar1},  {true, kMar5},  {true, 0.0},  {true, -0.0}};
  const size_t n = std::size(steps);
  // Compares bit for bit, so +0.0 and -0.0 differ, as do NaNs with different bits.
  const auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  // Each run picks four steps as base-n digits of its number, giving 9^4 = 6561 runs; for example
  // run 10 = 1*9 + 1 takes step 1, then step 1, then step 0 twice.
  for (size_t run = 0; run < n * n * n * n; ++run) {
    TParsedTransaction t;
    double initiated = 0, date = 0;
    for (size_t k = 0, code = run; k < 4; ++k, code /= n) {
      const auto& step = steps[code % n];
      if (step.Initiated) {
        t.SetInitiatedDate(step.Value);
        initiated = step.Value;
      } else {
        t.SetDate(step.Value);
        // The expected initiated date follows a plain date only while it compares equal to zero;
        // -0.0 == 0 lets a later date replace it, but a NaN first date stays, since NaN never
        // equals 0.
        if (initiated == 0) initiated = step.Value;
        date = step.Value;
      }
      ASSERT_TRUE(same(t.InitiatedDate(), initiated)) << "run " << run << " step " << k;
      ASSERT_TRUE(same(t.Date(), date)) << "run " << run << " step " << k;
    }
  }
}

TEST_F(ParsedModelTest, NeedReverseVotes) {
  struct Case {
    const char16_t* memo;
    double amount;
    int vote;
  } cases[] = {
      {u"STARBUCKS #123", 4.5, 1},   {u"Starbucks #123", -4.5, -1}, {u"STARBUCKS", 250, 0},
      {u"STARBUCKS", 0, 0},          {u"PAYMENT THANK YOU", -100, 1},
      {u"PAYMENT THANK YOU", 100, -1}, {u"GROCERIES", 5, 0},
  };
  for (const Case& c : cases) {
    TParsedTransaction t;
    // The cases show a vote of 1 or -1 depending on the sign of the amount for memos such as
    // these, with upper and lower case treated alike, and 0 for a zero amount, for 250, and for an
    // unmatched memo.
    t.SetMemo(c.memo);
    t.SetAmount(c.amount);
    EXPECT_EQ(t.NeedReverse(), c.vote) << Utf16ToUtf8(c.memo) << " " << c.amount;
  }
}

// ---------------------------------------------------------------------------------------
// Split parts

TEST_F(ParsedModelTest, SplitParts) {
  TParsedTransaction parent;
  parent.SetAmount(-30);
  // Adding a null part is refused with -1 and leaves the parent unsplit, and an unsplit row's
  // split amount is its own amount.
  EXPECT_EQ(parent.AddSplitTransaction(nullptr), -1);
  EXPECT_FALSE(parent.SplitParent());
  EXPECT_EQ(parent.Split(), nullptr);
  EXPECT_EQ(parent.SplitAmount(), -30);

  for (double v : {-10.0, -20.0}) {
    auto s = std::make_unique<TParsedTransaction>();
    s->SetRawCategory(v == -10.0 ? u"Split 1" : u"Split 2");
    s->SetSplitAmount(v);
    // Each added part returns its index in the split list: 0, then 1.
    EXPECT_EQ(parent.AddSplitTransaction(std::move(s)), v == -10.0 ? 0 : 1);
  }
  ASSERT_NE(parent.Split(), nullptr);
  EXPECT_EQ(parent.SplitCount(), 2);
  EXPECT_TRUE(parent.SplitParent());
  EXPECT_TRUE(parent.SplitItem(0)->SplitPart());
  // Once split, the parent's split amount reads 0 while its output amount stays -30; each part's
  // output amount is its own split amount.
  EXPECT_EQ(parent.SplitAmount(), 0);
  EXPECT_EQ(parent.OutputAmount(), -30);
  EXPECT_EQ(parent.GetSplitAmounts(1), -20);
  EXPECT_EQ(parent.SplitItem(1)->OutputAmount(), -20);
  // A part's category is formatted like a raw category, ending in " /".
  EXPECT_EQ(parent.GetSplitCategory(0), u"Split 1 /");
  for (int outside : {-1, 2, 100}) {
    EXPECT_EQ(parent.GetSplitAmounts(outside), 0);
    // Indexes outside the list give 0, an empty category and nullptr.
    EXPECT_EQ(parent.GetSplitCategory(outside), u"");
    EXPECT_EQ(parent.SplitItem(outside), nullptr);
  }
}

TEST_F(ParsedModelTest, FreeingAParentDetachesItsPartsFromTheirAccounts) {
  TParsedAccount* a = TParsedAccount::Create(u"a.csv");
  {
    // The parent and its part are both attached to a, so a lists two transactions.
    TParsedTransaction parent(a);
    auto s = std::make_unique<TParsedTransaction>();
    s->SwitchAccount(a);
    parent.AddSplitTransaction(std::move(s));
    EXPECT_EQ(a->Transactions().size(), 2u);
  }
  // Freeing the parent at the end of the scope frees its part as well, and both leave a's list.
  EXPECT_FALSE(a->HasTransactions());
}

}  // namespace
}  // namespace moravex
