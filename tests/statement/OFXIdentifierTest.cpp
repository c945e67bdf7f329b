#include "OFXWriterFixture.h"

#include <climits>
#include <iterator>

#include "statement/FileIdentifiers.h"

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

// The writer keeps the text of the last reading of the clock and the digits of the last
// counter: every record must still get the identifier its own reading and counter make,
// however close the reading to the last one, back or forth, across a millisecond's, a
// second's or a day's turn, and across the counter's carries, jumps and wrap.
TEST_F(OFXIdentifierTest, ClockMadeIdentifiersAreMadeFromEachReadingOfTheClock) {
  TFileIdentifiers ids;
  const TDateTime start = EncodeDate(2024, 12, 31) + EncodeTime(23, 59, 59, 998);
  const TDateTime ms = 1.0 / 86400000;
  // Steps from a tenth of a millisecond, the readings that share a millisecond's text or fall
  // either side of its rounding, up to a day.
  const TDateTime steps[] = {0, ms / 10, ms * 0.45, ms * 0.55, ms, 3 * ms, 1000 * ms, -ms / 3, 1.0, -1.0};
  TDateTime t = start;
  u16 id;
  const auto check = [&](int counter) {
    ids.MadeFromClock(t, counter, id);
    ASSERT_EQ(id, u"R" + FormatDateTime(u"YYYYMMDDHHNNSSZZZ", t) + IntToStr(counter)) << counter;
  };
  for (int i = 0; i < 2000; ++i) {
    t += steps[(static_cast<size_t>(i) * 7 + static_cast<size_t>(i) / 3) % std::size(steps)];
    // Mostly one up from the record before, now and then another counter's records between.
    check(i % 97 == 50 ? 7 : i + 1);
  }
  for (const int counter : {INT_MAX - 1, INT_MAX, 1, 2, 2, 1, 0, -1, 0})
    check(counter);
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

// A finance program skips a record whose FITID it has already seen in the account, in this file
// or in last month's. A reference one line of the account holds is its FITID; a reference that
// several lines hold gets, on each of them, "-" and the line's date, and among lines of one date
// "-2", "-3", ... in the order of amount, name and memo, never by place in the file. A text that
// another line holds, or that was given out, is passed over. What counts is the text the FITID
// line shows.
TEST_F(OFXIdentifierTest, RepeatedReferencesTakeTheirLinesOwnContent) {
  struct TRow {
    TDate date;
    double amount;
    const char16_t* name;
    const char16_t* memo;
    const char16_t* reference;
    const char16_t* fitid;
  };
  const struct {
    const char* name;
    std::vector<TRow> rows;
    bool sameContent;  // lines equal in all but their place: reversed, the set stays
  } cases[] = {
      {"a reference one line holds is kept, repeats take their dates",
       {{kJan10, -1, u"x", u"", u"A", u"A-20240110"},
        {kJan10, -1, u"x", u"", u"B", u"B"},
        {kJan12, -1, u"x", u"", u"A", u"A-20240112"}},
       false},
      {"lines of one date in the order of amount, name and memo",
       {{kJan10, -1, u"x", u"m", u"A", u"A-20240110-4"},
        {kJan10, -2, u"x", u"", u"A", u"A-20240110"},
        {kJan10, -1, u"w", u"", u"A", u"A-20240110-2"},
        {kJan10, -1, u"x", u"", u"A", u"A-20240110-3"}},
       false},
      {"a suffix passes over a reference of another line",
       {{kJan10, -1, u"x", u"", u"A", u"A-20240110-3"},
        {kJan10, -2, u"x", u"", u"A", u"A-20240110-2"},
        {kJan10, -3, u"x", u"", u"A-20240110", u"A-20240110"}},
       false},
      {"references whose lines show the same text",
       {{kJan10, -1, u"x", u"", u"A", u"A-20240110"},
        {kJan10, -1, u"x", u"", u" A<>", u"A-20240110-2"},
        {kJan10, -1, u"x", u"", u"<A>\t", u"A-20240110-3"}},
       true},
      {"escaped on the line, compared as written",
       {{kJan10, -1, u"x", u"", u"A&B", u"A&amp;B-20240110-2"}, {kJan10, -2, u"x", u"", u"A&B", u"A&amp;B-20240110"}},
       false},
      {"lines without a date", {{0, -1, u"x", u"", u"A", u"A-00000000-2"}, {0, -2, u"x", u"", u"A", u"A-00000000"}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<u16> expected;
    for (const TRow& r : c.rows) expected.push_back(r.fitid);
    for (bool reversed : {false, true}) {
      SCOPED_TRACE(reversed ? "lines reversed" : "lines in order");
      TParsedAccount* a = Account(ACCOUNT_TYPE_CHEQUING);
      std::vector<TRow> rows = c.rows;
      if (reversed) std::reverse(rows.begin(), rows.end());
      for (const TRow& r : rows) Txn(a, r.date, r.amount, r.name, r.memo)->SetReference(r.reference);
      std::vector<u16> ids = Fitids(WriteOFXFile({a}));
      // The same file written again gives the very same identifiers.
      EXPECT_EQ(Fitids(WriteOFXFile({a})), ids);
      if (reversed) std::reverse(ids.begin(), ids.end());
      if (c.sameContent) {
        EXPECT_EQ(std::set<u16>(ids.begin(), ids.end()), std::set<u16>(expected.begin(), expected.end()));
      } else {
        EXPECT_EQ(ids, expected);
      }
    }
  }

  // A split part written as a record of its own holds its reference like any line, with its
  // parent's date.
  TParsedAccount* a = Account(ACCOUNT_TYPE_CHEQUING);
  Txn(a, kJan10, -1, u"x")->SetReference(u"A");
  Txn(a, kJan10, -2, u"x")->SetReference(u"A-20240110");
  auto part = std::make_unique<TParsedTransaction>();
  part->SetSplitAmount(-1);
  part->SetReference(u"A");
  Txn(a, kJan12, -1, u"x")->AddSplitTransaction(std::move(part));
  EXPECT_EQ(Fitids(WriteOFXFile({a})), (std::vector<u16>{u"A-20240110-2", u"A-20240110", u"A-20240112"}));
}

// A FITID never passes 255 characters: a longer reference is cut there, and references that
// the cut makes one (they differ only past it, or only by what the line trims after the cut)
// are a repeated reference whose base is cut again to leave room for the suffix. A cut never
// splits a surrogate pair.
TEST_F(OFXIdentifierTest, IdentifiersStayWithin255Characters) {
  const u16 a255(255, u'A'), b254(254, u'B'), d254(254, u'D');
  const struct {
    const char* name;
    std::vector<std::pair<u16, u16>> rows;  // reference, FITID written
  } cases[] = {
      {"a long reference alone is cut", {{a255 + u"XYZ", a255}}},
      {"references equal in their first 255 characters",
       {{a255 + u"1", a255.substr(0, 246) + u"-20240110"}, {a255 + u"2", a255.substr(0, 244) + u"-20240110-2"}}},
      {"a blank at the cut is trimmed as the line trims it",
       {{b254 + u" X", b254.substr(0, 246) + u"-20240110"}, {b254, b254.substr(0, 244) + u"-20240110-2"}}},
      {"a surrogate pair across the cut", {{d254 + u"\U0001F600", d254}}},
  };
  TOFXParser::SetEncoding(u"UTF8");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TParsedAccount* a = Account(ACCOUNT_TYPE_CHEQUING);
    std::vector<u16> expected;
    // Rising amounts: the rows' order is their content's order.
    double amount = -10;
    for (const auto& [reference, fitid] : c.rows) {
      Txn(a, kJan10, amount++, u"x")->SetReference(reference);
      expected.push_back(fitid);
    }
    const std::vector<u16> ids = Fitids(WriteOFXFile({a}));
    EXPECT_EQ(ids, expected);
    for (const u16& id : ids) EXPECT_LE(id.size(), 255u);
  }
}

// The bound counts the bytes of the file's page: under UTF-8 and "Japanese" a letter takes
// several. For every length of an ASCII head and letters of one to four bytes (or one the page
// lacks, written "?"), and all ASCII, a reference alone is cut to the most whole letters whose bytes fit 255,
// and two that differ only past the cut are told apart by their suffixes within 255 bytes.
TEST_F(OFXIdentifierTest, IdentifiersStayWithin255BytesOfThePage) {
  const u16 letters[] = {u"B", u"\u00e9", u"\u0416", u"\u6771", u"\uff71", u"\U0001F600", u"A \u0416"};
  for (const char16_t* encoding : {u"UTF8", u"Japanese", u"Western (ANSI)"}) {
    SCOPED_TRACE(Utf16ToUtf8(encoding));
    TOFXParser::SetEncoding(encoding);
    const int page = OutputCodePage(encoding);
    for (const u16& letter : letters) {
      for (size_t head = 0; head < 5; ++head) {
        SCOPED_TRACE(Utf16ToUtf8(letter) + " after " + std::to_string(head));
        u16 reference(head, u'A');
        while (reference.size() < 600) reference += letter;
        // The reference as the page writes it, letter by letter.
        const u16 shown = DecodeBytes(EncodeText(reference, page), page);
        TParsedAccount* alone = Account(ACCOUNT_TYPE_CHEQUING, u"1");
        Txn(alone, kJan10, -1, u"x")->SetReference(reference);
        TParsedAccount* two = Account(ACCOUNT_TYPE_CHEQUING, u"2");
        Txn(two, kJan10, -1, u"x")->SetReference(reference + u"1");
        Txn(two, kJan10, -2, u"x")->SetReference(reference + u"2");
        const std::vector<u16> ids = Fitids(WriteOFXFile({alone, two}));
        ASSERT_EQ(ids.size(), 3u);
        for (const u16& id : ids) {
          const std::string bytes = EncodeText(id, page);
          ASSERT_LE(bytes.size(), 255u) << Utf16ToUtf8(id);
          // Whole letters: the bytes decode to the identifier.
          ASSERT_EQ(DecodeBytes(bytes, page), id);
        }
        // The most whole letters that fit, less a blank the line trims at the end.
        size_t most = 0;
        for (size_t k = 1; k <= shown.size(); ++k)
          if (LeftCutLength(shown, k) == k && EncodeText(u16v(shown).substr(0, k), page).size() <= 255) most = k;
        EXPECT_EQ(ids[0], TrimRight(shown.substr(0, most)));
        EXPECT_TRUE(StartsWith(ids[1], u16v(shown).substr(0, 200 / 4)) && EndsWith(ids[1], u"-20240110-2"))
            << Utf16ToUtf8(ids[1]);
        EXPECT_TRUE(EndsWith(ids[2], u"-20240110")) << Utf16ToUtf8(ids[2]);
        EXPECT_NE(ids[1], ids[2]);
      }
    }
  }
}

// The cut counts each character's bytes as the page's encoder writes them. Long references
// mixing every kind of character a page treats apart (one byte, two, a letter it lacks written
// "?", one written as nothing, one written as another, blanks at the cut, pairs, lone
// surrogates), against the encoder: a reference taken first is the most whole characters of
// it as written whose bytes fit 255, whether it was measured when reserved or when written;
// taken again on another day, its base is cut to leave room for the date.
TEST_F(OFXIdentifierTest, CutsCountTheBytesTheEncoderWrites) {
  const u16 letters[] = {u"A",      u"7",      u" ",      u"\uFF71", u"\u6771",     u"\u0416",
                         u"\u00E9", u"\u00A5", u"\u203E", u"\u00A6", u"\uF86F",     u"\u200B",
                         u"\uFEFF", u"\u05D0", u"\u4E2D", u"\uAC00", u"\U0001F600", u"\U000E0100",
                         u16(1, u'\xD800'),   u16(1, u'\xDC00')};
  // The most whole characters of Text whose bytes fit Most, found by encoding prefixes.
  const auto fitting = [](const u16& text, size_t most, int page) {
    for (size_t k = std::min(text.size(), most);; --k)
      if (k == 0 || (LeftCutLength(text, k) == k && EncodeText(u16v(text).substr(0, k), page).size() <= most))
        return text.substr(0, k);
  };
  uint32_t seed = 20240110;
  const auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
  for (int page : {932, 936, 1252, 1255, CP_UTF8}) {
    for (int n = 0; n < 60; ++n) {
      u16 reference;
      const size_t length = 100 + next() % 250;
      while (reference.size() < length) reference += letters[next() % std::size(letters)];
      SCOPED_TRACE(::testing::Message() << page << ": " << Utf16ToUtf8(reference));
      const u16 shown = DecodeBytes(EncodeText(reference, page), page);
      u16 first = fitting(shown, 255, page);
      if (first.size() < shown.size()) first = TrimRight(first);
      const u16 again = fitting(first, 255 - 9, page) + u"-20240111";

      int reservedLine = 0, otherLine = 0, laterLine = 0;
      for (bool reserved : {true, false}) {
        TFileIdentifiers ids;
        ids.WriteIn(page);
        ids.SelectAccount(u"1", nullptr);
        if (reserved) ids.ReserveReference(reference, &reservedLine);
        u16 id = reference;
        ids.TakeReference(id, reserved ? &reservedLine : &otherLine, 20240110);
        EXPECT_EQ(EncodeText(id, page), EncodeText(first, page)) << "reserved " << reserved;
        id = reference;
        ids.TakeReference(id, &laterLine, 20240111);
        EXPECT_EQ(id, again) << "reserved " << reserved;
        EXPECT_LE(EncodeText(id, page).size(), 255u);
      }
    }
  }
}

// The account is the one the statement names: two accounts may each hold a reference, while
// two runs of lines that name the same account share their identifiers: a reference that the
// first run wrote is taken when the second run's line comes.
TEST_F(OFXIdentifierTest, RepeatedReferencesAreCountedPerAccountOfTheFile) {
  TParsedAccount* checking = Account(ACCOUNT_TYPE_CHEQUING, u"1111");
  TParsedAccount* card = Account(ACCOUNT_TYPE_CREDITCARD, u"1111");
  TParsedAccount* savings = Account(ACCOUNT_TYPE_SAVING, u"2222");
  TParsedAccount* checkingAgain = Account(ACCOUNT_TYPE_CHEQUING, u"1111");
  for (TParsedAccount* a : {checking, card, savings, checkingAgain}) Txn(a, kJan10, -1, u"x")->SetReference(u"A");
  EXPECT_EQ(Fitids(WriteOFXFile({checking, card, savings, checkingAgain})),
            (std::vector<u16>{u"A", u"A", u"A", u"A-20240110"}));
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
  EXPECT_EQ(Fitids(WriteOFXFile({first, second})), (std::vector<u16>{made[2], made[2] + u"-20240110"}));

  // Identifiers made from the clock: the next one is predictable under the fixed clock.
  TOFXParser::SetDeterministicReference(false);
  TParsedAccount* c = Account(ACCOUNT_TYPE_CHEQUING, u"4");
  const u16 next = u"R20240115102030456" + IntToStr(TOFXParser::RowCounter() + 1);
  Txn(c, kJan10, -1, u"x")->SetReference(next);
  Txn(c, kJan10, -1, u"x");
  EXPECT_EQ(Fitids(WriteOFXFile({c})), (std::vector<u16>{next, next + u"-2"}));
}

// A reference repeated on thousands of lines, among others that repeat and a few that hold
// the text of a suffix: every record gets an identifier of its own, a reference no other line
// has is kept, a repeat is its reference with its date, and the file reversed gives the same set.
TEST_F(OFXIdentifierTest, ManyRepeatsGiveAsManyIdentifiers) {
  std::vector<u16> references;
  for (int i = 0; i < 2000; ++i) {
    u16 reference = i % 3 == 0 ? u16(u"0.00") : u"INV-" + IntToStr(i % 400);
    if (i % 997 == 0) reference = u"0.00-20240110-" + IntToStr(i / 10 + 2);
    if (i % 1009 == 0) reference = u"UNIQUE-" + IntToStr(i);
    references.push_back(reference);
  }
  std::vector<u16> forward;
  for (bool reversed : {false, true}) {
    TParsedAccount* a = Account(ACCOUNT_TYPE_CHEQUING);
    for (size_t k = 0; k < references.size(); ++k)
      Txn(a, kJan10, -1, u"x")->SetReference(references[reversed ? references.size() - 1 - k : k]);
    std::vector<u16> ids = Fitids(WriteOFXFile({a}));
    ASSERT_EQ(ids.size(), references.size());
    EXPECT_EQ(Fitids(WriteOFXFile({a})), ids);
    if (reversed) std::reverse(ids.begin(), ids.end());
    EXPECT_EQ(std::set<u16>(ids.begin(), ids.end()).size(), ids.size());
    for (size_t i = 0; i < ids.size(); ++i) {
      if (std::count(references.begin(), references.end(), references[i]) == 1) {
        EXPECT_EQ(ids[i], references[i]) << "row " << i;
      } else {
        EXPECT_TRUE(StartsWith(ids[i], references[i] + u"-20240110")) << "row " << i << ": " << Utf16ToUtf8(ids[i]);
      }
    }
    if (!reversed) forward = ids;
    else EXPECT_EQ(std::set<u16>(ids.begin(), ids.end()), std::set<u16>(forward.begin(), forward.end()));
  }
}

}  // namespace
}  // namespace moravex
