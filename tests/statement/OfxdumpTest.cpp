// Saved QFX files read back by a real OFX reader: every statement sample goes the whole road
// (file, encoding, detection, scan, payees, QFX writer, output encoding, atomic write) and
// the file is handed to "ofxdump" from the libofx tools. It must read the file without an
// error and report the accounts and transactions the statement holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "OFXTestFixture.h"
#include "OfxdumpRunner.h"
#include "TestSettings.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/Encoding.h"
#include "platform/File.h"
#include "platform/FormatSettings.h"
#include "statement/CSVDetect.h"
#include "statement/DateHelper.h"
#include "statement/OFXParser.h"
#include "statement/StatementConverter.h"

namespace moravex {
namespace {

namespace fs = std::filesystem;
using testing::AccountNumber;
using testing::Ofxdump;
using testing::ParseReport;
using testing::TagValues;
using testing::TBlock;
using testing::TRun;

// "Fri Jan  5 18:00:00 2024 UTC" as "2024-01-05 18:00".
std::string ReportDate(const std::string& s) {
  static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::vector<std::string> words;
  size_t p = 0;
  while (p < s.size()) {
    const size_t start = s.find_first_not_of(' ', p);
    if (start == std::string::npos) break;
    const size_t end = std::min(s.find(' ', start), s.size());
    words.push_back(s.substr(start, end - start));
    p = end;
  }
  if (words.size() < 5 || words[3].size() != 8) return "unreadable: " + s;
  int month = 0;
  for (int i = 0; i < 12; ++i)
    if (words[1] == months[i]) month = i + 1;
  const std::string day = words[2].size() == 1 ? "0" + words[2] : words[2];
  const std::string mm = month == 0 ? "??" : std::string(month < 10 ? "0" : "") + std::to_string(month);
  return words[4] + "-" + mm + "-" + day + " " + words[3].substr(0, 5);
}

// ---------------------------------------------------------------------------------------

struct TExpectedRecord {
  const char* account;  // the account number the reader reports for the record
  const char* type;     // TRNTYPE
  const char* posted;   // in UTC: a statement line's 13:00 five hours behind UTC
  const char* amount;
  const char* check;  // "" = none
  const char* name;
  const char* memo;  // "" = none
};

struct TSampleCase {
  const char* file;
  int dateOrder;
  bool german;       // decimal comma, ";" lists, day-first dates
  bool mapAccounts;  // the user maps the account columns and re-scans
  const char16_t* encoding;
  int rows;  // rows the scan finds
  std::vector<std::pair<const char*, const char*>> accounts;  // number and type, in file order
  std::vector<TExpectedRecord> records;                        // in file order
};

class OfxdumpTest : public testing::TConversionTest {
 protected:
  OfxdumpTest() : TConversionTest("moravex-ofxdump") {}

  int Load(const u16& path, int dateOrder = 0, bool mapAccounts = false) {
    TLoadOptions options;
    options.DateOrderIndex = dateOrder;
    int count = FConverter.ShowCSVFile(path, options);
    if (mapAccounts) {
      FConverter.conf.AccountField = u"Account Name";
      FConverter.conf.AccountIDField = u"Account Number";
      FConverter.conf.NameField.clear();
      count = FConverter.ReloadCSVFile(options);
    }
    return count;
  }

  // Saves the loaded rows as name in the chosen output encoding; returns the file's bytes.
  std::string Save(const std::string& name, u16v encoding, bool deterministic = true) {
    TQFXSaveOptions options;
    options.Encoding = encoding;
    options.DeterministicReferences = deterministic;
    options.INTUBID = u"3000";
    const fs::path path = FDir / name;
    const TQFXSaveResult result = FConverter.SaveOFXFile(U(path.string()), options);
    EXPECT_TRUE(result.Saved) << result.Error;
    return result.Saved ? ReadFileBytes(path) : std::string();
  }

