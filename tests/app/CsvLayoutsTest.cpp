// The right-aligned column lists, the four CSV layouts of a transaction, the clean-up of
// misread accented letters, and CSV lines read back by Python's csv module.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "OfxdumpRunner.h"
#include "ProgramState.h"
#include "TestFolders.h"
#include "TestSettings.h"
#include "app/ParsedTransactionView.h"
#include "platform/DateTime.h"
#include "platform/Encoding.h"
#include "platform/FormatSettings.h"
#include "platform/NumberText.h"
#include "statement/DateHelper.h"
#include "statement/ParsedTransaction.h"
#include "statement/ParserCommons.h"

namespace moravex {
namespace {

using TView = TParsedTransactionView;
using TRow = std::vector<u16>;

// Each cell in brackets and as UTF-8, so a failure message shows empty cells and edge blanks:
// {"a", ""} prints "[a][]".
std::string Show(const TRow& row) {
  std::string s;
  for (const u16& cell : row) s.append("[").append(Utf16ToUtf8(cell)).append("]");
  return s;
}

// ---------------------------------------------------------------------------------------
// Right-aligned titles

const TRow kRightTitles = {
    u"Row #",      u"Debit",      u"Credit",  u"Amount",  u"Price",   u"Rate",    u"Quantity of Shares",
    u"Commission", u"Withdrawal", u"Deposit", u"Balance", u"Split 1", u"Split 2", u"Split 3",
    u"Split 4",    u"Split 5",    u"Split 6", u"Split 7", u"Split 8"};

// RightColumns holds the 19 titles of kRightTitles in order, and DateAmountColumns is that same
// list followed by the four date titles.
TEST(ViewColumnListsTest, RightColumnsAndDateAmountColumnsInOrder) {
  EXPECT_EQ(TView::RightColumns().Items(), kRightTitles);
  TRow withDates = kRightTitles;
  for (const char16_t* title : {u"Date", u"Settle Date", u"Trade Date", u"Initiated"})
    withDates.push_back(title);
  EXPECT_EQ(TView::DateAmountColumns().Items(), withDates);
}

// RightColumns must give the same object on every call, and changing copies of DateAmountColumns
// must leave both lists alone: the second still counts 19 + 4 = 23 titles.
TEST(ViewColumnListsTest, AHeldRightColumnsReferenceOutlivesDateAmountColumns) {
  const TStringList& right = TView::RightColumns();
  for (int i = 0; i < 3; ++i) {
    TStringList fresh = TView::DateAmountColumns();
    fresh.Add(u"changed by a caller");  // a caller's own copy: nothing shared
  }
  EXPECT_EQ(&right, &TView::RightColumns());
  EXPECT_EQ(right.Items(), kRightTitles);
  EXPECT_EQ(TView::DateAmountColumns().Count(), static_cast<int>(kRightTitles.size()) + 4);
}

// ---------------------------------------------------------------------------------------
// Layouts

enum class TLocale { Us, German };

// Installs a settings record, and gives the output formats back as they were and empties
// the account registry, whatever a test did.
class CsvLayoutTest : public ::testing::Test {
 protected:
  // Every test starts under the US record, so a test that never calls Use still sees fixed
  // separators.
  void SetUp() override { Use(TLocale::Us); }
  // The formats saved when the fixture was built come back first; the transactions are then freed
  // before the program state is reset, because rows that refer to accounts must go before the
  // registry is emptied.
  void TearDown() override {
    TView::SetOutputDateFormat(FSaved.DateFormat);
    TView::SetOutputAmountFormat(FSaved.AmountFormat);
    List.clear();
    testing::ResetProgramState();
  }

  void Use(TLocale l) {
    FScope.reset();  // the previous record goes back before the next is installed
    FScope = std::make_unique<TFormatSettingsScope>(l == TLocale::Us ? testing::UsSettings()
                                                                     : testing::GermanSettings());
  }

  // Each transaction sits in its own heap block owned by List, so a later Add that grows List
  // leaves references from earlier calls valid.
  TParsedTransaction& Add() {
    List.push_back(std::make_unique<TParsedTransaction>());
    return *List.back();
  }

  TParsedTransactionList List;

