/*
 * Tests of the QFX writer. Each test sets the writer's static options through TOFXParser setters,
 * builds accounts and rows through the fixture, writes them with the header, account or
 * transaction calls (or the whole file through WriteOFXFile), and reads the output back as lines,
 * or as records split on STMTTRN tags. Options are static and last until changed, so tests that
 * loop over cases either set every option they rely on or call Reset between cases. Several tests
 * check one output against a second road to it: narrow against general text, kept date lines
 * against rows written alone, and a real OFX reader.
 */
#include "OFXWriterFixture.h"

namespace moravex {
namespace {

// ---------------------------------------------------------------------------------------
// Header and sign-on block

TEST_F(OFXWriterTest, HeaderAndSignOnBlock) {
  TStringList lines;
  // The fixture's clock is fixed at 10:20:30.456 with an offset of -300 minutes, so DTSERVER reads
  // 20240115102030.000[-5]: -300 / 60 gives -5, and the milliseconds are written as .000.
  TOFXParser::AddOFXHeader(lines, u"3000");
  const std::vector<u16> expected = {
      u"OFXHEADER:100", u"DATA:OFXSGML", u"VERSION:102", u"SECURITY:NONE", u"ENCODING:USASCII",
      u"CHARSET:1252", u"COMPRESSION:NONE", u"OLDFILEUID:NONE", u"NEWFILEUID:NONE", u"", u"<OFX>",
      u"<SIGNONMSGSRSV1>", u"<SONRS>", u"<STATUS>", u"<CODE>0", u"<SEVERITY>INFO", u"<MESSAGE>OK",
      u"</STATUS>", u"<DTSERVER>20240115102030.000[-5]", u"<LANGUAGE>ENG", u"<INTU.BID>3000",
      u"</SONRS>", u"</SIGNONMSGSRSV1>"};
  EXPECT_EQ(lines.Items(), expected);

  TStringList noBid;
  // A blank bid drops the INTU.BID line, so the header is one line shorter and LANGUAGE is
  // followed directly by the end of SONRS.
  TOFXParser::AddOFXHeader(noBid, u"  ");
  EXPECT_EQ(noBid.Count(), lines.Count() - 1);
  EXPECT_EQ(IndexOf(noBid, u"<LANGUAGE>ENG") + 1, IndexOf(noBid, u"</SONRS>"));
}

TEST_F(OFXWriterTest, EncodingNameChoosesTheHeaderPairExactly) {
  struct Case {
    const char16_t *name, *encoding, *charset;
  } cases[] = {
      {u"Western", u"ENCODING:USASCII", u"CHARSET:1252"},
      {u"Western (ANSI)", u"ENCODING:USASCII", u"CHARSET:1252"},
      {u"Polish", u"ENCODING:USASCII", u"CHARSET:1252"},
      {u"Japanese", u"ENCODING:USASCII", u"CHARSET:932"},
      {u"Hebrew", u"ENCODING:USASCII", u"CHARSET:1255"},
      {u"UTF8", u"ENCODING:UTF-8", u"CHARSET:CSUNICODE"},
      {u"Unicode", u"ENCODING:UTF-8", u"CHARSET:CSUNICODE"},
      {u"utf8", u"ENCODING:USASCII", u"CHARSET:1252"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.name));
    TOFXParser::SetEncoding(c.name);
    TStringList lines;
    TOFXParser::AddOFXHeader(lines, u"");
    EXPECT_EQ(lines[4], c.encoding);
    EXPECT_EQ(lines[5], c.charset);
  }
}

// With closing tags on, only lines that carry a value get a closing tag on the same line.
// Aggregate openers such as STATUS, STMTTRN and LEDGERBAL stay bare. BALAMT reads 0.00 because no
// balance was set.
TEST_F(OFXWriterTest, CloseAllTagsClosesValueLinesOnly) {
  TOFXParser::SetCloseAllTags(true);
  TParsedAccount* a = Account(ACCOUNT_TYPE_CHEQUING);
  Txn(a, kJan10, -5, u"Shop");
  const TStringList lines = WriteOFXFile({a});
  for (u16v line : {u16v(u"<CODE>0</CODE>"), u16v(u"<SEVERITY>INFO</SEVERITY>"),
                    u16v(u"<MESSAGE>OK</MESSAGE>"), u16v(u"<INTU.BID>3000</INTU.BID>"),
                    u16v(u"<TRNUID>0</TRNUID>"), u16v(u"<TRNTYPE>DEBIT</TRNTYPE>"),
                    u16v(u"<NAME>Shop</NAME>"), u16v(u"<BALAMT>0.00</BALAMT>"), u16v(u"<STATUS>"),
                    u16v(u"<STMTTRN>"), u16v(u"<LEDGERBAL>")})
    EXPECT_TRUE(Has(lines, line)) << Utf16ToUtf8(line);
}

TEST_F(OFXWriterTest, TypedBankIdentifiersAreEscaped) {
  // Both the default bank id and the bid passed to the file writer go out escaped. The bank id is
  // also trimmed: " 12<3&4 " becomes 12&lt;3&amp;4.
  TOFXParser::SetDefaultBankID(u" 12<3&4 ");
  TParsedAccount* a = Account(ACCOUNT_TYPE_CHEQUING);
  const TStringList lines = WriteOFXFile({a}, u"30<0&");
  EXPECT_TRUE(Has(lines, u"<INTU.BID>30&lt;0&amp;")) << Utf16ToUtf8(lines.Text());
  EXPECT_TRUE(Has(lines, u"<BANKID>12&lt;3&amp;4"));
}

// ---------------------------------------------------------------------------------------
// Dates

TEST_F(OFXWriterTest, OFXDateToStr) {
  const TDate dec31 = EncodeDate(2020, 12, 31) + EncodeTime(13, 0, 0, 0);
  // Offsets are in minutes, and only whole hours are written: 330 gives 5 (5.5 is cut), -210 gives
  // -3, and 840 is limited to 12. A zero date or one too large to write gives the clock's moment
  // in the full format, even when a short format is asked for.
  struct Case {
    TDateTime d;
    int offset;
    const char16_t* format;
    const char16_t* expected;
  } cases[] = {
      {dec31, -300, u"", u"20201231130000.000[-5]"},
      {dec31, 60, u"", u"20201231130000.000[1]"},
      {dec31, 330, u"", u"20201231130000.000[5]"},     // hours part only
      {dec31, -210, u"", u"20201231130000.000[-3]"},
      {dec31, 840, u"", u"20201231130000.000[12]"},    // at most 12
      {dec31, -720, u"", u"20201231130000.000[-12]"},
      {dec31, -300, u"YYYYMMDD", u"20201231[-5]"},
      {0, -300, u"", u"20240115102030.000[-5]"},       // no date: now
      {1e12, -300, u"YYYYMMDD", u"20240115102030.000[-5]"},  // cannot be written: now
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.expected));
    // Each case moves the clock's zone, so the zone in the text follows the case's offset.
    SetFixedClock(TFixedClock{kNow, c.offset});
    EXPECT_EQ(TOFXParser::OFXDateToStr(c.d, c.format), c.expected);
  }
  // A NaN date is treated like a missing one and gives the clock's moment.
  EXPECT_EQ(TOFXParser::OFXDateToStr(std::nan(""), u""), u"20240115102030.000[-5]");
  // This relies on the last case having left the offset at -300.
  EXPECT_EQ(TOFXParser::OFXDateToStrShort(dec31), u"20201231[-5]");
}

