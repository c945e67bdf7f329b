// Detection over lines that never end: a line of many thousands of fields, a title of thousands of
// units. What such a line costs the detection is bounded by the line, not by its fields times
// the phrase tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "LargestAllocation.h"
#include "ProgramState.h"
#include "TestFolders.h"
#include "TestSettings.h"
#include "TestText.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "statement/CSVConfig.h"
#include "statement/CSVDetect.h"
#include "statement/CSVParser.h"
#include "statement/LineBlock.h"
#include "statement/LineRoom.h"
#include "statement/ParsedTransaction.h"
#include "statement/StatementConverter.h"

namespace moravex {
namespace {

using testing::gLargeAllocations;
using testing::TTempFolder;
using testing::WriteFile;
using testing::gLargeFrom;
using testing::gLargestAllocation;
using testing::PeakSinceReset;
using testing::ResetPeak;
using testing::U8;

class EndlessLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetFixedClock(TFixedClock{EncodeDate(2024, 6, 15) + 0.5, 0});
    testing::ResetProgramState();
  }
  void TearDown() override {
    SetFixedClock(std::nullopt);
    testing::ResetProgramState();
  }
  TFormatSettingsScope FScope{testing::UsSettings()};
};

// A hundred thousand short fields on one line: the detection keeps the first 16384 of them as titles
// and no list of them all, so no allocation comes near what a list of all the strings takes.
TEST_F(EndlessLineTest, ManyFieldsCostNoListOfThemAll) {
  u16 line;
  for (int k = 0; k < 100000; ++k) line += u"ab,";
  const size_t lineBytes = line.size() * sizeof(char16_t);
  TStringList lines;
  lines.Add(line);
  lines.Add(u"01/02/2024,SHOP,1.00");
  gLargestAllocation = 0;
  TCSVConfig c;
  DetectCSVConfig(lines, u"m/d/y", c);
  EXPECT_LE(gLargestAllocation.load(), lineBytes + 64) << "a list of every field was made";
  EXPECT_EQ(c.CFieldSeparator, u',');
  EXPECT_EQ(c.StartLine, 1);
  EXPECT_TRUE(c.CHasHeader);
  TStringList header;
  ASSERT_TRUE(GetHeader(lines, header, c));
  EXPECT_EQ(header.Count(), 16384);
  EXPECT_EQ(U8(c.DateField), "ab");
}

// The titles stop at the widest worksheet, 16384 columns, wherever the line is kept: a line
// of one field fewer, as many, one more and many more gives that many titles, the first ones,
// and detection of the same lines takes none of its roles past them.
TEST_F(EndlessLineTest, TheTitlesStopAtTheWidestWorksheet) {
  constexpr int kWidest = 16384;
  for (const int fields : {kWidest - 1, kWidest, kWidest + 1, 100000}) {
    SCOPED_TRACE(fields);
    u16 line;
    for (int k = 1; k <= fields; ++k) line.append(k > 1 ? u",c" : u"c").append(IntToStr(k));
    TStringList lines;
    lines.Add(line);
    lines.Add(u"01/02/2024,SHOP,1.00");
    const TLineBlock block(lines);
    TCSVConfig c;
    DetectCSVConfig(block, u"m/d/y", c);
    ASSERT_EQ(c.StartLine, 1);
    const int titles = std::min(fields, kWidest);
    for (const bool inBlock : {false, true}) {
      TStringList header;
      ASSERT_TRUE(inBlock ? GetHeader(block, header, c) : GetHeader(lines, header, c));
      ASSERT_EQ(header.Count(), titles) << (inBlock ? "block" : "list");
      EXPECT_EQ(header[titles - 1], u"c" + IntToStr(titles));
    }
  }
}