  // ofxdump's report of a saved file; fails the test when ofxdump is missing, hangs, exits
  // with an error or reports one.
  TRun Dump(const std::string& name) { return Ofxdump((FDir / name).string()); }
};

const std::vector<TSampleCase>& SampleCases() {
  static const std::vector<TSampleCase> cases = {
      {"us_checking_preamble.csv", 0, false, false, u"Western (ANSI)", 6,
       {{"000001", "CHECKING"}},
       {
           {"000001", "DEBIT", "2024-01-02 18:00", "-54.17", "", "MAPLE STREET GROCERY", "POS PURCHASE MAPLE STREET GROCERY"},
           {"000001", "CREDIT", "2024-01-03 18:00", "1850.00", "", "PAYROLL NORTHWIND LOGISTICS", "PAYROLL DEPOSIT NORTHWIND LOGISTICS"},
           {"000001", "CHECK", "2024-01-05 18:00", "-120.00", "1042", "CHECK", "CHECK 1042"},
           {"000001", "DEBIT", "2024-01-09 18:00", "-200.00", "", "SAVINGS", "ONLINE TRANSFER TO SAVINGS"},
           {"000001", "DEBIT", "2024-01-16 18:00", "-60.00", "", "ATM WITHDRAWAL 5TH AVE", "ATM WITHDRAWAL 5TH AVE"},
           {"000001", "CREDIT", "2024-01-22 18:00", "0.42", "", "INTEREST PAYMENT", "INTEREST PAYMENT"},
       }},
      {"eu_semicolon_dayfirst.csv", 1, true, false, u"Western (ANSI)", 5,
       {{"000001", "CHECKING"}},
       {
           {"000001", "DEBIT", "2024-01-02 18:00", "-12.35", "", "Bakkerij De Korenschoof", "Betaalautomaat Utrecht"},
           {"000001", "DEBIT", "2024-01-05 18:00", "-1150.00", "", "Verhuurbedrijf Lindeboom", "Huur januari"},
           {"000001", "CREDIT", "2024-01-15 18:00", "2845.10", "", "Stichting Groenwerk", "Salaris januari"},
           {"000001", "DEBIT", "2024-01-19 18:00", "-64.20", "", "Tankstation De Vaart", "Betaalautomaat Gouda"},
           {"000001", "DEBIT", "2024-01-28 18:00", "-131.95", "", "Cr\xC3\xA8" "che Zonnebloem", "Opvang januari"},
       }},
      {"type_debit_credit.csv", 0, false, false, u"UTF8", 5,
       {{"000001", "CHECKING"}},
       {
           {"000001", "DEBIT", "2024-01-04 18:00", "-86.40", "", "ACH PAYMENT RIVERTON ELECTRIC", "ACH PAYMENT RIVERTON ELECTRIC"},
           {"000001", "CREDIT", "2024-01-05 18:00", "250.00", "", "MOBILE DEPOSIT", "MOBILE DEPOSIT"},
           {"000001", "DEBIT", "2024-01-08 18:00", "-23.99", "", "CORNER HARDWARE", "DEBIT CARD PURCHASE CORNER HARDWARE"},
           {"000001", "CREDIT", "2024-01-12 18:00", "75.00", "", "ZELLE FROM MARISOL VEGA", "ZELLE FROM MARISOL VEGA"},
           {"000001", "DEBIT", "2024-01-17 18:00", "-12.00", "", "MONTHLY SERVICE FEE", "MONTHLY SERVICE FEE"},
       }},
      {"credit_only_cr.csv", 0, false, false, u"Unicode", 5,
       {{"000001", "CHECKING"}},
       {
           {"000001", "CREDIT", "2024-01-03 18:00", "500.00", "", "TRANSFER FROM OSPREY SAVINGS", "TRANSFER FROM OSPREY SAVINGS"},
           {"000001", "DEBIT", "2024-01-04 18:00", "-18.45", "", "7731 CEDAR PHARMACY", "CARD 7731 CEDAR PHARMACY"},
           {"000001", "DEBIT", "2024-01-06 18:00", "-42.80", "", "7731 LAKESIDE DINER", "CARD 7731 LAKESIDE DINER"},
           {"000001", "CREDIT", "2024-01-10 18:00", "18.45", "", "REFUND CEDAR PHARMACY", "REFUND CEDAR PHARMACY"},
           {"000001", "DEBIT", "2024-01-14 18:00", "-35.00", "", "STANDING ORDER CITY WATER", "STANDING ORDER CITY WATER"},
       }},
      // Bank accounts first, each run of one account's rows a statement of its own; the card
      // follows in a message set of its own.
      {"multi_account.csv", 0, false, true, u"Western (ANSI)", 6,
       {{"004821", "CHECKING"}, {"005530", "SAVINGS"}, {"004821", "CHECKING"}, {"009917", "CREDITCARD"}},
       {
           {"004821", "DEBIT", "2024-01-03 18:00", "-61.30", "", "GAS BILL MERIDIAN ENERGY", "GAS BILL MERIDIAN ENERGY"},
           {"004821", "CREDIT", "2024-01-04 18:00", "1850.00", "", "PAYROLL NORTHWIND LOGISTICS", "PAYROLL NORTHWIND LOGISTICS"},
           {"005530", "CREDIT", "2024-01-05 18:00", "1.12", "", "INTEREST EARNED", "INTEREST EARNED"},
           {"004821", "DEBIT", "2024-01-06 18:00", "-150.00", "", "REWARDS VISA", "CARD PAYMENT TO REWARDS VISA"},
           {"009917", "DEBIT", "2024-01-03 18:00", "-23.10", "", "BRIGHTWAY BOOKS", "BRIGHTWAY BOOKS"},
           {"009917", "CREDIT", "2024-01-06 18:00", "150.00", "", "PAYMENT THANK YOU", "PAYMENT THANK YOU"},
       }},
      {"no_header.csv", 0, false, false, u"Hebrew", 4,
       {{"000001", "CHECKING"}},
       {
           {"000001", "DEBIT", "2024-01-03 18:00", "-18.50", "", "STARLIGHT CINEMA", "STARLIGHT CINEMA 0042"},
           {"000001", "CREDIT", "2024-01-04 18:00", "120.00", "", "FROM JUNO PARK", "PAYPAL TRANSFER FROM JUNO PARK"},
           {"000001", "DEBIT", "2024-01-07 18:00", "-2.75", "", "CITYLINE TRANSIT FARE", "CITYLINE TRANSIT FARE"},
           {"000001", "DEBIT", "2024-01-11 18:00", "-31.06", "", "BAYSIDE BOOKS AND MUSIC", "BAYSIDE BOOKS AND MUSIC"},
       }},
      // "&" becomes a blank in names; quotes pass through.
      {"quoted_fields.csv", 0, false, false, u"Western (ANSI)", 4,
       {{"000001", "CHECKING"}},
       {
           {"000001", "DEBIT", "2024-01-06 18:00", "-450.00", "", "Fontaine, Marchetti   Co", "Invoice \"Q1-778\" retainer"},
           {"000001", "DEBIT", "2024-01-07 18:00", "-82.13", "", "Greenleaf Market", "Weekly groceries paid by card"},
           {"000001", "DEBIT", "2024-01-09 18:00", "-14.60", "", "Pine \" \" Pebble Cafe", "Lunch"},
           {"000001", "DEBIT", "2024-01-10 18:00", "-210.00", "", "Orchard Lane HOA", "Dues, Q1"},
       }},
      {"description_columns.csv", 0, false, false, u"UTF8", 3,
       {{"000001", "CHECKING"}},
       {
           {"000001", "DEBIT", "2024-01-08 18:00", "-39.00", "", "HOLLOWAY GYM MEMBERSHIP JAN", "DIRECT DEBIT HOLLOWAY GYM MEMBERSHIP JAN"},
           {"000001", "CREDIT", "2024-01-09 18:00", "65.00", "", "FASTER R OKAFOR", "FASTER PAYMENT FROM R OKAFOR"},
           {"000001", "DEBIT", "2024-01-11 18:00", "-27.50", "", "SUNBURST FLORIST", "CARD PURCHASE SUNBURST FLORIST"},
       }},
      // Each line is written as its parts; a part of 0 is not written.
      {"split_columns.csv", 0, false, false, u"Western (ANSI)", 3,
       {{"000001", "CHECKING"}},
       {
           {"000001", "CREDIT", "2024-01-10 18:00", "120.00", "", "Blue Heron Pottery- Gross /", "- Gross /"},
           {"000001", "DEBIT", "2024-01-10 18:00", "-3.78", "", "Blue Heron Pottery- Fee /", "- Fee /"},
           {"000001", "CREDIT", "2024-01-12 18:00", "45.00", "", "Ivy Tanaka- Gross /", "- Gross /"},
           {"000001", "DEBIT", "2024-01-12 18:00", "-1.61", "", "Ivy Tanaka- Fee /", "- Fee /"},
           {"000001", "DEBIT", "2024-01-13 18:00", "-20.00", "", "Harlow Print Shop- Gross /", "- Gross /"},
       }},
      {"investment.csv", 0, false, false, u"Western (ANSI)", 3,
       {{"000001", "CHECKING"}},
       {
           {"000001", "DEBIT", "2024-01-11 18:00", "-429.95", "", "NORTHSTAR INDUSTRIES INC", "NORTHSTAR INDUSTRIES INC"},
           {"000001", "CREDIT", "2024-01-18 18:00", "435.55", "", "QUILLMAN TECHNOLOGIES", "QUILLMAN TECHNOLOGIES"},
           {"000001", "CREDIT", "2024-01-25 18:00", "12.40", "", "NORTHSTAR INDUSTRIES INC", "NORTHSTAR INDUSTRIES INC"},
       }},
      {"dates_many_forms.csv", 0, false, false, u"Japanese", 9,
       {{"000001", "CHECKING"}},
       {
           {"000001", "DEBIT", "2024-01-02 18:00", "-4.25", "", "RIVERSTONE COFFEE", "RIVERSTONE COFFEE"},
           {"000001", "DEBIT", "2024-01-03 18:00", "-6.00", "", "HILLCREST PARKING", "HILLCREST PARKING"},
           {"000001", "DEBIT", "2024-01-04 18:00", "-12.99", "", "LANTERN BOOKSHOP", "LANTERN BOOKSHOP"},
           {"000001", "DEBIT", "2024-01-05 18:00", "-9.40", "", "MAPLEWOOD DELI", "MAPLEWOOD DELI"},
           {"000001", "DEBIT", "2024-01-08 18:00", "-38.10", "", "NORTHGATE FUEL", "NORTHGATE FUEL"},
           {"000001", "DEBIT", "2024-01-09 18:00", "-25.00", "", "SUMMIT GYM", "SUMMIT GYM"},
           {"000001", "DEBIT", "2024-01-10 18:00", "-15.75", "", "PRAIRIE FLOWERS", "PRAIRIE FLOWERS"},
           {"000001", "DEBIT", "2024-01-11 18:00", "-7.30", "", "WILLOW PHARMACY", "WILLOW PHARMACY"},
           {"000001", "DEBIT", "2024-01-12 18:00", "-3.50", "", "TIDEWATER TOLLS", "TIDEWATER TOLLS"},
       }},
  };
  return cases;
}

// Compares ofxdump's report with the expected accounts and records, and its FITIDs with the
// ones the file holds.
void ExpectReport(const TRun& run, const std::string& bytes,
                  const std::vector<std::pair<const char*, const char*>>& accounts,
                  const std::vector<TExpectedRecord>& records) {
  const std::vector<TBlock> reported = ParseReport(run.Out, "account");
  ASSERT_EQ(reported.size(), accounts.size()) << run.Out;
  for (size_t i = 0; i < accounts.size(); ++i) {
    EXPECT_EQ(reported[i]["Account #"], accounts[i].first) << "account " << i + 1;
    EXPECT_EQ(reported[i]["Account type"], accounts[i].second) << "account " << i + 1;
  }
  const std::vector<TBlock> txns = ParseReport(run.Out, "transaction");
  const std::vector<std::string> written = TagValues(bytes, "<FITID>");
  ASSERT_EQ(txns.size(), records.size()) << run.Out;
  ASSERT_EQ(written.size(), records.size());
  EXPECT_EQ(std::set<std::string>(written.begin(), written.end()).size(), written.size())
      << "FITIDs repeat within the file";
  for (size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE("record " + std::to_string(i + 1));
    const TBlock& t = txns[i];
    const TExpectedRecord& e = records[i];
    EXPECT_EQ(AccountNumber(t["Account ID"]), e.account);
    const std::string type = t["Transaction type"];
    EXPECT_EQ(type.substr(0, type.find(':')), e.type);
    EXPECT_EQ(ReportDate(t["Date posted"]), e.posted);
    EXPECT_EQ(t["Total money amount"], e.amount);
    EXPECT_EQ(t["Financial institution's ID for this transaction"], written[i]);
    EXPECT_EQ(t.Fields.count("Check number") ? t["Check number"] : "", e.check);
    EXPECT_EQ(t["Name of payee or transaction description"], e.name);
    const char* memoKey = "Extra transaction information (memo)";
    EXPECT_EQ(t.Fields.count(memoKey) ? t[memoKey] : "", e.memo);
  }
}

// ---------------------------------------------------------------------------------------

TEST_F(OfxdumpTest, EveryStatementSampleReadsBack) {
  for (const TSampleCase& c : SampleCases()) {
    SCOPED_TRACE(std::string(c.file) + " as " + Utf16ToUtf8(c.encoding));
    Install(c.german ? testing::GermanSettings() : testing::UsSettings());
    ASSERT_EQ(Load(Fixture(c.file), c.dateOrder, c.mapAccounts), c.rows);
    const std::string bytes = Save("sample.qfx", c.encoding);
    const TRun run = Dump("sample.qfx");
    ExpectReport(run, bytes, c.accounts, c.records);
  }
}

// Bank references become the FITIDs as they are; lines without one get identifiers of
// their own, also when they repeat another line exactly.
TEST_F(OfxdumpTest, BankReferencesAndRepeatedLines) {
  const std::string statement =
      "Date,Description,Reference,Amount\r\n"
      "01/02/2024,CORNER DELI,TX-0001,-4.50\r\n"
      "01/02/2024,CORNER DELI,,-4.50\r\n"
      "01/02/2024,CORNER DELI,,-4.50\r\n"
      "01/03/2024,CORNER DELI,TX-0002,-4.50\r\n";
  ASSERT_EQ(Load(Write("refs.csv", statement)), 4);
  const std::string bytes = Save("refs.qfx", u"UTF8");
  const std::vector<std::string> ids = TagValues(bytes, "<FITID>");
  ASSERT_EQ(ids.size(), 4u);
  EXPECT_EQ(ids[0], "TX-0001");
  EXPECT_EQ(ids[3], "TX-0002");
  EXPECT_EQ(ids[2], ids[1] + "-2");
  const TRun run = Dump("refs.qfx");
  const TExpectedRecord deli = {"000001", "DEBIT", "2024-01-02 18:00", "-4.50", "", "CORNER DELI", "CORNER DELI"};
  TExpectedRecord later = deli;
  later.posted = "2024-01-03 18:00";
  ExpectReport(run, bytes, {{"000001", "CHECKING"}}, {deli, deli, deli, later});
}

// The FITIDs ofxdump reports for the file name of the test's folder, in the order of its records.
std::vector<std::string> DumpedFitids(const TRun& Run) {
  std::vector<std::string> ids;
  for (const TBlock& t : ParseReport(Run.Out, "transaction")) ids.push_back(t["Financial institution's ID for this transaction"]);
  return ids;
}

// The lines of a statement after its title line in the other order: the same export listed
// newest first instead of oldest first.
std::string Reversed(const std::string& Statement) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < Statement.size();) {
    const size_t end = std::min(Statement.find('\n', at), Statement.size());
    std::string line = Statement.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
    at = end + 1;
  }
  std::reverse(lines.begin() + 1, lines.end());
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

// A finance program skips a record whose FITID it has already seen in the account, so a bank
// reference that repeats over several lines must not make the repeats vanish: each of its lines
// gets it with its own date, and lines of one date "-2", "-3", ... in the order of their
// amounts and names, the same at every save and whichever way the file lists them; a reference
// no other line has is written as it is. Both shapes come from real exports: an invoice number
// repeated over the payments of the invoice, and a column of refunds, all 0.00, that its title
// makes the reference.
TEST_F(OfxdumpTest, RepeatedReferencesStayRecordsOfTheirOwn) {
  const struct {
    const char* file;
    std::vector<std::string> fitids;  // one a row, in the order of the rows
  } cases[] = {
      {"repeated_references/invoice_payments.csv",
       {"INV-1041-20240103", "INV-1041-20240105", "INV-1042", "INV-1043-20240109", "INV-1041-20240110",
        "INV-1043-20240112", "INV-1044-20240115", "INV-1043-20240116", "INV-1045", "INV-1044-20240122",
        "INV-1043-20240123", "INV-1046-20240126", "INV-1046-20240130"}},
      // Two payments on 1 February and two on 3 February: the smaller amount first, then the
      // name ("Order 5515" before "Order 5516").
      {"repeated_references/card_payments.csv",
       {"0.00-20240201-2", "0.00-20240201", "0.00-20240202", "0.00-20240203", "0.00-20240203-2", "0.00-20240205",
        "0.00-20240206"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const size_t rows = c.fitids.size();
    ASSERT_EQ(Load(Fixture(c.file)), static_cast<int>(rows));
    std::vector<std::string> references;
    for (const auto& t : FConverter.transactions) references.push_back(Utf16ToUtf8(t->Reference()));
    const std::string bytes = Save("repeats.qfx", u"Western (ANSI)");
    const std::vector<std::string> written = TagValues(bytes, "<FITID>");
    EXPECT_EQ(written, c.fitids);
    ASSERT_EQ(references.size(), rows);
    for (size_t i = 0; i < rows && i < written.size(); ++i) {
      if (std::count(references.begin(), references.end(), references[i]) == 1) {
        EXPECT_EQ(written[i], references[i]) << "row " << i + 1;
      }
    }
    EXPECT_EQ(TagValues(Save("again.qfx", u"Western (ANSI)"), "<FITID>"), written);

    const std::vector<std::string> dumped = DumpedFitids(Dump("repeats.qfx"));
    EXPECT_EQ(dumped, written);
    EXPECT_EQ(std::set<std::string>(dumped.begin(), dumped.end()).size(), rows);

    // The program's own reader gets every record back, each with its identifier.
    std::set<std::string> read;
    const int kept = TOFXParser::ParseFile(U((FDir / "repeats.qfx").string()), nullptr,
                                           [&read](TParsedTransaction* T) { read.insert(Utf16ToUtf8(T->Reference())); });
    EXPECT_EQ(kept, static_cast<int>(rows));
    EXPECT_EQ(read, std::set<std::string>(dumped.begin(), dumped.end()));
    // The accounts the reader made go before the next statement is loaded.
    TParsedAccount::ClearRegistry();
    FConverter.ClearTransactions();

    // The same export listed newest first gives each record the identifier it had.
    ASSERT_EQ(Load(Write("reversed.csv", Reversed(ReadFileBytes(fs::path(Utf16ToUtf8(Fixture(c.file))))))),
              static_cast<int>(rows));
    Save("reversed.qfx", u"Western (ANSI)");
    std::vector<std::string> reversed = DumpedFitids(Dump("reversed.qfx"));
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(reversed, written);
    FConverter.ClearTransactions();
  }
}

// Two monthly exports of one account: the records of one month never take the identifiers of
// the other's, whichever way each lists its lines. An invoice paid once in January (listed
// oldest first) and once more in February (listed newest first, the January payment below the
// new one): the new payment must not come out with the identifier January gave the old one, or
// the finance program skips it as seen. And a card export whose reference column is 0.00 on
// every line: May must not repeat April's identifiers.
TEST_F(OfxdumpTest, RepeatedReferencesOfTwoMonthsNeverMeet) {
  std::string april = "created,description,amount,amount_refunded\r\n";
  std::string may = april;
  for (int day = 1; day <= 9; ++day) {
    const std::string amount = std::to_string(10 + day) + ".00";
    april += "2024-04-0" + std::to_string(day) + " 10:00:00,Order 40" + std::to_string(day) + "," + amount + ",0.00\r\n";
    may += "2024-05-0" + std::to_string(day) + " 10:00:00,Order 50" + std::to_string(day) + "," + amount + ",0.00\r\n";
  }
  const struct {
    const char* name;
    std::string first, second;
    size_t fresh;  // the second month's first lines that are records of its own
  } cases[] = {
      {"invoice paid in two months",
       "Date,Description,Reference,Amount\r\n"
       "01/10/2024,PAYMENT RECEIVED HARBOR DESIGN,INV-1041,500.00\r\n"
       "01/12/2024,PAYMENT RECEIVED CALDERA FOODS,INV-1042,1200.00\r\n",
       "Date,Description,Reference,Amount\r\n"
       "02/05/2024,PAYMENT RECEIVED HARBOR DESIGN,INV-1041,500.00\r\n"
       "01/12/2024,PAYMENT RECEIVED CALDERA FOODS,INV-1042,1200.00\r\n"
       "01/10/2024,PAYMENT RECEIVED HARBOR DESIGN,INV-1041,500.00\r\n",
       1},
      {"card months", april, may, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> months[2];
    int n = 0;
    for (const std::string* statement : {&c.first, &c.second}) {
      const std::string name = "month" + std::to_string(n);
      ASSERT_GT(Load(Write(name + ".csv", *statement)), 0);
      Save(name + ".qfx", u"Western (ANSI)");
      months[n] = DumpedFitids(Dump(name + ".qfx"));
      EXPECT_EQ(std::set<std::string>(months[n].begin(), months[n].end()).size(), months[n].size());
      FConverter.ClearTransactions();
      ++n;
    }
    const std::set<std::string> first(months[0].begin(), months[0].end());
    ASSERT_GE(months[1].size(), c.fresh);
    for (size_t i = 0; i < c.fresh; ++i) EXPECT_EQ(first.count(months[1][i]), 0u) << months[1][i] << " was given in the first month";
  }
}

// Identifiers are told apart in the bytes the file holds: a reference is written with "?" for
// each letter the page lacks. Under "Western (ANSI)" "Ж1", "Щ1" and "?1" are one FITID to the
// reader and their lines take the suffixes of a repeated reference, while "é1" keeps its
// letter; under "Japanese" (code page 932, which has Cyrillic letters) "é1", "א1" and "?1" are
// the one. In UTF-8 each keeps its letters and is written as it is. ofxdump reads a file of
// code page 932 as windows-1252: there the file's own bytes are read back instead.
TEST_F(OfxdumpTest, ReferencesAreComparedInTheBytesWritten) {
  const struct {
    const char* name;
    std::string first, second;  // the references of the lines of 2 January; "?1" on 3 January
    std::vector<std::pair<const char16_t*, std::vector<std::string>>> fitids;  // as read back, in UTF-8
  } cases[] = {
      {"Cyrillic",
       "\xD0\x96" "1",
       "\xD0\xA9" "1",
       {{u"Western (ANSI)", {"?1-20240102-2", "?1-20240102", "?1-20240103"}},
        {u"Japanese", {"\xD0\x96" "1", "\xD0\xA9" "1", "?1"}},
        {u"UTF8", {"\xD0\x96" "1", "\xD0\xA9" "1", "?1"}}}},
      {"accented and Hebrew",
       "\xC3\xA9" "1",
       "\xD7\x90" "1",
       {{u"Western (ANSI)", {"\xC3\xA9" "1", "?1-20240102", "?1-20240103"}},
        {u"Japanese", {"?1-20240102-2", "?1-20240102", "?1-20240103"}},
        {u"UTF8", {"\xC3\xA9" "1", "\xD7\x90" "1", "?1"}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string statement = "Date,Description,Reference,Amount\r\n"
                                  "01/02/2024,PAYMENT ONE," + c.first + ",-4.50\r\n"
                                  "01/02/2024,PAYMENT TWO," + c.second + ",-5.50\r\n"
                                  "01/03/2024,PAYMENT THREE,?1,-6.50\r\n";
    ASSERT_EQ(Load(Write("letters.csv", statement)), 3);
    for (const auto& [encoding, fitids] : c.fitids) {
      SCOPED_TRACE(Utf16ToUtf8(encoding));
      const int page = OutputCodePage(encoding);
      std::vector<std::string> written;
      for (const std::string& id : TagValues(Save("letters.qfx", encoding), "<FITID>"))
        written.push_back(Utf16ToUtf8(DecodeBytes(id, page)));
      EXPECT_EQ(written, fitids);
      if (page != 932) {
        EXPECT_EQ(DumpedFitids(Dump("letters.qfx")), fitids);
      }
    }
    FConverter.ClearTransactions();
  }
}

// OFX allows a FITID of 255 bytes, and a reader keeps no more: two references that differ only
// past the 255th byte, or a long reference repeated on two dates that differ only in their
// suffixes, would be one record to it. Under UTF-8 a Cyrillic letter takes two bytes and a
// Chinese one three; under "Japanese" each takes two: every FITID is cut to at most 255 bytes
// of the file, at a letter's end, and the records stay apart for the reader. (ofxdump reads a
// file of code page 932 as windows-1252, two letters for each of its letters, so only the UTF-8
// file is read back by it.)
TEST_F(OfxdumpTest, LongReferencesFit255BytesOfTheFile) {
  std::string zhe, east;
  for (int i = 0; i < 300; ++i) zhe += "\xD0\x96";
  for (int i = 0; i < 200; ++i) east += "\xE6\x9D\xB1";
  const std::string statement = "Date,Description,Reference,Amount\r\n"
                                "01/02/2024,ONE," + zhe + "1,-4.50\r\n"
                                "01/02/2024,TWO," + zhe + "2,-5.50\r\n"
                                "01/03/2024,THREE," + zhe + "1,-6.50\r\n"
                                "01/04/2024,FOUR,A" + east + ",-7.50\r\n"
                                "01/05/2024,FIVE,A" + east + "X,-8.50\r\n"
                                "01/06/2024,SIX,AB" + east + ",-9.50\r\n";
  ASSERT_EQ(Load(Write("long.csv", statement)), 6);
  const u16 z(1, u'\u0416'), e(1, u'\u6771');
  const auto times = [](const u16& letter, size_t n) {
    u16 out;
    for (size_t i = 0; i < n; ++i) out += letter;
    return out;
  };
  const struct {
    const char16_t* encoding;
    std::vector<u16> fitids;  // as the file's page decodes them, each as long as its bytes allow
  } cases[] = {
      // 255 bytes hold 127 two-byte letters; with "-yyyymmdd" 123, with "-yyyymmdd-2" 122; "A" and
      // 84 three-byte letters (253 bytes), 81 with a suffix; "AB" and 84 (254).
      {u"UTF8",
       {times(z, 122) + u"-20240102-2", times(z, 123) + u"-20240102", times(z, 123) + u"-20240103",
        u"A" + times(e, 81) + u"-20240104", u"A" + times(e, 81) + u"-20240105", u"AB" + times(e, 84)}},
      // Every letter two bytes: "A" and 127 (255), 122 with a suffix; "AB" and 126 (254).
      {u"Japanese",
       {times(z, 122) + u"-20240102-2", times(z, 123) + u"-20240102", times(z, 123) + u"-20240103",
        u"A" + times(e, 122) + u"-20240104", u"A" + times(e, 122) + u"-20240105", u"AB" + times(e, 126)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.encoding));
    const int page = OutputCodePage(c.encoding);
    const std::vector<std::string> written = TagValues(Save("long.qfx", c.encoding), "<FITID>");
    ASSERT_EQ(written.size(), c.fitids.size());
    for (size_t i = 0; i < written.size(); ++i) {
      EXPECT_LE(written[i].size(), 255u) << "row " << i + 1;
      // No letter cut: the bytes decode whole.
      EXPECT_EQ(DecodeBytes(written[i], page), c.fitids[i]) << "row " << i + 1;
    }
    EXPECT_EQ(std::set<std::string>(written.begin(), written.end()).size(), written.size());
    // The reader keeps each one whole.
    if (page == CP_UTF8) {
      EXPECT_EQ(DumpedFitids(Dump("long.qfx")), written);
    }
  }
}

// Each output encoding writes the header that names it and bytes that decode back to the
// statement's text.
TEST_F(OfxdumpTest, OutputEncodingsDecodeBack) {
  const struct {
    const char16_t* encoding;
    int codePage;
    const char* charset;
    const char* encodingLine;
    bool bom;
    std::string text;        // UTF-8
    bool readerDecodes;      // ofxdump honours this CHARSET
  } cases[] = {
      {u"Western (ANSI)", 1252, "CHARSET:1252", "ENCODING:USASCII", false, "Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9" "e", true},
      {u"Polish", 1252, "CHARSET:1252", "ENCODING:USASCII", false, "Caf\xC3\xA9 Z\xC3\xBCrich", true},
      {u"Hebrew", 1255, "CHARSET:1255", "ENCODING:USASCII", false, "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D shop", false},
      {u"Japanese", 932, "CHARSET:932", "ENCODING:USASCII", false, "\xE6\x9D\xB1\xE4\xBA\xAC store", false},
      {u"UTF8", CP_UTF8, "CHARSET:CSUNICODE", "ENCODING:UTF-8", true,
       "\xE6\x9D\xB1\xE4\xBA\xAC \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D Cr\xC3\xA8me", true},
      {u"Unicode", CP_UTF8, "CHARSET:CSUNICODE", "ENCODING:UTF-8", true, "Caf\xC3\xA9 \xE6\x9D\xB1", true},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.encoding));
    Install(testing::UsSettings());
    const std::string csv = "statement" + std::to_string(++n) + ".csv";
    ASSERT_EQ(Load(Write(csv, "Date,Description,Amount\r\n01/02/2024," + c.text + ",-4.50\r\n")), 1);
    const std::string bytes = Save("enc.qfx", c.encoding);
    EXPECT_EQ(bytes.rfind("\xEF\xBB\xBF", 0) == 0, c.bom);
    const u16 text = DecodeText(bytes, c.codePage);
    TStringList lines;
    lines.SetText(text);
    EXPECT_NE(lines.IndexOf(U(c.charset)), -1);
    EXPECT_NE(lines.IndexOf(U(c.encodingLine)), -1);
    EXPECT_NE(lines.IndexOf(u"<MEMO>" + U(c.text)), -1) << Utf16ToUtf8(text);
    EXPECT_EQ(EncodeText(text, c.codePage), c.bom ? bytes.substr(3) : bytes);

    const TRun run = Dump("enc.qfx");
    const std::vector<TBlock> txns = ParseReport(run.Out, "transaction");
    ASSERT_EQ(txns.size(), 1u);
    if (c.readerDecodes) {
      EXPECT_EQ(txns[0]["Extra transaction information (memo)"], c.text);
    }
  }
}

// A UTF-8 statement without a byte-order mark, read with the default "Western (ANSI)" input
// encoding, keeps its accented names (not "campaÃ±a"), and the QFX reads back clean.
TEST_F(OfxdumpTest, Utf8WithoutByteOrderMarkReadAsWestern) {
  const std::string name = "Campa\xC3\xB1" "a \xC3\x93mary";
  ASSERT_EQ(FConverter.ShowCSVFile(Write("utf8.csv", "Date,Description,Amount\r\n01/02/2024," + name + ",-4.50\r\n"),
                                   TLoadOptions{u"Western (ANSI)"}),
            1);
  for (const char16_t* encoding : {u"Western (ANSI)", u"UTF8"}) {
    SCOPED_TRACE(Utf16ToUtf8(encoding));
    const std::string bytes = Save("utf8.qfx", encoding);
    const std::vector<TBlock> txns = ParseReport(Dump("utf8.qfx").Out, "transaction");
    ASSERT_EQ(txns.size(), 1u);
    EXPECT_EQ(txns[0]["Extra transaction information (memo)"], name);
  }
}

// Text read in the wrong code page leaves C1 controls (byte 0x8D read as windows-1252 is
// U+008D), and a field may hold C0 controls: every one is written as a space, so that the
// file holds no byte its CHARSET leaves undefined and ofxdump reads it clean.
TEST_F(OfxdumpTest, ControlCharactersAreWrittenAsSpaces) {
  const std::string statement =
      "Date,Payee,Memo,Amount\r\n"
      "01/02/2024,CAFE\x8D" "BAR\x8F" "X,Note\x01one\x1B" "two\x7F" "end,-4.50\r\n";
  ASSERT_EQ(FConverter.ShowCSVFile(Write("c1.csv", statement), TLoadOptions{u"Western (ANSI)"}), 1);
  for (const char16_t* encoding : {u"Western (ANSI)", u"UTF8"}) {
    SCOPED_TRACE(Utf16ToUtf8(encoding));
    const std::string bytes = Save("c1.qfx", encoding);
    const u16 text = DecodeText(bytes, OutputCodePage(encoding));
    for (size_t i = 0; i < text.size(); ++i) {
      const bool lineEnd = text[i] == u'\r' || text[i] == u'\n';
      EXPECT_TRUE(lineEnd || !IsControlUnit(text[i])) << "control U+" << std::hex << int(text[i]) << " at " << i;
    }
    EXPECT_EQ(TagValues(bytes, "<NAME>"), std::vector<std::string>{"CAFE BAR X"});
    EXPECT_EQ(TagValues(bytes, "<MEMO>"), std::vector<std::string>{"Note one two end"});
    const std::vector<TBlock> txns = ParseReport(Dump("c1.qfx").Out, "transaction");
    ASSERT_EQ(txns.size(), 1u);
    EXPECT_EQ(txns[0]["Extra transaction information (memo)"], "Note one two end");
  }
}

}  // namespace
}  // namespace moravex