// The zone written with a date is the one in force at that date, so the same statement
// gives the same text (and the same deterministic identifiers) in winter and in summer.
TEST_F(OFXWriterTest, ZoneAndDeterministicIdentifiersFollowTheTransactionDate) {
  // The zone is Eastern time with summer time from the second Sunday of March to the first Sunday
  // of November. The clocks below give no offset of their own, so this zone decides it: -5 in
  // February and -4 in August.
  testing::TTimeZoneScope zone("EST5EDT,M3.2.0,M11.1.0");
  // Deterministic references make each FITID from the record's own content rather than a running
  // number. The test shows that content is the written date, then the amount, then the upper-cased
  // name.
  TOFXParser::SetDeterministicReference(true);
  TParsedAccount* a = Account(ACCOUNT_TYPE_CHEQUING);
  Txn(a, kJan10, -12.5, u"Coffee Shop");
  Txn(a, kJul10, -12.5, u"Coffee Shop");

  SetFixedClock(TFixedClock{EncodeDate(2024, 2, 1) + EncodeTime(9, 0, 0, 0), std::nullopt});
  const TStringList winter = WriteOFXFile({a});
  SetFixedClock(TFixedClock{EncodeDate(2024, 8, 1) + EncodeTime(9, 0, 0, 0), std::nullopt});
  const TStringList summer = WriteOFXFile({a});

  EXPECT_TRUE(Has(winter, u"<DTSERVER>20240201090000.000[-5]"));
  EXPECT_TRUE(Has(summer, u"<DTSERVER>20240801090000.000[-4]"));
  for (const TStringList* lines : {&winter, &summer}) {
    const auto recs = Records(*lines);
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(Value(recs[0], u"<DTPOSTED>"), u"20240110130000.000[-5]");
    EXPECT_EQ(Value(recs[1], u"<DTPOSTED>"), u"20240710130000.000[-4]");
    EXPECT_TRUE(Has(*lines, u"<DTSTART>20240110130000.000[-5]"));
    EXPECT_TRUE(Has(*lines, u"<DTEND>20240710130000.000[-4]"));
  }
  // The identifiers do not change between the two writing dates, because each row's date text
  // carries the zone of that row's own date, not the zone of the clock.
  EXPECT_EQ(Fitids(winter), Fitids(summer));
  // The identifier hashes the written date, amount and name as earlier versions did.
  EXPECT_EQ(Fitids(winter)[0], u"R" + FNV1aHash(u"20240110130000.000[-5]-12.50COFFEE SHOP"));
  EXPECT_NE(Fitids(winter)[0], Fitids(winter)[1]);
}

// ---------------------------------------------------------------------------------------
// Account blocks

TEST_F(OFXWriterTest, BankStatementBlock) {
  // The branch id is trimmed, so " 77 " is written as 77.
  TOFXParser::SetBranchID(u" 77 ");
  TParsedAccount* a = Account(ACCOUNT_TYPE_CHEQUING);
  // With a balance of -1234.5, BALAMT is -1234.50. DTSTART and DTEND come from the earliest and
  // latest row dates, and DTASOF takes the latest one (kJan12).
  a->SetBalance(-1234.5);
  Txn(a, kJan10, -1, u"x");
  Txn(a, kJan12, 2, u"y");
  TStringList lines;
  // These four calls run in the order the file needs. No transaction lines are added, so
  // BANKTRANLIST holds only its two dates. Account id 1234 is padded to six digits, giving 001234.
  TOFXParser::AddAccountTypeHeader(lines, a);
  TOFXParser::AddAccountHeader(lines, a);
  TOFXParser::AddAccountFooter(lines, a);
  TOFXParser::AddAccountTypeFooter(lines, a);
  const std::vector<u16> expected = {
      u"<BANKMSGSRSV1>", u"<STMTTRNRS>", u"<TRNUID>0", u"<STATUS>", u"<CODE>0", u"<SEVERITY>INFO",
      u"<MESSAGE>OK", u"</STATUS>", u"<STMTRS>", u"<CURDEF>USD", u"<BANKACCTFROM>",
      u"<BANKID>122000661", u"<BRANCHID>77", u"<ACCTID>001234", u"<ACCTTYPE>CHECKING",
      u"</BANKACCTFROM>", u"<BANKTRANLIST>", u"<DTSTART>20240110130000.000[-5]",
      u"<DTEND>20240112130000.000[-5]", u"</BANKTRANLIST>", u"<LEDGERBAL>", u"<BALAMT>-1234.50",
      u"<DTASOF>20240112130000.000[-5]", u"</LEDGERBAL>", u"</STMTRS>", u"</STMTTRNRS>",
      u"</BANKMSGSRSV1>"};
  EXPECT_EQ(lines.Items(), expected);
}

