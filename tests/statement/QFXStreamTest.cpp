// A saved QFX file is encoded and written a chunk at a time while its lines are made. The file
// must hold exactly the bytes of its lines made as a list, joined by CR LF and encoded whole,
// whatever the encoding and wherever the chunks end.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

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
};

void PrintTo(const EncodingCase& c, std::ostream* os) { *os << c.name; }

class QFXStreamTest : public testing::TConversionTest, public ::testing::WithParamInterface<EncodingCase> {
 protected:
  QFXStreamTest() : TConversionTest("moravex-stream") {}

  // Several thousand rows in a checking and a card account, so that the file spans many
  // chunks: repeated lines (numbered identifiers), markup, and names outside ASCII, among
  // them characters that the single-byte pages lack.
  static std::string Statement() {
    const char* const names[] = {"GROCERY <br>MARKET", "Caf\xC3\xA9 M\xC3\xBCller & Co", "CHECK 1001",
                                 "\xE6\x97\xA5\xE6\x9C\xAC SHOP", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D",
                                 "PLAIN PAYEE", "\xF0\x9F\x98\x80 EMOJI"};
    std::string s = "Date,Description,Amount,Account\r\n";
    for (int i = 0; i < kRows; ++i) {
      const int day = 1 + (i / 40) % 28;
      s += "03/" + std::string(day < 10 ? "0" : "") + std::to_string(day) + "/2025,";
      s += names[i % 7];
      s += ",";
      s += (i % 2 == 0 ? "-" : "") + std::to_string(10 + i % 4) + ".25,";
      s += i % 5 == 0 ? "Visa Card" : "Checking";
      s += "\r\n";
    }
    return s;
  }
};

TEST_P(QFXStreamTest, ChunkedFileIsTheListOfLinesEncodedWhole) {
  const EncodingCase& c = GetParam();
  ASSERT_EQ(FConverter.ShowCSVFile(Write("statement.csv", Statement()), TLoadOptions{}), kRows);
  TQFXSaveOptions options;
  options.Encoding = c.item;
  options.INTUBID = u"3000";
  options.DeterministicReferences = true;
  const TQFXSaveResult saved = FConverter.SaveOFXFile(U((FDir / "out.qfx").string()), options);
  ASSERT_TRUE(saved.Saved) << saved.Error;
  const std::string bytes = ReadFileBytes(FDir / "out.qfx");

  // The same file as a list, with the settings the save left.
  TStringList lines;
  TOFXParser::AddOFXHeader(lines, u"3000");
  int counter = 0;
  const uint8_t bankTypes[] = {ACCOUNT_TYPE_UNKNOWN,    ACCOUNT_TYPE_CHEQUING, ACCOUNT_TYPE_SAVING,
                               ACCOUNT_TYPE_CREDITLINE, ACCOUNT_TYPE_CASH,     ACCOUNT_TYPE_ASSET,
                               ACCOUNT_TYPE_LIABILITY,  ACCOUNT_TYPE_INVESTMENT};
  const uint8_t cardTypes[] = {ACCOUNT_TYPE_CREDITCARD};
  FConverter.PrepareOFXAccountType(lines, bankTypes, counter);
  FConverter.PrepareOFXAccountType(lines, cardTypes, counter);
  TOFXParser::AddOFXFooter(lines);
  EXPECT_EQ(counter, kRows);
  const std::string expected = BomOf(c.codePage) + EncodeText(lines.Text(u"\r\n"), c.codePage);
  ASSERT_GT(expected.size(), 1000000u);  // a few chunks
  EXPECT_TRUE(bytes == expected) << "sizes " << bytes.size() << " and " << expected.size();
  bool repeats = false;
  for (const std::string& id : testing::TagValues(bytes, "<FITID>")) repeats = repeats || id.ends_with("-2");
  EXPECT_TRUE(repeats);
}

INSTANTIATE_TEST_SUITE_P(Encodings, QFXStreamTest,
                         ::testing::Values(EncodingCase{"WesternAnsi", u"Western (ANSI)", CP_ANSI},
                                           EncodingCase{"Western", u"Western", CP_ANSI},
                                           EncodingCase{"Utf8", u"UTF8", CP_UTF8},
                                           EncodingCase{"Japanese", u"Japanese", 932},
                                           EncodingCase{"Hebrew", u"Hebrew", 1255}),
                         [](const ::testing::TestParamInfo<EncodingCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace moravex
