#include <gtest/gtest.h>

#include <cmath>
#include <exception>
#include <initializer_list>
#include <random>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ProgramState.h"
#include "TestSettings.h"
#include "TestText.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "statement/CSVConfig.h"
#include "statement/CSVDetect.h"
#include "statement/CSVParser.h"
#include "statement/KnownRefusals.h"
#include "statement/LineBlock.h"
#include "statement/AmountHelper.h"
#include "statement/DateHelper.h"
#include "statement/MatchHelper.h"

namespace moravex {
namespace {

using Texts = std::vector<std::string>;

TStringList Lines(std::initializer_list<std::string_view> lines) {
  TStringList l;
  for (std::string_view s : lines) l.Add(U(s));
  return l;
}

Texts ToTexts(const TStringList& l) {
  Texts r;
  for (const u16& s : l) r.push_back(Utf16ToUtf8(s));
  return r;
}

using testing::U8;

// The roles a layout gives, as "role=title" in a fixed order, so that a test states the whole
// mapping and notices a column that got a role it should not have.
Texts Roles(const TCSVConfig& c) {
  const std::pair<const char*, const u16*> roles[] = {
      {"Date", &c.DateField},           {"Memo", &c.MemoField},       {"Check", &c.CheckField},
      {"Amount", &c.AmountField},       {"In", &c.AmountInField},     {"Out", &c.AmountOutField},
      {"Reference", &c.ReferenceField}, {"Name", &c.NameField},       {"Balance", &c.BalanceField},
      {"Currency", &c.CurrencyField},   {"Type", &c.ColumnTypeField}, {"Cleared", &c.ClearedField},
      {"Split1", &c.Split1Field},       {"Split2", &c.Split2Field},
  };
  Texts r;
  for (const auto& [name, field] : roles)
    if (!field->empty()) r.push_back(std::string(name) + "=" + U8(*field));
  TStringList all;
  GetConfigStrings(c, all);
  if (static_cast<size_t>(all.Count()) != r.size()) r.push_back("(other roles set)");
  return r;
}

class CSVDetectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetFixedClock(TFixedClock{EncodeDate(2024, 6, 15) + 0.5, 0});
    testing::ResetProgramState();
  }
  void TearDown() override {
    SetFixedClock(std::nullopt);
    testing::ResetProgramState();
  }
  // The preparation the main window gives a freshly loaded text, then detection.
  static TCSVConfig Detect(TStringList& lines, u16v dateFormat = u"m/d/y") {
    const char16_t sep = GuessSeparator(lines, FormatSettings().ListSeparator);
    NormalizeLines(lines, sep);
    TrimStrings(lines);
    TCSVConfig c;
    DetectCSVConfig(lines, dateFormat, c);
    return c;
  }
  static Texts HeaderOf(const TStringList& lines, const TCSVConfig& c) {
    TStringList header;
    GetHeader(lines, header, c);
    return ToTexts(header);
  }

  TFormatSettingsScope FScope{testing::UsSettings()};
};

TEST_F(CSVDetectTest, UsCheckingWithPreambleAndDebitCreditColumns) {
  TStringList lines = Lines({
      "First Community Bank",
      "Account: Checking ****1234",
      "Statement period: 01/01/2024 to 01/31/2024",
      "Date,Description,Debit,Credit,Balance",
      "01/02/2024,COFFEE SHOP #12,4.50,,1995.50",
      "01/03/2024,PAYROLL DEPOSIT,,1500.00,3495.50",
      "01/05/2024,CHECK 1001,200.00,,3295.50",
  });
  const TCSVConfig c = Detect(lines);
  EXPECT_EQ(c.CFieldSeparator, u',');
  EXPECT_EQ(c.StartLine, 4);
  EXPECT_TRUE(c.CHasHeader);
  EXPECT_TRUE(c.ReadyWithoutReview);
  EXPECT_EQ(c.CDateFormat, u"m/d/y");
  EXPECT_EQ(Roles(c),
            (Texts{"Date=Date", "Memo=Description", "In=Credit", "Out=Debit", "Balance=Balance"}));
}

