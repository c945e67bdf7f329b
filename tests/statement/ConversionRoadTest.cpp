// The conversion road as the main window drives it, without the window: reading a statement
// in the chosen input encoding, preparing its lines, loading and re-scanning, the payee and
// memo fill, the in-place edits (year, amount sign), and saving the QFX file with the output
// panel's options.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "OFXTestFixture.h"
#include "TestSettings.h"
#include "TestText.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/Encoding.h"
#include "platform/File.h"
#include "platform/FormatSettings.h"
#include "platform/Pulse.h"
#include "platform/Stream.h"
#include "platform/StringList.h"
#include "statement/CSVDetect.h"
#include "statement/DateHelper.h"
#include "statement/OFXParser.h"
#include "statement/StatementConverter.h"

namespace moravex {
namespace {

namespace fs = std::filesystem;
using testing::ExpectSameAsKeptFile;
using testing::SavedLines;
using testing::TagValues;

using testing::U8;
std::string Day(TDate d) { return d == 0 ? "" : U8(FormatDateTime(u"yyyy-mm-dd hh:nn", d)); }
TDate At13(int y, int m, int d) { return EncodeDate(y, m, d) + EncodeTime(13, 0, 0, 0); }

// The block structure of a saved file in one line: message sets, one [ACCTID: amounts] per
// statement block.
std::string Shape(const std::string& bytes) {
  std::string shape;
  for (const std::string& l : SavedLines(bytes)) {
    if (l == "<BANKMSGSRSV1>" || l == "<CREDITCARDMSGSRSV1>" || l == "<INVSTMTMSGSRSV1>" ||
        l == "</BANKMSGSRSV1>" || l == "</CREDITCARDMSGSRSV1>" || l == "</INVSTMTMSGSRSV1>")
      shape.append(shape.empty() ? "" : " ").append(l, 1, l.size() - 2);
    else if (l.rfind("<ACCTID>", 0) == 0)
      shape += " [" + l.substr(8) + ":";
    else if (l.rfind("<TRNAMT>", 0) == 0)
      shape += " " + l.substr(8);
    else if (l == "</BANKTRANLIST>" || l == "</INVTRANLIST>")
      shape += "]";
  }
  return shape;
}

// A sheet's lines as the window gathers them: the workbook API's save writes its byte-order
// mark, then the text as UTF-8.
TLineBlock SheetLines(u16v Text) {
  return TStatementConverter::ReadSheetLines([&](TStream& Out) {
    const std::string bytes = "\xEF\xBB\xBF" + Utf16ToUtf8(Text);
    Out.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  });
}

class ConversionRoadTest : public testing::TConversionTest {
 protected:
  ConversionRoadTest() : TConversionTest("moravex-road") {}

  static TParsedAccount* Account(uint8_t type, u16v id) { return testing::MakeAccount(type, id, u"manual.csv"); }
  TParsedTransaction* Row(TParsedAccount* a, TDate date, double amount, u16v payee = u"SHOP") {
    return testing::AddRow(FConverter.transactions, a, date, amount, payee);
  }

  TQFXSaveResult SaveAs(const std::string& name, TQFXSaveOptions options = {}) {
    return FConverter.SaveOFXFile(U((FDir / name).string()), options);
  }
  std::string Save(TQFXSaveOptions options = {}) {
    const TQFXSaveResult r = SaveAs("out.qfx", options);
    EXPECT_TRUE(r.Saved) << r.Error;
    return r.Saved ? ReadFileBytes(FDir / "out.qfx") : std::string();
  }

  std::vector<std::string> Memos() const {
    std::vector<std::string> out;
    for (const auto& t : FConverter.transactions) out.push_back(U8(t->Memo()));
    return out;
  }
};

const std::string kHeader = "Date,Description,Amount\r\n";

// ---------------------------------------------------------------------------------------
// Reading in the chosen input encoding

TEST_F(ConversionRoadTest, InputEncodingItems) {
  const struct {
    const char16_t* item;
    std::optional<int> codePage;
  } cases[] = {
      {u"Western (ANSI)", CP_ANSI}, {u"UTF8", CP_UTF8},      {u"Unicode", CP_UTF16LE},
      {u"Hebrew", 1255},            {u"Japanese", 932},      {u"Polish", 1250},
      {u"", CP_UTF8},               {u"utf8 (no bom)", CP_UTF8},
      {u"Klingon", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.item));
    EXPECT_EQ(InputCodePage(c.item), c.codePage);
  }
}

TEST_F(ConversionRoadTest, StatementsReadInTheirEncoding) {
  // Bytes written by hand in each code page, so the decoder is not checked against itself.
  const std::string utf16 = EncodeText(U("Date,Description,Amount\r\n01/02/2024,K\xC3\xB6ln Caf\xC3\xA9,-4.50\r\n"),
                                       CP_UTF16LE);
  const struct {
    const char16_t* item;
    std::string description;  // as bytes in the file
    std::string expected;     // as UTF-8
    std::string whole;        // used instead of the template when not empty
  } cases[] = {
      {u"Polish", "\xA3\xF3" "d\x9F", "\xC5\x81\xC3\xB3" "d\xC5\xBA", ""},
      {u"Hebrew", "\xF9\xEC\xE5\xED", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", ""},
      {u"Japanese", "\x93\x8C\x8B\x9E", "\xE6\x9D\xB1\xE4\xBA\xAC", ""},
      {u"Western (ANSI)", "Cr\xE8me", "Cr\xC3\xA8me", ""},
      {u"UTF8", "Cr\xC3\xA8me", "Cr\xC3\xA8me", ""},
      {u"", "Cr\xC3\xA8me", "Cr\xC3\xA8me", ""},
      // A byte-order mark decides, whatever the choice, and is not part of the text.
      {u"Western (ANSI)", "", "Cr\xC3\xA8me", "\xEF\xBB\xBF" + kHeader + "01/02/2024,Cr\xC3\xA8me,-4.50\r\n"},
      {u"Unicode", "", "K\xC3\xB6ln Caf\xC3\xA9", utf16},
      {u"Unicode", "", "K\xC3\xB6ln Caf\xC3\xA9", "\xFF\xFE" + utf16},
      {u"UTF8", "", "K\xC3\xB6ln Caf\xC3\xA9", "\xFF\xFE" + utf16},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.item) + " " + c.expected);
    FConverter.ClearTransactions();
    const std::string bytes =
        c.whole.empty() ? kHeader + "01/02/2024," + c.description + ",-4.50\r\n" : c.whole;
    TLoadOptions options;
    options.InputEncoding = c.item;
    const std::string name = std::string("s").append(std::to_string(++n)) + ".csv";
    ASSERT_EQ(FConverter.ShowCSVFile(Write(name, bytes), options), 1);
    EXPECT_EQ(Memos(), std::vector<std::string>{c.expected});
    EXPECT_EQ(U8(FConverter.CSVHeader[1]), "Date");
  }
}

