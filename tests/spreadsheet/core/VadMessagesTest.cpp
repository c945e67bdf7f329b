/*
 * Pins the reader's XlsMessages table and the core TVadMessages table. It checks exact texts,
 * including odd spacing and quotes, and the internal-error fallback for codes without a text. It
 * also covers placeholders filled only when arguments are given, numbers formatted under the
 * current settings, the exceptions ThrowException raises with their code and text, and the caption
 * and parameter-name lookups.
 */
#include <gtest/gtest.h>

#include "platform/FormatSettings.h"
#include "spreadsheet/core/VadMessages.h"
#include "spreadsheet/core/XlsMessages.h"
#include "TestSettings.h"

namespace moravex {
namespace {

// Texts that users and callers compare whole: the blanks and stray quotes at their ends,
// doubled inner spaces and inner quotes are part of them.
TEST(MessageTablesTest, TextsKeepEveryCharacter) {
  const struct {
    TXlsErr code;
    const char16_t* text;
  } reader[] = {
      {TXlsErr::FileNotSupported,
       u"The file is not on any on the formats supported by VevoZed (Excel 2 or newer, pxl, text or xlsx).\" "},
      {TXlsErr::InvalidPxl, u"The Pocket Excel file (pxl) is not on a format VevoZed can understand. "},
      {TXlsErr::PxlUnknownToken,
       u"The Pocket Excel file (pxl) is not on a format VevoZed can understand. Unknown Token: \"0x{0:X}\" "},
      {TXlsErr::StringTooLong, u"The string \"{0}\" is longer than the maximum allowed by Excel ({1} characters)\" "},
      {TXlsErr::StringNullOrEmpty, u"The string in method \"{0}\" can't be null or empty\" "},
      {TXlsErr::CantChangeTablePart, u"Cannot change part of a table.\" "},
      {TXlsErr::TooManyCellFormats, u"There are too many cell formats in this file. "},
      {TXlsErr::FormulaNotSupported, u"Formula at Row {0}, column {1}  is not supported. Token Id: 0x{0:X2}"},
      {TXlsErr::InternalError, u"VevoZed: Internal Error"},
      {TXlsErr::DefaultSheetName, u"Sheet"},
  };
  // Whole strings are compared, so any trimmed or normalised character fails; the code is printed
  // as an integer on failure.
  for (const auto& c : reader) EXPECT_EQ(XlsMessages::GetString(c.code), c.text) << static_cast<int>(c.code);

  const struct {
    TVadErr code;
    const char16_t* text;
  } core[] = {
      {TVadErr::InternalError, u"VevoZed: Internal Error."},
      {TVadErr::FormulaTooLong, u"Formula too long: \"{0}\"'"},
      {TVadErr::FormulaMustStartWithEqual, u"Formula must start with \"=\" or \"{{=\": \"{0}\"'"},
      {TVadErr::WorkbookParameterNull, u"\"Workbook\" parameter cannot be null for this method."},
      {TVadErr::FormulaStringTooLong, u"String constant \"{0} in formula \"{1}\" is too long. (max 255 chars)"},
      {TVadErr::InvalidErrorCode, u"Invalid error code: \"{0}\"."},
      {TVadErr::DuplicatedKey, u"Duplicated key in uDictionary"},
      {TVadErr::KeyNotFound, u"Key not found in uDictionary"},
  };
  for (const auto& c : core) EXPECT_EQ(TVadMessages::GetString(c.code), c.text) << static_cast<int>(c.code);
  // Only a fragment of this long text is checked; the doubled space before "and" must survive.
  EXPECT_NE(TVadMessages::GetString(TVadErr::StyleFormatInAddFormat).find(u"IsStyle = false  and"), u16::npos);
}

// A number whose feature this program lacks, or one outside the table, still raises with
// a text: the table's internal error.
TEST(MessageTablesTest, NumberWithoutTextGivesInternalError) {
  // In-range codes with no text and codes past either end, including -1 and the count itself, fall
  // back to the internal error. The core fallback ends with a full stop; the reader's does not.
  for (int code : {7, 8, 16, 99, 203, -1, TVadErrCount, 100000})
    EXPECT_EQ(TVadMessages::GetString(static_cast<TVadErr>(code)), u"VevoZed: Internal Error.") << code;
  for (int code : {2, 11, 64, 94, 99, -1, TXlsErrCount})
    EXPECT_EQ(XlsMessages::GetString(static_cast<TXlsErr>(code)), u"VevoZed: Internal Error") << code;
  // A code with no text gives the fallback even when an argument is passed.
  EXPECT_EQ(XlsMessages::GetString(static_cast<TXlsErr>(3), 1), u"VevoZed: Internal Error");
}

TEST(MessageTablesTest, ArgumentsFillPlaceholdersOnlyWhenGiven) {
  // Without arguments the {0} placeholder stays in the text.
  EXPECT_EQ(TVadMessages::GetString(TVadErr::InvalidRow), u"Invalid row index: \"{0}\"");
  EXPECT_EQ(TVadMessages::GetString(TVadErr::InvalidRow, 70000), u"Invalid row index: \"70000\"");
  // Mixed kinds, and a placeholder that names its argument twice in another format.
  EXPECT_EQ(XlsMessages::GetString(TXlsErr::FormulaNotSupported, 10, 3),
            u"Formula at Row 10, column 3  is not supported. Token Id: 0x0A");
  // Four arguments of three kinds fill {0} to {3} in order: a text, a 64-bit number and two ints.
  EXPECT_EQ(TVadMessages::GetString(TVadErr::ParameterOutOfRange, u"Index", int64_t{5}, 0, 3),
            u"Invalid value for parameter \"Index\": 5 is not on the range 0 - 3");
}

// Messages are for the user: a number in them follows the machine's settings, not the
// invariant ones.
TEST(MessageTablesTest, NumbersFollowTheCurrentSettings) {
  // The scope installs German settings for the rest of the test and restores the previous ones
  // afterwards, so 1.5 prints with a decimal comma.
  TFormatSettingsScope german(testing::GermanSettings());
  EXPECT_EQ(TVadMessages::GetString(TVadErr::ParameterOutOfRange, u"Date", 1.5, 0, 2),
            u"Invalid value for parameter \"Date\": 1,5 is not on the range 0 - 2");
}

TEST(MessageTablesTest, ThrowRaisesTheTablesExceptionWithNumberAndText) {
  try {
    // Reader errors raise EVevoZedXlsAdapterException. TooManyRows is code 0x31, and its two
    // arguments fill the count and the limit.
    XlsMessages::ThrowException(TXlsErr::TooManyRows, 65537, 65536);
    FAIL() << "no exception";
  } catch (const EVevoZedXlsAdapterException& e) {
    EXPECT_EQ(e.ErrorCode(), TXlsErr::TooManyRows);
    EXPECT_EQ(static_cast<int>(e.ErrorCode()), 0x31);
    EXPECT_STREQ(e.what(), "Too many rows (65537): The maximum number of rows supported by this file format is 65536.");
  }
  try {
    // The core exception is caught through EVevoZedException and cast back to check its code, and
    // the É must reach Message() intact.
    TVadMessages::ThrowException(TVadErr::InvalidCell, u"A\u00C91");
    FAIL() << "no exception";
  } catch (const EVevoZedException& e) {  // the converter catches the base
    auto* core = dynamic_cast<const EVevoZedCoreException*>(&e);
    ASSERT_NE(core, nullptr);
    EXPECT_EQ(core->ErrorCode(), TVadErr::InvalidCell);
    EXPECT_EQ(e.Message(), u"Invalid Cell: \"A\u00C91\"");  // not mangled on the way through UTF-8
  }
  // An error with no argument still throws.
  EXPECT_THROW(TVadMessages::ThrowException(TVadErr::NoOpenFile), EVevoZedCoreException);
  // A core exception built from text alone carries InternalError.
  EXPECT_EQ(EVevoZedCoreException(u"plain").ErrorCode(), TVadErr::InternalError);
}

TEST(MessageTablesTest, CaptionsAndParameterNames) {
  // Captions share GetString with the error codes through an overload on TVadMessage.
  EXPECT_EQ(TVadMessages::GetString(TVadMessage::Custom), u"Custom");
  EXPECT_EQ(TVadMessages::GetString(TVadMessage::AM), u"AM");
  EXPECT_EQ(TVadMessages::GetString(TVadMessage::PM), u"PM");
  EXPECT_EQ(TVadParamRTTI(TVadParam::ActiveSheet), u"ActiveSheet");
  EXPECT_EQ(TVadParamRTTI(TVadParam::ConditionalFormatIndex), u"ConditionalFormatIndex");
  EXPECT_EQ(TVadParamRTTI(TVadParam::Position), u"Position");
  EXPECT_EQ(static_cast<int>(TVadParam::Position), 26);
  EXPECT_EQ(TVadParamRTTI(TVadParam::SheetTabColor), u"SheetTabColor");
  EXPECT_EQ(TVadParamRTTI(TVadParam::GridLinesColor), u"GridLinesColor");
  // 29, 100 and -1 give an empty name rather than throwing.
  for (int outside : {29, 100, -1}) EXPECT_EQ(TVadParamRTTI(static_cast<TVadParam>(outside)), u"") << outside;
}

}  // namespace
}  // namespace moravex