TEST_F(CSVDetectTest, EuropeanSemicolonFileWithDecimalCommasAndDayFirstDates) {
  TFormatSettingsScope german(testing::GermanSettings());
  TDateHelper::Reset();
  TStringList withHeader = Lines({
      "Datum;Buchungstext;Betrag;Saldo",
      "31.12.2023;Miete Januar;-1.234,56;5.432,10",
      "02.01.2024;Gehalt;2.500,00;7.932,10",
  });
  TCSVConfig c = Detect(withHeader, u"d/m/y");
  EXPECT_EQ(c.CFieldSeparator, u';');
  EXPECT_EQ(c.StartLine, 1);
  EXPECT_TRUE(c.CHasHeader);
  EXPECT_EQ(c.CDateFormat, u"d/m/y");
  EXPECT_EQ(Roles(c), (Texts{"Date=Datum", "Memo=Buchungstext", "Amount=Betrag", "Balance=Saldo"}));

  // Without titles the values decide: a dotted day-first date, and "1.234,56" as a money
  // column (two decimals); the balance to its right in the same row is not taken for one.
  TStringList headerless = Lines({
      "31.12.2023;Miete Januar;-1.234,56;5.432,10",
      "02.01.2024;Gehalt;2.500,00;7.932,10",
  });
  c = Detect(headerless, u"d/m/y");
  EXPECT_EQ(c.CFieldSeparator, u';');
  EXPECT_FALSE(c.CHasHeader);
  EXPECT_EQ(Roles(c), (Texts{"Date=Field1", "Memo=Field2", "Amount=Field3"}));
}

// Fix: a file whose dates are written with slashes switches the dot off as a date separator
// while its lines are split; the next file detected, of dotted dates under titles no word list
// knows, still finds its date column by the values, as it does when it comes first.
TEST_F(CSVDetectTest, AFileOfSlashDatesLeavesTheNextFilesDottedDatesAlone) {
  TStringList dotted = Lines({"Buchungstag;Verwendungszweck;Betrag", "02.01.2024;Supermarkt;-54,17",
                              "15.01.2024;Miete;-720,00"});
  const Texts alone = Roles(Detect(dotted));
  ASSERT_EQ(alone, (Texts{"Date=Buchungstag", "Memo=Verwendungszweck", "Amount=Betrag"}));
  TStringList slashes = Lines({"Date,Description,Amount", "06/03/2024,Transfer out,-250.00"});
  Detect(slashes);
  ASSERT_FALSE(TDateHelper::IsDotConsideredAsSeparator());
  EXPECT_EQ(Roles(Detect(dotted)), alone);
}

TEST_F(CSVDetectTest, FileWithoutHeaderRow) {
  TStringList lines = Lines({
      "01/02/2024,COFFEE SHOP,4.50,",
      "01/03/2024,PAYROLL DEPOSIT,,1500",  // whole amount beside the money-out column
      "01/05/2024,GROCERY STORE 22,35.10,",
  });
  const TCSVConfig c = Detect(lines);
  EXPECT_EQ(c.StartLine, 1);
  EXPECT_FALSE(c.CHasHeader);
  EXPECT_FALSE(c.ReadyWithoutReview);
  EXPECT_EQ(HeaderOf(lines, c), (Texts{"Field1", "Field2", "Field3", "Field4"}));
  // Of two money columns the left one is money out.
  EXPECT_EQ(Roles(c), (Texts{"Date=Field1", "Memo=Field2", "In=Field4", "Out=Field3"}));
}

