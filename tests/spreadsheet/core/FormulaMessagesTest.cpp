/*
 * Tests the formula error codes and their texts, the token texts and characters, and number text
 * that ignores the user's decimal separator. Error codes map both ways. A code maps to its text
 * through the value map and ErrString. A text maps back to its code through StringToErrCode, which
 * either raises or falls back to #N/A.
 */
#include <gtest/gtest.h>

#include "platform/Errors.h"
#include "platform/FormatSettings.h"
#include "spreadsheet/core/FormulaMessages.h"
#include "spreadsheet/core/VadMessages.h"
#include "TestSettings.h"

namespace moravex {
namespace {

TEST(FormulaErrorValueTest, OnlyTheEightCodesAreErrors) {
  const struct {
    uint8_t code;
    const char16_t* text;
  } errors[] = {{0, u"#NULL!"}, {7, u"#DIV/0!"}, {15, u"#VALUE!"}, {23, u"#REF!"},
                {29, u"#NAME?"}, {36, u"#NUM!"},  {42, u"#N/A"},    {43, u"#GETTING_DATA"}};
  // All three lookups must agree on every code.
  for (const auto& e : errors) {
    EXPECT_TRUE(TVadFormulaErrorValueRTTI(e.code)) << int(e.code);
    EXPECT_EQ(TVadFormulaErrorValueMap(e.code), e.text);
    EXPECT_EQ(TFormulaMessages::ErrString(e.code), e.text);
    // Every error text reads back to its own code.
    EXPECT_EQ(TFormulaMessages::StringToErrCode(e.text, true), e.code) << int(e.code);
  }
  // Codes next to real ones (1, 6, 8, 41, 44) and 255 are no errors and map to an empty text.
  for (uint8_t other : {1, 6, 8, 41, 44, 255}) {
    EXPECT_FALSE(TVadFormulaErrorValueRTTI(other)) << int(other);
    EXPECT_EQ(TVadFormulaErrorValueMap(other), u"") << int(other);
  }
}

TEST(FormulaErrorValueTest, ErrStringOutsideTheTableIsNA) {
  // Code 1 lies inside the table with an empty entry, while 44, -1 and 1000 lie outside it and
  // fall back to #N/A; 42 is #N/A in its own right.
  EXPECT_EQ(TFormulaMessages::ErrString(1), u"");
  for (int code : {42, 44, -1, 1000}) EXPECT_EQ(TFormulaMessages::ErrString(code), u"#N/A") << code;
}

TEST(FormulaErrorValueTest, UnknownErrorTextRaisesOrGivesNA) {
  // Case counts: "#n/a" is no error text.
  EXPECT_EQ(TFormulaMessages::StringToErrCode(u"#n/a", false), 42);
  EXPECT_EQ(TFormulaMessages::StringToErrCode(u"", false), 42);
  try {
    TFormulaMessages::StringToErrCode(u"#n/a", true);
    FAIL() << "no exception";
  } catch (const EVevoZedCoreException& e) {
    // With raising on, the exception carries core error 104 and quotes the text.
    EXPECT_EQ(static_cast<int>(e.ErrorCode()), 104);
    EXPECT_STREQ(e.what(), "Invalid error code: \"#n/a\".");
  }
  // A trailing blank is enough to miss, so texts are compared whole.
  EXPECT_THROW(TFormulaMessages::StringToErrCode(u"#VALUE! ", true), EVevoZedCoreException);
}

TEST(FormulaTokenTest, TextsAndFirstCharacters) {
  EXPECT_EQ(TFormulaMessages::TokenString(TFormulaToken::True), u"TRUE");
  EXPECT_EQ(TFormulaMessages::TokenString(TFormulaToken::TableText), u"TABLE");
  EXPECT_EQ(TFormulaMessages::TokenString(TFormulaToken::NE), u"<>");
  EXPECT_EQ(TFormulaMessages::TokenString(TFormulaToken::R1C1RelativeClose), u"]");
  // The intersection operator's text is empty as shipped and held as one space.
  EXPECT_EQ(TFormulaMessages::TokenString(8), u" ");
  EXPECT_EQ(TFormulaMessages::TokenChar(8), u' ');
  EXPECT_EQ(TFormulaMessages::TokenChar(30), u'<');
  EXPECT_EQ(TFormulaMessages::TokenChar(TFormulaToken::GE), u'>');
  // Token numbers run up to 38; 39 and beyond, or a negative number, raise ERangeError from both
  // lookups.
  for (int outside : {-1, 39, 1000}) {
    EXPECT_THROW(TFormulaMessages::TokenString(outside), ERangeError) << outside;
    EXPECT_THROW(TFormulaMessages::TokenChar(outside), ERangeError) << outside;
  }
}

// Formula text is written and read with "." whatever the user's decimal separator.
TEST(FormulaNumberTest, InvariantWhateverTheMachineUses) {
  // The scope sets German settings for this test only; formula number text still uses ".", and a
  // comma is rejected.
  TFormatSettingsScope german(testing::GermanSettings());
  EXPECT_EQ(TFormulaMessages::FloatToString(1.5), u"1.5");
  EXPECT_EQ(TFormulaMessages::FloatToString(-1234567.25), u"-1234567.25");
  EXPECT_DOUBLE_EQ(TFormulaMessages::StringToFloat(u"1.5"), 1.5);
  EXPECT_THROW(TFormulaMessages::StringToFloat(u"1,5"), EConvertError);
}

}  // namespace
}  // namespace moravex