TEST_F(ConversionRoadTest, UnreadableFileOrUnknownEncodingChangesNothing) {
  ASSERT_EQ(FConverter.ShowCSVFile(Fixture("no_header.csv"), {}), 4);
  const std::vector<u16> lines = FConverter.lines.Lines();
  const std::vector<u16> header = FConverter.CSVHeader.Items();
  const u16 dateField = FConverter.conf.DateField;

  const u16 missing = U((FDir / "gone.csv").string());
  EXPECT_THROW(FConverter.ShowCSVFile(missing, {}), EFileError);
  EXPECT_EQ(FConverter.FileName, missing);  // the window shows the name it tried

  TLoadOptions klingon;
  klingon.InputEncoding = u"Klingon";
  EXPECT_EQ(FConverter.ShowCSVFile(Fixture("credit_only_cr.csv"), klingon), 0);

  EXPECT_EQ(FConverter.lines.Lines(), lines);
  EXPECT_EQ(FConverter.CSVHeader.Items(), header);
  EXPECT_EQ(FConverter.conf.DateField, dateField);
  EXPECT_EQ(FConverter.transactions.size(), 4u);
}

// ---------------------------------------------------------------------------------------
// Preparing the lines

TEST_F(ConversionRoadTest, SpacesToTabs) {
  const struct {
    const char16_t* line;
    const char16_t* expected;
  } cases[] = {
      {u"01/02/2024  Coffee shop   $4.50", u"01/02/2024\t Coffee shop\t  $4.50"},
      {u"Coffee $4.50", u"Coffee\t$4.50"},
      {u"  leading pair", u"  leading pair"},  // nothing before the pair
      {u"a    b", u"a\t   b"},                  // one tab for a run of spaces
      {u"a  b  c", u"a\t b\t c"},
      {u"a $b $", u"a\t$b\t$"},
      {u"one space", u"one space"},
      {u"", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.line));
    u16 line = c.line;
    EXPECT_EQ(SpacesToTabs(line), u16v(c.line) != c.expected);
    EXPECT_EQ(line, c.expected);
  }
}

TEST_F(ConversionRoadTest, AlignedTxtStatementIsSplitAndCsvIsNot) {
  const std::string aligned =
      "Date        Description          Amount\n"
      "01/02/2024  Coffee shop          -4.50\n"
      "01/03/2024  Book store $12.00\n"
      "01/04/2024\tTabbed  row  here\t-1.00\n";
  ASSERT_EQ(FConverter.ShowCSVFile(Write("aligned.txt", aligned), {}), 3);
  EXPECT_EQ(Memos(), (std::vector<std::string>{"Coffee shop", "Book store", "Tabbed  row  here"}));
  EXPECT_DOUBLE_EQ(FConverter.transactions[0]->AmountOut(), 4.5);
  EXPECT_DOUBLE_EQ(FConverter.transactions[1]->AmountIn(), 12);
  // The line that held a tab is kept as it was.
  EXPECT_EQ(FConverter.lines[3], u"01/04/2024\tTabbed  row  here\t-1.00");

  FConverter.ClearTransactions();
  FConverter.ShowCSVFile(Write("aligned.csv", aligned), {});
  EXPECT_EQ(FConverter.lines[1], u"01/02/2024  Coffee shop          -4.50");
}

// ---------------------------------------------------------------------------------------
// Loads and re-scans

