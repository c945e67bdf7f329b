#include "OFXWriterFixture.h"

namespace moravex {
namespace {

// The FITIDs the writer gives records: bank references, identifiers it makes, and how a file keeps
// every record of an account distinct.
class OFXIdentifierTest : public OFXWriterTest {};

// ---------------------------------------------------------------------------------------
// Transaction identifiers

TEST_F(OFXIdentifierTest, BankReferenceIsTheIdentifierAndIsEscapedOnce) {
  TParsedAccount* a = Account(ACCOUNT_TYPE_CHEQUING);
  Txn(a, kJan10, -1, u"x")->SetReference(u"55");
  Txn(a, kJan10, -1, u"x")->SetReference(u"A&B<1>");
  Txn(a, kJan10, -1, u"x")->SetReference(u"&amp;");
  EXPECT_EQ(Fitids(WriteOFXFile({a})), (std::vector<u16>{u"55", u"A&amp;B1", u"&amp;amp;"}));

  TOFXParser::SetGenerateUniqueReference(true);
  for (const u16& id : Fitids(WriteOFXFile({a}))) EXPECT_TRUE(StartsWith(id, u"R20240115102030456")) << Utf16ToUtf8(id);
}

TEST_F(OFXIdentifierTest, GeneratedIdentifiersDifferByTheCounter) {
  TParsedAccount* a = Account(ACCOUNT_TYPE_CHEQUING);
  Txn(a, kJan10, -1, u"x");
  Txn(a, kJan10, -1, u"x");
  const int before = TOFXParser::RowCounter();
  const auto ids = Fitids(WriteOFXFile({a}));
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_EQ(ids[0], u"R20240115102030456" + IntToStr(before + 1));
  EXPECT_EQ(ids[1], u"R20240115102030456" + IntToStr(before + 2));
  EXPECT_EQ(TOFXParser::RowCounter(), before + 3);
}

// A reference that is nothing but markup or blanks would leave the record without the FITID
// that every reader requires.
TEST_F(OFXIdentifierTest, ReferenceThatCleansToNothingFallsBackToAMadeIdentifier) {
  TParsedAccount* a = Account(ACCOUNT_TYPE_CHEQUING);
  Txn(a, kJan10, -1, u"x")->SetReference(u"<>");
  Txn(a, kJan10, -2, u"x")->SetReference(u"< >");
  auto ids = Fitids(WriteOFXFile({a}));
  for (const u16& id : ids) EXPECT_TRUE(StartsWith(id, u"R20240115102030456")) << Utf16ToUtf8(id);

  TOFXParser::SetDeterministicReference(true);
  ids = Fitids(WriteOFXFile({a}));
  EXPECT_EQ(ids[0], u"R" + FNV1aHash(u"20240110130000.000[-5]-1.00X"));
}

TEST_F(OFXIdentifierTest, RepeatedDeterministicIdentifiersAreNumberedPerFile) {
  TOFXParser::SetDeterministicReference(true);
  TParsedAccount* a = Account(ACCOUNT_TYPE_CHEQUING, u"1");
  TParsedAccount* b = Account(ACCOUNT_TYPE_CREDITCARD, u"2");
  Txn(a, kJan10, -5, u"ATM");
  Txn(a, kJan10, -5, u"atm");  // the name is compared upper-cased
  Txn(a, kJan12, -5, u"ATM");
  Txn(a, kJan10, -5, u"ATM");
  Txn(b, kJan10, -5, u"ATM");
  const auto first = Fitids(WriteOFXFile({a, b}));
  ASSERT_EQ(first.size(), 5u);
  const u16 base = first[0];
  EXPECT_EQ(first[1], base + u"-2");
  EXPECT_NE(first[2], base);
  EXPECT_EQ(first[3], base + u"-3");
  EXPECT_EQ(first[4], base + u"-4");
  // Saving again (a new header starts a new file) gives the very same identifiers.
  EXPECT_EQ(Fitids(WriteOFXFile({a, b})), first);
}

// Names that stay outside ASCII hash upper-cased in full, so an accented name in either case
// gives the same identifier.
TEST_F(OFXIdentifierTest, DeterministicIdentifierUpperCasesAccentedNames) {
  TOFXParser::SetEncoding(u"UTF8");
  TOFXParser::SetDeterministicReference(true);
  TParsedAccount* a = Account(ACCOUNT_TYPE_CHEQUING);
  Txn(a, kJan10, -5, u"caf\u00e9");
  Txn(a, kJan10, -5, u"CAF\u00c9");
  const auto ids = Fitids(WriteOFXFile({a}));
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_EQ(ids[0], u"R" + FNV1aHash(u"20240110130000.000[-5]-5.00CAF\u00c9"));
  EXPECT_EQ(ids[1], ids[0] + u"-2");
}

TEST_F(OFXIdentifierTest, DeterministicIdentifierOfAnUndatedLineDoesNotDependOnTheClock) {
  TOFXParser::SetDeterministicReference(true);
  TParsedAccount* a = Account(ACCOUNT_TYPE_CHEQUING);
  Txn(a, 0, -5, u"x");
  const auto first = Fitids(WriteOFXFile({a}));
  SetFixedClock(TFixedClock{kNow + 0.5, -300});
  EXPECT_EQ(Fitids(WriteOFXFile({a})), first);
}

// A finance program skips a record whose FITID it has already seen in the account: within one
// account of one file the first record keeps its identifier and each later one whose
// identifier is taken gets "-n", the first n from 2 on that no record and no reference of the
// account has, so a reference that no other line has is kept. What counts is the text the
// FITID line shows.
TEST_F(OFXIdentifierTest, RepeatedReferencesAreMadeDistinctWithinTheAccount) {
  const struct {
    const char* name;
    std::vector<std::pair<const char16_t*, const char16_t*>> rows;  // reference, FITID written
  } cases[] = {
      {"repeats numbered in the order of the rows", {{u"A", u"A"}, {u"B", u"B"}, {u"A", u"A-2"}, {u"A", u"A-3"}}},
      {"a suffix passes over a later reference", {{u"A", u"A"}, {u"A", u"A-3"}, {u"A-2", u"A-2"}}},
      {"a suffix passes over an earlier reference", {{u"A-2", u"A-2"}, {u"A", u"A"}, {u"A", u"A-3"}}},
      {"a reference repeated with the text of a suffix", {{u"A", u"A"}, {u"A-2", u"A-2"}, {u"A", u"A-3"}, {u"A-2", u"A-2-2"}}},
      {"references whose lines show the same text", {{u"A", u"A"}, {u" A<>", u"A-2"}, {u"<A>\t", u"A-3"}}},
      {"escaped on the line, compared as written", {{u"A&B", u"A&amp;B"}, {u"A&B", u"A&amp;B-2"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TParsedAccount* a = Account(ACCOUNT_TYPE_CHEQUING);
    std::vector<u16> expected;
    for (const auto& [reference, fitid] : c.rows) {
      Txn(a, kJan10, -1, u"x")->SetReference(reference);
      expected.push_back(fitid);
    }
    EXPECT_EQ(Fitids(WriteOFXFile({a})), expected);
    // The same file written again gives the very same identifiers.
    EXPECT_EQ(Fitids(WriteOFXFile({a})), expected);
  }

  // A split part written as a record of its own keeps its reference like any line.
  TParsedAccount* a = Account(ACCOUNT_TYPE_CHEQUING);
  Txn(a, kJan10, -1, u"x")->SetReference(u"A");
  Txn(a, kJan10, -1, u"x")->SetReference(u"A");
  auto part = std::make_unique<TParsedTransaction>();
  part->SetSplitAmount(-1);
  part->SetReference(u"A-2");
  Txn(a, kJan10, -1, u"x")->AddSplitTransaction(std::move(part));
  EXPECT_EQ(Fitids(WriteOFXFile({a})), (std::vector<u16>{u"A", u"A-3", u"A-2"}));
}

// The account is the one the statement names: two accounts may each hold a reference, while
// two runs of lines that name the same account share their identifiers.
TEST_F(OFXIdentifierTest, RepeatedReferencesAreCountedPerAccountOfTheFile) {
  TParsedAccount* checking = Account(ACCOUNT_TYPE_CHEQUING, u"1111");
  TParsedAccount* card = Account(ACCOUNT_TYPE_CREDITCARD, u"1111");
  TParsedAccount* savings = Account(ACCOUNT_TYPE_SAVING, u"2222");
  TParsedAccount* checkingAgain = Account(ACCOUNT_TYPE_CHEQUING, u"1111");
  for (TParsedAccount* a : {checking, card, savings, checkingAgain}) Txn(a, kJan10, -1, u"x")->SetReference(u"A");
  EXPECT_EQ(Fitids(WriteOFXFile({checking, card, savings, checkingAgain})),
            (std::vector<u16>{u"A", u"A", u"A", u"A-2"}));
}

// Identifiers made by the writer are checked too: a bank reference may have the text of a
// deterministic or time-made identifier, before it or after it, split parts included.
TEST_F(OFXIdentifierTest, MadeIdentifiersAndReferencesNeverMeet) {
  TOFXParser::SetDeterministicReference(true);
  // A split line, written as its two parts, and a plain one: three deterministic identifiers.
  const auto addMadeRows = [this](TParsedAccount* a) {
    TParsedTransaction* t = Txn(a, kJan10, 7, u"Shop");
    for (double amount : {10.0, -3.0}) {
      auto part = std::make_unique<TParsedTransaction>();
      part->SetRawCategory(u"PART");
      part->SetSplitAmount(amount);
      t->AddSplitTransaction(std::move(part));
    }
    Txn(a, kJan12, -5, u"ATM");
  };
  TParsedAccount* alone = Account(ACCOUNT_TYPE_CHEQUING, u"1");
  addMadeRows(alone);
  const auto made = Fitids(WriteOFXFile({alone}));
  ASSERT_EQ(made.size(), 3u);

  // A reference with the text of the plain line's identifier comes before it, and one with
  // the text of the second part's after it: each reference keeps its text.
  TParsedAccount* a = Account(ACCOUNT_TYPE_CHEQUING, u"2");
  Txn(a, kJan10, -1, u"x")->SetReference(made[2]);
  addMadeRows(a);
  Txn(a, kJan10, -1, u"x")->SetReference(made[1]);
  EXPECT_EQ(Fitids(WriteOFXFile({a})), (std::vector<u16>{made[2], made[0], made[1] + u"-2", made[2] + u"-2", made[1]}));

  // A repeated line's numbered identifier is one that a reference may hold as well.
  TParsedAccount* b = Account(ACCOUNT_TYPE_CHEQUING, u"3");
  Txn(b, kJan12, -5, u"ATM");
  Txn(b, kJan10, -1, u"x")->SetReference(made[2] + u"-2");
  Txn(b, kJan12, -5, u"ATM");
  EXPECT_EQ(Fitids(WriteOFXFile({b})), (std::vector<u16>{made[2], made[2] + u"-2", made[2] + u"-2-2"}));

  // Two accounts of the model that name the same account in the file: the second one's
  // reference meets the identifier the first one's line was given.
  TParsedAccount* first = Account(ACCOUNT_TYPE_CHEQUING, u"5");
  TParsedAccount* second = Account(ACCOUNT_TYPE_CHEQUING, u"5");
  Txn(first, kJan12, -5, u"ATM");
  Txn(second, kJan10, -1, u"x")->SetReference(made[2]);
  EXPECT_EQ(Fitids(WriteOFXFile({first, second})), (std::vector<u16>{made[2], made[2] + u"-2"}));

  // Identifiers made from the clock: the next one is predictable under the fixed clock.
  TOFXParser::SetDeterministicReference(false);
  TParsedAccount* c = Account(ACCOUNT_TYPE_CHEQUING, u"4");
  const u16 next = u"R20240115102030456" + IntToStr(TOFXParser::RowCounter() + 1);
  Txn(c, kJan10, -1, u"x")->SetReference(next);
  Txn(c, kJan10, -1, u"x");
  Txn(c, kJan10, -1, u"x")->SetReference(next);
  EXPECT_EQ(Fitids(WriteOFXFile({c})), (std::vector<u16>{next, next + u"-2", next + u"-3"}));
}

// A reference repeated on thousands of lines, among others that repeat and a few that hold
// the text of a suffix: every record gets an identifier of its own, a reference no other line
// has is kept, and a later repeat is its reference with a suffix.
TEST_F(OFXIdentifierTest, ManyRepeatsGiveAsManyIdentifiers) {
  TParsedAccount* a = Account(ACCOUNT_TYPE_CHEQUING);
  std::vector<u16> references;
  for (int i = 0; i < 2000; ++i) {
    u16 reference = i % 3 == 0 ? u16(u"0.00") : u"INV-" + IntToStr(i % 400);
    if (i % 997 == 0) reference = u"0.00-" + IntToStr(i / 10 + 2);
    if (i % 1009 == 0) reference = u"UNIQUE-" + IntToStr(i);
    references.push_back(reference);
    Txn(a, kJan10, -1, u"x")->SetReference(reference);
  }
  const auto ids = Fitids(WriteOFXFile({a}));
  ASSERT_EQ(ids.size(), references.size());
  EXPECT_EQ(std::set<u16>(ids.begin(), ids.end()).size(), ids.size());
  std::set<u16> seen;
  for (size_t i = 0; i < ids.size(); ++i) {
    if (seen.insert(references[i]).second) {
      EXPECT_EQ(ids[i], references[i]) << "row " << i;
    } else {
      EXPECT_TRUE(StartsWith(ids[i], references[i] + u"-")) << "row " << i << ": " << Utf16ToUtf8(ids[i]);
    }
  }
  EXPECT_EQ(Fitids(WriteOFXFile({a})), ids);
}

}  // namespace
}  // namespace moravex
