// A statement read from a file is prepared and detected in a block of lines; text rendered from
// a workbook (and the older callers) go through a list of strings. Both must give the same
// lines and the same layout, whatever the file holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ProgramState.h"
#include "TestSettings.h"
#include "platform/Encoding.h"
#include "platform/File.h"
#include "platform/FormatSettings.h"
#include "statement/CSVDetect.h"
#include "statement/StatementConverter.h"
#include "statement/StatementLines.h"

namespace moravex {
namespace {

// The result of one road: the prepared lines and the detected layout, compared whole by the
// defaulted equality so that any difference in either part fails the test.
struct TPrepared {
  std::vector<u16> Lines;
  std::vector<u16> Layout;  // the roles, then separator, start line, header and review flags

  bool operator==(const TPrepared&) const = default;
};

// Flattens the detected configuration into strings in a fixed order (the role strings, then
// separator, start line, header and review flags), so that one vector comparison checks every part
// of the layout.
std::vector<u16> Layout(const TCSVConfig& c) {
  TStringList roles;
  GetConfigStrings(c, roles);
  std::vector<u16> layout = roles.Items();
  layout.push_back(u16(1, c.CFieldSeparator));
  layout.push_back(IntToStr(c.StartLine));
  layout.push_back(c.CHasHeader ? u"header" : u"no header");
  layout.push_back(c.ReadyWithoutReview ? u"ready" : u"review");
  return layout;
}

// Resets the program state first so that state left by an earlier run cannot shape this one, then
// decodes the bytes as UTF-8 into a string list, prepares that list in place and detects with
// m/d/y date order.
TPrepared ThroughList(const std::string& bytes, bool txt) {
  testing::ResetProgramState();
  TStringList lines;
  DecodeLines(bytes, CP_UTF8, lines);
  PrepareLines(lines, txt);
  TCSVConfig c;
  DetectCSVConfig(lines, u"m/d/y", c);
  return {lines.Items(), Layout(c)};
}

// Follows the same steps as ThroughList, but PrepareLines takes the decoded block by move and
// returns the prepared block, so only the returned block is read afterwards.
TPrepared ThroughBlock(const std::string& bytes, bool txt) {
  testing::ResetProgramState();
  TLineBlock read;
  DecodeLines(bytes, CP_UTF8, read);
  const TLineBlock lines = PrepareLines(std::move(read), txt);
  TCSVConfig c;
  DetectCSVConfig(lines, u"m/d/y", c);
  return {lines.Lines(), Layout(c)};
}

class PreparedBlockTest : public ::testing::Test {
 protected:
  // Fixed US conventions, so that both roads read numbers and dates the same way whatever the
  // machine's settings.
  void SetUp() override { FScope = std::make_unique<TFormatSettingsScope>(testing::UsSettings()); }
  void TearDown() override {
    FScope.reset();
    // Resets the state the roads leave behind, so that later tests start from the same state.
    testing::ResetProgramState();
  }
  std::unique_ptr<TFormatSettingsScope> FScope;
};

// Rows past the first thousand lines: the body search and the content guess read there.
std::string LongStatement(const std::string& aroundLine1000) {
  std::string s = "Bank of Nowhere\nStatement\n\n";
  for (int i = 0; i < 999; ++i) s += "Opening balance 5\n";
  s += aroundLine1000;
  s += "Date,Description,Amount\n";
  // Days cycle from 1 to 9 with a leading zero, so every date is valid; i = 10, for example, gives
  // 01/02/2024,SHOP 10,-4.50.
  for (int i = 0; i < 30; ++i) s += "01/0" + std::to_string(1 + i % 9) + "/2024,SHOP " + std::to_string(i) + ",-4.50\n";
  return s;
}

TEST_F(PreparedBlockTest, ListAndBlockGiveTheSameLinesAndLayout) {
  const struct {
    const char* what;
    std::string bytes;
    bool txt;
  } cases[] = {
      {"empty", "", false},
      {"blank lines only", "\n  \n\t\n", false},
      {"leading blank lines, then a table",
       "\n \r\nDate,Memo,Amount\r\n01/02/2024,COFFEE,-3.50\r\n\r\n01/03/2024,PAY,100\r\n", false},
      {"rows quoted whole and a memo over two lines",
       "\"Date,Memo,Amount\"\n\"01/02/2024,\"\"A, B\"\",-1\"\n01/03/2024,\"two\nlines\",-2\n", false},
      {"a stray quote no line closes", "Date,Memo,Amount\n01/02/2024,\"open,-1\n01/03/2024,ok,-2\n", false},
      {"quoted memos that close on their line", "Date,Memo,Amount\n01/02/2024,\"A, B\",-1\n01/03/2024,\"C \"\"D\"\"\",-2\n", false},
      {"one row quoted whole among closed quotes",
       "Date,Amount,Memo\n01/02/2024,-1,\"A, B\"\n\"01/03/2024,-2,\"\"C, D\"\"\"\n", false},
      {"the last line leaves a quote open", "Date,Memo,Amount\n01/02/2024,\"A, B\",-1\n01/03/2024,\"open,-2\n", false},
      {"aligned text", "Date      Memo        Amount\n01/02/2024  COFFEE  $ -3.50\n01/03/2024\tTAB\t5\n", true},
      {"letters beyond ASCII", "Datum;Omschrijving;Bedrag\n02-01-2024;Caf\xC3\xA9 \xE2\x82\xAC;-3,50\n", false},
      {"the table past line 1000", LongStatement(""), false},
      {"skipped lines around line 1000", LongStatement("\nTotal: 5\n\n"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The list road is the reference: the block road must match it in both the lines and the
    // layout.
    EXPECT_EQ(ThroughBlock(c.bytes, c.txt), ThroughList(c.bytes, c.txt));
  }
}

TEST_F(PreparedBlockTest, StatementFixturesGiveTheSameLinesAndLayout) {
  int files = 0;
  // Only .csv and .txt fixtures are read, and a .txt file is prepared as text on both roads.
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(MORAVEX_FIXTURES) / "statements")) {
    const std::string ext = entry.path().extension().string();
    if (ext != ".csv" && ext != ".txt") continue;
    SCOPED_TRACE(entry.path().filename().string());
    const std::string bytes = ReadFileBytes(entry.path());
    EXPECT_EQ(ThroughBlock(bytes, ext == ".txt"), ThroughList(bytes, ext == ".txt"));
    ++files;
  }
  // Fails when the directory holds no matching file, so the test cannot pass without comparing
  // anything.
  EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace moravex