TEST_F(ConversionRoadTest, BatchOfFilesThenRescanKeepsEveryFile) {
  int rows = 0;
  const TRowMethod progress = [&rows](int, const TStringList&, const TStringList&, const TCSVConfig&,
                                      u16v) {
    ++rows;
    return true;
  };
  ASSERT_EQ(FConverter.ShowCSVFile(Fixture("no_header.csv"), {}, progress), 4);
  ASSERT_EQ(FConverter.ShowCSVFile(Write("b.txt", kHeader + "01/20/2024,LAST FILE,-2.00\r\n"), {}, progress), 1);
  EXPECT_EQ(rows, 5);
  EXPECT_EQ(FConverter.transactions.size(), 5u);
  EXPECT_EQ(FConverter.CSVHeader.Items(), (std::vector<u16>{u"Do not use", u"Date", u"Description", u"Amount"}));
  const std::vector<std::string> loaded = Memos();
  EXPECT_EQ(loaded.back(), "LAST FILE");
  const auto accounts = [this] {
    std::vector<std::string> names;
    for (const auto& t : FConverter.transactions) names.push_back(U8(t->Account()->AccountLabel()));
    return names;
  };
  const std::vector<std::string> labels = accounts();

  // A new date order re-reads the lines of both files, in the order loaded and each under
  // its own name; the titles are the last file's, without "Do not use".
  TLoadOptions dayFirst;
  dayFirst.DateOrderIndex = 1;
  ASSERT_EQ(FConverter.ReloadFile(dayFirst), 5);
  EXPECT_EQ(Memos(), loaded);
  EXPECT_EQ(accounts(), labels);
  EXPECT_EQ(FConverter.conf.CDateFormat, u"d/m/y");
  ASSERT_EQ(FConverter.EarlierFiles.size(), 1u);
  EXPECT_EQ(FConverter.EarlierFiles[0].Conf.CDateFormat, u"d/m/y");
  EXPECT_EQ(FConverter.CSVHeader[0], u"Date");

  // A workbook's rows replace the rows, and with them every file kept for re-scans.
  TLineBlock sheet = SheetLines(u"Date,Description,Amount\n01/05/2024,SHEET ROW,-3.00\n");
  ASSERT_EQ(FConverter.ShowExcelLines(u"/data/book.xlsx", std::move(sheet), {}), 1);
  EXPECT_TRUE(FConverter.EarlierFiles.empty());
  EXPECT_EQ(FConverter.ReloadCSVFile({}), 1);

  // A name that is neither text nor workbook scans nothing.
  FConverter.FileName = U((FDir / "b.tsv").string());
  EXPECT_EQ(FConverter.ReloadFile({}), 0);
  EXPECT_TRUE(FConverter.transactions.empty());
  FConverter.FileName.clear();
  EXPECT_EQ(FConverter.ReloadFile({}), 0);
}

// A role corrected on the last file's titles reaches each earlier file that has that
// column; one without it keeps its own choice and its rows.
TEST_F(ConversionRoadTest, CorrectedRoleReachesTheEarlierFilesThatHaveTheColumn) {
  ASSERT_EQ(FConverter.ShowCSVFile(Write("a.csv", "Date,Details,Note,Amount\r\n01/02/2024,SHOP A,NOTE A,-1.00\r\n"), {}), 1);
  ASSERT_EQ(FConverter.ShowCSVFile(Write("b.csv", "Date,Details,Note,Amount\r\n01/03/2024,SHOP B,NOTE B,-2.00\r\n"), {}), 1);
  ASSERT_EQ(FConverter.ShowCSVFile(Write("c.csv", "Date,Text,Amount\r\n01/04/2024,SHOP C,-3.00\r\n"), {}), 1);
  ASSERT_EQ(FConverter.ShowCSVFile(Write("d.csv", "Date,Details,Note,Amount\r\n01/05/2024,SHOP D,NOTE D,-4.00\r\n"), {}), 1);
  ASSERT_EQ(FConverter.EarlierFiles.size(), 3u);
  FConverter.SetColumnRole(&TCSVConfig::MemoField, u"Note");
  ASSERT_EQ(FConverter.ReloadCSVFile({}), 4);
  EXPECT_EQ(Memos(), (std::vector<std::string>{"NOTE A", "NOTE B", "SHOP C", "NOTE D"}));
  FConverter.SetColumnRole(&TCSVConfig::MemoField, u"");
  ASSERT_EQ(FConverter.ReloadCSVFile({}), 4);
  EXPECT_EQ(Memos(), (std::vector<std::string>{"", "", "", ""}));
}

TEST_F(ConversionRoadTest, MappingChangeRescansWithTheChangedLayout) {
  ASSERT_EQ(FConverter.ShowCSVFile(Fixture("multi_account.csv"), {}), 6);
  FConverter.conf.AccountField = u"Account Name";
  FConverter.conf.AccountIDField = u"Account Number";
  FConverter.conf.NameField.clear();
  TLoadOptions options;
  options.DuplicateMemoPayee = true;
  ASSERT_EQ(FConverter.ReloadCSVFile(options), 6);
  EXPECT_EQ(U8(FConverter.transactions[1]->Account()->AccountLabel()), "Rewards Visa:****9917");
  EXPECT_EQ(U8(FConverter.transactions[5]->Payee()), "REWARDS VISA");  // PostParse ran
}

