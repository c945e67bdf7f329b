#include <gtest/gtest.h>

#include <array>

#include "FormulaTestWorkbook.h"
#include "SpreadsheetErrorCodes.h"
#include "spreadsheet/formula/NameRecord.h"
#include "spreadsheet/formula/RefTokens.h"

namespace moravex {
namespace {

using testing::ReaderErrorCode;
using testing::TFormulaTestWorkbook;

void Word(TBytes& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v & 0xFF));
  b.push_back(static_cast<uint8_t>(v >> 8));
}

// An option byte and the characters, 8-bit unless a character needs 16 bits.
void Chars(TBytes& b, u16v text) {
  bool wide = false;
  for (char16_t c : text) wide = wide || c > 0xFF;
  b.push_back(wide ? 1 : 0);
  for (char16_t c : text) {
    if (wide)
      Word(b, c);
    else
      b.push_back(static_cast<uint8_t>(c));
  }
}

// A NAME body as a BIFF8 file stores it: the fixed part, the name, the token bytes, their
// extra data, then the four texts (custom menu, description, help topic, status bar).
struct TNameBody {
  uint16_t Options = 0;
  uint8_t Shortcut = 0;
  u16 Name = u"Rates";
  TBytes Tokens;
  TBytes Extra;
  uint16_t Sheet = 0;
  std::array<u16, 4> Texts;

  TBytes Bytes() const {
    TBytes b;
    Word(b, Options);
    b.push_back(Shortcut);
    b.push_back(static_cast<uint8_t>(Name.size()));
    Word(b, static_cast<uint16_t>(Tokens.size()));
    Word(b, 0);
    Word(b, Sheet);
    for (const u16& t : Texts) b.push_back(static_cast<uint8_t>(t.size()));
    if (!Name.empty()) Chars(b, Name);
    b.insert(b.end(), Tokens.begin(), Tokens.end());
    b.insert(b.end(), Extra.begin(), Extra.end());
    for (const u16& t : Texts)
      if (!t.empty()) Chars(b, t);
    return b;
  }
};

class NameRecordTest : public ::testing::Test {
 protected:
  std::unique_ptr<TNameRecord> Read(const TBytes& body) {
    return TNameRecord::CreateFromBiff8(wb.Workbook(), TNameRecord::NameRecordId, body);
  }
  TFormulaTestWorkbook wb;
};

TEST_F(NameRecordTest, BuiltInNameWithoutFormula) {
  const TBytes body = {0x20, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0, 0, 0, 0, 0x00, 0x06};
  const auto name = Read(body);
  EXPECT_EQ(name->Get_Name(), u"\u0006");
  EXPECT_EQ(TNameRecord::BuiltInName(name->Get_Name()), u"Print_Area");
  EXPECT_EQ(name->Tokens().Count(), 0);
  EXPECT_FALSE(name->Get_HasFormulaData());
  EXPECT_EQ(name->SheetIndex(), 2);
  EXPECT_EQ(name->OptionFlags(), 0x20);
  EXPECT_EQ(name->Get_GetId(), 0x0018);
}

TEST_F(NameRecordTest, FixedFields) {
  struct Case {
    uint16_t options;
    uint8_t shortcut;
    uint16_t sheet;
    const char16_t* expectedShortcut;
    int32_t expectedSheet;
    bool addin;
  };
  const Case cases[] = {
      {0x0000, 0x00, 0, u"", -1, false},
      {0x0002, 0x41, 3, u"A", 2, false},
      {0x000A, 0x00, 1, u"", 0, true},
      {0x000E, 0x7A, 0, u"z", -1, true},
  };
  for (const Case& c : cases) {
    TNameBody body;
    body.Options = c.options;
    body.Shortcut = c.shortcut;
    body.Sheet = c.sheet;
    const auto name = Read(body.Bytes());
    EXPECT_EQ(name->Shortcut(), c.expectedShortcut);
    EXPECT_EQ(name->SheetIndex(), c.expectedSheet);
    EXPECT_EQ(name->Get_IsAddin(), c.addin) << c.options;
    EXPECT_EQ(name->OptionFlags(), c.options);
    EXPECT_EQ(name->Get_Name(), u"Rates");
  }
}

TEST_F(NameRecordTest, FormulaAndTextsAfterIt) {
  TNameBody body;
  body.Name = u"\u0420\u0430\u0441\u0445\u043E\u0434";  // 16-bit characters
  body.Tokens = {0x1E, 0x07, 0x00};                      // tInt 7
  body.Texts = {u"Menu", u"What it holds", u"", u"Status"};
  const auto name = Read(body.Bytes());
  EXPECT_EQ(name->Get_Name(), body.Name);
  ASSERT_EQ(name->Tokens().Count(), 1);
  EXPECT_TRUE(name->Get_HasFormulaData());
  EXPECT_EQ(name->CustomMenu(), u"Menu");
  EXPECT_EQ(name->Description(), u"What it holds");
  EXPECT_EQ(name->HelpTopic(), u"");
  EXPECT_EQ(name->StatusBar(), u"Status");
}