 private:
  // Initialised when the fixture is built, before SetUp, so it holds whatever formats were in
  // force before the test changed them.
  const TCellFormats FSaved = TView::OutputFormats();
  std::unique_ptr<TFormatSettingsScope> FScope;
};

// One transaction as the four layouts write it. Make fills a transaction the test owns and
// returns the one whose rows are checked (a split part for the split case).
struct TLayoutCase {
  // Shown through SCOPED_TRACE to tell which case a failure belongs to.
  const char* Name;
  TLocale Locale;
  const char16_t* OutputAmountFormat;  // null: the default
  const char16_t* OutputDateFormat;    // a "Show Dates as" text; null: the default
  std::function<const TParsedTransaction&(TParsedTransaction&)> Make;
  // The expected cells of QBRow, POSHRow, XeroRow and MintRow, one per header title.
  TRow QB, POSH, Xero, Mint;
};

// Fills every field the layouts read. The description joins the memo and Reference2 with a blank
// ("CARD 1234 R-77"), and Mint trims the category " Food " to "Food".
const TParsedTransaction& Debit(TParsedTransaction& t) {
  t.SetDate(EncodeDate(2024, 3, 5));
  t.SetAmount(-12.5);
  t.SetPayee(u"Coffee Shop");
  t.SetMemo(u"CARD 1234");
  t.SetReference2(u"R-77");
  t.SetCheckNum(u"101");
  t.SetMappedCategory(u" Food ");
  t.SetRawClass(u"Personal");
  // Registers the account in the program-wide registry, which TearDown empties; Mint writes its
  // name in Account Name.
  t.AssignAccount(u"Checking", u"march.csv")->SetAccountName(u"Checking");
  return t;
}

// Sets no payee, so the QB, POSH and Mint descriptions fall back to the memo, trimmed, while Xero
// keeps the memo with its blanks.
const TParsedTransaction& Salary(TParsedTransaction& t) {
  t.SetDate(EncodeDate(2024, 12, 31));
  t.SetAmount(2500);
  t.SetMemo(u"  Salary December  ");
  return t;
}

// The parent is -30 and its one part has a share of -20. Every layout writes the part's share,
// -20.00 (20.00 with a debit type in Mint), not the parent's amount.
const TParsedTransaction& SplitPart(TParsedTransaction& parent) {
  parent.SetDate(EncodeDate(2024, 3, 5));
  parent.SetAmount(-30);
  parent.SetMemo(u"Groceries");
  auto part = std::make_unique<TParsedTransaction>();
  part->SetDate(EncodeDate(2024, 3, 5));
  part->SetAmount(-30);  // a part carries its parent's amount; its own share is the split amount
  part->SetSplitAmount(-20);
  part->SetMemo(u"Food share");
  // AddSplitTransaction takes ownership and returns the index, so the part is reached through
  // SplitItem rather than through the moved-from pointer.
  const int i = parent.AddSplitTransaction(std::move(part));
  return *parent.SplitItem(i);
}

// Sets no date, so every layout writes an empty date cell. Only the payee is given, so QB and POSH
// have an empty description while Mint uses "Fee".
const TParsedTransaction& Undated(TParsedTransaction& t) {
  t.SetAmount(-1);
  t.SetPayee(u"Fee");
  return t;
}

// 1234.5 has four integer digits, so any grouping would show: the German grid writes 1.234,50,
// while the layouts write 1234.50 unless the amount format asks for commas.
const TParsedTransaction& Large(TParsedTransaction& t) {
  t.SetDate(EncodeDate(2024, 3, 5));
  t.SetAmount(1234.5);
  t.SetPayee(u"Refund");
  return t;
}

// A zero amount with only a category: Mint calls it a debit and takes the trimmed category as both
// descriptions.
const TParsedTransaction& CategoryOnly(TParsedTransaction& t) {
  t.SetDate(EncodeDate(2024, 1, 9));
  t.SetAmount(0);
  t.SetMappedCategory(u"  Utilities ");
  return t;
}

const TParsedTransaction& Misread(TParsedTransaction& t) {
  t.SetDate(EncodeDate(2024, 3, 5));
  t.SetAmount(-4);
  // "Café Niño" written in UTF-8 and read as windows-1252; the setters clean the text up.
  t.SetPayee(u"Caf\u00C3\u00A9 Ni\u00C3\u00B1o");
  // U+2018 is what windows-1252 makes of the second UTF-8 byte of Ñ; the expected QB cell shows it
  // as an apostrophe once the setter has cleaned the text.
  t.SetMemo(u"ESPA\u00C3\u2018A");
  t.SetMappedCategory(u"Ca\u00C3\u00B1a");
  return t;
}

// clang-format off
const TLayoutCase kLayoutCases[] = {
    {"debit", TLocale::Us, nullptr, nullptr, Debit,
     {u"03/05/2024", u"CARD 1234 R-77", u"-12.50"},
     {u"05/03/2024", u"-12.50", u"CARD 1234 R-77"},
     {u"03/05/2024", u"-12.50", u"Coffee Shop", u"CARD 1234", u"R-77", u"101"},
     {u"3/05/2024", u"Coffee Shop", u"Coffee Shop", u"12.50", u"debit", u"Food", u"Checking", u"Personal",
      u"CARD 1234 R-77"}},
    {"credit, description from the memo", TLocale::Us, nullptr, nullptr, Salary,
     {u"12/31/2024", u"Salary December", u"2500.00"},
     {u"31/12/2024", u"2500.00", u"Salary December"},
     {u"12/31/2024", u"2500.00", u"", u"  Salary December  ", u"", u""},
     {u"12/31/2024", u"Salary December", u"Salary December", u"2500.00", u"credit", u"", u"", u"",
      u"Salary December"}},
    {"split part", TLocale::Us, nullptr, nullptr, SplitPart,
     {u"03/05/2024", u"Food share", u"-20.00"},
     {u"05/03/2024", u"-20.00", u"Food share"},
     {u"03/05/2024", u"-20.00", u"", u"Food share", u"", u""},
     {u"3/05/2024", u"Food share", u"Food share", u"20.00", u"debit", u"", u"", u"", u"Food share"}},
    {"no date", TLocale::Us, nullptr, nullptr, Undated,
     {u"", u"", u"-1.00"},
     {u"", u"-1.00", u""},
     {u"", u"-1.00", u"Fee", u"", u"", u""},
     {u"", u"Fee", u"Fee", u"1.00", u"debit", u"", u"", u"", u""}},
    {"German locale", TLocale::German, nullptr, nullptr, Large,
     {u"03/05/2024", u"", u"1234.50"},
     {u"05/03/2024", u"1234.50", u""},
     {u"03/05/2024", u"1234.50", u"Refund", u"", u"", u""},
     {u"3/05/2024", u"Refund", u"Refund", u"1234.50", u"credit", u"", u"", u"", u""}},
    {"amount format with thousands", TLocale::German, u",0.00;-,0.00", nullptr, Large,
     {u"03/05/2024", u"", u"1,234.50"},
     {u"05/03/2024", u"1234.50", u""},
     {u"03/05/2024", u"1,234.50", u"Refund", u"", u"", u""},
     {u"3/05/2024", u"Refund", u"Refund", u"1,234.50", u"credit", u"", u"", u"", u""}},
    {"output date format", TLocale::German, nullptr, u"YYYY-MM-DD", Large,
     {u"03/05/2024", u"", u"1234.50"},
     {u"05/03/2024", u"1234.50", u""},
     {u"2024-03-05", u"1234.50", u"Refund", u"", u"", u""},
     {u"3/05/2024", u"Refund", u"Refund", u"1234.50", u"credit", u"", u"", u"", u""}},
    {"description from the category, zero is a debit", TLocale::Us, nullptr, nullptr, CategoryOnly,
     {u"01/09/2024", u"", u"0.00"},
     {u"09/01/2024", u"0.00", u""},
     {u"01/09/2024", u"0.00", u"", u"", u"", u""},
     {u"1/09/2024", u"Utilities", u"Utilities", u"0.00", u"debit", u"Utilities", u"", u"", u""}},
    {"misread letters, cleaned in Mint only", TLocale::Us, nullptr, nullptr, Misread,
     {u"03/05/2024", u"ESPA\u00C3'A", u"-4.00"},
     {u"05/03/2024", u"-4.00", u"ESPA\u00C3'A"},
     {u"03/05/2024", u"-4.00", u"Caf\u00C3\u00A9 Ni\u00C3\u00B1o", u"ESPA\u00C3'A", u"", u""},
     {u"3/05/2024", u"Cafe Nino", u"Cafe Nino", u"4.00", u"debit", u"Cana", u"", u"", u"ESPANA"}},
};
// clang-format on

TEST_F(CsvLayoutTest, EveryCellOfEveryLayout) {
  // Each case installs its own locale and both output formats before building its transaction, so
  // no case inherits another's settings. Transactions from earlier cases stay in List until
  // TearDown.
  for (const TLayoutCase& c : kLayoutCases) {
    SCOPED_TRACE(c.Name);
    Use(c.Locale);
    // A null format in a case means the default, set here explicitly because an earlier case may
    // have changed it.
    TView::SetOutputAmountFormat(c.OutputAmountFormat ? c.OutputAmountFormat : u"0.00;-0.00");
    // Only the Xero date follows the output date format. In the "YYYY-MM-DD" case it gives
    // 2024-03-05, while QB keeps 03/05/2024, POSH 05/03/2024 and Mint 3/05/2024.
    TView::SetOutputDateFormat(
        TDateHelper::NormalizeDateFormat(c.OutputDateFormat ? c.OutputDateFormat : u"MM/DD/YYYY"));
    const TParsedTransaction& t = c.Make(Add());
    // The row is built again for the failure message, so the message prints the actual cells in
    // brackets.
    EXPECT_EQ(TView::QBRow(t).Items(), c.QB) << Show(TView::QBRow(t).Items());
    EXPECT_EQ(TView::POSHRow(t).Items(), c.POSH) << Show(TView::POSHRow(t).Items());
    EXPECT_EQ(TView::XeroRow(t).Items(), c.Xero) << Show(TView::XeroRow(t).Items());
    EXPECT_EQ(TView::MintRow(t).Items(), c.Mint) << Show(TView::MintRow(t).Items());
  }
}

// The headers fix each layout's width: 3, 3, 6 and 9 cells, the lengths of the rows in
// kLayoutCases.
TEST_F(CsvLayoutTest, HeadersAndRowsHaveOneCellPerTitle) {
  EXPECT_EQ(TView::QBHeader().Items(), (TRow{u"Date", u"Description", u"Amount"}));
  EXPECT_EQ(TView::POSHHeader().Items(), (TRow{u"tran_date", u"tran_amount", u"description"}));
  EXPECT_EQ(TView::XeroHeader().Items(),
            (TRow{u"Date", u"Amount", u"Payee", u"Description", u"Reference", u"Check Number"}));
  EXPECT_EQ(TView::MintHeader().Items(),
            (TRow{u"Date", u"Description", u"Original Description", u"Amount", u"Transaction Type",
                  u"Category", u"Account Name", u"Labels", u"Notes"}));
}

// Under the German record the grid cell uses the locale's separators, 1.234,50, while the QB
// amount cell keeps a decimal point and no grouping.
TEST_F(CsvLayoutTest, TheGridKeepsTheLocaleWhileTheLayoutsDoNot) {
  Use(TLocale::German);
  const TParsedTransaction& t = Large(Add());
  const u16 grid = GetTransactionValue(TView::ColumnId(TColumnKind::Amount), t, u16v(), DefaultShowDates);
  EXPECT_EQ(grid, u"1.234,50");
  EXPECT_EQ(TView::QBRow(t)[2], u"1234.50");
}

// ---------------------------------------------------------------------------------------
// Misread accented letters

// Each letter with the plain letter it becomes.
const std::pair<u16, u16> kLetters[] = {
    {u"\u00E1\u00E0\u00E2\u00E4\u00E9\u00E8\u00EA\u00EB\u00ED\u00EC\u00EE\u00EF", u"aaaaeeeeiiii"},
    {u"\u00F3\u00F2\u00F4\u00F6\u00FA\u00F9\u00FB\u00FC\u00F1", u"oooouuuun"},
    {u"\u00C1\u00C0\u00C2\u00C4\u00C9\u00C8\u00CA\u00CB\u00CD\u00CC\u00CE\u00CF", u"AAAAEEEEIIII"},
    {u"\u00D3\u00D2\u00D4\u00D6\u00DA\u00D9\u00DB\u00DC\u00D1", u"OOOOUUUUN"},
};

// s as a program reading its UTF-8 bytes in windows-1252 has it.
u16 Misread1252(u16v s) { return DecodeBytes(Utf16ToUtf8(s), CP_ANSI); }

TEST(MintCleanupTest, EveryLetterReadAsWindows1252BecomesItsPlainLetter) {
  for (const auto& [letters, plains] : kLetters) {
    // Letters and plain letters pair by position, so both texts must be of equal length.
    ASSERT_EQ(letters.size(), plains.size());
    for (size_t i = 0; i < letters.size(); ++i) {
      // Each letter is a single UTF-16 unit, and its two UTF-8 bytes read as windows-1252 become
      // two characters: é becomes U+00C3 U+00A9.
      const u16 misread = Misread1252(u16v(letters).substr(i, 1));
      const u16 expected = u"<" + plains.substr(i, 1) + u">";
      // The angle brackets must survive, so the cleanup replaces only the misread pair and not its
      // neighbours; the second check repeats this after CleanupText.
      EXPECT_EQ(TView::MintCleanup(u"<" + misread + u">"), expected) << Utf16ToUtf8(misread);
      EXPECT_EQ(TView::MintCleanup(u"<" + CleanupText(misread) + u">"), expected) << Utf16ToUtf8(misread);
    }
  }
}

// Each misread sequence goes as a whole, including the three-character euro sign and a capital
// ending in a C1 control. In the last case ã stays misread because it is not in kLetters, while é,
// À and € are cleaned.
TEST(MintCleanupTest, WholeSequencesGoWithNothingLeftBehind) {
  struct TCase {
    u16 Text, Clean;
  };
  const TCase cases[] = {
      {Misread1252(u"\u20AC12"), u"E12"},
      {u"\u00E2\u201A\u00AC12", u"E12"},  // the euro sign is three characters
      {u"\u00C3\u0081GUILA", u"AGUILA"},  // a capital with a C1 control
      {u"ESPA\u00C3'A", u"ESPANA"},       // the Ñ after CleanupText
      {u"ESPA\u00C3\u2018A", u"ESPANA"},  // and before
      {Misread1252(u"S\u00E3o Jos\u00E9 \u00C0 \u20AC"), u"S\u00C3\u00A3o Jose A E"},  // ã is not in the set
  };
  for (const TCase& c : cases) EXPECT_EQ(TView::MintCleanup(c.Text), c.Clean) << Utf16ToUtf8(c.Text);
}

// Text that only looks like the start of a sequence stays as it is: Ã before a letter or a blank,
// Ã alone, a proper é or Ñ, a lone euro sign and the empty text.
TEST(MintCleanupTest, SoundTextStays) {
  for (const u16& sound : {u16(u"S\u00C3O PAULO"), u16(u"IRM\u00C3 SILVA"), u16(u"caf\u00E9"),
                           u16(u"5 \u20AC"), u16(u"NI\u00D1O \u00C1GUILA"), u16(u""), u16(u"\u00C3")})
    EXPECT_EQ(TView::MintCleanup(sound), sound) << Utf16ToUtf8(sound);
}

// ---------------------------------------------------------------------------------------
// CSV lines

TEST(CsvLineTest, QuotesOnlyTheFieldsThatWouldBreakTheRow) {
  struct TCase {
    TRow Fields;
    u16 Line;
  };
  // A field is quoted only when it holds a comma, a quote, or a CR or LF (even alone); quotes
  // inside are doubled. Leading blanks and non-ASCII letters alone cause no quoting, no fields
  // give the empty line, and two empty fields give a lone comma.
  const TCase cases[] = {
      {{u"a", u"b"}, u"a,b"},
      {{}, u""},
      {{u"", u""}, u","},
      {{u"Smith, John", u"x"}, u"\"Smith, John\",x"},
      {{u"say \"hi\""}, u"\"say \"\"hi\"\"\""},
      {{u"two\r\nlines", u"cr\ronly", u"lf\nonly"}, u"\"two\r\nlines\",\"cr\ronly\",\"lf\nonly\""},
      {{u"  leading", u"Z\u00FCrich"}, u"  leading,Z\u00FCrich"},
  };
  for (const TCase& c : cases) EXPECT_EQ(CsvLine(TStringList(c.Fields)), c.Line) << Show(c.Fields);
}

// Python's csv reader checks independently what CsvLine writes; the test that uses it fails at
// once when this interpreter is missing.
const char* const kPython = "/usr/bin/python3";

// Reads a CSV file with Python's csv module and prints each row as its fields' UTF-8 bytes
// in hexadecimal, each prefixed with "x" so that an empty field still shows.
const char* const kReadBack =
    "import csv, sys\n"
    "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
    "    for row in csv.reader(f):\n"
    "        print(' '.join('x' + field.encode('utf-8').hex() for field in row))\n";

// Reverses kReadBack's output. Each line is a row and each blank-separated word a field; the
// word's x is skipped and its hex pairs become bytes. "x6162 x" gives the fields "ab" and the
// empty text.
std::vector<TRow> ParseReadBack(const std::string& out) {
  std::vector<TRow> rows;
  size_t start = 0;
  while (start < out.size()) {
    size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    TRow row;
    size_t f = start;
    while (f < end) {
      size_t blank = out.find(' ', f);
      // The last field of a line has no blank before the newline, or the blank found lies on a
      // later line; either way the field ends at the line's end.
      if (blank == std::string::npos || blank > end) blank = end;
      std::string bytes;
      // The condition i + 1 < blank stops before a lone trailing digit, so each step reads a whole
      // pair.
      for (size_t i = f + 1; i + 1 < blank; i += 2)
        bytes += static_cast<char>(HexDigitValue(static_cast<char16_t>(out[i])) * 16 +
                                   HexDigitValue(static_cast<char16_t>(out[i + 1])));
      row.push_back(Utf8ToUtf16(bytes));
      // Steps over the blank; after the last field f passes end and the row is complete.
      f = blank + 1;
    }
    rows.push_back(std::move(row));
    start = end + 1;
  }
  return rows;
}

// Fills the fields the layouts read with what CsvLine must guard against: commas, quotes, CR LF,
// leading blanks, and letters and signs beyond ASCII.
const TParsedTransaction& Awkward(TParsedTransaction& t) {
  t.SetDate(EncodeDate(2024, 3, 5));
  t.SetAmount(-1234.5);
  t.SetPayee(u"  Smith, \"Jr\"");
  t.SetMemo(u"first line\r\nsecond, \"quoted\"");
  t.SetReference2(u"Z\u00FCrich \u20AC");
  t.SetCheckNum(u"  007");
  t.SetMappedCategory(u"Caf\u00E9, Bar");
  t.SetRawClass(u"\"A\"");
  return t;
}

// A second row with no date and a positive amount below one, a lone LF and a lone CR in the memo,
// and a reference that is only a comma.
const TParsedTransaction& AwkwardCredit(TParsedTransaction& t) {
  t.SetAmount(0.5);
  t.SetMemo(u"line\nbreak\rand cr");
  t.SetReference2(u",");
  return t;
}

TEST_F(CsvLayoutTest, PythonReadsBackEveryLayoutFieldByField) {
  // Without the interpreter the test fails rather than being skipped.
  ASSERT_EQ(::access(kPython, X_OK), 0) << kPython << " is needed to read the CSV files back";
  TView::SetOutputAmountFormat(u",0.00;-,0.00");  // a comma inside the amounts as well
  // Both transactions come from Add, so they live in List until TearDown and the pointers stay
  // valid for all four layouts.
  const TParsedTransaction* rows[] = {&Awkward(Add()), &AwkwardCredit(Add())};
  struct TLayout {
    const char* Name;
    TStringList (*Header)();
    TStringList (*Row)(const TParsedTransaction&);
  };
  const TLayout layouts[] = {{"QB", TView::QBHeader, TView::QBRow},
                             {"POSH", TView::POSHHeader, TView::POSHRow},
                             {"Xero", TView::XeroHeader, TView::XeroRow},
                             {"Mint", TView::MintHeader, TView::MintRow}};
  testing::TTempFolder folder("moravex-csv");
  for (const TLayout& layout : layouts) {
    SCOPED_TRACE(layout.Name);
    // The expected rows are the header and the two transaction rows as the layout builds them; the
    // file holds exactly these, each passed through CsvLine and ended with CR LF.
    std::vector<TRow> expected = {layout.Header().Items()};
    for (const TParsedTransaction* t : rows) expected.push_back(layout.Row(*t).Items());
    u16 text;
    for (const TRow& r : expected) text += CsvLine(TStringList(r)) + u"\r\n";
    const auto file = folder / (std::string(layout.Name) + ".csv");
    // Written as UTF-8, the encoding kReadBack opens the file with.
    testing::WriteFile(file, Utf16ToUtf8(text));

    // The script is given through -c with the file as its one argument, so sys.argv[1] is the
    // file.
    const testing::TRun run = testing::RunProgram(kPython, {"-c", kReadBack, file.string()}, 30000);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const std::vector<TRow> read = ParseReadBack(run.Out);
    // A different row count means that a quoted line break or comma split or merged rows.
    ASSERT_EQ(read.size(), expected.size()) << run.Out;
    for (size_t i = 0; i < read.size(); ++i) EXPECT_EQ(read[i], expected[i]) << Show(read[i]);
  }
}

}  // namespace
}  // namespace moravex