// A re-scan reads the kept lines back from their block: rows, payees and the lines themselves
// must come back as the load made them, texts beyond ASCII and a title block included.
// The same European statement titled in words the layout lists hold and in words they do not
// hold: once its columns are found alike (the titles by their names, or the values by their
// content), the QFX is the same byte for byte. The descriptions hold what a date or an amount
// test meets in real ones: dates and days inside the text, amounts, marker words, apostrophes.
TEST_F(ConversionRoadTest, UnknownTitlesGiveTheQfxOfKnownOnes) {
  const std::string rows =
      "01.01.2015;ONLINE-KAUF SCHUHHAUS ZIEGLER E. BESTELLUNG DRDCPZE8P7 KUNDENNR. 63822248;;-44,24;2.455,76\r\n"
      "01.01.2015;BARGELDAUSZAHLUNG GA NR38797140 BLZ 99447956 D\xC3\x9CSSELDORF 01.01;;-234,98;2.220,78\r\n"
      "02.01.2015;SEPA-LASTSCHRIFT STADTWERKE 12/31 ABSCHLAG JAN 5/JAN 10;;-61,00;2.159,78\r\n"
      "14.01.2015;GEHALT JANUAR 2015 DEBIT CREDIT * EUR;;2.500,00;4.659,78\r\n"
      "15.01.2015;SCHECK NR. 1001;1001;-120,50;4.539,28\r\n"
      "31.01.2015;ZINSEN 15-Jan-21 DEC '20 19:30:00 MONDAY;;0,50;4.539,78\r\n";
  const auto convert = [&](const std::string& titles) {
    Install(testing::GermanSettings());
    EXPECT_EQ(FConverter.ShowCSVFile(Write("statement.csv", titles + "\r\n" + rows), {}), 6);
    TQFXSaveOptions options;
    options.DeterministicReferences = true;  // identifiers from the rows, not a running count
    return Save(options);
  };
  const std::string known = convert("Date;Description;Check Number;Amount;Balance");
  const std::string unknown = convert("Buchungstag;Verwendungszweck;Check Number;Amount;Balance");
  EXPECT_NE(known.find("<TRNAMT>-44.24"), std::string::npos);
  EXPECT_EQ(unknown, known);
}

TEST_F(ConversionRoadTest, RescanOfTheKeptLinesGivesTheRowsOfTheLoad) {
  const std::string file = "Bank of Nowhere\r\nAccount 12\r\n" + kHeader +
                           "01/02/2024,CARD 7731 CAF\xC3\x89 \xE2\x82\xAC SPRINGFIELD,-4.50\r\n"
                           "01/02/2024,PAYROLL DEPOSIT NORTHWIND,1200.00\r\n"
                           "01/03/2024,CARD 7731 CAF\xC3\x89 \xE2\x82\xAC SPRINGFIELD,-3.25\r\n";
  const auto rows = [this] {
    std::vector<std::string> out;
    for (const auto& t : FConverter.transactions)
      out.push_back(Day(t->Date()) + "|" + U8(t->RawDate()) + "|" + U8(t->Memo()) + "|" + U8(t->Payee()) + "|" +
                    std::to_string(t->Amount()));
    return out;
  };
  ASSERT_EQ(FConverter.ShowCSVFile(Write("kept.csv", file), {}), 3);
  const std::vector<std::string> loaded = rows();
  const std::vector<u16> lines = FConverter.lines.Lines();
  EXPECT_EQ(U8(lines[3]), "01/02/2024,CARD 7731 CAF\xC3\x89 \xE2\x82\xAC SPRINGFIELD,-4.50");
  ASSERT_EQ(FConverter.ReloadCSVFile({}), 3);
  EXPECT_EQ(rows(), loaded);
  ASSERT_EQ(FConverter.ReloadFile({}), 3);
  EXPECT_EQ(rows(), loaded);
  EXPECT_EQ(FConverter.lines.Lines(), lines);
}

TEST_F(ConversionRoadTest, ProcessAsIsGovernsTheNextFileOpened) {
  const std::string preamble = "Bank of Nowhere\r\nAccount 12\r\n" + kHeader + "01/02/2024,SHOP,-1.00\r\n";
  ASSERT_EQ(FConverter.ShowCSVFile(Write("p1.csv", preamble), {}), 1);
  EXPECT_EQ(FConverter.conf.StartLine, 3);
  TLoadOptions asIs;
  asIs.ProcessAsIs = true;
  FConverter.ReloadCSVFile(asIs);  // keeps the present layout...
  EXPECT_EQ(FConverter.conf.StartLine, 3);
  FConverter.ShowCSVFile(Write("p2.csv", preamble), {});  // ...and the next file starts at its top
  EXPECT_EQ(FConverter.conf.StartLine, 0);
  EXPECT_FALSE(FConverter.conf.CHasHeader);
}

TEST_F(ConversionRoadTest, WorkbookTextReplacesEarlierRows) {
  ASSERT_EQ(FConverter.ShowCSVFile(Fixture("no_header.csv"), {}), 4);
  // The sheet's first cell opens with a byte-order mark that a text editor left in it.
  TLineBlock lines = SheetLines(u"\uFEFFDate,Description,Amount\n01/05/2024,Sheet  row,-3.00\n");
  ASSERT_EQ(FConverter.ShowExcelLines(u"/data/book.xlsx", std::move(lines), {}), 1);
  EXPECT_EQ(Memos(), std::vector<std::string>{"Sheet  row"});
  EXPECT_EQ(FConverter.CSVHeader[0], u"Do not use");
  EXPECT_EQ(FConverter.CSVHeader[1], u"Date");
  EXPECT_EQ(FConverter.ReloadFile({}), 1);  // ".xlsx" re-scans like a text file
}

