// The byte readings of plain attribute and value texts must give what the general
// conversions give for the same text decoded, or refuse it: a text one of them reads
// otherwise would change a cell. The oracle is the general conversion itself.
#include "spreadsheet/xlsx/XlsxPlainValues.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <exception>
#include <string>

#include "platform/Encoding.h"
#include "spreadsheet/core/CellAddress.h"
#include "spreadsheet/core/CellValueConvert.h"
#include "spreadsheet/core/NumberConvert.h"

namespace moravex {
namespace {

using namespace XlsxPlainValues;

u16 Wide(const std::string& s) { return DecodeBytes(s, CP_UTF8); }

// Texts met in sheets, and texts at the edges of each plain form.
const std::string kTexts[] = {
    "0", "7", "42005", "-139.88", "2195.17", "12.8", "0.1", "-0.5", "007", "1.50", "123456789012345",
    "1234567890123456", "999999999999999999", "9999999999999999999", "0.000000000000001", "-0", "-0.0",
    "", "-", ".", "1.", ".5", "1..2", "1.2.3", "+1", " 1", "1 ", "1e5", "1E+2", "1,5", "0x10", "$1F",
    "\xD9\xA1", "1\xC3\xA9", "true", "false", "on", "off", "TRUE", "False", "1.0", "A1", "B2", "XFD9",
    "XFE1", "ZZZ1", "AB", "b2", "$A$1", "A$1", "ABCD1", "A 1", "\xC3\x89" "1"};

TEST(XlsxPlainValues, DigitsReadAsTheIntegerConversion) {
  int accepted = 0;
  for (const std::string& text : kTexts) {
    int64_t plain = -1;
    if (!TryDigits(text, plain)) continue;
    ++accepted;
    EXPECT_EQ(plain, Convert::ToInt64(Wide(text))) << text;
  }
  EXPECT_GE(accepted, 5);
  int64_t v = 0;
  EXPECT_TRUE(TryDigits("999999999999999999", v));
  EXPECT_FALSE(TryDigits("9999999999999999999", v));  // 19 digits may overflow: the general path decides
}

TEST(XlsxPlainValues, DecimalsReadAsTheNumberConversionToTheBit) {
  int accepted = 0;
  for (const std::string& text : kTexts) {
    double plain = 0;
    if (!TryDecimal(text, plain)) continue;
    ++accepted;
    EXPECT_EQ(std::bit_cast<uint64_t>(plain), std::bit_cast<uint64_t>(Convert::ToDouble(Wide(text), false))) << text;
  }
  EXPECT_GE(accepted, 10);
  double d = 0;
  for (const char* refused : {"1e5", " 1", "1.", ".5", "+1", "1234567890123456"})
    EXPECT_FALSE(TryDecimal(refused, d)) << refused;
}

TEST(XlsxPlainValues, BooleansReadAsTheCellBooleanConversion) {
  for (const std::string& text : kTexts) {
    bool plain = false;
    if (!TryBoolean(text, plain)) continue;
    EXPECT_EQ(plain, VadConvert::ToXlsxBoolean(Wide(text))) << text;
  }
  bool b = true;
  EXPECT_TRUE(TryBoolean("false", b));
  EXPECT_FALSE(b);
  EXPECT_TRUE(TryBoolean("1", b));
  EXPECT_TRUE(b);
}

TEST(XlsxPlainValues, ColumnLettersReadAsTheAddressReading) {
  const int32_t maxColumn = 16384;
  int accepted = 0;
  for (const std::string& text : kTexts) {
    int32_t plain = 0;
    if (!TryColumnLetters(text, maxColumn, plain)) continue;
    ++accepted;
    int32_t general = 0;
    ASSERT_GE(TCellAddress::ReadSimpleCol(Wide(text), 0, true, general), 0) << text;
    EXPECT_EQ(plain, general) << text;
  }
  EXPECT_GE(accepted, 3);
  int32_t col = 0;
  EXPECT_TRUE(TryColumnLetters("XFD1", maxColumn, col));
  EXPECT_EQ(col, 16384);
  for (const char* refused : {"XFE1", "ABCD1", "b2", "$A1", "A", "1"})
    EXPECT_FALSE(TryColumnLetters(refused, maxColumn, col)) << refused;
}

}  // namespace
}  // namespace moravex
