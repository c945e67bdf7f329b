// ARRAY and TABLE records from bodies built here.
#include "spreadsheet/formula/ArrayRecords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SpreadsheetErrorCodes.h"
#include "spreadsheet/formula/FormulaTestWorkbook.h"
#include "spreadsheet/formula/ParsedTokenList.h"

namespace moravex {
namespace {

using testing::ReaderErrorCode;
using Bytes = std::vector<uint8_t>;

// The body holds rows 2 and 4 as words, then columns 1 and 2 and options 1 as bytes, then four
// kept bytes and a token length of 9. The 9 token bytes are tInt 1 (3 bytes), an array-class
// reference to A1 (5 bytes) and an add (1 byte).
TEST(ArrayRecordTest, FieldsAndTokens) {
  testing::TFormulaTestWorkbook wb;
  // Rows 2-4, columns 1-2, options 1, four kept bytes, the formula 1+A1.
  const Bytes body = {0x02, 0x00, 0x04, 0x00, 0x01, 0x02, 0x01, 0x00, 0x11, 0x22, 0x33, 0x44, 0x09, 0x00,
                      0x1E, 0x01, 0x00, 0x64, 0x00, 0x00, 0x00, 0xC0, 0x03};
  const auto r = TArrayRecord::CreateFromBiff8(wb.Workbook(), TArrayRecord::Id, body);
  EXPECT_EQ(r->Get_GetId(), 0x0221);
  // The counts are inclusive: rows 2 to 4 give 3, and columns 1 to 2 give 2.
  EXPECT_EQ(r->Get_RowCount(), 3);
  EXPECT_EQ(r->Get_ColCount(), 2);
  EXPECT_EQ(r->FirstCol, 1);
  EXPECT_EQ(r->OptionFlags, 1);
  EXPECT_EQ(r->Chn, (std::array<uint8_t, 4>{0x11, 0x22, 0x33, 0x44}));
  ASSERT_EQ(r->Tokens()->Count(), 3);
  // Token 1 is the reference, and its array-class id 0x64 survives the read.
  EXPECT_EQ(r->Tokens()->GetToken(1)->GetId(), 0x64);
}

TEST(ArrayRecordTest, DamagedBodies) {
  testing::TFormulaTestWorkbook wb;
  // A 14-byte fixed part with token length 0 reads as a formula with no tokens.
  const Bytes fixedOnly = {0x02, 0x00, 0x04, 0x00, 0x01, 0x02, 0x01, 0x00, 0, 0, 0, 0, 0x00, 0x00};
  EXPECT_EQ(TArrayRecord::CreateFromBiff8(wb.Workbook(), TArrayRecord::Id, fixedOnly)->Tokens()->Count(), 0);
  const Bytes shortBody(fixedOnly.begin(), fixedOnly.end() - 1);
  // At 13 bytes the fixed part itself is cut, which is reader error 14.
  EXPECT_EQ(ReaderErrorCode([&] { TArrayRecord::CreateFromBiff8(wb.Workbook(), TArrayRecord::Id, shortBody); }), 14);
  Bytes badToken = fixedOnly;
  // Token length 1 covers the appended byte 0x00, an undefined token. The message names row 0,
  // column 0 rather than the record's rows.
  badToken[12] = 1;
  badToken.push_back(0x00);
  try {
    TArrayRecord::CreateFromBiff8(wb.Workbook(), TArrayRecord::Id, badToken);
    FAIL() << "no error";
  } catch (const EVevoZedXlsAdapterException& e) {
    EXPECT_EQ(e.ErrorCode(), TXlsErr::FormulaNotSupported);
    EXPECT_NE(std::string(e.what()).find("Row 0, column 0"), std::string::npos) << e.what();
  }
}

// The fixed prefix holds rows 1 to 5 as words and columns 2 to 3 as bytes, followed by the five
// given words in little-endian order.
Bytes TableBody(uint16_t options, uint16_t row1, uint16_t col1, uint16_t row2, uint16_t col2) {
  Bytes b = {0x01, 0x00, 0x05, 0x00, 0x02, 0x03};
  for (uint16_t w : {options, row1, col1, row2, col2}) {
    b.push_back(static_cast<uint8_t>(w));
    b.push_back(static_cast<uint8_t>(w >> 8));
  }
  return b;
}

struct TTableCase {
  const char* Name;
  Bytes Body;
  int32_t Options, Row1, Col1, Row2, Col2;
};

TEST(TableRecordTest, InputCellRule) {
  // Option 0x10 clears the first input pair to -1. Column 0x0100 clears the second pair and adds
  // 0x20 to the options, so 0x0008 becomes 0x0028. Option 0x0003 keeps only bit 0.
  const TTableCase cases[] = {
      {"two inputs kept", TableBody(0x000C, 5, 3, 7, 8), 0x000C, 5, 3, 7, 8},
      {"first marked deleted", TableBody(0x0010, 5, 3, 7, 8), 0x0010, -1, -1, 7, 8},
      {"second column outside the sheet", TableBody(0x0008, 5, 3, 7, 0x0100), 0x0028, 5, 3, -1, -1},
      {"option 2 dropped", TableBody(0x0003, 5, 3, 7, 8), 0x0001, 5, 3, 7, 8},
  };
  for (const TTableCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto t = TTableRecord::CreateFromBiff8(TTableRecord::Id, c.Body);
    EXPECT_EQ(t->OptionFlags, c.Options);
    EXPECT_EQ(t->RowInput1, c.Row1);
    EXPECT_EQ(t->ColInput1, c.Col1);
    EXPECT_EQ(t->RowInput2, c.Row2);
    EXPECT_EQ(t->ColInput2, c.Col2);
    EXPECT_EQ(t->Get_IsDeleted1(), c.Row1 < 0);
    EXPECT_EQ(t->Get_IsDeleted2(), c.Row2 < 0);
    // Rows 1 to 5 count 5, and columns 2 to 3 count 2.
    EXPECT_EQ(t->Get_RowCount(), 5);
    EXPECT_EQ(t->Get_ColCount(), 2);
  }
  // One byte short of the 16-byte body is reader error 14.
  Bytes shortBody = TableBody(0, 0, 0, 0, 0);
  shortBody.pop_back();
  EXPECT_EQ(ReaderErrorCode([&] { TTableRecord::CreateFromBiff8(TTableRecord::Id, shortBody); }), 14);
}

TEST(TableRecordTest, FromPartsKeepsWideColumns) {
  // Column 300 stays as given here, unlike 0x0100 read from bytes. Option 0x0004 makes the cell
  // input a row.
  const TTableRecord t(TTableRecord::Id, 0x0004, 0, 0, 3, 1, 2, 300, -1, -1);
  EXPECT_EQ(t.ColInput1, 300);
  EXPECT_TRUE(t.Get_CellInputIsRow());
  EXPECT_FALSE(t.Get_Has2Entries());
}

}  // namespace
}  // namespace moravex