// A row method lets the window's event loop run in the middle of the first scan; nothing the
// user starts then may change the lines or rows under it.
TEST_F(ConversionRoadTest, NothingChangesTheStatementWhileItIsScanned) {
  const u16 other = Write("other.csv", kHeader + "01/09/2024,OTHER,-9.00\r\n");
  bool tried = false;
  const TRowMethod meddle = [&](int, const TStringList&, const TStringList&, const TCSVConfig&, u16v) {
    EXPECT_TRUE(FConverter.Busy());
    if (tried) return true;
    tried = true;
    EXPECT_EQ(FConverter.ShowCSVFile(other, {}), 0);
    EXPECT_EQ(FConverter.ReloadCSVFile({}), 0);
    EXPECT_EQ(FConverter.ReloadFile({}), 0);
    FConverter.ClearTransactions();
    EXPECT_FALSE(FConverter.AdjustYear(2020));
    const TQFXSaveResult saved = SaveAs("during.qfx");
    EXPECT_FALSE(saved.Saved);
    EXPECT_FALSE(fs::exists(FDir / "during.qfx"));
    return true;
  };
  ASSERT_EQ(FConverter.ShowCSVFile(Fixture("credit_only_cr.csv"), {}, meddle), 5);
  EXPECT_TRUE(tried);
  EXPECT_FALSE(FConverter.Busy());
  EXPECT_EQ(FConverter.transactions.size(), 5u);
  EXPECT_EQ(U8(FConverter.transactions[0]->Account()->FileName()), "credit_only_cr.csv");
  EXPECT_EQ(Day(FConverter.transactions[0]->Date()), "2024-01-03 13:00");
}

// The payee and memo fill and the scans pulse, so that a window can repaint in the middle
// of them; at every pulse the statement is busy, and nothing the user starts then changes it.
TEST_F(ConversionRoadTest, PulsesOfTheScanAndThePayeeFillFindTheStatementBusy) {
  std::string text = kHeader;
  constexpr int kRows = 200;
  for (int i = 0; i < kRows; ++i) text += "01/02/2024,SHOP " + std::to_string(i) + ",-1.00\r\n";
  const u16 file = Write("long.csv", text);
  const u16 other = Write("other.csv", kHeader + "01/09/2024,OTHER,-9.00\r\n");
  ASSERT_EQ(FConverter.ShowCSVFile(file, {}), kRows);
  const struct {
    const char* Name;
    std::function<void()> Work;
  } works[] = {
      {"payee fill", [&] { FConverter.PostParse(true); }},
      {"re-scan", [&] { EXPECT_EQ(FConverter.ReloadCSVFile({}), kRows); }},
  };
  for (const auto& w : works) {
    SCOPED_TRACE(w.Name);
    int pulses = 0;
    {
      const TPulseScope scope([&] {
        ++pulses;
        EXPECT_TRUE(FConverter.Busy());
        EXPECT_EQ(FConverter.ShowCSVFile(other, {}), 0);
        EXPECT_EQ(FConverter.ReloadFile({}), 0);
        FConverter.ClearTransactions();
        FConverter.PostParse(false);
        EXPECT_FALSE(FConverter.AdjustYear(2020));
      });
      w.Work();
    }
    // A pulse every kPulseSteps rows at least; the re-scan's fill adds its own.
    EXPECT_GE(pulses, kRows / static_cast<int>(kPulseSteps));
    EXPECT_FALSE(FConverter.Busy());
    EXPECT_EQ(FConverter.transactions.size(), static_cast<size_t>(kRows));
    EXPECT_EQ(U8(FConverter.transactions[0]->Memo()), "SHOP 0");
  }
}

// ---------------------------------------------------------------------------------------
// Payees and memos

TEST_F(ConversionRoadTest, PostParseFillsPayeeAndMemo) {
  const struct {
    const char16_t *rawName, *rawMemo;
    bool duplicate;
    const char *payee, *memo;
  } cases[] = {
      {u"Corner Deli", u"POS PURCHASE CORNER DELI", false, "Corner Deli", "POS PURCHASE CORNER DELI"},
      {u"", u"POS PURCHASE MAPLE STREET GROCERY", false, "MAPLE STREET GROCERY",
       "POS PURCHASE MAPLE STREET GROCERY"},
      {u"Corner Deli", u"", false, "Corner Deli", ""},
      {u"Corner Deli", u"", true, "Corner Deli", "Corner Deli"},
      {u"Corner Deli", u"Sandwich", true, "Corner Deli", "Sandwich"},
      {u"", u"", true, "", ""},
  };
  TParsedAccount* a = Account(ACCOUNT_TYPE_CHEQUING, u"1");
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.rawName) + "|" + U8(c.rawMemo));
    FConverter.ClearTransactions();
    TParsedTransaction* t = Row(a, At13(2024, 1, 2), -1, u"stale");
    t->SetRawName(c.rawName);
    t->SetRawMemo(c.rawMemo);
    t->SetMemo(u"stale");
    FConverter.PostParse(c.duplicate);
    EXPECT_EQ(U8(t->Payee()), c.payee);
    EXPECT_EQ(U8(t->MappedPayee()), c.payee);
    EXPECT_EQ(U8(t->Memo()), c.memo);
  }
}

// ---------------------------------------------------------------------------------------
// Year and sign

