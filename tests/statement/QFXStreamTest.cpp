// A saved QFX file is encoded and written a chunk at a time while its lines are made. The file
// must hold exactly the bytes of its lines made as a list, joined by CR LF and encoded whole,
// whatever the encoding and wherever the chunks end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "OFXTestFixture.h"
#include "platform/Encoding.h"
#include "platform/File.h"
#include "platform/StringList.h"
#include "statement/OFXParser.h"
#include "statement/StatementConverter.h"

namespace moravex {
namespace {

constexpr int kRows = 8000;

struct EncodingCase {
  const char* name;
  const char16_t* item;  // output-encoding item of the save panel
  int codePage;
  // Names of Latin-1 letters only, but for characters of the page beyond them in a few rows:
  // most chunks hold nothing but units the page writes as bytes of the same value.
  bool latin1 = false;
};

void PrintTo(const EncodingCase& c, std::ostream* os) { *os << c.name; }

class QFXStreamTest : public testing::TConversionTest, public ::testing::WithParamInterface<EncodingCase> {
 protected:
  QFXStreamTest() : TConversionTest("moravex-stream") {}

  // Several thousand rows in a checking and a card account, so that the file spans many
  // chunks: repeated lines (numbered identifiers), markup, and names outside ASCII, among
  // them characters that the single-byte pages lack.
  static std::string Statement(bool latin1) {
    const char* const names[] = {"GROCERY <br>MARKET", "Caf\xC3\xA9 M\xC3\xBCller & Co", "CHECK 1001",
                                 "\xE6\x97\xA5\xE6\x9C\xAC SHOP", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D",
                                 "PLAIN PAYEE", "\xF0\x9F\x98\x80 EMOJI"};
    // Accented capitals and small letters, Latin-1 punctuation and no-break spaces; then an en
    // dash and the euro sign, and apart from them an "OE" ligature (U+0152, near Latin-1):
    // characters of the page beyond Latin-1, each alone in the chunk of its rows.
    const char* const latin1Names[] = {"GROCERY <br>MARKET", "Caf\xC3\xA9 M\xC3\xBCller & Co", "CHECK 1001",
                                       "\xC3\x80\xC3\x90\xC3\x9E \xC3\xA0\xC3\xB0\xC3\xBF \xC2\xA1\xC2\xBF\xC2\xAB\xC2\xBB \xC3\x9F",
                                       "PLAIN PAYEE", "\xC2\xA0NBSP\xC2\xA0\xC2\xB5", "DASH \xE2\x80\x93 \xE2\x82\xAC",
                                       "\xC5\x92UVRE"};
    std::string s = "Date,Description,Amount,Account\r\n";
    for (int i = 0; i < kRows; ++i) {
      const int day = 1 + (i / 40) % 28;
      s += "03/" + std::string(day < 10 ? "0" : "") + std::to_string(day) + "/2025,";
      if (latin1)
        s += latin1Names[i % 7 != 6 ? i % 6 : i < 200 ? 6 : (i >= 4000 && i < 4200) ? 7 : 5];
      else
        s += names[i % 7];
      s += ",";
      s.append(i % 2 == 0 ? "-" : "").append(std::to_string(10 + i % 4)).append(".25,");
      s += i % 5 == 0 ? "Visa Card" : "Checking";
      s += "\r\n";
    }
    return s;
  }

  // The file SaveOFXFile writes of the statement loaded, in the case's encoding.
  std::string Saved(const EncodingCase& c) {
    TQFXSaveOptions options;
    options.Encoding = c.item;
    options.INTUBID = u"3000";
    options.DeterministicReferences = true;
    const TQFXSaveResult saved = FConverter.SaveOFXFile(U((FDir / "out.qfx").string()), options);
    EXPECT_TRUE(saved.Saved) << saved.Error;
    return ReadFileBytes(FDir / "out.qfx");
  }