// Each case lists the tags its account family must open and close. Credit cards write no BANKID
// and no ACCTTYPE. Investment accounts write BROKERID 1, use INVTRANLIST, and have no LEDGERBAL.
TEST_F(OFXWriterTest, AccountFamilies) {
  struct Case {
    uint8_t type;
    const char16_t* defaultType;
    const char16_t *messageSet, *response, *statement, *from, *list;
    const char16_t* acctType;  // nullptr: no ACCTTYPE line
    bool bankId, brokerId, ledger;
  } cases[] = {
      {ACCOUNT_TYPE_CHEQUING, nullptr, u"BANKMSGSRSV1", u"STMTTRNRS", u"STMTRS", u"BANKACCTFROM",
       u"BANKTRANLIST", u"CHECKING", true, false, true},
      {ACCOUNT_TYPE_CASH, nullptr, u"BANKMSGSRSV1", u"STMTTRNRS", u"STMTRS", u"BANKACCTFROM",
       u"BANKTRANLIST", u"CHECKING", true, false, true},
      {ACCOUNT_TYPE_SAVING, nullptr, u"BANKMSGSRSV1", u"STMTTRNRS", u"STMTRS", u"BANKACCTFROM",
       u"BANKTRANLIST", u"SAVINGS", true, false, true},
      {ACCOUNT_TYPE_CREDITLINE, nullptr, u"BANKMSGSRSV1", u"STMTTRNRS", u"STMTRS", u"BANKACCTFROM",
       u"BANKTRANLIST", u"CREDITLINE", true, false, true},
      {ACCOUNT_TYPE_CREDITCARD, nullptr, u"CREDITCARDMSGSRSV1", u"CCSTMTTRNRS", u"CCSTMTRS",
       u"CCACCTFROM", u"BANKTRANLIST", nullptr, false, false, true},
      {ACCOUNT_TYPE_INVESTMENT, nullptr, u"INVSTMTMSGSRSV1", u"INVSTMTTRNRS", u"INVSTMTRS",
       u"INVACCTFROM", u"INVTRANLIST", nullptr, false, true, false},
      // Type 0 takes the default account type.
      {ACCOUNT_TYPE_UNKNOWN, nullptr, u"BANKMSGSRSV1", u"STMTTRNRS", u"STMTRS", u"BANKACCTFROM",
       u"BANKTRANLIST", u"CHECKING", true, false, true},
      {ACCOUNT_TYPE_UNKNOWN, u"Savings", u"BANKMSGSRSV1", u"STMTTRNRS", u"STMTRS", u"BANKACCTFROM",
       u"BANKTRANLIST", u"SAVINGS", true, false, true},
      {ACCOUNT_TYPE_UNKNOWN, u"Visa", u"CREDITCARDMSGSRSV1", u"CCSTMTTRNRS", u"CCSTMTRS",
       u"CCACCTFROM", u"BANKTRANLIST", nullptr, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "type " << int(c.type));
    // Starts each case from fresh program state and a new file, so the cases cannot mix.
    Reset();
    if (c.defaultType) TOFXParser::SetDefaultAccountType(c.defaultType);
    TParsedAccount* a = Account(c.type);
    const TStringList lines = WriteOFXFile({a});
    const auto open = [](const char16_t* s) { return u"<" + u16(s) + u">"; };
    const auto close = [](const char16_t* s) { return u"</" + u16(s) + u">"; };
    for (const char16_t* tag : {c.messageSet, c.response, c.statement, c.from, c.list}) {
      EXPECT_TRUE(Has(lines, open(tag))) << Utf16ToUtf8(tag);
      EXPECT_TRUE(Has(lines, close(tag))) << Utf16ToUtf8(tag);
    }
    // The account-from block holds the identifiers and nothing else.
    const int from = IndexOf(lines, open(c.from));
    const int fromEnd = IndexOf(lines, close(c.from));
    // Takes the lines strictly between the opening and the closing tag of the account-from block.
    std::vector<u16> inside(lines.Items().begin() + from + 1, lines.Items().begin() + fromEnd);
    std::vector<u16> expected;
    if (c.bankId) expected.push_back(u"<BANKID>122000661");
    if (c.brokerId) expected.push_back(u"<BROKERID>1");
    expected.push_back(u"<ACCTID>001234");
    if (c.acctType) expected.push_back(u"<ACCTTYPE>" + u16(c.acctType));
    EXPECT_EQ(inside, expected);
    EXPECT_EQ(Has(lines, u"<LEDGERBAL>"), c.ledger);
    // An investment statement states its date before the currency.
    const int curdef = IndexOf(lines, u"<CURDEF>USD");
    // CURDEF comes right after the statement opener, except for investments, where one line stands
    // between them. So its index is the opener plus 1, or plus 2.
    EXPECT_EQ(curdef, IndexOf(lines, open(c.statement)) + (c.brokerId ? 2 : 1));
  }
}

TEST_F(OFXWriterTest, AccountIdentifiers) {
  // Only ASCII digits of the id are kept. They are left-padded with zeros to six, and longer runs
  // are kept whole: "IBAN DE12 3456 7890" gives 1234567890. An id with no digits gives 000001. An
  // empty id gives 10000001 unless a non-blank default id is set. A target id wins over the
  // account's own id and is trimmed first.
  struct Case {
    const char16_t *target, *own, *defaultId, *expected;
  } cases[] = {
      {u"", u"1234-56", nullptr, u"123456"},
      {u"", u"12", nullptr, u"000012"},
      {u"", u"ABC", nullptr, u"000001"},
      {u"", u"", nullptr, u"10000001"},
      {u"", u"", u"1", u"000001"},
      {u"", u"", u"  ", u"10000001"},
      {u"  98 ", u"555555", nullptr, u"000098"},
      {u"", u"IBAN DE12 3456 7890", nullptr, u"1234567890"},
      {u"", u"\u0661\u0662", nullptr, u"000001"},  // only ASCII digits stay
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.own));
    Reset();
    if (c.defaultId) TOFXParser::SetDefaultAccountID(c.defaultId);
    TParsedAccount* a = Account(ACCOUNT_TYPE_CHEQUING, c.own);
    a->SetTargetAccountID(c.target);
    const TStringList lines = AccountHeader(a);
    EXPECT_TRUE(Has(lines, u"<ACCTID>" + u16(c.expected))) << Utf16ToUtf8(lines.Text());
  }
}