TEST_F(ConversionRoadTest, AdjustYearKeepsDayAndTimeAndMovesLeapDay) {
  EXPECT_FALSE(FConverter.AdjustYear(2019));  // no rows: nothing, not even the default year
  EXPECT_EQ(TDateHelper::DefaultYear, 2026);

  TParsedAccount* a = Account(ACCOUNT_TYPE_CHEQUING, u"1");
  Row(a, At13(2024, 1, 15), -1);
  Row(a, At13(2024, 2, 29), -2);
  Row(a, At13(2024, 3, 10), -3);
  Row(a, 0, -4);  // no date
  ASSERT_TRUE(FConverter.AdjustYear(2023));
  std::vector<std::string> dates;
  for (const auto& t : FConverter.transactions) dates.push_back(Day(t->Date()));
  // 29 February has no 2023 counterpart: it becomes the 28th, and the rows after it still move.
  EXPECT_EQ(dates, (std::vector<std::string>{"2023-01-15 13:00", "2023-02-28 13:00", "2023-03-10 13:00", ""}));
  // The statement period written for the account is the new one, not one reaching back.
  EXPECT_EQ(Day(a->MinDate()), "2023-01-15 13:00");
  EXPECT_EQ(Day(a->MaxDate()), "2023-03-10 13:00");
  EXPECT_EQ(TDateHelper::DefaultYear, 2023);

  ASSERT_TRUE(FConverter.AdjustYear(2028));
  EXPECT_EQ(Day(FConverter.transactions[1]->Date()), "2028-02-28 13:00");
  EXPECT_FALSE(FConverter.AdjustYear(0));
  EXPECT_FALSE(FConverter.AdjustYear(10000));
  EXPECT_EQ(Day(FConverter.transactions[0]->Date()), "2028-01-15 13:00");
}

TEST_F(ConversionRoadTest, ChangeAmountSignSwapsRowsAndNegatesParts) {
  ASSERT_EQ(FConverter.ShowCSVFile(Fixture("split_columns.csv"), {}), 3);
  FConverter.ChangeAmountSign();
  const TParsedTransaction& first = *FConverter.transactions[0];
  EXPECT_DOUBLE_EQ(first.AmountIn(), 0);
  EXPECT_DOUBLE_EQ(first.AmountOut(), 116.22);
  EXPECT_DOUBLE_EQ(first.GetSplitAmounts(0), -120);
  EXPECT_DOUBLE_EQ(first.GetSplitAmounts(1), 3.78);
  EXPECT_DOUBLE_EQ(FConverter.transactions[2]->AmountIn(), 20);
  FConverter.ChangeAmountSign();
  EXPECT_DOUBLE_EQ(first.AmountIn(), 116.22);
  EXPECT_DOUBLE_EQ(first.AmountOut(), 0);
  EXPECT_DOUBLE_EQ(first.GetSplitAmounts(0), 120);
  EXPECT_DOUBLE_EQ(first.GetSplitAmounts(1), -3.78);
  EXPECT_DOUBLE_EQ(FConverter.transactions[2]->AmountOut(), 20);
}

// ---------------------------------------------------------------------------------------
// Saving

TEST_F(ConversionRoadTest, SaveDialogProposals) {
  const struct {
    const char16_t *loaded, *proposal, *folder;
  } proposals[] = {
      {u"/home/u/Downloads/Export.csv", u"Export.QFX", u"/home/u/Downloads"},
      {u"/home/u/old.qfx", u"old-new.QFX", u"/home/u"},
      {u"/home/u/v1.2/statement", u"statement.QFX", u"/home/u/v1.2"},
      {u"/Book.xlsx", u"Book.QFX", u"/"},
      {u"", u".QFX", u""},
  };
  for (const auto& c : proposals) {
    SCOPED_TRACE(U8(c.loaded));
    EXPECT_EQ(ProposeQFXFileName(c.loaded), c.proposal);
    EXPECT_EQ(ExtractFileDir(c.loaded), c.folder);
  }
  const struct {
    const char16_t *chosen, *saved;
  } chosen[] = {
      {u"/tmp/out", u"/tmp/out.QFX"},
      {u"/tmp/out.txt", u"/tmp/out.QFX"},
      {u"/tmp/out.qfx", u"/tmp/out.QFX"},
      {u"/tmp/my.files/out", u"/tmp/my.files/out.QFX"},
      {u"/tmp/out.tar.gz", u"/tmp/out.tar.QFX"},
  };
  for (const auto& c : chosen) EXPECT_EQ(WithQFXExtension(c.chosen), c.saved) << U8(c.chosen);
}

TEST_F(ConversionRoadTest, IntuBidFallsBackTo3000) {
  const struct {
    const char16_t *typed, *saved;
  } cases[] = {
      {u"30 00", u"3000"}, {u" 61842 ", u"61842"}, {u"abc", u"3000"}, {u"0", u"3000"},
      {u"", u"3000"},      {u"$1F", u"3000"},      {u"0x10", u"3000"}, {u"99999999999", u"3000"},
      {u"12a", u"3000"},   {u"1 2 3", u"123"},
  };
  for (const auto& c : cases) EXPECT_EQ(NormalizeINTUBID(c.typed), c.saved) << U8(c.typed);

  Row(Account(ACCOUNT_TYPE_CHEQUING, u"1"), At13(2024, 1, 2), -1);
  TQFXSaveOptions options;
  options.INTUBID = u"30 00";
  const TQFXSaveResult r = SaveAs("bid.qfx", options);
  ASSERT_TRUE(r.Saved);
  EXPECT_EQ(r.INTUBID, u"3000");
  EXPECT_EQ(TagValues(ReadFileBytes(FDir / "bid.qfx"), "<INTU.BID>"), std::vector<std::string>{"3000"});
}