// A title longer than any title or header word can be is matched against no phrase table:
// the one below would be the balance column by its name, and is the amount column by its
// values instead; and a line of such fields scores nothing as a header.
TEST_F(EndlessLineTest, ATitleFarLongerThanAnyWordPlaysNoRoleByItsName) {
  const std::string longTitle = "BALANCE " + std::string(2000, 'x');
  TStringList lines;
  lines.Add(U("Date,Description," + longTitle));
  lines.Add(u"01/02/2024,COFFEE SHOP,4.50");
  lines.Add(u"01/03/2024,PAYROLL DEPOSIT,1500.00");
  TCSVConfig c;
  DetectCSVConfig(lines, u"m/d/y", c);
  EXPECT_EQ(U8(c.DateField), "Date");
  EXPECT_EQ(U8(c.MemoField), "Description");
  EXPECT_EQ(U8(c.AmountField), longTitle);
  EXPECT_TRUE(c.BalanceField.empty());

  // The same title just short enough is still read by its name.
  const std::string title = "BALANCE " + std::string(1016, 'x');
  lines[0] = U("Date,Description," + title);
  DetectCSVConfig(lines, u"m/d/y", c);
  EXPECT_EQ(U8(c.BalanceField), title);

  // Three fields of header words, each too long to count: no header line is found.
  const std::string pad(1100, 'x');
  TStringList body;
  body.Add(U("intro"));
  body.Add(U("DATE" + pad + ",AMOUNT" + pad + ",BALANCE" + pad));
  body.Add(u"01/02/2024,4.50,10.00");
  EXPECT_EQ(DetectBody(body, u','), 0);
  body[1] = u"DATE,AMOUNT,BALANCE";
  EXPECT_EQ(DetectBody(body, u','), 1);
}


// A line that never ends, kept in a block as a loaded file is: detecting its layout and
// scanning it hold no more than one copy of it as text at a time, beside the block, and the
// one title it makes is that copy itself.
TEST_F(EndlessLineTest, ALineThatNeverEndsIsHeldAsTextOnceAtATime) {
  u16 line;
  while (line.size() < 2000000) line += u"lorem ipsum dolor sit amet ";
  const size_t textBytes = line.size() * sizeof(char16_t);
  TStringList lines;
  lines.Add(line);
  const TLineBlock block(lines);
  lines.Clear();

  ResetPeak();
  TCSVConfig c;
  DetectCSVConfig(block, u"m/d/y", c);
  TStringList header;
  TParsedTransactionList rows;
  EXPECT_EQ(ScanCSV(block, c, &header, &rows, {}, {}, u"endless.csv"), 0);
  EXPECT_LE(PeakSinceReset(), textBytes + textBytes / 8) << "the line was held as text more than once";
  ASSERT_EQ(header.Count(), 1);
  EXPECT_EQ(header[0], TrimView(line));
}

// A file of one line that never ends, loaded: every step from the separator guess to the scan
// decodes the line into the same room, found once for the load, and the load's end lets it go.
// The line is still held as text once at a time, and the window's title is that text. A text
// file's lines are prepared again into a block of their own, the line read into that room too.
TEST_F(EndlessLineTest, EveryStepOfALoadDecodesALongLineIntoRoomFoundOnce) {
  std::string line;
  while (line.size() < 2000000) line += "lorem ipsum dolor sit amet ";
  const size_t textBytes = line.size() * sizeof(char16_t);
  const TTempFolder folder;
  // Beside the text: a .csv keeps the block of the line's bytes (a byte a unit); a .txt has the
  // read block and the prepared one with their room to grow, but never a second text.
  struct TCase {
    const char* Name;
    size_t Beside;
  };
  for (const TCase& t : {TCase{"endless.csv", line.size() + 65536}, TCase{"endless.txt", 2 * line.size() + line.size() / 2}}) {
    SCOPED_TRACE(t.Name);
    WriteFile(folder / t.Name, line);
    TStatementConverter converter;
    gLargeFrom = textBytes;
    gLargeAllocations = 0;
    ResetPeak();
    EXPECT_EQ(converter.ShowCSVFile(U((folder / t.Name).string()), {}), 0);
    gLargeFrom = SIZE_MAX;
    EXPECT_EQ(gLargeAllocations.load(), 1u) << "a step found room of its own";
    EXPECT_EQ(TLineRoom::SpareRoom(), 0u) << "the room outlived the load";
    EXPECT_LE(PeakSinceReset(), textBytes + t.Beside)
        << "the line was held as text more than once";
    ASSERT_EQ(converter.CSVHeader.Count(), 1);
    EXPECT_EQ(converter.CSVHeader[0].size(), TrimView(U(line)).size());
  }
}

