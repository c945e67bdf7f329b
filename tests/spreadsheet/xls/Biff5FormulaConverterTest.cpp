// The older formats' formula tokens rewritten to BIFF8: the token layouts that change, the
// tokens removed, string constants in their code page, array constants, the XTIs of 3-D
// references, and the ways a damaged token array fails.
#include <cctype>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "spreadsheet/core/XlsMessages.h"
#include "spreadsheet/xls/Biff5FormulaConverter.h"
#include "spreadsheet/xls/ExternSheetList.h"
#include "SpreadsheetErrorCodes.h"

namespace moravex {
namespace {

using testing::ReaderErrorCode;
using Bytes = std::vector<uint8_t>;

// A record whose token count word is at 0 and whose tokens follow it, then its array
// values.
Bytes RecordBody(const Bytes& tokens, const Bytes& extra) {
  // Count word low byte first: 8 tokens give {0x08, 0x00}.
  Bytes body{static_cast<uint8_t>(tokens.size() & 0xFF), static_cast<uint8_t>(tokens.size() >> 8)};
  body.insert(body.end(), tokens.begin(), tokens.end());
  body.insert(body.end(), extra.begin(), extra.end());
  return body;
}

struct TTokenCase {
  const char* Name;
  // Excel version of the source tokens; the cases use 2 to 5.
  int32_t Version;
  Bytes Tokens;
  Bytes Extra;
  Bytes Expected;       // converted tokens
  Bytes ExpectedExtra;  // converted array values
  // Code page the string constants are read in; 1251 gives a two-byte character form, as in the
  // code page 1251 case.
  int32_t CodePage = 1252;
  // Turns plain Excel 2-4 references into 3-D references on the first sheet.
  bool ThreeD = false;
  // With 2 the string bytes are copied as they are, as in the Pocket Excel case.
  int32_t StringForm = 1;
};

const Bytes kOne{0x01, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F};  // array value: the number 1.0

// Each case lists name, version, tokens, array values, the expected tokens and values, then
// optional code page, 3-D flag and string form.
std::vector<TTokenCase> TokenCases() {
  return {
      {"relative A1 plus 1", 5, {0x44, 0x00, 0xC0, 0x00, 0x1E, 0x01, 0x00, 0x03}, {},
       {0x44, 0x00, 0x00, 0x00, 0xC0, 0x1E, 0x01, 0x00, 0x03}, {}},
      {"absolute $C$5, column byte kept", 5, {0x24, 0x04, 0x00, 0x02}, {}, {0x24, 0x04, 0x00, 0x02, 0x00}, {}},
      {"A1:A16384 reaches the last BIFF8 row", 5, {0x25, 0x00, 0x00, 0xFF, 0x3F, 0x00, 0x00}, {},
       {0x25, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00}, {}},
      {"area flags come from each row word", 5, {0x65, 0x01, 0x80, 0x02, 0x40, 0x01, 0x03}, {},
       {0x65, 0x01, 0x00, 0x02, 0x00, 0x01, 0x80, 0x03, 0x40}, {}},
      {"string constant", 5, {0x17, 0x03, 'a', 'b', 'c'}, {}, {0x17, 0x03, 0x00, 'a', 'b', 'c'}, {}},
      {"string constant in code page 1251", 5, {0x17, 0x01, 0xC0}, {}, {0x17, 0x01, 0x01, 0x10, 0x04}, {}, 1251},
      {"Pocket Excel 2 strings are BIFF8 already", 5, {0x17, 0x01, 0x01, 0x10, 0x04}, {},
       {0x17, 0x01, 0x01, 0x10, 0x04}, {}, 1252, false, 2},
      {"IF loses its tAttr If and Goto", 5,
       {0x44, 0x00, 0xC0, 0x00, 0x19, 0x02, 0x07, 0x00, 0x1E, 0x01, 0x00, 0x19, 0x08, 0x0B, 0x00, 0x1E, 0x02, 0x00,
        0x19, 0x08, 0x03, 0x00, 0x42, 0x03, 0x01, 0x00},
       {},
       {0x44, 0x00, 0x00, 0x00, 0xC0, 0x1E, 0x01, 0x00, 0x1E, 0x02, 0x00, 0x42, 0x03, 0x01, 0x00}, {}},
      {"CHOOSE loses its jump table", 5,
       {0x1E, 0x01, 0x00, 0x19, 0x04, 0x01, 0x00, 0x06, 0x00, 0x09, 0x00, 0x1E, 0x05, 0x00}, {},
       {0x1E, 0x01, 0x00, 0x1E, 0x05, 0x00}, {}},
      {"tAttr Sum kept", 5, {0x44, 0x00, 0xC0, 0x00, 0x19, 0x10, 0x00, 0x00}, {},
       {0x44, 0x00, 0x00, 0x00, 0xC0, 0x19, 0x10, 0x00, 0x00}, {}},
      {"Excel 3 tAttr Space removed", 3, {0x1E, 0x01, 0x00, 0x19, 0x40, 0x00, 0x01}, {}, {0x1E, 0x01, 0x00}, {}},
      {"Excel 2 tAttr Sum widened", 2, {0x19, 0x10, 0x00}, {}, {0x19, 0x10, 0x00, 0x00}, {}},
      {"Excel 2 function number widened", 2, {0x21, 0x18}, {}, {0x21, 0x18, 0x00}, {}},
      {"Excel 3 variable function widened", 3, {0x42, 0x02, 0x04}, {}, {0x42, 0x02, 0x04, 0x00}, {}},
      {"Excel 4 function copied", 4, {0x41, 0x18, 0x00}, {}, {0x41, 0x18, 0x00}, {}},
      {"Excel 2 tExp column widened", 2, {0x01, 0x03, 0x00, 0x02}, {}, {0x01, 0x03, 0x00, 0x02, 0x00}, {}},
      {"tMemFunc and tMemArea removed, their expression kept", 5,
       {0x29, 0x07, 0x00, 0x26, 0, 0, 0, 0, 0x07, 0x00, 0x1E, 0x01, 0x00}, {}, {0x1E, 0x01, 0x00}, {}},
      {"number, error and Boolean copied", 5,
       {0x1F, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0x1C, 0x07, 0x1D, 0x01}, {},
       {0x1F, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0x1C, 0x07, 0x1D, 0x01}, {}},
      {"reference error and area error widened", 5, {0x2A, 1, 2, 3, 0x2B, 1, 2, 3, 4, 5, 6}, {},
       {0x2A, 0, 0, 0, 0, 0x2B, 0, 0, 0, 0, 0, 0, 0, 0}, {}},
      {"defined name", 5, {0x23, 0x02, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {}, {0x23, 0x02, 0x00, 0x00, 0x00},
       {}},
      {"array {1,\"x\"} stores its sizes less one", 5, {0x60, 0, 0, 0, 0, 0, 0, 0},
       [] {
         // The size bytes 0x02 0x01 0x00 come out below as 0x01 0x00 0x00, and the string value
         // gains two bytes before its character.
         Bytes v{0x02, 0x01, 0x00};
         v.insert(v.end(), kOne.begin(), kOne.end());
         v.insert(v.end(), {0x02, 0x01, 'x'});
         return v;
       }(),
       {0x60, 0, 0, 0, 0, 0, 0, 0},
       [] {
         Bytes v{0x01, 0x00, 0x00};
         v.insert(v.end(), kOne.begin(), kOne.end());
         v.insert(v.end(), {0x02, 0x01, 0x00, 0x00, 'x'});
         return v;
       }()},
      {"two arrays take their values in turn", 5, {0x60, 0, 0, 0, 0, 0, 0, 0, 0x60, 0, 0, 0, 0, 0, 0, 0},
       {0x01, 0x01, 0x00, 0x02, 0x00, 0x01, 0x01, 0x00, 0x02, 0x01, 'y'},
       {0x60, 0, 0, 0, 0, 0, 0, 0, 0x60, 0, 0, 0, 0, 0, 0, 0},
       {0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x01, 0x00, 0x00, 'y'}},
      {"Excel 2-4 references as 3-D on the first sheet", 4, {0x24, 0x00, 0xC0, 0x01}, {},
       {0x3A, 0x00, 0x00, 0x00, 0x00, 0x01, 0xC0}, {}, 1252, true},
      {"foreign 3-D reference becomes an error", 5,
       {0x3A, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x00, 0x01, 0x00, 0x02, 0x00, 0x03}, {},
       {0x3C, 0x00, 0x00, 0x02, 0x00, 0x03, 0x00}, {}},
  };
}

// Copies the case's settings into a source whose ExternSheets points at the caller's list, so that
// list must stay alive while the source is in use.
TBiff5FormulaSource SourceOf(const TTokenCase& c, TExternSheetList& sheets) {
  TBiff5FormulaSource source;
  source.ExternSheets = &sheets;
  source.Version = c.Version;
  source.CodePage = TVadEncoding{c.CodePage};
  source.ThreeD = c.ThreeD;
  source.StringForm = c.StringForm;
  return source;
}

class TokenConversion : public ::testing::TestWithParam<TTokenCase> {};

// The whole body is compared, so the rewritten count word and the array values are checked as well
// as the tokens.
TEST_P(TokenConversion, RewritesTheTokensAndTheirCount) {
  const TTokenCase& c = GetParam();
  TExternSheetList sheets;
  const TBiff5FormulaSource source = SourceOf(c, sheets);
  const Bytes result = TBiff5FormulaConverter::ConvertRecordBody(RecordBody(c.Tokens, c.Extra), 0, 2, source);
  EXPECT_EQ(result, RecordBody(c.Expected, c.ExpectedExtra));
}

// Builds each test name from the case name's letters and digits only, since gtest parameter names
// allow no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(Biff5Formulas, TokenConversion, ::testing::ValuesIn(TokenCases()),
                         [](const auto& info) {
                           std::string name;
                           for (const char* p = info.param.Name; *p != 0; ++p)
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           return name;
                         });

// One converter kept for a whole sheet: each record comes out as on its own, nothing of the
// record before left in its token arrays or in the result array it writes into.
TEST(Biff5FormulaConverter, OneConverterServesRecordAfterRecord) {
  TBiff5FormulaConverter converter;
  // Starts 40 bytes long and filled with 0xEE, so any byte left from the fill or from a longer
  // earlier result would fail the comparison.
  Bytes result(40, 0xEE);
  for (const TTokenCase& c : TokenCases()) {
    SCOPED_TRACE(c.Name);
    // A fresh sheet list for each record while the converter itself is reused.
    TExternSheetList sheets;
    converter.ConvertRecordBodyInto(RecordBody(c.Tokens, c.Extra), 0, 2, SourceOf(c, sheets), result);
    EXPECT_EQ(result, RecordBody(c.Expected, c.ExpectedExtra));
  }
}

// The record keeps the bytes before its tokens; the count word gives the new token length.
TEST(Biff5FormulaConverter, KeepsTheRecordHeadAndCountsTheNewTokens) {
  TExternSheetList sheets;
  TBiff5FormulaSource source;
  source.ExternSheets = &sheets;
  // Two head bytes, the count word at 2 and tokens at 4: the relative reference grows from 4 to 5
  // bytes, so the count goes from 8 to 9 and the head stays.
  const Bytes formula{0xAA, 0xBB, 0x08, 0x00, 0x44, 0x00, 0xC0, 0x00, 0x1E, 0x01, 0x00, 0x03};
  const Bytes result = TBiff5FormulaConverter::ConvertRecordBody(formula, 2, 4, source);
  EXPECT_EQ(result, (Bytes{0xAA, 0xBB, 0x09, 0x00, 0x44, 0x00, 0x00, 0x00, 0xC0, 0x1E, 0x01, 0x00, 0x03}));
}

TEST(Biff5FormulaConverter, GivesEachSheetRangeOneXtiInOrderOfFirstUse) {
  // tRef3d of this workbook (ixals -1) to sheets first..last.
  auto ref3d = [](uint8_t first, uint8_t last) {
    return Bytes{0x3A, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, first, 0x00, last, 0x00, 0x00, 0xC0, 0x00};
  };
  Bytes tokens;
  // Ranges 2-3, 0-0, 2-3 and 1-1 give XTIs 0, 1, 0 and 2: the repeated range reuses its first XTI,
  // leaving three entries.
  for (auto [first, last] : {std::pair{2, 3}, {0, 0}, {2, 3}, {1, 1}}) {
    const Bytes t = ref3d(static_cast<uint8_t>(first), static_cast<uint8_t>(last));
    tokens.insert(tokens.end(), t.begin(), t.end());
  }
  TExternSheetList sheets;
  TBiff5FormulaSource source;
  source.ExternSheets = &sheets;
  const Bytes result = TBiff5FormulaConverter::ConvertRecordBody(RecordBody(tokens, {}), 0, 2, source);
  // Each converted reference is 7 bytes after the 2-byte count word.
  ASSERT_EQ(result.size(), 2u + 4 * 7);
  std::vector<int> xtis;
  // The XTI is the little-endian word right after each token byte.
  for (size_t at = 2; at < result.size(); at += 7) xtis.push_back(result[at + 1] | (result[at + 2] << 8));
  EXPECT_EQ(xtis, (std::vector<int>{0, 1, 0, 2}));
  EXPECT_EQ(sheets.Count(), 3);
  // Entry 1 is the sheet 0 to 0 range, the second range met.
  EXPECT_TRUE(sheets.Entry(1).LocalEquals(0, 0));
}

// Inside an Excel 2-4 external-sheet bracket, a reference goes to the named file's sheet
// and a name of this file's own sheet becomes an external name.
TEST(Biff5FormulaConverter, ResolvesExcel4ExternalSheets) {
  // Entry 1 names an external file and entry 2 is this file, as the tSheet comments below say.
  TExternSheetInFileList inFile;
  inFile.Add(u"\x01" u"C:\\books\\Rates.xls");
  inFile.Add(u"\x02");
  TExternSheetList sheets;
  TBiff5FormulaSource source;
  source.ExternSheets = &sheets;
  source.InFileSheets = &inFile;
  source.Version = 4;
  const Bytes sheet1{0x1A, 0, 0, 0, 0, 0, 0, 0x01, 0, 0, 0};  // tSheet: external sheet 1 (the file)
  const Bytes sheet2{0x1A, 0, 0, 0, 0, 0, 0, 0x02, 0, 0, 0};  // external sheet 2 (this file)
  const Bytes end{0x1B, 0, 0, 0, 0};
  Bytes tokens = sheet1;
  tokens.insert(tokens.end(), {0x24, 0x00, 0xC0, 0x00});
  tokens.insert(tokens.end(), end.begin(), end.end());
  tokens.insert(tokens.end(), sheet2.begin(), sheet2.end());
  tokens.insert(tokens.end(), {0x23, 0x05, 0x00, 0, 0, 0, 0, 0, 0, 0, 0});
  tokens.insert(tokens.end(), end.begin(), end.end());
  // The trailing token after the second bracket is copied unchanged.
  tokens.push_back(0x03);
  const Bytes result = TBiff5FormulaConverter::ConvertRecordBody(RecordBody(tokens, {}), 0, 2, source);
  EXPECT_EQ(result, RecordBody({0x3A, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x39, 0x01, 0x00, 0x05, 0x00, 0x00, 0x00,
                                0x03},
                               {}));
  // The external file gets entry 0 and this file's sheet entry 1, in order of first use.
  ASSERT_EQ(sheets.Count(), 2);
  EXPECT_TRUE(sheets.Entry(0).ExtEquals(u"C:\\books\\rates.xls", u"Rates", u"RATES"));
  EXPECT_TRUE(sheets.Entry(1).LocalEquals(0, 0));
}

struct TDamagedCase {
  const char* Name;
  Bytes Body;  // count word at 0, tokens at 2
  // Expected code from ReaderErrorCode: 0x0A in the unknown token and value type cases, 0x0E where
  // a count or length runs past the bytes.
  int Error;
};

TEST(Biff5FormulaConverter, RefusesUnknownAndDamagedTokens) {
  const std::vector<TDamagedCase> cases{
      {"token 0x18", RecordBody({0x1E, 0x01, 0x00, 0x18}, {}), 0x0A},
      {"token 0x00", RecordBody({0x00}, {}), 0x0A},
      {"array value of type 3", RecordBody({0x20, 0, 0, 0, 0, 0, 0, 0}, {0x01, 0x01, 0x00, 0x03}), 0x0A},
      {"reference cut by the token count", RecordBody({0x24, 0x00, 0x00}, {0x00}), 0x0E},
      {"string longer than the tokens", RecordBody({0x17, 0x09, 'a'}, {}), 0x0E},
      {"choose table past the tokens", RecordBody({0x19, 0x04, 0x7F, 0x00}, {}), 0x0E},
      {"token count past the body", Bytes{0x09, 0x00, 0x1E, 0x01}, 0x0E},
      {"count word outside the body", Bytes{0x09}, 0x0E},
      {"array without values", RecordBody({0x20, 0, 0, 0, 0, 0, 0, 0}, {}), 0x0E},
      {"array values cut short", RecordBody({0x20, 0, 0, 0, 0, 0, 0, 0}, {0x02, 0x01, 0x00, 0x01, 0, 0}), 0x0E},
      {"array string cut short", RecordBody({0x20, 0, 0, 0, 0, 0, 0, 0}, {0x01, 0x01, 0x00, 0x02, 0x05, 'a'}), 0x0E},
      {"array of no rows", RecordBody({0x20, 0, 0, 0, 0, 0, 0, 0}, {0x01, 0x00, 0x00}), 0x0E},
  };
  // Each case gets its own sheet list; ReaderErrorCode runs the conversion and returns the code of
  // the reader error it raises.
  for (const TDamagedCase& c : cases) {
    TExternSheetList sheets;
    TBiff5FormulaSource source;
    source.ExternSheets = &sheets;
    EXPECT_EQ(ReaderErrorCode([&] { TBiff5FormulaConverter::ConvertRecordBody(c.Body, 0, 2, source); }), c.Error)
        << c.Name;
  }
}

}  // namespace
}  // namespace moravex