TEST_F(ConversionRoadTest, SaveTakesTheOutputPanelsOptions) {
  Install(testing::GermanSettings());  // the balance is still read with "."
  TParsedAccount* a = Account(ACCOUNT_TYPE_CHEQUING, u"");
  a->SetBalance(7);
  Row(a, At13(2024, 1, 2), -1234.5);
  TOFXParser::SetDefaultCurrency(u"EUR");

  TQFXSaveOptions options;
  options.BankID = u" 021000021 ";
  options.BranchID = u"77";
  std::string bytes = Save(options);
  EXPECT_EQ(TagValues(bytes, "<CURDEF>"), std::vector<std::string>{"EUR"});  // no currency chosen
  EXPECT_EQ(TagValues(bytes, "<BANKID>"), std::vector<std::string>{"021000021"});
  EXPECT_EQ(TagValues(bytes, "<BRANCHID>"), std::vector<std::string>{"77"});
  EXPECT_EQ(TagValues(bytes, "<ACCTID>"), std::vector<std::string>{"000001"});  // default account id "1"
  EXPECT_EQ(TagValues(bytes, "<TRNAMT>"), std::vector<std::string>{"-1234.50"});
  EXPECT_EQ(FormatSettings().DecimalSeparator, u',');

  const struct {
    const char16_t* typed;
    const char* written;
  } balances[] = {{u"1234.5", "1234.50"}, {u" 12.30 ", "12.30"}, {u"-3", "-3.00"},
                  {u"1.234,50", "1234.50"}, {u"1234,5", "1234.50"}, {u"", "7.00"}, {u"0", "7.00"}};
  for (const auto& b : balances) {
    options.Balance = b.typed;
    options.Currency = u"cad";
    bytes = Save(options);
    EXPECT_EQ(TagValues(bytes, "<BALAMT>"), std::vector<std::string>{b.written}) << U8(b.typed);
    EXPECT_EQ(TagValues(bytes, "<CURDEF>"), std::vector<std::string>{"CAD"});
  }

  // A balance that is no amount under the locale's marks writes nothing.
  for (const char16_t* typed : {u"1,234.50", u"abc"}) {
    options.Balance = typed;
    EXPECT_FALSE(SaveAs("refused.qfx", options).Saved) << U8(typed);
    EXPECT_FALSE(fs::exists(FDir / "refused.qfx"));
  }

  // Every line, the last included, ends with CR LF.
  EXPECT_EQ(bytes.substr(bytes.size() - 8), "</OFX>\r\n");
  for (size_t p = bytes.find('\n'); p != std::string::npos; p = bytes.find('\n', p + 1))
    ASSERT_TRUE(p > 0 && bytes[p - 1] == '\r') << "bare line feed at " << p;
}

TEST_F(ConversionRoadTest, FailedSaveReportsAndRestoresTheSeparator) {
  Install(testing::GermanSettings());
  Row(Account(ACCOUNT_TYPE_CHEQUING, u"1"), At13(2024, 1, 2), -1);
  TQFXSaveOptions options;
  options.INTUBID = u"4 2";
  const TQFXSaveResult r = FConverter.SaveOFXFile(U((FDir / "no-such-folder" / "x.QFX").string()), options);
  EXPECT_FALSE(r.Saved);
  EXPECT_FALSE(r.Error.empty());
  EXPECT_EQ(r.INTUBID, u"42");  // the edit still shows the cleaned identifier
  EXPECT_EQ(FormatSettings().DecimalSeparator, u',');
  EXPECT_FALSE(fs::exists(FDir / "no-such-folder"));
  EXPECT_FALSE(FConverter.SaveOFXFile(U(FDir.string()), options).Saved);  // a folder
}

TEST_F(ConversionRoadTest, PassesWriteBankAccountsThenCardsInRuns) {
  TParsedAccount* checking = Account(ACCOUNT_TYPE_CHEQUING, u"11");
  TParsedAccount* card = Account(ACCOUNT_TYPE_CREDITCARD, u"22");
  TParsedAccount* savings = Account(ACCOUNT_TYPE_SAVING, u"33");
  TParsedAccount* mapped = Account(ACCOUNT_TYPE_UNKNOWN, u"44");
  mapped->SetTargetAccountRawType(u"Credit Card");
  mapped->SetTargetAccountID(u"5555");
  Row(checking, At13(2024, 1, 2), -1);
  Row(card, At13(2024, 1, 3), -2);
  Row(checking, At13(2024, 1, 4), 0);  // nothing to write: skipped, the run goes on
  Row(checking, At13(2024, 1, 5), -3);
  Row(savings, At13(2024, 1, 6), 4);
  Row(card, At13(2024, 1, 7), -5);
  Row(mapped, At13(2024, 1, 8), -6);
  Row(checking, At13(2024, 1, 9), -7);
  EXPECT_EQ(Shape(Save()),
            "BANKMSGSRSV1 [000011: -1.00 -3.00] [000033: 4.00] [000011: -7.00] /BANKMSGSRSV1 "
            "CREDITCARDMSGSRSV1 [000022: -2.00 -5.00] [005555: -6.00] /CREDITCARDMSGSRSV1");
  // The account row's type and number stay on the account.
  EXPECT_EQ(mapped->AccountType(), ACCOUNT_TYPE_CREDITCARD);
  EXPECT_EQ(mapped->AccountID(), u"5555");

  int counter = 10;
  TStringList lines;
  const uint8_t cardsOnly[] = {ACCOUNT_TYPE_CREDITCARD};
  FConverter.PrepareOFXAccountType(lines, cardsOnly, counter);
  EXPECT_EQ(counter, 13);
}