TEST_F(OFXWriterTest, BankIdentifierAndCurrencyChoice) {
  // A blank default bank id is not stored as blank: the getter gives the built-in 122000661.
  TOFXParser::SetDefaultBankID(u"  ");
  EXPECT_EQ(TOFXParser::GetDefaultBankID(), u"122000661");
  TParsedAccount* a = Account(ACCOUNT_TYPE_SAVING);
  a->SetBankID(u"987654321");
  a->SetCurrency(u"eur");

  // Without keep-as-in-source, the account's own bank id is ignored. The currency is upper-cased
  // (eur becomes EUR). No branch id is set, so there is no BRANCHID line.
  const TStringList plain = AccountHeader(a);
  EXPECT_TRUE(Has(plain, u"<BANKID>122000661"));
  EXPECT_TRUE(Has(plain, u"<CURDEF>EUR"));
  EXPECT_FALSE(Has(plain, u"<BRANCHID>"));

  TOFXParser::SetKeepAsInSource(true);
  // Keep-as-in-source brings in the account's own bank id. The forced currency wins over the
  // account's currency and is upper-cased on output, but it is stored as given, which the getter
  // below shows.
  TOFXParser::SetForceCurrency(true, u"cad");
  const TStringList kept = AccountHeader(a);
  EXPECT_TRUE(Has(kept, u"<BANKID>987654321"));
  EXPECT_TRUE(Has(kept, u"<CURDEF>CAD"));
  EXPECT_EQ(TOFXParser::GetDefaultCurrency(), u"cad");

  // Blanks are no identifier or currency: the defaults stand in for the required lines.
  TOFXParser::SetForceCurrency(false, u"USD");
  a->SetBankID(u"   ");
  a->SetCurrency(u"  ");
  const TStringList blank = AccountHeader(a);
  EXPECT_TRUE(Has(blank, u"<BANKID>122000661"));
  EXPECT_TRUE(Has(blank, u"<CURDEF>USD"));
}

TEST_F(OFXWriterTest, GivenBalanceOverridesOnlyWhenNotZero) {
  TParsedAccount* a = Account(ACCOUNT_TYPE_CHEQUING, u"1");
  TParsedAccount* b = Account(ACCOUNT_TYPE_CREDITCARD, u"2");
  a->SetBalance(10);
  b->SetBalance(-20.125);
  // A given balance of 0 means each account keeps its own balance. -20.125 is written with two
  // decimals as -20.13.
  TOFXParser::SetBalance(0);
  TStringList own = WriteOFXFile({a, b});
  EXPECT_TRUE(Has(own, u"<BALAMT>10.00"));
  EXPECT_TRUE(Has(own, u"<BALAMT>-20.13"));

  TOFXParser::SetBalance(99.5);
  // A non-zero given balance replaces the balance of every account, so both accounts write 99.50.
  TStringList given = WriteOFXFile({a, b});
  EXPECT_EQ(IndexOf(given, u"<BALAMT>10.00"), -1);
  int count = 0;
  for (const u16& l : given) count += l == u"<BALAMT>99.50";
  EXPECT_EQ(count, 2);
}

// ---------------------------------------------------------------------------------------
// Transaction records

