/*
 * Tests conversions of cell values. ToXlsxBoolean must accept only exact words and raise a
 * numbered error otherwise. GetNumberFromObject must give a number, a kind and an error code for
 * each kind of value, and ConvertToAllowedObject must turn date-times into serials of the chosen
 * date system. The serials of date-times are checked against a CSV fixture of values that two
 * other readers give, which ReaderSerials loads.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "spreadsheet/core/CellValueConvert.h"
#include "spreadsheet/core/VadMessages.h"
#include "spreadsheet/core/VevoZedFormatSettings.h"
#include "TestSettings.h"

namespace moravex {
namespace {

// Only these six lowercase words are accepted.
TEST(ToXlsxBooleanTest, ExactWordsOnly) {
  struct Case {
    const char16_t* text;
    bool value;
  } words[] = {{u"1", true}, {u"true", true}, {u"on", true}, {u"0", false}, {u"false", false}, {u"off", false}};
  for (const Case& c : words) EXPECT_EQ(VadConvert::ToXlsxBoolean(c.text), c.value) << Utf16ToUtf8(c.text);

  // The last bad text is "true" followed by a NUL, built with an explicit length of 5 so the NUL
  // is part of the view.
  const u16v bads[] = {u"TRUE", u"On", u"", u" true", u"yes", u"2", u16v(u"true\0", 5)};
  for (u16v bad : bads) {
    try {
      (void)VadConvert::ToXlsxBoolean(bad);
      // Reaching this line means nothing was raised.
      ADD_FAILURE() << Utf16ToUtf8(bad);
    } catch (const EVevoZedCoreException& e) {
      EXPECT_EQ(e.ErrorCode(), TVadErr::InvalidCellValue);
      // what() is a C string, so the message of the text with a NUL ends at the NUL.
      if (bad.find(u'\0') == u16v::npos) {
        // The message must be the one TVadMessages builds for this error code and text.
        EXPECT_EQ(e.Message(), TVadMessages::GetString(TVadErr::InvalidCellValue, bad));
      }
    }
  }
}

// One fixture row: the date system, the serial, and the calendar fields it stands for.
struct SerialRow {
  bool dates1904;
  double serial;
  int y, mo, d, h, mi, s;
};

// The serials that two independent readers (python3-xlrd, python3-openpyxl) give for
// calendar dates and times of both date systems; rows of this program's own rules (the
// days before March 1900) are left out.
std::vector<SerialRow> ReaderSerials() {
  // The file has a header line; each row has nine fields: system, serial, year, month, day, hour,
  // minute, second and a marker.
  std::ifstream in(std::string(MORAVEX_FIXTURES) + "/dates/serials.csv");
  std::vector<SerialRow> rows;
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::stringstream ss(line);
    for (std::string cell; std::getline(ss, cell, ',');) f.push_back(cell);
    // Rows with another field count are skipped, as are rows whose marker is "own".
    if (f.size() != 9 || f[8] == "own") continue;
    SerialRow r{f[0] == "1904", 0, 0, 0, 0, 0, 0, 0};
    std::from_chars(f[1].data(), f[1].data() + f[1].size(), r.serial);
    int* ints[] = {&r.y, &r.mo, &r.d, &r.h, &r.mi, &r.s};
    for (int k = 0; k < 6; ++k) std::from_chars(f[2 + k].data(), f[2 + k].data() + f[2 + k].size(), *ints[k]);
    rows.push_back(r);
  }
  return rows;
}

// A date-time gives the serial of the workbook's own date system, not always the 1904 one.
TEST(GetNumberFromObjectTest, DateTimesUseTheWorkbooksDateSystem) {
  const std::vector<SerialRow> rows = ReaderSerials();
  ASSERT_GT(rows.size(), 500u);
  int seen1900 = 0, seen1904 = 0;
  for (const SerialRow& r : rows) {
    // The date and the time add into one date-time.
    const TDateTime dt = EncodeDate(r.y, r.mo, r.d) + EncodeTime(r.h, r.mi, r.s, 0);
    int32_t kind = -1, errorCode = -1;
    const double n = TExcelTypes::GetNumberFromObject(TCellValue::FromDateTime(dt), r.dates1904, kind, errorCode);
    // 0.6 / 86400 is 0.6 second in days, a margin for the readers' rounding to whole seconds.
    EXPECT_NEAR(n, r.serial, 0.6 / 86400) << r.dates1904 << " " << r.serial;  // readers round to seconds
    EXPECT_EQ(kind, 1);
    // 0xFF is the error code every value without an error reports.
    EXPECT_EQ(errorCode, 0xFF);
    (r.dates1904 ? seen1904 : seen1900)++;
  }
  // Each date system must be checked by more than 100 rows.
  EXPECT_GT(seen1900, 100);
  EXPECT_GT(seen1904, 100);

  int32_t kind = 0, errorCode = 0;
  // A date-time of -700000 raises a core exception instead of giving a number.
  EXPECT_THROW((void)TExcelTypes::GetNumberFromObject(TCellValue::FromDateTime(-700000), false, kind, errorCode),
               EVevoZedCoreException);
}

// Numbers pass through, Booleans give 1 or 0, a text gives 1 unless it is empty, and empty values
// and formulas give 0. The kinds are 0 empty, 1 number, 3 text, 4 Boolean, 5 error and 6 formula,
// and only the error sets an error code, 42.
TEST(GetNumberFromObjectTest, OtherKinds) {
  struct Case {
    TCellValue value;
    double result;
    int32_t kind, errorCode;
  } cases[] = {
      {TCellValue(2.5), 2.5, 1, 0xFF},
      {TCellValue(true), 1, 4, 0xFF},
      {TCellValue(false), 0, 4, 0xFF},
      {TCellValue(u"abc"), 1, 3, 0xFF},
      {TCellValue(u""), 0, 3, 0xFF},
      {TCellValue(), 0, 0, 0xFF},
      {TCellValue(TVadFormulaErrorValue::ErrNA), 0, 5, 42},
      {TCellValue(TFormula::Create(u"=1", TSingleFormulaValue(1.0))), 0, 6, 0xFF},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    int32_t kind = -1, errorCode = -1;
    EXPECT_EQ(TExcelTypes::GetNumberFromObject(cases[i].value, false, kind, errorCode), cases[i].result) << i;
    EXPECT_EQ(kind, cases[i].kind) << i;
    EXPECT_EQ(errorCode, cases[i].errorCode) << i;
  }
}

TEST(ConvertToAllowedObjectTest, DateTimesArraysAndMissingArguments) {
  const TDateTime day = EncodeDate(2024, 1, 1);
  // 2024-01-01 is 45292 in the 1900 system and 43830 in the 1904 one, 1462 days fewer; a text is
  // returned unchanged in either.
  EXPECT_EQ(TExcelTypes::ConvertToAllowedObject(TCellValue::FromDateTime(day), false), TCellValue(45292.0));
  EXPECT_EQ(TExcelTypes::ConvertToAllowedObject(TCellValue::FromDateTime(day), true), TCellValue(43830.0));
  EXPECT_EQ(TExcelTypes::ConvertToAllowedObject(TCellValue(u"x"), true), TCellValue(u"x"));
  EXPECT_EQ(TExcelTypes::ConvertToAllowedObject(TSingleFormulaValue::FromDateTime(day), true),
            TSingleFormulaValue(43830.0));

  // A 2 × 2 array with a date-time at (0, 0) and 9 at (1, 1).
  TFormulaValue arr = TFormulaValue::Create(2, 2);
  arr.SetItems(0, 0, TSingleFormulaValue::FromDateTime(day));
  arr.SetItems(1, 1, 9.0);
  struct Case {
    TFormulaValue from, to;
  } cases[] = {
      {arr, TFormulaValue(45292.0)},
      {TFormulaValue(TFormulaValueArray2(1)), TFormulaValue()},
      {TFormulaValue::FromDateTime(day), TFormulaValue(45292.0)},
      {TFormulaValue::MissingArg(), TFormulaValue(0.0)},
      {TFormulaValue(u"s"), TFormulaValue(u"s")},
      {TFormulaValue(TVadFormulaErrorValue::ErrNum), TFormulaValue(TVadFormulaErrorValue::ErrNum)},
  };
  // From the cases: an array converts to its first item as a serial, an array of one empty item to
  // an empty value, and a missing argument to 0, while texts and errors stay as they are.
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(TExcelTypes::ConvertToAllowedObject(cases[i].from, false), cases[i].to) << i;
}

TEST(VadConvertTest, Texts) {
  TVevoZedFormatSettings us(u"en_US", testing::UsSettings());
  // While scope lives the US settings are current, so 0.5 is written with a dot.
  TCurrentSettingsScope scope(us);
  EXPECT_EQ(VadConvert::ToString(TCellValue()), u"");
  EXPECT_EQ(VadConvert::ToString(TCellValue(true)), u"TRUE");
  EXPECT_EQ(VadConvert::ToString(TCellValue(false)), u"FALSE");
  EXPECT_EQ(VadConvert::ToString(TCellValue(0.5)), u"0.5");
  EXPECT_EQ(VadConvert::ToString(TCellValue(TVadFormulaErrorValue::ErrValue)), u"#VALUE!");
  EXPECT_EQ(VadConvert::ToStringWithArrays(TCellValue(u"t")), u"t");
}

}  // namespace
}  // namespace moravex