// Rooms lent at the same time each hold a buffer of their own; the larger one given back is
// the one kept, only the outermost load's end lets it go, and outside a load nothing is kept.
TEST_F(EndlessLineTest, ARoomGivenBackKeepsTheLargerBuffer) {
  {
    TLineRoom outside;
    (*outside).assign(1000, u'x');
  }
  EXPECT_EQ(TLineRoom::SpareRoom(), 0u);
  {
    const TLineRoom::TLoad load;
    {
      TLineRoom first;
      TLineRoom second;
      (*first).assign(1000, u'x');
      (*second).assign(5000, u'y');
    }
    const size_t kept = TLineRoom::SpareRoom();
    EXPECT_GE(kept, 5000u);
    {
      const TLineRoom::TLoad inner;
      TLineRoom again;
      EXPECT_GE((*again).capacity(), 5000u) << "the spare was not lent";
      EXPECT_EQ(TLineRoom::SpareRoom(), 0u);
      TLineRoom::GiveBack(u16(100, u'z'));
    }
    EXPECT_EQ(TLineRoom::SpareRoom(), kept) << "the larger was not the one kept";
  }
  EXPECT_EQ(TLineRoom::SpareRoom(), 0u) << "the room outlived the load";
}

// A row of a hundred thousand fields under a header of two titles: the scan keeps the fields
// the titles read, not a place for every field, and reads the row as it did.
TEST_F(EndlessLineTest, AScannedRowKeepsOnlyTheFieldsItsTitlesRead) {
  u16 row = u"01/02/2024,4.50";
  for (int k = 0; k < 100000; ++k) row += u",1.00";
  const size_t rowBytes = row.size() * sizeof(char16_t);
  TStringList lines;
  lines.Add(u"Date,Amount");
  lines.Add(row);
  const TLineBlock block(lines);
  lines.Clear();
  TCSVConfig c;
  GetNewCSVConfig(c);
  c.CFieldSeparator = u',';
  c.CDateFormat = u"m/d/y";
  c.DateField = u"Date";
  c.AmountField = u"Amount";

  // The window hands every row to a method of its own, which gets the titled fields.
  int handed = 0;
  const TRowMethod method = [&handed](int, const TStringList&, const TStringList& fields, const TCSVConfig&, u16v) {
    handed = fields.Count();
    return true;
  };
  for (const bool withMethod : {false, true}) {
    SCOPED_TRACE(withMethod ? "with a row method" : "without");
    ResetPeak();
    TParsedTransactionList rows;
    ASSERT_EQ(ScanCSV(block, c, nullptr, &rows, {}, withMethod ? method : TRowMethod(), u"wide.csv"), 1);
    EXPECT_LE(PeakSinceReset(), rowBytes + rowBytes / 2) << "a place was kept for every field";
    EXPECT_EQ(rows[0]->Amount(), 4.50);
    EXPECT_EQ(FormatDateTime(u"yyyy-mm-dd", rows[0]->Date()), u"2024-01-02");
  }
  EXPECT_EQ(handed, 2);
}

// Titles far longer than any real one are told apart without being copied whole: equal ones
// (trimmed, without regard to case) still get their position appended, and only those.
TEST_F(EndlessLineTest, LongTitlesAreToldApartAsShortOnesAre) {
  const u16 base = u16(4095, u'y') + u"\U00010428" + u16(2000, u'z');  // a pair across 4096
  u16 upper = base;
  upper.replace(4095, 2, u"\U00010400");  // the same letter in capitals
  const u16 other = u16(4095, u'y') + u"\U00010428" + u16(1999, u'z') + u"q";  // as long, not equal
  const u16 longer = base + u"z";
  struct TCase {
    const char* Name;
    std::vector<u16> Titles;
    std::vector<u16> Expected;
  };
  const TCase cases[] = {
      {"equal but for case and blanks", {base, u"  " + upper + u" "}, {base, upper + u"1"}},
      {"as long but not equal", {base, other}, {base, other}},
      {"longer", {base, longer}, {base, longer}},
      {"three of a kind", {upper, base, u"x", base}, {upper, base + u"1", u"x", base + u"3"}},
  };
  for (const TCase& t : cases) {
    SCOPED_TRACE(t.Name);
    u16 text;
    for (const u16& title : t.Titles) text += (text.empty() ? u"" : u",") + title;
    TStringList lines;
    lines.Add(text);
    TCSVConfig c;
    GetNewCSVConfig(c);
    c.CFieldSeparator = u',';
    TStringList header;
    ASSERT_TRUE(GetHeader(lines, header, c));
    EXPECT_EQ(header.Items(), t.Expected);
  }
}

}  // namespace
}  // namespace moravex