TEST_F(NameRecordTest, RelativeThreeDReferencesKeepTheirOffsets) {
  // tRef3d on entry 0, row 0, column word 0xC001: row and column relative. A name is used
  // from many cells, so it keeps offsets where a cell formula would keep the cell.
  TNameBody body;
  body.Tokens = {0x3A, 0x00, 0x00, 0x00, 0x00, 0x01, 0xC0};
  const auto name = Read(body.Bytes());
  ASSERT_EQ(name->Tokens().Count(), 1);
  EXPECT_NE(dynamic_cast<TRef3dNToken*>(name->Tokens().GetToken(0)), nullptr);
}

TEST_F(NameRecordTest, TextsAfterAnArrayConstantAreReadAfterItsValues) {
  // ={7} : tArray (value class) with its reserved bytes; the extra data hold one column,
  // one row and the number 7. The description follows the extra data, not the tokens.
  TNameBody body;
  body.Tokens = {0x60, 0, 0, 0, 0, 0, 0, 0};
  body.Extra = {0x00, 0x00, 0x00, 0x01, 0, 0, 0, 0, 0, 0, 0x1C, 0x40};
  body.Texts = {u"", u"Note", u"", u""};
  const auto name = Read(body.Bytes());
  EXPECT_EQ(name->Tokens().Count(), 1);
  EXPECT_EQ(name->Description(), u"Note");
}

TEST_F(NameRecordTest, TextRunningPastTheBodyStaysEmpty) {
  TNameBody body;
  body.Texts = {u"", u"Cut", u"", u""};
  TBytes bytes = body.Bytes();
  bytes.pop_back();  // one character short
  EXPECT_EQ(Read(bytes)->Description(), u"");

  body.Texts = {u"", u"\u0416\u0416", u"", u""};  // 16-bit characters, cut in the middle
  bytes = body.Bytes();
  bytes.pop_back();
  EXPECT_EQ(Read(bytes)->Description(), u"");

  // The lengths announce texts the body does not hold at all.
  body.Texts = {u"", u"", u"", u""};
  bytes = body.Bytes();
  bytes[11] = 5;
  bytes[13] = 2;
  const auto name = Read(bytes);
  EXPECT_EQ(name->Description(), u"");
  EXPECT_EQ(name->StatusBar(), u"");
}

TEST_F(NameRecordTest, ShortBodiesRaiseErrorReadingRecord) {
  TBytes thirteen(13, 0);
  EXPECT_EQ(ReaderErrorCode([&] { Read(thirteen); }), 14);
  EXPECT_EQ(ReaderErrorCode([&] { Read(TBytes{}); }), 14);
  const TBytes fifteen(15, 0);
  EXPECT_EQ(ReaderErrorCode([&] { TNameCmtRecord(TNameCmtRecord::NameCmtRecordId, fifteen); }), 14);
}

TEST_F(NameRecordTest, UnreadableFormulaFailsTheLoadUnlessTolerated) {
  // tInt whose operand is cut off by the end of the body.
  TNameBody body;
  body.Tokens = {0x1E, 0x07};
  body.Texts = {u"", u"", u"", u""};
  TBytes bytes = body.Bytes();
  bytes[4] = 3;  // the token length claims one byte more than the body holds
  EXPECT_EQ(ReaderErrorCode([&] { Read(bytes); }), 8);

  wb.Settings().Tolerate = true;
  body.Texts = {u"", u"Help", u"", u""};
  bytes = body.Bytes();
  bytes[4] = 9;
  const auto name = Read(bytes);
  EXPECT_EQ(name->Get_Name(), u"Rates");
  EXPECT_EQ(name->Tokens().Count(), 0);
  EXPECT_EQ(name->Description(), u"");  // where the texts start is unknown
}

TEST(NameCmtRecordTest, ReadsNameAndComment) {
  TBytes body(12, 0);
  Word(body, 5);
  Word(body, 2);
  Chars(body, u"Rates");
  Chars(body, u"\u20AC!");
  const TNameCmtRecord comment(TNameCmtRecord::NameCmtRecordId, body);
  EXPECT_EQ(comment.Name(), u"Rates");
  EXPECT_EQ(comment.Comment(), u"\u20AC!");
  EXPECT_EQ(comment.Get_GetId(), 0x0894);
  EXPECT_EQ(TBaseRecord::Clone(&comment, nullptr), nullptr);
}

TEST(NameRecordNamesTest, SetNameKeepsTheStoredTextWhenOnlyCaseDiffers) {
  TNameRecord name(TNameRecord::NameRecordId, nullptr, 0, u"Rates", u"", -1, u"", u"", u"", u"", u"");
  name.Set_Name(u"RATES");
  EXPECT_EQ(name.Get_Name(), u"Rates");
  name.Set_Name(u"Prices");
  EXPECT_EQ(name.Get_Name(), u"Prices");
  EXPECT_EQ(TNameRecord::XlsxInternalName(u"\u000D"), u"_xlnm._FilterDatabase");
  EXPECT_EQ(TNameRecord::XlsxInternalName(u"\u000E"), u"\u000E");
}

}  // namespace
}  // namespace moravex
