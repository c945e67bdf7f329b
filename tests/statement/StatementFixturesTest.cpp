// Whole statements through the text road as the program takes it: file bytes decoded as
// UTF-8, split into lines, separator guessed with the locale's list separator, lines
// normalised and trimmed, layout detected with the user's date order, rows scanned, and
// payees filled the way the main window does after a scan.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ProgramState.h"
#include "TestSettings.h"
#include "TestText.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/Encoding.h"
#include "platform/File.h"
#include "platform/FormatSettings.h"
#include "platform/StringList.h"
#include "statement/CSVDetect.h"
#include "statement/CSVParser.h"
#include "statement/DateHelper.h"
#include "statement/StatementConverter.h"

namespace moravex {
namespace {

// Starts from the invariant settings and changes only the fields a Dutch user's machine would
// differ in: decimal comma, dot for thousands, a dash between date parts, a semicolon as list
// separator and a day-first short date. Because RunBytes hands the list separator to
// GuessSeparator, these settings also steer the separator guess towards ';'.
TFormatSettings DutchRecord() {
  TFormatSettings fs = TFormatSettings::Invariant();
  fs.DecimalSeparator = u',';
  fs.ThousandSeparator = u'.';
  fs.DateSeparator = u'-';
  fs.ListSeparator = u';';
  fs.ShortDateFormat = u"d-M-yyyy";
  return fs;
}

using testing::U8;
// A zero date gives the empty string, which is what TExpectedRow uses for "no date". Any other
// date is written in the same year-month-day form the expected rows spell out.
std::string Day(TDate d) { return d == 0 ? "" : U8(FormatDateTime(u"yyyy-mm-dd", d)); }

// Each test reads its statement from the statements folder under the fixtures root that the build
// supplies as MORAVEX_FIXTURES.
std::filesystem::path Fixture(const char* name) {
  return std::filesystem::path(MORAVEX_FIXTURES) / "statements" / name;
}

// One row's expected values. Both in and out are non-negative, and every row listed here has one
// of the two at zero. An empty check means no check number was read.
struct TExpectedRow {
  const char* date;  // yyyy-mm-dd, empty for none
  double in, out;
  const char* payee;
  const char* memo;
  const char* check;
  const char* account;  // the account's label
};

// Each test starts with US settings, a fixed clock and a reset date helper. Rows pile up in FList
// across Load calls until ClearRows, Restart or TearDown empties it.
class StatementFixturesTest : public ::testing::Test {
 protected:
  void SetUp() override { Install(testing::UsSettings()); }
  // The rows are dropped before the shared program state is reset, because rows point at accounts
  // (Account()) that the program state holds.
  void TearDown() override {
    FList.clear();
    SetFixedClock(std::nullopt);
    FScope.reset();
    testing::ResetProgramState();
  }

  // Drops the rows and the shared state, such as accounts and securities. It keeps FHeader,
  // FConfig and the installed settings.
  void ClearRows() {
    FList.clear();
    testing::ResetProgramState();
  }
  // Forgets what earlier loads left, the way a test of its own would start.
  void Restart() {
    // Unlike ClearRows, this also empties the header and reinstalls US settings. That reinstall
    // resets the clock and any date order a previous load taught the date helper.
    ClearRows();
    FHeader.Clear();
    Install(testing::UsSettings());
  }

  void Install(const TFormatSettings& fs) {
    // The old scope is destroyed before the new one is built, so the two scopes never exist at
    // once. TearDown relies on the same reset.
    FScope.reset();
    FScope = std::make_unique<TFormatSettingsScope>(fs);
    // A fixed moment of 15 March 2026 plus 0.4 of a day. Anything that depends on today's date
    // then gives the same answer on every run.
    SetFixedClock(TFixedClock{EncodeDate(2026, 3, 15) + 0.4, 0});
    // Forgets the preferred date order learned by earlier loads. After a day-first file, that
    // order would otherwise carry over, as DayFirstFileReadMonthFirstIsDatedAgain shows.
    TDateHelper::Reset();
  }