TEST_F(CSVDetectTest, QuotedFieldsWithSeparatorsDoubledQuotesAndALineBreak) {
  TStringList lines = Lines({
      R"("Date","Description","Memo","Amount")",
      R"("01/02/2024","ACME, INC.","Invoice ""42""","-120.00")",
      R"("01/03/2024","Refund","Returned item)",
      R"(second line","35.00")",
  });
  const TCSVConfig c = Detect(lines);
  ASSERT_EQ(lines.Count(), 3);
  EXPECT_EQ(c.StartLine, 1);
  EXPECT_TRUE(c.CHasHeader);
  EXPECT_EQ(HeaderOf(lines, c), (Texts{"Date", "Description", "Memo", "Amount"}));
  EXPECT_EQ(Roles(c), (Texts{"Date=Date", "Memo=Description", "Amount=Amount"}));
  TStringList fields;
  ParseCSVLine(lines[1], fields, c.CFieldSeparator);
  EXPECT_EQ(ToTexts(fields), (Texts{"01/02/2024", "ACME, INC.", R"(Invoice "42")", "-120.00"}));
  ParseCSVLine(lines[2], fields, c.CFieldSeparator);
  EXPECT_EQ(ToTexts(fields), (Texts{"01/03/2024", "Refund", "Returned item second line", "35.00"}));
}

TEST_F(CSVDetectTest, NumberedDescriptionColumnsGiveTheMemoToTheFirst) {
  TStringList lines = Lines({
      "Posting Date,Description1,Description2,Description3,Amount",
      "01/02/2024,POS PURCHASE,COFFEE SHOP,MAIN ST,-4.50",
      "01/03/2024,ACH CREDIT,PAYROLL,ACME INC,1500.00",
  });
  const TCSVConfig c = Detect(lines);
  // The scan gathers Description2 and Description3 into the memo of Description1.
  EXPECT_EQ(Roles(c), (Texts{"Date=Posting Date", "Memo=Description1", "Amount=Amount"}));
}

TEST_F(CSVDetectTest, TitlesByNameFollowTheRoleRules) {
  struct Case {
    const char* header;
    Texts roles;
  };
  const Case cases[] = {
      // The exclusion list claims a card number column before any role can.
      {"Date,Debit Card No.,Description,Amount",
       {"Date=Date", "Memo=Description", "Amount=Amount"}},
      // A title holding a money word is never the date column.
      {"Amount Date,Description,Debit,Credit", {"Memo=Description", "In=Credit", "Out=Debit"}},
      // A lone money-out (or money-in) column holds signed amounts.
      {"Date,Description,Debit", {"Date=Date", "Memo=Description", "Amount=Debit"}},
      {"Date,Memo,Credit", {"Date=Date", "Memo=Memo", "Amount=Credit"}},
      // A gross amount and a fee are two split parts; one alone plays no role.
      {"Date,Name,Gross,Fee,Net",
       {"Date=Date", "Amount=Net", "Name=Name", "Split1=Gross", "Split2=Fee"}},
      {"Date,Name,Gross,Net", {"Date=Date", "Amount=Net", "Name=Name"}},
      {"Trans. Date,Check No.,Payee,Transaction Type,Amount,Ref",
       {"Date=Trans. Date", "Check=Check No.", "Amount=Amount", "Reference=Ref", "Name=Payee",
        "Type=Transaction Type"}},
      // Numbered duplicates: the second Amount competes as AMOUNT for the next role.
      {"Date,Amount,Amount,Currency", {"Date=Date", "Amount=Amount", "Currency=Currency"}},
  };
  for (const Case& k : cases) {
    TCSVConfig c;
    GetNewCSVConfig(c);
    c.CFieldSeparator = u',';
    GuessColumnsByNames(Lines({k.header}), c);
    EXPECT_EQ(Roles(c), k.roles) << k.header;
  }
}

TEST_F(CSVDetectTest, GetHeaderNamesUnnamedAndDuplicateColumns) {
  struct Case {
    const char* header;
    const char* firstRow;
    bool hasHeader;
    Texts titles;
  };
  const Case cases[] = {
      {"Date,Amount,Amount", "01/02/2024,1.00,2.00", true, {"Date", "Amount", "Amount2"}},
      // A renamed title takes part in later comparisons under its new text.
      {"A,B,A,A2", "1,2,3,4", true, {"A", "B", "A2", "A23"}},
      {"date,Date , DATE", "1,2,3", true, {"date", "Date1", "DATE2"}},
      {"Date,,Amount", "01/02/2024,x,1.00,extra", true, {"Date", "Field2", "Amount", "Field4"}},
      {"01/02/2024,Coffee,-4.50", "01/03/2024,Tea,-2.00", false, {"Field1", "Field2", "Field3"}},
  };
  for (const Case& k : cases) {
    TCSVConfig c;
    GetNewCSVConfig(c);
    c.CFieldSeparator = u',';
    c.CHasHeader = k.hasHeader;
    // The row after the header line only pads the titles when yet another line follows.
    const TStringList lines = Lines({k.header, k.firstRow, "last"});
    EXPECT_EQ(HeaderOf(lines, c), k.titles) << k.header;
  }
  TCSVConfig c;
  GetNewCSVConfig(c);
  c.StartLine = 9;
  TStringList header = Lines({"stale"});
  EXPECT_FALSE(GetHeader(Lines({"a,b", "c,d"}), header, c));
  EXPECT_TRUE(header.Empty());
}

TEST_F(CSVDetectTest, BodyDetectionFindsWhereTheTableStarts) {
  struct Case {
    std::initializer_list<std::string_view> lines;
    int body;
    bool header;
  };
  const Case cases[] = {
      // A date in the first field: no header, the table starts on the first line.
      {{"01/02/2024,Coffee,-4.50", "01/03/2024,Tea,-2.00"}, 0, false},
      // A title line that carries a date above a headerless table.
      {{"Statement,01/31/2024", "01/02/2024,Coffee,-4.50", "01/03/2024,Tea,-2.00"}, 1, false},
      // A summary line scoring as well as the header is still passed over.
      {{"Total: Date,Description,Debit,Credit,Balance", "Date,Description,Debit,Credit,Balance",
        "01/02/2024,Coffee,4.50,,100.00"},
       1,
       true},
      {{"Total: 1,234.56", "Date,Description,Amount", "01/02/2024,Coffee,-4.50"}, 1, true},
      {{"Opening Balance,Date,Description,Amount,Balance", "Date,Description,Amount,Balance",
        "01/02/2024,Coffee,-4.50,95.50"},
       1,
       true},
  };
  for (const Case& k : cases) {
    const TStringList lines = Lines(k.lines);
    const int body = DetectBody(lines, u',');
    EXPECT_EQ(body, k.body) << U8(lines[0]);
    EXPECT_EQ(isWithHeader(lines, u',', body + 1), k.header) << U8(lines[0]);
  }
  EXPECT_FALSE(isWithHeader(Lines({",,,", "a,b"}), u',', 1));  // blank once separators go
  EXPECT_FALSE(isWithHeader(Lines({"Date,(12.50)"}), u',', 1));
  EXPECT_FALSE(isWithHeader(Lines({"Date,Payee"}), u',', 2));  // past the end
  EXPECT_TRUE(isWithHeader(Lines({"Date,Payee,Amount 2"}), u',', 1));
}

TEST_F(CSVDetectTest, ValuesFillTheRolesThatTitlesLeaveOpen) {
  // A type column found by its title gives up when a value is no debit or credit marker ...
  TStringList typed = Lines({
      "Date,Description,Amount,Type",
      "01/02/2024,CARD PAYMENT,-9.00,POS",
      "01/03/2024,COFFEE,-4.50,DEBIT",
  });
  EXPECT_EQ(Roles(Detect(typed)), (Texts{"Date=Date", "Memo=Description", "Amount=Amount"}));
  // ... unless its title says it holds transaction codes.
  TStringList coded = Lines({
      "Date,Description,Amount,BAI Code",
      "01/02/2024,COFFEE,-4.50,475",
      "01/03/2024,PAYROLL,1500.00,165",
  });
  EXPECT_EQ(Roles(Detect(coded)),
            (Texts{"Date=Date", "Memo=Description", "Amount=Amount", "Type=BAI Code"}));

  // Without titles: "*" marks the cleared column, DR/CR the type column.
  TStringList marks = Lines({
      "01/02/2024,COFFEE SHOP,4.50,*,DR",
      "01/03/2024,PAYROLL,1500.00,,CR",
  });
  const TCSVConfig c = Detect(marks);
  EXPECT_FALSE(c.CHasHeader);
  EXPECT_EQ(Roles(c), (Texts{"Date=Field1", "Memo=Field2", "Amount=Field3", "Type=Field5",
                             "Cleared=Field4"}));

  // The text needs no review once every column has a role; money columns only get theirs
  // after the last row, so they never count.
  TCSVConfig done;
  GetNewCSVConfig(done);
  done.CFieldSeparator = u',';
  done.CHasHeader = false;
  EXPECT_TRUE(GuessColumnsByContent(Lines({"01/02/2024,*", "01/03/2024,*"}), done));
  EXPECT_EQ(Roles(done), (Texts{"Date=Field1", "Cleared=Field2"}));
  GetNewCSVConfig(done, done);
  EXPECT_FALSE(GuessColumnsByContent(Lines({"01/02/2024,4.50,*", "01/03/2024,1.00,*"}), done));
  EXPECT_EQ(Roles(done), (Texts{"Date=Field1", "Amount=Field2", "Cleared=Field3"}));
}

// Debit and credit markers are whole values. A value that is only part of one ("TO" of
// "CRÉDITO", "IT" of "CREDIT") makes no column the type column, and a column titled as one
// gives up its role when it holds such a value.
TEST_F(CSVDetectTest, TypeMarkersAreWholeValues) {
  const struct {
    std::string value;
    bool marker;
  } cases[] = {
      {"TO", false}, {"IT", false},     {"EBIT", false},  {"O", false},
      {"D", true},   {"Crédito", true}, {"DÉBITO", true}, {"dr", true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.value);
    TStringList plain = Lines({
        "01/02/2024,COFFEE SHOP,4.50," + k.value,
        "01/03/2024,PAYROLL,1500.00," + k.value,
    });
    Texts roles{"Date=Field1", "Memo=Field2", "Amount=Field3"};
    if (k.marker) roles.push_back("Type=Field4");
    EXPECT_EQ(Roles(Detect(plain)), roles);

    TStringList titled = Lines({
        "Date,Description,Amount,Type",
        "01/02/2024,COFFEE SHOP,-4.50," + k.value,
        "01/03/2024,PAYROLL,1500.00," + k.value,
    });
    roles = {"Date=Date", "Memo=Description", "Amount=Amount"};
    if (k.marker) roles.push_back("Type=Type");
    EXPECT_EQ(Roles(Detect(titled)), roles);
  }
}

TEST_F(CSVDetectTest, ProcessAsIsStartsAtTheFirstLineWithoutHeader) {
  SetNoBodyDetection(true);
  TStringList lines = Lines({
      "Date,Description,Amount",
      "01/02/2024,COFFEE SHOP,-4.50",
  });
  const TCSVConfig c = Detect(lines);
  EXPECT_EQ(c.StartLine, 0);
  EXPECT_FALSE(c.CHasHeader);
  EXPECT_EQ(DetectBody(lines, u','), 0);
  EXPECT_EQ(HeaderOf(lines, c), (Texts{"Field1", "Field2", "Field3"}));
  EXPECT_EQ(c.DateField, u"Field1");
}

// ---------------------------------------------------------------------------------------
// The guess from the values, step by step as the rule reads: every row split into a list,
// every field trimmed and upper-cased, the taken titles searched for each, and the text tests
// in their written order. The guess must decide as this does, and teach the date recogniser
// what this teaches it.

bool ReferenceGuessByContent(const TStringList& Lines, TCSVConfig& Config) {
  if (Lines.Empty()) return false;
  TStringList header;
  GetHeader(Lines, header, Config);
  const int first = (Config.StartLine > 1 ? Config.StartLine - 1 : 0) + (Config.CHasHeader ? 1 : 0);
  if (first >= Lines.Count()) return false;
  const u16v markers =
      u",CRDITO,DBITO,CRŽDITO,DŽBITO,DÉBIT,CRÉDIT,DEBIT,CREDIT,CHARGE,CR,DR,KREDIT,D,BIJ,AF,CRÉDITO,DÉBITO,CHK,DEP,";
  TStringList taken;
  GetConfigStrings(Config, taken);
  u16 firstAmt, secondAmt, longestTitle;
  bool typeDropped = false;
  size_t longest = 0;
  const auto amountRole = [&] {
    return !Config.AmountField.empty() || !Config.AmountInField.empty() || !Config.AmountOutField.empty();
  };
  for (int r = first; r < Lines.Count(); ++r) {
    if (TMatchHelper::Match(Lines[r], u"\"OPENING BALANCE\"", false, false)) continue;
    TStringList fields;
    ParseCSVLine(Lines[r], fields, Config.CFieldSeparator);
    while (fields.Count() < header.Count()) fields.Add(u"");
    bool rowHasAmount = false;
    for (int c = 0; c < header.Count(); ++c) {
      const u16 v = UpperCase(Trim(fields[c]));
      if (v.empty()) continue;
      const u16& t = header[c];
      const u16 upperTitle = UpperCase(t);
      if (taken.IndexOf(t) >= 0 && t == Config.ColumnTypeField && !IsListEntry(v, markers) &&
          !Contains(upperTitle, u"BAI") && !Contains(upperTitle, u"CODE")) {
        Config.ColumnTypeField.clear();
        taken.Delete(taken.IndexOf(t));
        typeDropped = true;
      }
      if (taken.IndexOf(t) >= 0) continue;
      TDate d = 0;
      if (TDateHelper::ConvertDate(v, d, 0)) {
        if (Config.DateField.empty()) {
          Config.DateField = t;
          taken.Add(t);
        }
        continue;
      }
      double x = 0;
      if (!amountRole() && (firstAmt.empty() || secondAmt.empty()) && !rowHasAmount) {
        u16 cleaned;
        bool reads = false;
        try {
          cleaned = TAmountHelper::AmountCleanup(v);
          reads = TAmountHelper::TryConvertAmount(cleaned, x, false);
        } catch (const std::exception&) {
        }
        if (reads) {
          const auto pos1 = [&](char16_t ch) {
            const size_t p = cleaned.find(ch);
            return p == u16::npos ? 0 : static_cast<int>(p) + 1;
          };
          const int length = static_cast<int>(cleaned.size());
          const char16_t decimal = FormatSettings().DecimalSeparator;
          const bool qualifies = pos1(u'.') == length - 2 || pos1(u',') == length - 2 ||
                                 (!firstAmt.empty() && c > 1 && header[c - 1] == firstAmt) ||
                                 (decimal != u'.' && pos1(decimal) == static_cast<int>(v.size()) - 2);
          if (qualifies) {
            if (firstAmt.empty())
              firstAmt = t;
            else if (secondAmt.empty() && t != firstAmt)
              secondAmt = t;
            rowHasAmount = true;
          }
          continue;
        }
      }
      if (v == u"*" && Config.ClearedField.empty()) {
        Config.ClearedField = t;
        taken.Add(t);
        continue;
      }
      if (v.size() == 3 && IsListEntry(v, u",EUR,USD,CAD,AUD,GBP,") && Config.CurrencyField.empty()) continue;
      if (IsListEntry(v, markers) && (amountRole() || !firstAmt.empty() || !secondAmt.empty()) &&
          Config.ColumnTypeField.empty() && !typeDropped) {
        Config.ColumnTypeField = t;
        taken.Add(t);
        continue;
      }
      if (!TAmountHelper::TryConvertAmount(v, x, false) && !TDateHelper::IsDate(v) && !TAmountHelper::isThisEAmount(v)) {
        if (Contains(upperTitle, u"TYPE") && !typeDropped) continue;
        if (Contains(upperTitle, u"FLAG") || Contains(upperTitle, u"AMOUNT") || Contains(upperTitle, u"DATE")) continue;
        if (Config.MemoField.empty() && Config.NameField.empty() && v.size() > longest) {
          longest = v.size();
          longestTitle = t;
        }
      }
    }
    if (taken.Count() == header.Count()) return true;
  }
  if (!firstAmt.empty() && !secondAmt.empty()) {
    Config.AmountOutField = firstAmt;
    Config.AmountInField = secondAmt;
  } else if (!firstAmt.empty()) {
    Config.AmountField = firstAmt;
  }
  if (Config.MemoField.empty() && !longestTitle.empty()) Config.MemoField = longestTitle;
  return false;
}

// Statements of random columns, titled or not, with values of every kind the guess tells
// apart: dates of both orders and shapes, amounts, markers, "*", currency codes, and
// descriptions that hold dates, amounts and marker words in their text.
TStringList RandomStatement(std::mt19937& rng, bool european) {
  const auto pick = [&rng](std::initializer_list<const char*> items) {
    return std::string(*(items.begin() + std::uniform_int_distribution<size_t>(0, items.size() - 1)(rng)));
  };
  const auto number = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const char sep = european ? ';' : ',';
  const int columns = number(2, 6);
  std::vector<int> kinds;
  for (int c = 0; c < columns; ++c) kinds.push_back(number(0, 6));
  std::string text;
  if (number(0, 3) > 0) {
    for (int c = 0; c < columns; ++c) {
      if (c) text += sep;
      text += pick({"Buchungstag", "Verwendungszweck", "Date", "Amount", "Type", "Transaction Type", "BAI Code",
                    "Flag", "Cleared", "Spalte", "Betrag", "Payee", "Wert", "Notiz", "Ref", ""});
    }
    text += '\n';
  }
  const int rows = number(1, 25);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      if (c) text += sep;
      if (number(0, 9) == 0) continue;  // an empty field now and then
      const int day = number(1, 28), month = number(1, 12), year = number(2019, 2025);
      switch (kinds[static_cast<size_t>(c)]) {
        case 0:
          text += european ? std::to_string(day) + "." + std::to_string(month) + "." + std::to_string(year)
                           : std::to_string(month) + "/" + std::to_string(day) + "/" + std::to_string(year);
          if (number(0, 5) == 0) text = text + " " + pick({"10:30", "Mon", "(UTC)"});
          break;
        case 1:
          text.append(number(0, 1) ? "-" : "").append(std::to_string(number(0, 9999)));
          text.append(pick({european ? "," : ".", ""})).append(std::to_string(number(10, 99)));
          break;
        case 2:
          text += pick({"DEBIT", "CREDIT", "CRÉDITO", "DR", "CR", "POS", "D", "Chk", "*", "EUR", "USD"});
          break;
        case 3:
          text += european ? pick({"2.455,76", "1.234.567,89", "0,50", "12,3"}) : pick({"2,455.76", "0.50", "12.3", "1e9"});
          break;
        case 4:
          text += pick({"CARD ", "ONLINE-KAUF ", "REF ", "SEPA ", "OPENING BALANCE ", "JAN ", "Dec "}) +
                  pick({"SCHUHHAUS ", "12/31 ", "01.01 ", "15-Jan-21 ", "NR38797140 ", "DEBIT ", "", "2.455,76 "}) +
                  pick({"KUNDENNR. 63822248", "DÜSSELDORF 01.01", "MAY 5/MAY 10", "X", "#123456", "19:30:00"});
          break;
        default:  // in mixed case, as German exports write them, with days, times and dates inside
          text += pick({"Kartenzahlung Baumarkt ", "Gehalt/Lohn Stadtwerke ", "Dauerauftrag Miete ", "Mon, ",
                        "Entgelt Auslandseinsatz ", "Dec ", ""}) +
                  pick({"München 01.05. 11:57 ", "Abrechnung 10/2015 ", "Straße des 17. Juni ", "31.12.2020 ",
                        "Kurs 1,4670 ", "jan 5/jan 10 ", "e.K. Köln 1.5. ", ""}) +
                  pick({"Karte 3372", "DE09370501981234567890", "Pers.-Nr. 496301", "10:30", "Oktober 2015", "X"});
          break;
      }
    }
    text += '\n';
  }
  TStringList lines;
  lines.SetText(U(text));
  return lines;
}

TEST_F(CSVDetectTest, GuessByContentDecidesAndTeachesAsTheRuleReads) {
  std::mt19937 rng(20261215);
  for (int round = 0; round < 200; ++round) {
    const bool european = round % 2 == 1;
    TFormatSettingsScope scope(european ? testing::GermanSettings() : testing::UsSettings());
    TStringList lines = RandomStatement(rng, european);
    // The layout as detection has it before the values are read, made afresh for each side
    // from the same program state.
    const auto before = [&] {
      testing::ResetProgramState();
      TDateHelper::SetPreferredDateFormat(european ? u"d/m/y" : u"m/d/y");
      TCSVConfig c;
      GetNewCSVConfig(c);
      c.CFieldSeparator = european ? u';' : u',';
      c.StartLine = DetectBody(lines, c.CFieldSeparator) + 1;
      c.CHasHeader = isWithHeader(lines, c.CFieldSeparator, c.StartLine);
      if (c.CHasHeader) GuessColumnsByNames(lines, c);
      return c;
    };
    struct TOutcome {
      bool Result;
      Texts Roles;
      std::string Confirmed;
      bool Dot;
      bool operator==(const TOutcome&) const = default;
    };
    const auto outcome = [](bool result, const TCSVConfig& c) {
      return TOutcome{result, Roles(c), U8(TDateHelper::ConfirmedDateFormat()), TDateHelper::IsDotConsideredAsSeparator()};
    };
    TCSVConfig fast = before();
    const bool fastResult = GuessColumnsByContent(lines, fast);
    const TOutcome fastOutcome = outcome(fastResult, fast);
    TCSVConfig reference = before();
    const bool referenceResult = ReferenceGuessByContent(lines, reference);
    const TOutcome referenceOutcome = outcome(referenceResult, reference);
    ASSERT_TRUE(fastOutcome == referenceOutcome)
        << "round " << round << "\n" << ::testing::PrintToString(ToTexts(lines)) << "\nfast: " << ::testing::PrintToString(fastOutcome.Roles) << " "
        << fastOutcome.Result << " " << fastOutcome.Confirmed << "\nrule: " << ::testing::PrintToString(referenceOutcome.Roles)
        << " " << referenceOutcome.Result << " " << referenceOutcome.Confirmed;
  }
}

// What the content guess notes for the scan (the fields the date recogniser refused) changes
// nothing the scan makes: each statement of the sweep above, scanned with the notes and
// without them, gives the same rows and leaves the recogniser in the same state.
TEST_F(CSVDetectTest, TheRefusalsTheGuessNotesLeaveTheScanAsItWas) {
  std::mt19937 rng(20261216);
  int noted = 0;
  for (int round = 0; round < 200; ++round) {
    const bool european = round % 2 == 1;
    TFormatSettingsScope scope(european ? testing::GermanSettings() : testing::UsSettings());
    const TLineBlock lines(RandomStatement(rng, european));
    const u16v order = european ? u"d/m/y" : u"m/d/y";
    const auto scan = [&](bool withNotes) {
      testing::ResetProgramState();
      TDateHelper::SetPreferredDateFormat(order);
      TCSVConfig c;
      TKnownRefusals known;
      DetectCSVConfig(lines, order, c, &known);
      if (withNotes && !known.Empty()) ++noted;
      TParsedTransactionList rows;
      ScanCSV(lines, c, nullptr, &rows, {}, {}, u"statement.csv", withNotes ? &known : nullptr);
      Texts outcome{U8(TDateHelper::ConfirmedDateFormat()), TDateHelper::IsDotConsideredAsSeparator() ? "dot" : "no dot"};
      for (const auto& t : rows)
        outcome.push_back(U8(t->RawDate()) + "|" + std::to_string(t->Date()) + "|" + std::to_string(t->Amount()) + "|" +
                          U8(t->RawMemo()));
      return outcome;
    };
    const Texts withNotes = scan(true);
    ASSERT_EQ(withNotes, scan(false)) << "round " << round << "\n" << U8(lines.Text());
  }
  EXPECT_GT(noted, 20) << "the sweep hardly notes anything";
}

// Notes hold for the separator and the recogniser's state they were taken under: a change of
// either, or of anything in the stamp, leaves the scan to ask again.
TEST_F(CSVDetectTest, RefusalNotesHoldOnlyWhileNothingThatDecidesARefusalChanged) {
  testing::ResetProgramState();
  TKnownRefusals known;
  EXPECT_TRUE(known.Empty());
  known.Note(3, 1, u',', TDateHelper::RefusalStamp());
  known.Note(3, 63, u',', TDateHelper::RefusalStamp());
  known.Note(3, 64, u',', TDateHelper::RefusalStamp());  // past the columns kept
  EXPECT_EQ(known.Columns(3, u','), (uint64_t{1} << 1) | (uint64_t{1} << 63));
  EXPECT_EQ(known.Columns(2, u','), 0u);
  EXPECT_EQ(known.Columns(4, u','), 0u);
  EXPECT_EQ(known.Columns(3, u';'), 0u);

  const int year = TDateHelper::DefaultYear;
  TDateHelper::DefaultYear = year - 1;
  EXPECT_EQ(known.Columns(3, u','), 0u) << "another year for dates without one";
  TDateHelper::DefaultYear = year;
  TDateHelper::ConsiderDotAsSeparator(false);
  EXPECT_EQ(known.Columns(3, u','), 0u) << "the dot no longer a date separator";
  TDateHelper::ConsiderDotAsSeparator(true);
  EXPECT_NE(known.Columns(3, u','), 0u) << "the same state again";
  {
    TFormatSettingsScope german(testing::GermanSettings());
    EXPECT_EQ(known.Columns(3, u','), 0u) << "other format settings";
  }

  // A note under another separator or state starts the notes afresh.
  known.Note(5, 2, u';', TDateHelper::RefusalStamp());
  EXPECT_EQ(known.Columns(3, u';'), 0u);
  EXPECT_EQ(known.Columns(5, u';'), uint64_t{1} << 2);
}

TEST_F(CSVDetectTest, ParseTypesLettersEachField) {
  TStringList fields = Lines({"", "01/02/2024", "12", "12.50", "1,234", "5.0", "COFFEE", " "});
  u16 types;
  ParseTypes(fields, u'E', types);
  EXPECT_EQ(U8(types), "EDNFNFSE");
  ParseTypes(fields, u'x', types);
  EXPECT_EQ(U8(types), "xDNFNFSx");
}

TEST_F(CSVDetectTest, GetConfigStringsListsTheRolesInTheirFixedOrder) {
  TCSVConfig c;
  c.TickerField = u"Symbol";
  c.BalanceField = u"Balance";
  c.Split1Field = u"Gross";
  c.MemoField = u"Details";
  c.DateField = u"Date";
  TStringList list = Lines({"kept"});
  GetConfigStrings(c, list);
  EXPECT_EQ(ToTexts(list), (Texts{"kept", "Date", "Details", "Gross", "Balance", "Symbol"}));
}

// Broken input must neither crash detection nor stall it.
TEST_F(CSVDetectTest, MalformedInputIsHandled) {
  TCSVConfig c;
  TStringList empty;
  DetectCSVConfig(empty, u"m/d/y", c);
  EXPECT_EQ(c.StartLine, 1);
  EXPECT_FALSE(c.CHasHeader);
  EXPECT_EQ(Roles(c), Texts{});

  // Binary bytes read as text, lone surrogates included.
  TStringList binary;
  for (int start = 0; start < 0x10000; start += 2048) {
    u16 line;
    for (int k = start; k < start + 2048; ++k) line += static_cast<char16_t>(k * 7919 % 0x10000);
    binary.Add(line);
  }
  Detect(binary);

  // A 1 MB line without separators, and a headerless file whose later rows are wider than
  // its first ones (the extra fields have no column).
  TStringList wide = Lines({
      "01/02/2024,COFFEE SHOP,-4.50",
      "01/03/2024,TEA,-2.00",
      "01/04/2024,ACME, INC,-9.00,x,y,z",
  });
  wide.Add(u16(1 << 20, u'x'));
  c = Detect(wide);
  EXPECT_EQ(Roles(c), (Texts{"Date=Field1", "Memo=Field2", "Amount=Field3"}));

  // A 1 MB line of separators: titles for at most 16384 columns.
  TStringList separators;
  separators.Add(u16(1 << 20, u','));
  separators.Add(u"a,b");
  GetNewCSVConfig(c);
  c.CFieldSeparator = u',';
  TStringList header;
  ASSERT_TRUE(GetHeader(separators, header, c));
  EXPECT_EQ(header.Count(), 16384);
  EXPECT_EQ(DetectBody(separators, u','), 0);
}

}  // namespace
}  // namespace moravex