TEST_F(ConversionRoadTest, StatementWithoutAmountsHasNoStatementBlocks) {
  TParsedAccount* a = Account(ACCOUNT_TYPE_CHEQUING, u"11");
  Row(a, At13(2024, 1, 2), 0);
  Row(a, At13(2024, 1, 3), 0);
  const std::string bytes = Save();
  EXPECT_EQ(Shape(bytes), "");
  EXPECT_EQ(SavedLines(bytes).back(), "</OFX>");
  EXPECT_EQ(TagValues(bytes, "<INTU.BID>"), std::vector<std::string>{"3000"});
}

// A split line whose own amounts are 0 still carries its parts: they are written, and only
// a split line without any part amount is left out.
TEST_F(ConversionRoadTest, SplitLineWithoutOwnAmountWritesItsParts) {
  TParsedAccount* a = Account(ACCOUNT_TYPE_CHEQUING, u"11");
  const auto split = [&](TDate d, std::vector<double> parts) {
    TParsedTransaction* t = Row(a, d, 0, u"Market");
    for (double p : parts) {
      auto part = std::make_unique<TParsedTransaction>();
      part->SetSplitAmount(p);
      part->SetRawCategory(u"Part");
      t->AddSplitTransaction(std::move(part));
    }
  };
  split(At13(2024, 1, 2), {10, 0, -3});
  split(At13(2024, 1, 3), {0, 0});
  EXPECT_EQ(Shape(Save()), "BANKMSGSRSV1 [000011: 10.00 -3.00] /BANKMSGSRSV1");

  FConverter.transactions.erase(FConverter.transactions.begin());
  EXPECT_EQ(Shape(Save()), "");
}

// ---------------------------------------------------------------------------------------
// Transaction identifiers

TEST_F(ConversionRoadTest, DeterministicFitidsAreUniqueAndStable) {
  const std::string statement = kHeader +
                                "01/02/2024,CORNER DELI,-4.50\r\n"
                                "01/02/2024,CORNER DELI,-4.50\r\n"  // a genuine second purchase
                                "01/02/2024,CORNER DELI,-4.50\r\n"
                                "01/02/2024,CORNER DELI,-6.00\r\n"
                                "07/10/2024,CORNER DELI,-4.50\r\n";
  testing::TTimeZoneScope zone("EST5EDT,M3.2.0,M11.1.0");
  ASSERT_EQ(FConverter.ShowCSVFile(Write("deli.csv", statement), {}), 5);
  TQFXSaveOptions options;
  options.DeterministicReferences = true;

  // Saved in winter, then saved again in summer: the machine's UTC offset has changed.
  SetFixedClock(TFixedClock{EncodeDate(2024, 2, 1) + EncodeTime(9, 0, 0, 0), std::nullopt});
  const std::string winter = Save(options);
  SetFixedClock(TFixedClock{EncodeDate(2024, 8, 1) + EncodeTime(9, 0, 0, 0), std::nullopt});
  const std::string summer = Save(options);
  EXPECT_EQ(TagValues(winter, "<DTSERVER>"), std::vector<std::string>{"20240201090000.000[-5]"});
  EXPECT_EQ(TagValues(summer, "<DTSERVER>"), std::vector<std::string>{"20240801090000.000[-4]"});

  const std::vector<std::string> ids = TagValues(winter, "<FITID>");
  ASSERT_EQ(ids.size(), 5u);
  EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), 5u);
  EXPECT_EQ(TagValues(summer, "<FITID>"), ids);
  // A third save in the same session gives them again.
  EXPECT_EQ(TagValues(Save(options), "<FITID>"), ids);
}

TEST_F(ConversionRoadTest, GeneratedFitidsAreUniqueWithinAFile) {
  const std::string statement = kHeader + "01/02/2024,CORNER DELI,-4.50\r\n01/02/2024,CORNER DELI,-4.50\r\n";
  ASSERT_EQ(FConverter.ShowCSVFile(Write("deli.csv", statement), {}), 2);
  const std::vector<std::string> ids = TagValues(Save(), "<FITID>");
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_NE(ids[0], ids[1]);
}

// ---------------------------------------------------------------------------------------
// The whole road against a file kept in the repository

// The expected file is tests/fixtures/qfx/multi_account.qfx (see ExpectSameAsKeptFile for
// how to regenerate it on purpose).
TEST_F(ConversionRoadTest, GoldenFileOfAMultiAccountStatement) {
  ASSERT_EQ(FConverter.ShowCSVFile(Fixture("multi_account.csv"), {}), 6);
  FConverter.conf.AccountField = u"Account Name";
  FConverter.conf.AccountIDField = u"Account Number";
  FConverter.conf.NameField.clear();
  ASSERT_EQ(FConverter.ReloadCSVFile({}), 6);
  TQFXSaveOptions options;
  options.Encoding = u"Western (ANSI)";
  options.BankID = u"021000021";
  options.INTUBID = u"30 00";
  options.Balance = u"2500.10";
  options.DeterministicReferences = true;
  ExpectSameAsKeptFile(Save(options), "multi_account.qfx");
}

}  // namespace
}  // namespace moravex