TEST_F(OFXWriterTest, TransactionTypeAndCheckNumber) {
  // A negative amount on a chequing account with a check number becomes CHECK. Credit cards never
  // write a CHECKNUM. A positive amount stays CREDIT, but its check number is still written. With
  // non-numeric checks off, "A12" and "0" give no check, while "12" does. Check numbers are cut to
  // 12 characters, and angle brackets are dropped.
  struct Case {
    uint8_t type;
    double amount;
    const char16_t* check;
    bool nonNumeric;
    const char16_t *trntype, *trnamt;
    const char16_t* checknum;  // nullptr: no CHECKNUM line
  } cases[] = {
      {ACCOUNT_TYPE_CHEQUING, -12.5, u"101", true, u"CHECK", u"-12.50", u"101"},
      {ACCOUNT_TYPE_CREDITCARD, -12.5, u"101", true, u"DEBIT", u"-12.50", nullptr},
      {ACCOUNT_TYPE_CHEQUING, 0, u"", true, u"DEBIT", u"0.00", nullptr},
      {ACCOUNT_TYPE_CHEQUING, 25, u"7", true, u"CREDIT", u"25.00", u"7"},
      {ACCOUNT_TYPE_CHEQUING, -5, u"A12", false, u"DEBIT", u"-5.00", nullptr},
      {ACCOUNT_TYPE_CHEQUING, -5, u"A12", true, u"CHECK", u"-5.00", u"A12"},
      {ACCOUNT_TYPE_CHEQUING, -5, u"0", false, u"DEBIT", u"-5.00", nullptr},
      {ACCOUNT_TYPE_CHEQUING, -5, u"12", false, u"CHECK", u"-5.00", u"12"},
      {ACCOUNT_TYPE_SAVING, -0.004, u"", true, u"DEBIT", u"0.00", nullptr},
      {ACCOUNT_TYPE_CHEQUING, -5, u"1234567890123456", true, u"CHECK", u"-5.00", u"123456789012"},
      {ACCOUNT_TYPE_CHEQUING, -5, u"<b>12&", true, u"CHECK", u"-5.00", u"b12&amp;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << Utf16ToUtf8(c.check) << " " << c.amount);
    TOFXParser::SetNonNumericChecks(c.nonNumeric);
    // Each case gets an account of its own, so a record's type follows only that case's account
    // type.
    TParsedTransaction* t = Txn(Account(c.type), kJan10, c.amount, u"Payee");
    t->SetCheckNum(c.check);
    const auto recs = Write(t);
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(Value(recs[0], u"<TRNTYPE>"), c.trntype);
    EXPECT_EQ(Value(recs[0], u"<TRNAMT>"), c.trnamt);
    EXPECT_EQ(Value(recs[0], u"<CHECKNUM>"), c.checknum ? std::optional<u16>(c.checknum) : std::nullopt);
  }
}

TEST_F(OFXWriterTest, RecordLinesInOrder) {
  TParsedTransaction* t = Txn(Account(ACCOUNT_TYPE_CHEQUING), kJan10, -12.5, u"Shop", u"Groceries");
  t->SetCheckNum(u"101");
  t->SetReference(u"55");
  TStringList lines;
  // The lines come in this order: type, date, amount, identifier, check number, name, memo. A
  // reference that is set is written as the FITID itself.
  TOFXParser::AddTransaction(lines, t);
  const std::vector<u16> expected = {
      u"<STMTTRN>", u"<TRNTYPE>CHECK", u"<DTPOSTED>20240110130000.000[-5]", u"<TRNAMT>-12.50",
      u"<FITID>55", u"<CHECKNUM>101", u"<NAME>Shop", u"<MEMO>Groceries", u"</STMTTRN>"};
  EXPECT_EQ(lines.Items(), expected);
}

TEST_F(OFXWriterTest, CheckNumberIsCleanedOnTheTransaction) {
  TParsedTransaction* t = Txn(Account(ACCOUNT_TYPE_CHEQUING), kJan10, -1, u"x");
  // Writing changes the row itself. "<BR>" is dropped as a whole, and any other angle bracket is
  // dropped alone, so "<BR>1<2>" ends up as 12.
  t->SetCheckNum(u"<BR>1<2>");
  Write(t);
  EXPECT_EQ(t->CheckNum(), u"12");
}

// Joins n copies of s; used to build expected folded names.
u16 Repeat(u16v s, int n) {
  u16 r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

TEST_F(OFXWriterTest, NameAndMemoCleanUpAndCuts) {
  // Names are cut to 32 units and memos to 63. "&" becomes a blank, "<br>" in any case is dropped,
  // and stray angle brackets go. A blank memo or an empty payee gives no line at all. A second
  // reference is added after the memo's cut: 80 m give 63 m plus " R2".
  const u16 a40(40, u'a');
  const u16 m80(80, u'm');
  const u16 emoji = u"\U0001F600";
  struct Case {
    const char16_t* encoding;
    u16 payee, memo, ref2;
    std::optional<u16> name, memoOut;
  } cases[] = {
      {u"Western", a40, u"", u"", u16(32, u'a'), std::nullopt},
      {u"Western", u"A&B", u"x&y", u"", u"A B", u"x y"},
      {u"Western", u"Shop<br>Main <BR>St", u"a<b>c", u"", u"ShopMain St", u"abc"},
      {u"Western", u"", u"  ", u"", std::nullopt, std::nullopt},
      {u"Western", u"x", m80, u"R2", u"x", u16(63, u'm') + u" R2"},
      // The second reference is added after the clean-up, and escaped on the way out.
      {u"Western", u"x", u"memo", u"X&Y<Z>", u"x", u"memo X&amp;YZ"},
      {u"Western", u"", u"", u"R&D", std::nullopt, u"R&amp;D"},
      {u"Western", u"Caf\u00e9 Z\u00fcrich \u2013 \u201cBest\u201d", u"Stra\u00dfe", u"",
       u"Cafe Zurich - \"Best\"", u"Strasse"},
      {u"Western", u"A\tB\u0001C", u"", u"", u"A B C", std::nullopt},
      {u"Western", u"\u041c\u0438\u0440" + emoji, u"", u"", u"????", std::nullopt},
      // Folding may lengthen a text; the limit still holds.
      {u"Western", u16(20, u'\u00c6'), u"", u"", Repeat(u"AE", 16), std::nullopt},
      {u"UTF8", u"Caf\u00e9", u"", u"", u"Caf\u00e9", std::nullopt},
      // Cuts never split a surrogate pair.
      {u"UTF8", u16(31, u'a') + emoji, u16(62, u'b') + emoji, u"", u16(31, u'a'), u16(62, u'b')},
      {u"UTF8", u16(30, u'a') + emoji, u"", u"", u16(30, u'a') + emoji, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.payee));
    TOFXParser::SetEncoding(c.encoding);
    TParsedTransaction* t = Txn(Account(ACCOUNT_TYPE_CHEQUING), kJan10, -1, c.payee, c.memo);
    t->SetReference2(c.ref2);
    const auto recs = Write(t);
    ASSERT_EQ(recs.size(), 1u);
    // Value gives nullopt when the record has no such line, which is how a missing NAME or MEMO is
    // checked.
    EXPECT_EQ(Value(recs[0], u"<NAME>"), c.name);
    EXPECT_EQ(Value(recs[0], u"<MEMO>"), c.memoOut);
  }
}

// A record's name and memo are made a byte a unit (folded a table look-up a byte for
// "Western") when nothing but the payee and memo goes into them; the general road, which a
// second reference takes and a text of units beyond U+00FF (kept in UTF-16) takes, must give
// the same NAME, MEMO and FITID for every text, folded or not. Each text is written three ways: as it is, with a
// second reference (the name and identifier the same, the memo the same before it), and with
// a unit beyond U+00FF far past every cut (the same record).
TEST_F(OFXWriterTest, NameAndMemoMadeAsBytesAreTheGeneralRoadsForEveryText) {
  TOFXParser::SetDeterministicReference(true);
  std::vector<u16> texts = {
      u"  \u00a0Caf\u00e9 & Co \u00a0 ", u"&leading and trailing&", u"<br><BR>only markup<bR>",
      u"<<>>", u"a\u007f\u0085b\u00ad\u00b7c", u"\u00df\u00df\u00df", u"\t\u0001tab\u001f",
      u16(30, u'a') + u"\u00df\u00c6&&", u16(31, u'b') + u"& x", u16(62, u'm') + u"\u00a0\u00a0z",
      u16(254, u'c') + u"\u00c6\u00c6 tail", u16(61, u'n') + u"\u00de\u00fe", u"x<b>y<br>z>"};
  AddEveryNarrowUnit(texts);
  TParsedAccount* a = Account(ACCOUNT_TYPE_CHEQUING);
  // Each call adds a new row to the same account. If the record count is wrong, it returns an
  // empty record, so the comparisons after it still run.
  const auto write = [&](const u16& payee, const u16& memo, u16v ref2) {
    TParsedTransaction* t = Txn(a, kJan10, -12.5, payee, memo);
    t->SetReference2(ref2);
    TOFXParser::StartNewFile();  // each record the first of its file: no repeat numbers
    const auto recs = Write(t);
    EXPECT_EQ(recs.size(), 1u);
    return recs.empty() ? Record{} : recs[0];
  };
  for (u16v encoding : {u16v(u"Western"), u16v(u"Western (ANSI)")})
  for (const u16& text : texts) {
    SCOPED_TRACE(Utf16ToUtf8(u16(encoding) + u": " + text));
    TOFXParser::SetEncoding(encoding);
    const u16 memo = u"M" + text;
    // The same payee and memo are written once without and once with a second reference of "R".
    const Record plain = write(text, memo, u"");
    const Record second = write(text, memo, u"R");
    for (u16v tag : {u16v(u"<NAME>"), u16v(u"<FITID>")}) EXPECT_EQ(Value(plain, tag), Value(second, tag));
    const u16 plainMemo = Value(plain, u"<MEMO>").value_or(u"");
    const u16 secondMemo = Value(second, u"<MEMO>").value_or(u"");
    // The memo with the second reference must be the plain memo, then only blanks, then "R". The
    // substring takes what lies between them.
    ASSERT_TRUE(secondMemo.ends_with(u"R") && secondMemo.starts_with(plainMemo)) << Utf16ToUtf8(secondMemo);
    EXPECT_EQ(Trim(secondMemo.substr(plainMemo.size(), secondMemo.size() - plainMemo.size() - 1)), u"");
    // The 300 x put the U+0100 unit beyond both cuts. That unit sends the text down the UTF-16
    // road, yet the record must equal the one without it.
    const u16 far = u16(300, u'x') + u"\u0100";
    EXPECT_EQ(write(text + far, memo + far, u""), write(text + u16(300, u'x'), memo + u16(300, u'x'), u""));
  }
}

// A payee and memo kept a byte a unit (as a loaded statement keeps them) take the writer's
// narrow road, which cuts them where they are kept and puts the record's lines straight into the
// file's bytes when the page writes every unit as itself; the same texts kept in UTF-16 take the
// general road, made as text and encoded. Both must give the same bytes, identifier included,
// under every encoding setting, with and without closing tags: markup, every escape, every unit
// below U+0100 at the start, inside and at the end, empty texts, cuts at the name's and the
// memo's limits with an "&" or a blank at the cut.
TEST_F(OFXWriterTest, RecordsOfNarrowTextsAreTheGeneralRoadsBytes) {
  TOFXParser::SetDeterministicReference(true);
  std::vector<u16> texts = {
      u"", u" ", u"<br>", u"  \u00a0Caf\u00e9 & Co \u00a0 ", u"&leading and trailing&", u"<br><BR>only markup<bR>",
      u"<<>>", u"&amp; &lt; &gt;", u"AT&T < > & ;", u"a\u007f\u0085b\u00ad\u00b7c", u"\u00df\u00ff\u00b5",
      u16(30, u'a') + u"\u00df\u00c6&&", u16(31, u'b') + u"& x", u16(31, u'N') + u" &" + u16(30, u'D'),
      u16(62, u'm') + u"&Z" + u16(10, u'z'), u16(59, u'E') + u"&&&&&&&&" + u16(10, u'F'),
      u16(62, u'm') + u"\u00a0\u00a0z", u16(254, u'c') + u"\u00c6\u00c6 tail", u"x<b>y<br>z>", u16(40, u'&'),
      u16(29, u'q') + u"\u00e9\u00e9" + u16(40, u'r'), u"   " + u16(70, u'W') + u"   "};
  AddEveryNarrowUnit(texts);
  // Every unit inside the runs of eight that a line copies at once, and in the run's tail.
  for (unsigned b = 1; b < 0x100; ++b) {
    const u16 c(1, static_cast<char16_t>(b));
    texts.push_back(u"ABCDEFGHIJ" + c + u"KLMNOPQRSTU" + c + u"VWXYZ");
  }
  TParsedAccount* a = Account(ACCOUNT_TYPE_CHEQUING);
  const auto narrow = [&](const u16& payee, const u16& memo) { return NarrowTxn(a, kJan10, -12.5, payee, memo); };
  // Builds a row with the same mapped payee and memo copied through the UTF-16 setters, so it is
  // written by the general road.
  const auto general = [&](const TParsedTransaction& n) {
    FList.push_back(std::make_unique<TParsedTransaction>(a));
    TParsedTransaction* t = FList.back().get();
    t->SetDate(kJan10);
    t->SetAmount(-12.5);
    t->SetMappedPayee(n.MappedPayee());
    t->SetMemo(n.Memo());
    return t;
  };
  // This is true only when a field is kept as a view of unsigned char, which is the narrow
  // storage.
  const auto isBytes = [](auto v) { return std::is_same_v<decltype(v), std::basic_string_view<unsigned char>>; };
  // Each record starts a file of its own, so the two roads' identifiers start alike.
  const auto bytes = [](TParsedTransaction* t, u16v encoding) {
    TOFXParser::StartNewFile();  // each record the first of its file: no repeat numbers
    return WrittenAsBytes({t}, encoding);
  };
  for (u16v encoding : {u16v(u"Western"), u16v(u"Western (ANSI)"), u16v(u"UTF8"), u16v(u"Japanese"), u16v(u"Hebrew")})
    for (const bool closeAll : {false, true}) {
      TOFXParser::SetEncoding(encoding);
      TOFXParser::SetCloseAllTags(closeAll);
      for (size_t i = 0; i < texts.size(); ++i) {
        const u16& payee = texts[i];
        // Each payee is paired with the next text as its memo, wrapping at the end, so name and
        // memo differ.
        const u16 memo = u"M" + texts[(i + 1) % texts.size()];
        SCOPED_TRACE(Utf16ToUtf8(u16(encoding) + (closeAll ? u" closed: " : u": ") + payee + u" / " + memo));
        TParsedTransaction* n = narrow(payee, memo);
        // These preconditions make sure the two rows really take different roads. Without them, a
        // matching result would prove nothing.
        ASSERT_TRUE(n->VisitMemo(isBytes));
        if (!n->MappedPayee().empty()) {
          ASSERT_TRUE(n->VisitMappedPayee(isBytes));
        }
        TParsedTransaction* g = general(*n);
        ASSERT_FALSE(g->VisitMemo(isBytes) || g->VisitMappedPayee(isBytes));
        EXPECT_EQ(bytes(n, encoding), bytes(g, encoding));
      }
    }
}

// The writer keeps a record's type and date lines for the records after it that repeat them;
// a change of date, an undated line (dated with the moment of writing) and a date that cannot be
// written must each give the lines and identifier of their own. The same rows written one to a
// sink, where nothing is kept, are the oracle.
TEST_F(OFXWriterTest, KeptDateLinesFollowEveryChangeOfDate) {
  TOFXParser::SetDeterministicReference(true);
  TParsedAccount* a = Account(ACCOUNT_TYPE_CHEQUING);
  // A day past year 9999, which the date writer cannot write.
  const TDate unwritable = EncodeDate(9999, 12, 31) + 5;
  // The dates include repeats, changes, undated rows between dated ones, and the unwritable date
  // followed by a date again, so every kind of change follows a kept date line.
  const TDate dates[] = {kJan10, kJan10, 0, kJan10, kJul10, 0, 0, kJul10, unwritable, kJul10, kJan12, 0};
  std::vector<TParsedTransaction*> rows;
  for (size_t i = 0; i < std::size(dates); ++i)
    rows.push_back(NarrowTxn(a, dates[i], i % 3 == 0 ? 7.25 : -1.5, u"SHOP", u"MEMO " + IntToStr(static_cast<int>(i))));
  for (const bool closeAll : {false, true}) {
    SCOPED_TRACE(closeAll ? "closing tags" : "no closing tags");
    TOFXParser::SetCloseAllTags(closeAll);
    TOFXParser::StartNewFile();
    // All rows go into one sink here, where the writer can keep date lines. Below, each row gets a
    // sink of its own, where nothing can be kept.
    const std::string kept = WrittenAsBytes(rows, u"Western (ANSI)");
    TOFXParser::StartNewFile();
    std::string each;
    for (TParsedTransaction* t : rows) each += WrittenAsBytes({t}, u"Western (ANSI)");
    EXPECT_EQ(kept, each);
  }
}

TEST_F(OFXWriterTest, DescriptionInNameAndMemoLimit) {
  TOFXParser::SetAddDescriptionToPayee(true);
  TParsedTransaction* t = Txn(Account(ACCOUNT_TYPE_CHEQUING), kJan10, -1, u"Shop", u"Groceries & more");
  auto recs = Write(t);
  // The description is added to the payee after a blank, and "&" becomes a blank, so "Groceries &
  // more" gives three blanks in a row.
  EXPECT_EQ(Value(recs[0], u"<NAME>"), u"Shop Groceries   more");

  TOFXParser::SetAddDescriptionToPayee(false);
  TOFXParser::SetLimitMemo(true, 10);
  recs = Write(t);
  // A limit of 10 keeps "Groceries " with its trailing blank, and the blank is trimmed when
  // written.
  EXPECT_EQ(Value(recs[0], u"<MEMO>"), u"Groceries");  // cut to 10, then trimmed on output
  // A negative limit leaves nothing, so no MEMO line is written.
  TOFXParser::SetLimitMemo(true, -4);
  recs = Write(t);
  EXPECT_EQ(Value(recs[0], u"<MEMO>"), std::nullopt);
}

// ---------------------------------------------------------------------------------------
// Split parts

TEST_F(OFXWriterTest, SplitPartsAreWrittenInsteadOfTheirParent) {
  // The parent's amount of 7 is not written while parts are written separately.
  TParsedTransaction* t = Txn(Account(ACCOUNT_TYPE_CHEQUING), kJan10, 7, u"Shop");
  t->SetRawMemo(u"Order 5");
  struct Part {
    const char16_t* category;
    double amount;
  } parts[] = {{u"GROSS", 10}, {u"ZERO", 0}, {u"FEE", -3}};
  for (const Part& p : parts) {
    auto s = std::make_unique<TParsedTransaction>();
    s->SetRawCategory(p.category);
    s->SetSplitAmount(p.amount);
    t->AddSplitTransaction(std::move(s));
  }
  // Index 2 is the FEE part. Its own memo is used instead of the "parent memo - category /" form.
  TParsedTransaction* own = t->SplitItem(2);
  own->SetRawMemo(u"own memo");

  auto recs = Write(t);
  // Only two records come out of three parts: the zero part writes none. Each written part takes
  // the parent's date, and its name is built as "payee- category /".
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(Value(recs[0], u"<TRNAMT>"), u"10.00");
  EXPECT_EQ(Value(recs[0], u"<TRNTYPE>"), u"CREDIT");
  EXPECT_EQ(Value(recs[0], u"<DTPOSTED>"), u"20240110130000.000[-5]");
  EXPECT_EQ(Value(recs[0], u"<NAME>"), u"Shop- GROSS /");
  EXPECT_EQ(Value(recs[0], u"<MEMO>"), u"Order 5 - GROSS /");
  EXPECT_EQ(Value(recs[1], u"<TRNAMT>"), u"-3.00");
  EXPECT_EQ(Value(recs[1], u"<NAME>"), u"Shop- FEE /");
  EXPECT_EQ(Value(recs[1], u"<MEMO>"), u"own memo");
  // Writing gives the parent's date to the zero part too, even though it writes no record.
  EXPECT_EQ(t->SplitItem(1)->Date(), kJan10);

  // With separation off, the parent alone is written, with its own amount and payee.
  TOFXParser::MakeSplitTransactionsSeparate(false);
  recs = Write(t);
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(Value(recs[0], u"<TRNAMT>"), u"7.00");
  EXPECT_EQ(Value(recs[0], u"<NAME>"), u"Shop");
}

// ---------------------------------------------------------------------------------------
// Security list and text helpers

TEST_F(OFXWriterTest, SecurityList) {
  TSecurityList list;
  // The second security's empty fields still give bare UNIQUEID and UNIQUEIDTYPE tags, and its
  // 300-unit name is cut to 255. Name and ticker are escaped.
  list.AddObject(u"A", std::make_unique<TSecurity>(TSecurity{u"1", u"INTERNAL", u"Acme & Sons <Class A>", u"AC&M"}));
  list.AddObject(u"B", std::make_unique<TSecurity>(TSecurity{u"", u"", u16(300, u'n'), u""}));
  TStringList lines;
  TOFXParser::OFXSecurities(lines, list);
  const std::vector<u16> expected = {
      u"<SECLISTMSGSRSV1>", u"<SECLIST>",
      u"<MFINFO>", u"<SECINFO>", u"<SECID>", u"<UNIQUEID>1", u"<UNIQUEIDTYPE>INTERNAL", u"</SECID>",
      u"<SECNAME>Acme &amp; Sons &lt;Class A&gt;", u"<TICKER>AC&amp;M", u"</SECINFO>",
      u"<MFTYPE>OTHER", u"</MFINFO>",
      u"<MFINFO>", u"<SECINFO>", u"<SECID>", u"<UNIQUEID>", u"<UNIQUEIDTYPE>", u"</SECID>",
      u"<SECNAME>" + u16(255, u'n'), u"</SECINFO>", u"<MFTYPE>OTHER", u"</MFINFO>",
      u"</SECLIST>", u"</SECLISTMSGSRSV1>"};
  EXPECT_EQ(lines.Items(), expected);

  TStringList empty;
  // An empty list still writes the list and message-set wrappers.
  TOFXParser::OFXSecurities(empty, TSecurityList());
  EXPECT_EQ(empty.Items(), (std::vector<u16>{u"<SECLISTMSGSRSV1>", u"<SECLIST>", u"</SECLIST>",
                                             u"</SECLISTMSGSRSV1>"}));
}

TEST_F(OFXWriterTest, TextHelpers) {
  // Escaping handles every "&" again, even one that starts an entity. Converting undoes one level,
  // and it matches "&AMP;" in any case.
  EXPECT_EQ(TOFXParser::EscapeOFXString(u"a&b<c>&amp;"), u"a&amp;b&lt;c&gt;&amp;amp;");
  EXPECT_EQ(TOFXParser::ConvertSpecialCharacters(u"A&AMP;B&amp;amp;"), u"A&B&amp;");
  EXPECT_EQ(TOFXParser::ConvertSpecialCharacters(TOFXParser::EscapeOFXString(u"x&y")), u"x&y");

  // Under Polish, non-ASCII letters and the tab are left as they are.
  TOFXParser::SetEncoding(u"Polish");
  EXPECT_EQ(TOFXParser::NormalizeASCII(u"\u017b\u00f3\u0142w\t"), u"\u017b\u00f3\u0142w\t");
  TOFXParser::SetEncoding(u"Western");
  // Under Western, Ż, ó and ł fold to Z, o and l, and the tab becomes a blank. The euro sign and
  // the lone surrogate each become "?".
  EXPECT_EQ(TOFXParser::NormalizeASCII(u"\u017b\u00f3\u0142w\t\u20ac\xD800"), u"Zolw ??");

  struct Case {
    // The account type is found from words in the raw name: "Visa" means CREDITCARD, and anything
    // unmatched, including the empty name, falls back to CHECKING.
    const char16_t *raw, *type;
  } types[] = {{u"Visa Platinum", u"CREDITCARD"}, {u"Brokerage INVESTMENT", u"INVESTMENT"},
               {u"Creditline", u"CREDITLINE"},    {u"Savings", u"SAVINGS"},
               {u"Business Checking", u"CHECKING"}, {u"", u"CHECKING"}};
  for (const Case& c : types) EXPECT_EQ(TOFXParser::OFXAccountType(c.raw), c.type) << Utf16ToUtf8(c.raw);

  // The action is trimmed and upper-cased.
  EXPECT_EQ(TOFXParser::GetInvestmentAction(u" buy shares "), u"BUY");
  EXPECT_EQ(TOFXParser::GetInvestmentAction(u"Sell"), u"SELL");
  EXPECT_EQ(TOFXParser::GetInvestmentAction(u" dividend "), u"DIVIDEND");
}

// ---------------------------------------------------------------------------------------
// A real OFX reader accepts the file, markup characters in the data included.

TEST_F(OFXWriterTest, OfxdumpReadsTheFile) {
  // The test is skipped rather than failed when the reader is not on the PATH.
  if (testing::FindInPath("ofxdump").empty()) GTEST_SKIP() << "ofxdump is not installed";
  TOFXParser::SetDefaultBankID(u"12<3");
  TParsedAccount* bank = Account(ACCOUNT_TYPE_CHEQUING, u"1234-56");
  TParsedAccount* card = Account(ACCOUNT_TYPE_CREDITCARD, u"4111");
  TParsedTransaction* t = Txn(bank, kJan10, -12.5, u"AT&T <Wireless>", u"Bill & more");
  t->SetReference(u"A&B");
  t->SetReference2(u"<R&D>");
  t->SetCheckNum(u"101");
  Txn(bank, kJan12, 100, u"Salary");
  Txn(card, kJan12, -3, u"Coffee")->SetReference(u"X&Y");
  const TStringList lines = WriteOFXFile({bank, card}, u"3&0");

  const testing::TTempFolder folder("moravex-ofxdump");
  const auto file = folder / "entities.qfx";
  // The file is written in the ANSI code page, matching the header's USASCII/1252 pair.
  WriteFileAtomic(file, EncodeText(lines.Text(), CP_ANSI));
  const testing::TRun run = testing::Ofxdump(file.string());  // exit code 0 is checked there
  const std::string dump = run.Out + run.Err;
  // The references come back as A&B and X&Y, so the reader took the escapes in the file as
  // entities.
  EXPECT_EQ(dump.find("LibOFX ERROR"), std::string::npos) << dump;
  EXPECT_NE(dump.find("A&B"), std::string::npos) << dump;
  EXPECT_NE(dump.find("X&Y"), std::string::npos) << dump;
}

}  // namespace
}  // namespace moravex