  // The text road from file bytes to filled transactions. Mapping, when given, stands for
  // the corrections the user makes in the mapping controls before the re-scan.
  int RunBytes(std::string_view bytes, u16v dateOrder, u16v label,
               const std::function<void(TCSVConfig&)>& mapping = {}) {
    TStringList lines;
    // The bytes are always decoded as UTF-8 here, whatever page the file was written in.
    lines.SetText(DecodeText(bytes, CP_UTF8));
    const char16_t separator = GuessSeparator(lines, FormatSettings().ListSeparator);
    NormalizeLines(lines, separator);
    TrimStrings(lines);
    // Detection fills FConfig in place, and the date order passed in is the user's preference. A
    // mapping callback can then overwrite fields before the scan uses them.
    DetectCSVConfig(lines, dateOrder, FConfig);
    if (mapping) mapping(FConfig);
    // FList keeps rows from earlier loads of a batch, so the scan's count is compared with the
    // growth of the list, not its size.
    const size_t before = FList.size();
    const int count = ScanCSV(lines, FConfig, &FHeader, &FList, {}, {}, label);
    EXPECT_EQ(static_cast<size_t>(count), FList.size() - before);
    // The memo shown is the raw memo, the payee the raw name or else one cleaned out of the memo.
    TStatementConverter(FList).PostParse(false);
    // The result is the number of rows this call's scan added. Earlier rows may still change: they
    // can be re-dated or renumbered.
    return count;
  }

  int Load(const char* name, u16v dateOrder = u"m/d/y",
           const std::function<void(TCSVConfig&)>& mapping = {}) {
    // The file name doubles as the label. It becomes the account's file name, which the first test
    // checks.
    return RunBytes(ReadFileBytes(Fixture(name)), dateOrder, U(name), mapping);
  }

  void ExpectRows(const std::vector<TExpectedRow>& expected, size_t from = 0) {
    // Fails the test before any indexing if the list is too short to hold the expected rows
    // starting at from.
    ASSERT_LE(from + expected.size(), FList.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      SCOPED_TRACE("row " + std::to_string(i + 1));
      const TParsedTransaction& t = *FList[from + i];
      const TExpectedRow& e = expected[i];
      // Day returns a std::string, so this compares text, not pointers.
      EXPECT_EQ(Day(t.Date()), e.date);
      EXPECT_DOUBLE_EQ(t.AmountIn(), e.in);
      EXPECT_DOUBLE_EQ(t.AmountOut(), e.out);
      EXPECT_EQ(U8(t.Payee()), e.payee);
      EXPECT_EQ(U8(t.Memo()), e.memo);
      EXPECT_EQ(U8(t.CheckNum()), e.check);
      // Asserted rather than expected, because the next line dereferences the account.
      ASSERT_NE(t.Account(), nullptr);
      EXPECT_EQ(U8(t.Account()->AccountLabel()), e.account);
    }
  }

