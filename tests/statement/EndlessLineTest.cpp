// Detection over lines that never end: a line of many thousands of fields, a title of thousands of
// units. What such a line costs the detection is bounded by the line, not by its fields times
// the phrase tables.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "LargestAllocation.h"
#include "ProgramState.h"
#include "TestSettings.h"
#include "TestText.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "statement/CSVConfig.h"
#include "statement/CSVDetect.h"

namespace moravex {
namespace {

using testing::gLargestAllocation;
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

}  // namespace
}  // namespace moravex