  // The same file as a list of lines, with the settings the save left, joined by CR LF and
  // encoded whole; Records counts its records.
  std::string AsList(const EncodingCase& c, int& Records) {
    TStringList lines;
    TOFXParser::AddOFXHeader(lines, u"3000");
    Records = 0;
    const uint8_t bankTypes[] = {ACCOUNT_TYPE_UNKNOWN,    ACCOUNT_TYPE_CHEQUING, ACCOUNT_TYPE_SAVING,
                                 ACCOUNT_TYPE_CREDITLINE, ACCOUNT_TYPE_CASH,     ACCOUNT_TYPE_ASSET,
                                 ACCOUNT_TYPE_LIABILITY,  ACCOUNT_TYPE_INVESTMENT};
    const uint8_t cardTypes[] = {ACCOUNT_TYPE_CREDITCARD};
    FConverter.PrepareOFXAccountType(lines, bankTypes, Records);
    FConverter.PrepareOFXAccountType(lines, cardTypes, Records);
    TOFXParser::AddOFXFooter(lines);
    return BomOf(c.codePage) + EncodeText(lines.Text(u"\r\n"), c.codePage);
  }
};

TEST_P(QFXStreamTest, ChunkedFileIsTheListOfLinesEncodedWhole) {
  const EncodingCase& c = GetParam();
  ASSERT_EQ(FConverter.ShowCSVFile(Write("statement.csv", Statement(c.latin1)), TLoadOptions{}), kRows);
  const std::string bytes = Saved(c);
  int records = 0;
  const std::string expected = AsList(c, records);
  EXPECT_EQ(records, kRows);
  ASSERT_GT(expected.size(), 1000000u);  // a few chunks
  EXPECT_TRUE(bytes == expected) << "sizes " << bytes.size() << " and " << expected.size();
  bool repeats = false;
  for (const std::string& id : testing::TagValues(bytes, "<FITID>")) repeats = repeats || id.ends_with("-2");
  EXPECT_TRUE(repeats);
}

// The writer puts a record's bytes straight into the file when the page writes each of its
// units as itself, and makes the other records as text to be encoded: both roads must give the
// bytes of the list, on the texts that could tell them apart. Each text is a payee, a memo, a
// bank reference and a check number in turn; the file is written with and without closing tags.
TEST_P(QFXStreamTest, RecordsPutAsBytesAreTheListsForEveryText) {
  const EncodingCase& c = GetParam();
  std::vector<std::string> texts = {
      "", " ", "<br>", "<b>BOLD</b> SHOP", "A<BR>B<br/>C", "<<X>>", "&", "&amp; &lt; &gt;", "AT&T < > & ;",
      " &LEADING AND TRAILING& ", "\"QUOTED\" NAME", "\tTAB\tINSIDE ", "\xC2\x85NEL\xC2\x9F C1\xC2\x80",
      "\x7F" "DEL", "\xC5\x92UVRE", "\xE2\x82\xAC 5 \xE2\x80\x93", "\xF0\x9F\x98\x80 EMOJI",
      // Cut at the name's and the memo's limits, an "&" or a blank at the cut.
      std::string(31, 'A') + "&B" + std::string(40, 'C'), std::string(31, 'N') + " &" + std::string(30, 'D'),
      std::string(59, 'E') + "&&&&&&&&" + std::string(10, 'F'), std::string(62, 'M') + "&Z" + std::string(10, 'z'),
      std::string(62, 'M') + "<>" + std::string(10, 'z'), std::string(40, '&'),
      std::string(120, 'x') + " \xC3\xA9 " + std::string(200, 'y'), "   " + std::string(70, 'W') + "   "};
  // Every Latin-1 letter and sign, a few to a text.
  for (unsigned u = 0xA0; u < 0x100; u += 12) {
    std::string t = "L1 ";
    for (unsigned v = u; v < std::min(u + 12, 0x100u); ++v) {
      t += static_cast<char>(0xC0 | (v >> 6));
      t += static_cast<char>(0x80 | (v & 0x3F));
      if (v % 3 == 0) t += "&";
    }
    texts.push_back(t);
  }
  const char* const checks[] = {"", "1001", "<12>", "12&3", "\xC3\xA9" "7"};
  const auto quoted = [](const std::string& t) {
    std::string q = "\"";
    for (char ch : t) q += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    return q + "\"";
  };
  // A record made as text sends the records after it that way until its chunk is written: the
  // rows go ASCII first, then Latin-1, then beyond, so that the first record of each kind meets
  // the straight road in every encoding.
  const auto kind = [](const std::string& row) {
    int k = 0;
    for (unsigned char ch : row) k = std::max(k, ch < 0x80 ? 0 : ch == 0xC2 || ch == 0xC3 ? 1 : ch >= 0xC4 ? 2 : k);
    return k;
  };
  std::vector<std::string> csvRows;
  const size_t n = texts.size();
  for (size_t i = 0; i < 3 * n; ++i) {
    csvRows.push_back("03/" + std::to_string(10 + i % 3) + "/2025," + quoted(checks[i % 5]) + "," +
                      quoted(texts[i % n]) + "," + quoted(texts[(i + 1) % n]) + "," + (i % 2 ? "-" : "") +
                      std::to_string(1 + i) + ".5" + std::to_string(i % 10) + "," + quoted(i % 3 == 0 ? texts[(i + 2) % n] : "") + "\r\n");
  }
  std::stable_sort(csvRows.begin(), csvRows.end(),
                   [&kind](const std::string& a, const std::string& b) { return kind(a) < kind(b); });
  std::string csv = "Date,Check No.,Payee,Memo,Amount,Ref\r\n";
  for (const std::string& row : csvRows) csv += row;
  const int rows = FConverter.ShowCSVFile(Write("texts.csv", csv), TLoadOptions{});
  ASSERT_EQ(rows, static_cast<int>(3 * n));
  for (const bool closeAll : {false, true}) {
    SCOPED_TRACE(closeAll ? "closing tags" : "no closing tags");
    TOFXParser::SetCloseAllTags(closeAll);
    const std::string bytes = Saved(c);
    int records = 0;
    const std::string expected = AsList(c, records);
    EXPECT_EQ(records, rows);
    EXPECT_EQ(bytes, expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Encodings, QFXStreamTest,
                         ::testing::Values(EncodingCase{"WesternAnsi", u"Western (ANSI)", CP_ANSI},
                                           EncodingCase{"WesternAnsiLatin1", u"Western (ANSI)", CP_ANSI, true},
                                           EncodingCase{"Western", u"Western", CP_ANSI},
                                           EncodingCase{"Utf8", u"UTF8", CP_UTF8},
                                           EncodingCase{"Utf8Latin1", u"UTF8", CP_UTF8, true},
                                           EncodingCase{"Japanese", u"Japanese", 932},
                                           EncodingCase{"Hebrew", u"Hebrew", 1255}),
                         [](const ::testing::TestParamInfo<EncodingCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace moravex