  // Held by pointer so that Install can swap it and TearDown can end it at a chosen moment.
  std::unique_ptr<TFormatSettingsScope> FScope;
  TParsedTransactionList FList;
  // Refilled by each run's detection. Tests read it afterwards, for example CHasHeader.
  TCSVConfig FConfig;
  // Receives the header line from ScanCSV and survives ClearRows. Only Restart clears it.
  TStringList FHeader;
};

// ---------------------------------------------------------------------------------------
// One layout per file

TEST_F(StatementFixturesTest, UsCheckingWithPreambleDebitCreditAndTotals) {
  // Six rows out of the file, with the preamble, the opening balance and the totals line left out.
  ASSERT_EQ(Load("us_checking_preamble.csv"), 6);
  // The opening balance row (no date, no amount) and the closing total line are not read.
  ExpectRows({
      {"2024-01-02", 0, 54.17, "MAPLE STREET GROCERY", "POS PURCHASE MAPLE STREET GROCERY", "",
       "Default"},
      {"2024-01-03", 1850, 0, "PAYROLL NORTHWIND LOGISTICS", "PAYROLL DEPOSIT NORTHWIND LOGISTICS",
       "", "Default"},
      {"2024-01-05", 0, 120, "CHECK", "CHECK 1042", "1042", "Default"},
      {"2024-01-09", 0, 200, "SAVINGS", "ONLINE TRANSFER TO SAVINGS", "", "Default"},
      {"2024-01-16", 0, 60, "ATM WITHDRAWAL 5TH AVE", "ATM WITHDRAWAL 5TH AVE", "", "Default"},
      {"2024-01-22", 0.42, 0, "INTEREST PAYMENT", "INTEREST PAYMENT", "", "Default"},
  });
  // The running balance read from the last row's balance column.
  EXPECT_DOUBLE_EQ(FList[5]->Balance(), 3726.70);
  EXPECT_EQ(U8(FList[0]->Account()->FileName()), "us_checking_preamble.csv");
}

TEST_F(StatementFixturesTest, EuropeanSemicolonDecimalCommaDayFirst) {
  // Must come before Load, because RunBytes reads the list separator and the decimal comma from
  // the settings installed at that moment.
  Install(DutchRecord());
  ASSERT_EQ(Load("eu_semicolon_dayfirst.csv", u"d/m/y"), 5);
  ExpectRows({
      {"2024-01-02", 0, 12.35, "Bakkerij De Korenschoof", "Betaalautomaat Utrecht", "", "Default"},
      {"2024-01-05", 0, 1150, "Verhuurbedrijf Lindeboom", "Huur januari", "", "Default"},
      {"2024-01-15", 2845.10, 0, "Stichting Groenwerk", "Salaris januari", "", "Default"},
      {"2024-01-19", 0, 64.20, "Tankstation De Vaart", "Betaalautomaat Gouda", "", "Default"},
      {"2024-01-28", 0, 131.95, "Crèche Zonnebloem", "Opvang januari", "", "Default"},
  });
  EXPECT_DOUBLE_EQ(FList[2]->Balance(), 3182.75);
}

TEST_F(StatementFixturesTest, DayFirstFileReadMonthFirstIsDatedAgain) {
  // A user whose machine reads month first opens the same file: 02.01.2024 is first read as
  // 1 February, until 15.01.2024 proves the day-first order and every row is read again.
  ASSERT_EQ(Load("eu_semicolon_dayfirst.csv", u"m/d/y"), 5);
  // The day 15 cannot be a month. After that row the helper's preferred order is day first, even
  // though the call asked for m/d/y.
  EXPECT_EQ(U8(TDateHelper::PreferredDateFormat()), "d/m/y");
  const char* dates[] = {"2024-01-02", "2024-01-05", "2024-01-15", "2024-01-19", "2024-01-28"};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(Day(FList[i]->Date()), dates[i]) << i;
  EXPECT_DOUBLE_EQ(FList[1]->AmountOut(), 1150);
  TParsedAccount* account = FList[0]->Account();
  // The account's range must follow the re-read dates. Had it kept the first reading of 02.01.2024
  // (1 February), MaxDate would be 2024-02-01 instead of 2024-01-28.
  EXPECT_EQ(Day(account->MinDate()), "2024-01-02");
  EXPECT_EQ(Day(account->MaxDate()), "2024-01-28");
}

// Files whose rows tell all there is to check about their layout.
TEST_F(StatementFixturesTest, RowsOfEachLayout) {
  // Each case names the file, the row count the scan must return and the rows expected from the
  // start of the list.
  const struct {
    const char* what;
    const char* file;
    int rows;
    std::vector<TExpectedRow> expected;
  } cases[] = {
      {"a debit/credit type column", "type_debit_credit.csv", 5,
       {
           {"2024-01-04", 0, 86.40, "ACH PAYMENT RIVERTON ELECTRIC", "ACH PAYMENT RIVERTON ELECTRIC", "",
            "Default"},
           {"2024-01-05", 250, 0, "MOBILE DEPOSIT", "MOBILE DEPOSIT", "", "Default"},
           {"2024-01-08", 0, 23.99, "CORNER HARDWARE", "DEBIT CARD PURCHASE CORNER HARDWARE", "",
            "Default"},
           {"2024-01-12", 75, 0, "ZELLE FROM MARISOL VEGA", "ZELLE FROM MARISOL VEGA", "", "Default"},
           {"2024-01-17", 0, 12, "MONTHLY SERVICE FEE", "MONTHLY SERVICE FEE", "", "Default"},
       }},
      {"a type column that marks only credits", "credit_only_cr.csv", 5,
       {
           {"2024-01-03", 500, 0, "TRANSFER FROM OSPREY SAVINGS", "TRANSFER FROM OSPREY SAVINGS", "",
            "Default"},
           {"2024-01-04", 0, 18.45, "7731 CEDAR PHARMACY", "CARD 7731 CEDAR PHARMACY", "", "Default"},
           {"2024-01-06", 0, 42.80, "7731 LAKESIDE DINER", "CARD 7731 LAKESIDE DINER", "", "Default"},
           {"2024-01-10", 18.45, 0, "REFUND CEDAR PHARMACY", "REFUND CEDAR PHARMACY", "", "Default"},
           {"2024-01-14", 0, 35, "STANDING ORDER CITY WATER", "STANDING ORDER CITY WATER", "",
            "Default"},
       }},
      {"quoted fields: separators, doubled quotes and line breaks", "quoted_fields.csv", 4,
       {
           {"2024-01-06", 0, 450, "Fontaine, Marchetti & Co", "Invoice \"Q1-778\" retainer", "",
            "Default"},
           {"2024-01-07", 0, 82.13, "Greenleaf Market", "Weekly groceries paid by card", "", "Default"},
           {"2024-01-09", 0, 14.60, "Pine \"&\" Pebble Cafe", "Lunch", "", "Default"},
           {"2024-01-10", 0, 210, "Orchard Lane HOA", "Dues, Q1", "", "Default"},
       }},
      {"a description split over numbered columns", "description_columns.csv", 3,
       {
           {"2024-01-08", 0, 39, "HOLLOWAY GYM MEMBERSHIP JAN",
            "DIRECT DEBIT HOLLOWAY GYM MEMBERSHIP JAN", "", "Default"},
           {"2024-01-09", 65, 0, "FASTER R OKAFOR", "FASTER PAYMENT FROM R OKAFOR", "", "Default"},
           {"2024-01-11", 0, 27.50, "SUNBURST FLORIST", "CARD PURCHASE SUNBURST FLORIST", "", "Default"},
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case must start empty, because ExpectRows reads from index 0 and a previous case's
    // header, accounts or learned date order would otherwise carry over.
    Restart();
    ASSERT_EQ(Load(c.file), c.rows);
    ExpectRows(c.expected);
  }
}

TEST_F(StatementFixturesTest, InterleavedAccountsIncludingACard) {
  // Detection leaves account columns to the user, who maps them (and takes the account name
  // away from the payee role) before the scan that fills the grid.
  ASSERT_EQ(Load("multi_account.csv", u"m/d/y",
                 [](TCSVConfig& c) {
                   // Account rows are keyed by name and number. The label then reads
                   // "name:number", as in "Everyday Checking:****4821".
                   c.AccountField = u"Account Name";
                   c.AccountIDField = u"Account Number";
                   // Without this, the account name column would also fill the payee.
                   c.NameField.clear();
                 }),
            6);
  ExpectRows({
      {"2024-01-03", 0, 61.30, "GAS BILL MERIDIAN ENERGY", "GAS BILL MERIDIAN ENERGY", "",
       "Everyday Checking:****4821"},
      {"2024-01-03", 0, 23.10, "BRIGHTWAY BOOKS", "BRIGHTWAY BOOKS", "", "Rewards Visa:****9917"},
      {"2024-01-04", 1850, 0, "PAYROLL NORTHWIND LOGISTICS", "PAYROLL NORTHWIND LOGISTICS", "",
       "Everyday Checking:****4821"},
      {"2024-01-05", 1.12, 0, "INTEREST EARNED", "INTEREST EARNED", "",
       "Rainy Day Savings:****5530"},
      {"2024-01-06", 150, 0, "PAYMENT THANK YOU", "PAYMENT THANK YOU", "", "Rewards Visa:****9917"},
      {"2024-01-06", 0, 150, "REWARDS VISA", "CARD PAYMENT TO REWARDS VISA", "",
       "Everyday Checking:****4821"},
  });
  // Six rows name only three distinct name and number pairs, so three accounts are registered.
  ASSERT_EQ(TParsedAccount::RegistryCount(), 3);
  const TParsedAccount* checking = FList[0]->Account();
  const TParsedAccount* card = FList[1]->Account();
  const TParsedAccount* savings = FList[3]->Account();
  EXPECT_EQ(checking->AccountType(), ACCOUNT_TYPE_CHEQUING);
  EXPECT_EQ(card->AccountType(), ACCOUNT_TYPE_CREDITCARD);
  EXPECT_EQ(savings->AccountType(), ACCOUNT_TYPE_SAVING);
  EXPECT_EQ(U8(card->AccountName()), "Rewards Visa");
  EXPECT_EQ(U8(card->AccountID()), "****9917");
  EXPECT_EQ(U8(card->Currency()), "USD");
  // Rows 1, 3 and 6 belong to checking, so its range runs from 2024-01-03 to 2024-01-06.
  EXPECT_EQ(checking->Transactions().size(), 3u);
  EXPECT_EQ(Day(checking->MinDate()), "2024-01-03");
  EXPECT_EQ(Day(checking->MaxDate()), "2024-01-06");
}

TEST_F(StatementFixturesTest, FileWithoutHeaderRow) {
  ASSERT_EQ(Load("no_header.csv"), 4);
  // Detection has to decide from the rows alone that the first line is data, or the first
  // transaction would be lost as a header.
  EXPECT_FALSE(FConfig.CHasHeader);
  ExpectRows({
      {"2024-01-03", 0, 18.50, "STARLIGHT CINEMA", "STARLIGHT CINEMA 0042", "", "Default"},
      {"2024-01-04", 120, 0, "FROM JUNO PARK", "PAYPAL TRANSFER FROM JUNO PARK", "", "Default"},
      {"2024-01-07", 0, 2.75, "CITYLINE TRANSIT FARE", "CITYLINE TRANSIT FARE", "", "Default"},
      {"2024-01-11", 0, 31.06, "BAYSIDE BOOKS AND MUSIC", "BAYSIDE BOOKS AND MUSIC", "", "Default"},
  });
}

TEST_F(StatementFixturesTest, GrossAndFeeSplitColumns) {
  ASSERT_EQ(Load("split_columns.csv"), 3);
  // Each amount is the sum of its splits. For example, 120 gross and -3.78 fee give 116.22 in, and
  // -20 with no fee gives 20 out.
  ExpectRows({
      {"2024-01-10", 116.22, 0, "Blue Heron Pottery", "", "", "Default"},
      {"2024-01-12", 43.39, 0, "Ivy Tanaka", "", "", "Default"},
      {"2024-01-13", 0, 20, "Harlow Print Shop", "", "", "Default"},
  });
  struct {
    double gross, fee;
  } parts[] = {{120, -3.78}, {45, -1.61}, {-20, 0}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const TParsedTransaction& t = *FList[i];
    ASSERT_EQ(t.SplitCount(), 2);
    EXPECT_EQ(U8(t.GetSplitCategory(0)), "Gross /");
    EXPECT_EQ(U8(t.GetSplitCategory(1)), "Fee /");
    EXPECT_DOUBLE_EQ(t.GetSplitAmounts(0), parts[i].gross);
    EXPECT_DOUBLE_EQ(t.GetSplitAmounts(1), parts[i].fee);
  }
}

TEST_F(StatementFixturesTest, InvestmentLayout) {
  ASSERT_EQ(Load("investment.csv"), 3);
  // Amounts follow quantity, price and commission. A buy of 10 at 42.5 plus 4.95 is 429.95 out. A
  // sale of 5 at 88.1 less 4.95 is 435.55 in. The dividend has no quantity.
  ExpectRows({
      {"2024-01-11", 0, 429.95, "NORTHSTAR INDUSTRIES INC", "NORTHSTAR INDUSTRIES INC", "",
       "Default"},
      {"2024-01-18", 435.55, 0, "QUILLMAN TECHNOLOGIES", "QUILLMAN TECHNOLOGIES", "", "Default"},
      {"2024-01-25", 12.40, 0, "NORTHSTAR INDUSTRIES INC", "NORTHSTAR INDUSTRIES INC", "",
       "Default"},
  });
  struct {
    const char *security, *action;
    double quantity, price, commission;
  } inv[] = {{"NRTH", "BUY", 10, 42.5, 4.95},
             {"QLMN", "SELL", 5, 88.1, 4.95},
             {"NRTH", "Dividend", 0, 0, 0}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const TParsedTransaction& t = *FList[i];
    EXPECT_EQ(U8(t.SecurityName()), inv[i].security);
    EXPECT_EQ(U8(t.InvestmentAction()), inv[i].action);
    EXPECT_DOUBLE_EQ(t.Quantity(), inv[i].quantity);
    EXPECT_DOUBLE_EQ(t.Price(), inv[i].price);
    EXPECT_DOUBLE_EQ(t.Commission(), inv[i].commission);
  }
  // One security per symbol, whatever the number of rows naming it.
  EXPECT_EQ(Securities().Count(), 2);
  // Rows one and three both name NRTH, so they must share one security.
  EXPECT_EQ(FList[0]->SecurityID(), FList[2]->SecurityID());
}

TEST_F(StatementFixturesTest, DatesInManyWrittenForms) {
  ASSERT_EQ(Load("dates_many_forms.csv"), 9);
  const char* expected[] = {"2024-01-02", "2024-01-03", "2024-01-04", "2024-01-05", "2024-01-08",
                            "2024-01-09", "2024-01-10", "2024-01-11", "2024-01-12"};
  for (size_t i = 0; i < 9; ++i) {
    // The raw date text is traced so that a failing row shows which written form was misread.
    SCOPED_TRACE(U8(FList[i]->RawDate()));
    EXPECT_EQ(Day(FList[i]->Date()), expected[i]);
  }
  // The last row's amount is checked as well, so that reading its date form does not disturb the
  // amount column.
  EXPECT_DOUBLE_EQ(FList[8]->AmountOut(), 3.50);
}

// ---------------------------------------------------------------------------------------
// Several files in one batch

TEST_F(StatementFixturesTest, LaterFilesOfABatchLeaveEarlierRowsAlone) {
  ASSERT_EQ(Load("no_header.csv"), 4);
  // A credit-only type column: its unmarked rows turn into money out...
  ASSERT_EQ(Load("credit_only_cr.csv"), 5);
  // ...and a day-first file read month first: its rows are dated again.
  ASSERT_EQ(Load("eu_semicolon_dayfirst.csv"), 5);
  // 4 + 5 + 5 rows. Later loads append and never replace.
  ASSERT_EQ(FList.size(), 14u);
  // The earlier files' rows have no type text and dates that also read day first, yet keep
  // their money direction and their month-first dates.
  ExpectRows({
      {"2024-01-03", 0, 18.50, "STARLIGHT CINEMA", "STARLIGHT CINEMA 0042", "", "Default"},
      {"2024-01-04", 120, 0, "FROM JUNO PARK", "PAYPAL TRANSFER FROM JUNO PARK", "", "Default"},
      {"2024-01-07", 0, 2.75, "CITYLINE TRANSIT FARE", "CITYLINE TRANSIT FARE", "", "Default"},
      {"2024-01-11", 0, 31.06, "BAYSIDE BOOKS AND MUSIC", "BAYSIDE BOOKS AND MUSIC", "", "Default"},
      {"2024-01-03", 500, 0, "TRANSFER FROM OSPREY SAVINGS", "TRANSFER FROM OSPREY SAVINGS", "",
       "Default"},
      {"2024-01-04", 0, 18.45, "7731 CEDAR PHARMACY", "CARD 7731 CEDAR PHARMACY", "", "Default"},
  });
  EXPECT_EQ(Day(FList[9]->Date()), "2024-01-02");  // the day-first file itself
  EXPECT_DOUBLE_EQ(FList[9]->AmountOut(), 12.35);
  // Fourteen is the last entry's place in the list of the whole batch, not its place in its own
  // file.
  EXPECT_EQ(FList[13]->Row(), 14);
}

// ---------------------------------------------------------------------------------------
// Damaged input: no crash, no hang, what can be read is read

std::string StatementWith(const std::string& middle) {
  std::string s = "Date,Description,Amount\n";
  for (int d = 1; d <= 4; ++d)
    s += "01/0" + std::to_string(d) + "/2024,SHOP " + std::to_string(d) + ",-1.00\n";
  s += middle;
  for (int d = 5; d <= 8; ++d)
    s += "01/0" + std::to_string(d) + "/2024,SHOP " + std::to_string(d) + ",-1.00\n";
  return s;
}

// Rows are matched by raw memo and not by position, because a damaged middle may add rows of its
// own or none. The break counts each SHOP once, even if it occurs twice.
void ExpectShopRowsRead(const TParsedTransactionList& list) {
  int found = 0;
  for (int d = 1; d <= 8; ++d) {
    for (const auto& t : list) {
      if (t->RawMemo() == U("SHOP " + std::to_string(d))) {
        EXPECT_EQ(Day(t->Date()), "2024-01-0" + std::to_string(d));
        EXPECT_DOUBLE_EQ(t->Amount(), -1);
        ++found;
        break;
      }
    }
  }
  // All eight good rows must be found, each with its date and amount.
  EXPECT_EQ(found, 8);
}

TEST_F(StatementFixturesTest, EmptyFileGivesNothing) {
  EXPECT_EQ(RunBytes("", u"m/d/y", u"empty.csv"), 0);
  // A UTF-8 byte-order mark and two blank CRLF lines: the mark must not survive as a line that
  // looks like data.
  EXPECT_EQ(RunBytes("\xEF\xBB\xBF\r\n\r\n", u"m/d/y", u"blank.csv"), 0);
  EXPECT_TRUE(FList.empty());
}

TEST_F(StatementFixturesTest, BinaryBytesGiveNoCrash) {
  std::string bytes;
  // A fixed-seed linear congruential generator whose top byte is kept. The noise is the same on
  // every run, so a failure can be repeated.
  uint32_t x = 12345;
  for (int i = 0; i < 64 * 1024; ++i) {
    x = x * 1103515245u + 12345u;
    bytes += static_cast<char>(x >> 24);
  }
  // The row count from noise is not checked. Only the directions of any rows read are checked,
  // below.
  RunBytes(bytes, u"m/d/y", u"noise.csv");
  for (const auto& t : FList) {
    EXPECT_GE(t->AmountIn(), 0);
    EXPECT_GE(t->AmountOut(), 0);
  }
  // Binary junk in the middle of a statement spoils only its own lines.
  FList.clear();
  // The trailing newline keeps the fifth good row from being glued onto the end of the noise.
  RunBytes(StatementWith(bytes.substr(0, 2000) + "\n"), u"m/d/y", u"mixed.csv");
  ExpectShopRowsRead(FList);
}

TEST_F(StatementFixturesTest, StrayQuoteDoesNotSwallowLaterRows) {
  ASSERT_GE(RunBytes(StatementWith("01/09/2024,\"BROKEN QUOTE,-1.00\n"), u"m/d/y", u"quote.csv"),
            8);
  ExpectShopRowsRead(FList);
}

TEST_F(StatementFixturesTest, MegabyteLineIsReadWithoutHanging) {
  // One line of two half-megabyte fields where the date and the description belong, then
  // one line that is nothing but separators.
  std::string digits;
  while (digits.size() < (1u << 19)) digits += "1 ";
  const std::string longFields = digits + "," + std::string(1 << 19, 'x') + ",-2.00\n";
  // Nine rows: the long line is read as a row of its own as well as the eight good ones.
  ASSERT_EQ(RunBytes(StatementWith(longFields), u"m/d/y", u"long.csv"), 9);
  ExpectShopRowsRead(FList);
  FList.clear();
  // A line of 2^20 commas. Only the eight good rows around it are checked.
  RunBytes(StatementWith(std::string(1 << 20, ',') + "\n"), u"m/d/y", u"commas.csv");
  ExpectShopRowsRead(FList);
}

}  // namespace
}  // namespace moravex
