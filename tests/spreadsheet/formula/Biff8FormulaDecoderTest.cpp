// The BIFF8 formula decoder on token bytes built here: the token objects and their fields,
// jump targets as token positions, future functions, array constants, and the ways a
// damaged body fails (one bad token fails the whole formula).
#include "spreadsheet/formula/Biff8FormulaDecoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SpreadsheetErrorCodes.h"
#include "spreadsheet/core/VadConsts.h"
#include "spreadsheet/core/VevoZedTrace.h"
#include "spreadsheet/formula/FormulaTokens.h"
#include "spreadsheet/formula/FunctionCache.h"
#include "spreadsheet/formula/FunctionTable.h"
#include "spreadsheet/formula/ParsedTokenList.h"
#include "spreadsheet/formula/FormulaTestWorkbook.h"
#include "spreadsheet/formula/RefTokens.h"

namespace moravex {
namespace {

using testing::ReaderErrorCode;
using Bytes = std::vector<uint8_t>;

class Biff8FormulaDecoderTest : public ::testing::Test {
 protected:
  // The whole body is the token bytes unless tokenLength says fewer (the rest is extra data).
  TBiff8DecodeResult Decode(const Bytes& body, int32_t tokenLength = -1, bool relative3d = false, int32_t row = 0,
                            int32_t col = 0) {
    const int32_t length = tokenLength < 0 ? static_cast<int32_t>(body.size()) : tokenLength;
    return TTokenManipulator::CreateFromBiff8(wb.Workbook(), row, col, body, 0, length, relative3d);
  }
  template <class T>
  const T& TokenAs(const TBiff8DecodeResult& r, int32_t i) {
    const auto* t = dynamic_cast<const T*>(r.Tokens->GetToken(i));
    EXPECT_NE(t, nullptr) << "token " << i;
    return *t;
  }
  testing::TFormulaTestWorkbook wb;
};

TEST_F(Biff8FormulaDecoderTest, EmptyFormulaGivesNoTokens) {
  const TBiff8DecodeResult r = Decode({});
  ASSERT_NE(r.Tokens, nullptr);
  EXPECT_EQ(r.Tokens->Count(), 0);
  EXPECT_EQ(r.ExtraDataEnd, 0);
}

struct TRefCase {
  const char* Name;
  Bytes Body;
  int32_t Id, Row, Col;
  bool RowAbs, ColAbs, Relative;
};

TEST_F(Biff8FormulaDecoderTest, CellReferencesKeepClassAndFlags) {
  const int32_t lastRow = TVadConsts::Get_Max_Rows(), lastCol = TVadConsts::Get_Max_Columns();
  const TRefCase cases[] = {
      {"absolute tRef", {0x24, 0x01, 0x00, 0x02, 0x00}, 0x24, 1, 2, true, true, false},
      {"value class, relative", {0x44, 0x01, 0x00, 0x02, 0xC0}, 0x44, 1, 2, false, false, false},
      {"array class, last row and column widen", {0x64, 0xFF, 0xFF, 0xFF, 0xC0}, 0x64, lastRow, lastCol, false,
       false, false},
      {"tRefN offsets are signed", {0x2C, 0xFF, 0xFF, 0xFF, 0xC0}, 0x2C, -1, -1, false, false, true},
      {"tRefN absolute parts widen", {0x4C, 0xFF, 0xFF, 0xFF, 0x00}, 0x4C, lastRow, lastCol, true, true, true},
      {"deleted reference", {0x2A, 0x03, 0x00, 0x04, 0x80}, 0x2A, 3, 4, false, true, false},
  };
  for (const TRefCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TBiff8DecodeResult r = Decode(c.Body);
    ASSERT_EQ(r.Tokens->Count(), 1);
    const auto& ref = TokenAs<TRefToken>(r, 0);
    EXPECT_EQ(ref.GetId(), c.Id);
    EXPECT_EQ(ref.Row, c.Row);
    EXPECT_EQ(ref.Col, c.Col);
    EXPECT_EQ(ref.RowAbs, c.RowAbs);
    EXPECT_EQ(ref.ColAbs, c.ColAbs);
    EXPECT_EQ(dynamic_cast<const TRefNToken*>(&ref) != nullptr, c.Relative);
  }
}

TEST_F(Biff8FormulaDecoderTest, AreasAnd3dReferences) {
  // A:A, Sheet!B2:C3 and the same 3-D reference read relative (as in a defined name).
  const TBiff8DecodeResult area = Decode({0x25, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00});
  const auto& a = TokenAs<TAreaToken>(area, 0);
  EXPECT_EQ(a.Row1, 0);
  EXPECT_EQ(a.Row2, TVadConsts::Get_Max_Rows());
  EXPECT_EQ(a.Col1, 0);
  EXPECT_EQ(a.Col2, 0);

  const Bytes area3d = {0x3B, 0x02, 0x00, 0x01, 0x00, 0x02, 0x00, 0x01, 0xC0, 0x02, 0xC0};
  const TBiff8DecodeResult abs = Decode(area3d);
  const auto& t = TokenAs<TArea3dToken>(abs, 0);
  EXPECT_EQ(dynamic_cast<const TArea3dNToken*>(&t), nullptr);
  EXPECT_EQ(t.GetExternSheet(), 2);
  EXPECT_EQ(t.Row1, 1);
  EXPECT_EQ(t.Col2, 2);

  const TBiff8DecodeResult rel = Decode(area3d, -1, true);
  const auto& n = TokenAs<TArea3dNToken>(rel, 0);
  EXPECT_EQ(n.GetExternSheet(), 2);
  EXPECT_EQ(n.Row1, 1);
  EXPECT_EQ(n.Col1, 1);
}

TEST_F(Biff8FormulaDecoderTest, OneArgumentSumIsTheSharedAttribute) {
  const TBiff8DecodeResult r = Decode({0x24, 0x00, 0x00, 0x00, 0xC0, 0x19, 0x10, 0x00, 0x00});
  ASSERT_EQ(r.Tokens->Count(), 2);
  EXPECT_EQ(r.Tokens->GetToken(1), TAttrSumToken::Instance());
}

TEST_F(Biff8FormulaDecoderTest, IfJumpsBecomeTokenPositions) {
  // IF(A1,1,2): ref@0, if@5 (to the 2 at 16), 1@9, goto@12 (to the end, 23), 2@16, IF@19.
  const Bytes body = {0x24, 0x00, 0x00, 0x00, 0xC0, 0x19, 0x02, 0x07, 0x00, 0x1E, 0x01, 0x00,
                      0x19, 0x08, 0x06, 0x00, 0x1E, 0x02, 0x00, 0x42, 0x03, 0x01, 0x00};
  const TBiff8DecodeResult r = Decode(body);
  ASSERT_EQ(r.Tokens->Count(), 6);
  EXPECT_EQ(TokenAs<TAttrOptIfToken>(r, 1).JumpTarget, 4);
  EXPECT_EQ(TokenAs<TAttrGotoToken>(r, 3).JumpTarget, 6);  // past the last token
  EXPECT_EQ(TokenAs<TBaseFunctionToken>(r, 5).FunctionData->Index, 1);
}

TEST_F(Biff8FormulaDecoderTest, ChooseWithTwoChoicesReadsItsJumpTable) {
  // CHOOSE(1,10,20): 1@0, choose@3 with 3 entries (10 bytes), 10@13, goto@16, 20@20,
  // goto@23, CHOOSE@27, end 31.
  const Bytes body = {0x1E, 0x01, 0x00, 0x19, 0x04, 0x02, 0x00, 0x06, 0x00, 0x0D, 0x00, 0x14, 0x00,
                      0x1E, 0x0A, 0x00, 0x19, 0x08, 0x0A, 0x00, 0x1E, 0x14, 0x00, 0x19, 0x08, 0x03,
                      0x00, 0x42, 0x03, 0x64, 0x00};
  const TBiff8DecodeResult r = Decode(body);
  ASSERT_EQ(r.Tokens->Count(), 7);
  EXPECT_EQ(TokenAs<TAttrOptChooseToken>(r, 1).JumpTargets, (std::vector<int32_t>{2, 4, 6}));
  EXPECT_EQ(TokenAs<TAttrGotoToken>(r, 3).JumpTarget, 7);
  EXPECT_EQ(TokenAs<TIntDataToken>(r, 4).GetData(), 20);
}

// A formula far longer than usual: every token keeps its value, a jump over all of it lands
// past the last token, and a damaged last token fails the whole formula without a leak.
TEST_F(Biff8FormulaDecoderTest, LongFormulasKeepEveryToken) {
  constexpr int32_t groups = 120;
  const std::string text(20, 'q');                    // longer than a short text: its characters live apart
  Bytes body = {0x1D, 0x01, 0x19, 0x02, 0x00, 0x00};  // TRUE, then an IF jump patched below
  for (int32_t i = 0; i < groups; ++i) {
    body.insert(body.end(),
                {0x1E, static_cast<uint8_t>(i), 0x00, 0x17, static_cast<uint8_t>(text.size()), 0x00});
    body.insert(body.end(), text.begin(), text.end());
    body.insert(body.end(), {0x44, static_cast<uint8_t>(i), 0x00, static_cast<uint8_t>(i), 0xC0});
  }
  const size_t jump = body.size() - 6;  // from the IF token (at 2) + 4 to the end
  body[4] = static_cast<uint8_t>(jump & 0xFF);
  body[5] = static_cast<uint8_t>(jump >> 8);

  const TBiff8DecodeResult r = Decode(body);
  ASSERT_EQ(r.Tokens->Count(), 2 + 3 * groups);
  EXPECT_EQ(TokenAs<TAttrOptIfToken>(r, 1).JumpTarget, 2 + 3 * groups);
  for (int32_t i = 0; i < groups; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(TokenAs<TIntDataToken>(r, 2 + 3 * i).GetData(), i);
    EXPECT_EQ(TokenAs<TStrDataToken>(r, 3 + 3 * i).GetData(), u16(text.begin(), text.end()));
    EXPECT_EQ(TokenAs<TRefToken>(r, 4 + 3 * i).Row, i);
  }

  Bytes damaged(body.begin(), body.end() - 1);  // the last reference lacks a byte
  EXPECT_THROW(Decode(damaged), EVevoZedXlsAdapterException);
}

TEST_F(Biff8FormulaDecoderTest, JumpOffATokenBoundaryIsADamagedFile) {
  // The goto lands inside the tInt's operand.
  const Bytes body = {0x19, 0x08, 0x00, 0x00, 0x1E, 0x01, 0x00};
  EXPECT_EQ(ReaderErrorCode([&] { Decode(body); }), 4);
}

struct TFutureCase {
  const char16_t* Name;
  bool Converted;
};

TEST_F(Biff8FormulaDecoderTest, FutureFunctionsStoredAsUserDefinedCalls) {
  // IF(A1,<call>,0) where <call> is function 255 with the name and three values: removing
  // the name token must keep the IF's jump targets right.
  for (const TFutureCase& c : {TFutureCase{u"_xlfn.AGGREGATE", true}, TFutureCase{u"_XLFN.AGGREGATE", true},
                               TFutureCase{u"_xlfn.aggregate", false}}) {
    SCOPED_TRACE(std::string(c.Name, c.Name + std::char_traits<char16_t>::length(c.Name)));
    testing::TFormulaTestWorkbook book;
    book.AddName(u"Other");
    const int32_t position = book.AddName(c.Name);
    const uint8_t index = static_cast<uint8_t>(position + 1);
    // ref@0 if@5->27 name@9 1@14 2@17 3@20 call@23 goto@27->... 0@31 IF@34 end@38
    const Bytes body = {0x24, 0x00, 0x00, 0x00, 0xC0, 0x19, 0x02, 0x16, 0x00, 0x23, index, 0x00, 0x00,
                        0x00, 0x1E, 0x01, 0x00, 0x1E, 0x02, 0x00, 0x1E, 0x03, 0x00, 0x42, 0x04, 0xFF,
                        0x00, 0x19, 0x08, 0x06, 0x00, 0x1E, 0x00, 0x00, 0x42, 0x03, 0x01, 0x00};
    const TBiff8DecodeResult r =
        TTokenManipulator::CreateFromBiff8(book.Workbook(), 0, 0, body, 0, static_cast<int32_t>(body.size()), false);
    EXPECT_EQ(r.HasAggregate, c.Converted);
    const int32_t shift = c.Converted ? 1 : 0;
    ASSERT_EQ(r.Tokens->Count(), 10 - shift);
    const auto& call = TokenAs<TBaseFunctionToken>(r, 6 - shift);
    EXPECT_EQ(call.FunctionData->Index, c.Converted ? 515 : 255);
    EXPECT_EQ(call.ArgCount, c.Converted ? 3 : 4);
    EXPECT_EQ(dynamic_cast<const TNameToken*>(r.Tokens->GetToken(2)) == nullptr, c.Converted);
    EXPECT_EQ(TokenAs<TAttrOptIfToken>(r, 1).JumpTarget, 8 - shift);
    EXPECT_EQ(TokenAs<TAttrGotoToken>(r, 7 - shift).JumpTarget, 10 - shift);
  }
}

TEST_F(Biff8FormulaDecoderTest, FunctionsWithoutTableEntry) {
  bool found = true;
  ASSERT_EQ(TXlsFunction::GetData(103, found), nullptr);
  // A variable-count call of an unknown id loads.
  const TBiff8DecodeResult r = Decode({0x1E, 0x01, 0x00, 0x22, 0x01, 0x67, 0x00});
  EXPECT_EQ(TokenAs<TBaseFunctionToken>(r, 1).FunctionData->Index, 103);
  // A fixed-count one cannot be read: its text names the cell and repeats the row in hex.
  try {
    Decode({0x21, 0x67, 0x00}, -1, false, 4, 2);
    FAIL() << "no error";
  } catch (const EVevoZedXlsAdapterException& e) {
    EXPECT_EQ(e.ErrorCode(), TXlsErr::FormulaNotSupported);
    const std::string text = e.what();
    EXPECT_NE(text.find("Row 5, column 3"), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with("Token Id: 0x05")) << text;
  }
}

TEST_F(Biff8FormulaDecoderTest, ArrayConstantsAndTheExtraDataEnd) {
  // {1,"ab";TRUE,#N/A} in the extra data, then two bytes that belong to someone else.
  const Bytes body = {0x60, 0, 0, 0, 0, 0, 0, 0,                        // tArray (array class)
                      0x01, 0x01, 0x00,                                   // 2 columns, 2 rows
                      0x01, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F,                 // 1
                      0x02, 0x02, 0x00, 0x00, 'a', 'b',                   // "ab"
                      0x04, 0x01, 0, 0, 0, 0, 0, 0, 0,                    // TRUE
                      0x10, 0x2A, 0, 0, 0, 0, 0, 0, 0,                    // #N/A
                      0xEE, 0xEE};
  const TBiff8DecodeResult r = Decode(body, 8);
  const auto& array = TokenAs<TArrayDataToken>(r, 0);
  EXPECT_EQ(array.GetId(), 0x60);
  ASSERT_EQ(array.Values().size(), 2u);
  EXPECT_EQ(array.Values()[0][0], TSingleFormulaValue(1.0));
  EXPECT_EQ(array.Values()[0][1], TSingleFormulaValue(u"ab"));
  EXPECT_EQ(array.Values()[1][0], TSingleFormulaValue(true));
  EXPECT_EQ(array.Values()[1][1], TSingleFormulaValue(TVadFormulaErrorValue::ErrNA));
  EXPECT_EQ(r.ExtraDataEnd, static_cast<int32_t>(body.size()) - 2);
}

TEST_F(Biff8FormulaDecoderTest, UnknownArrayValueTypeRaisesAtOnce) {
  wb.Settings().Tolerate = true;  // even then
  const Bytes body = {0x20, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x00, 0x03, 0, 0, 0, 0, 0, 0, 0, 0};
  try {
    Decode(body, 8);
    FAIL() << "no error";
  } catch (const EVevoZedXlsAdapterException& e) {
    EXPECT_EQ(e.ErrorCode(), TXlsErr::TokenNotSupported);
    EXPECT_NE(std::string(e.what()).find("0x03"), std::string::npos) << e.what();
  }
}

TEST_F(Biff8FormulaDecoderTest, StringConstants) {
  const TBiff8DecodeResult r = Decode({0x17, 0x02, 0x01, 'h', 0x00, 'i', 0x00, 0x17, 0x02});
  ASSERT_EQ(r.Tokens->Count(), 2);
  EXPECT_EQ(TokenAs<TStrDataToken>(r, 0).GetData(), u"hi");
  // A string whose option byte lies beyond the body is empty.
  EXPECT_EQ(TokenAs<TStrDataToken>(r, 1).GetData(), u"");
}

TEST_F(Biff8FormulaDecoderTest, LastOperandsMayRunPastTheTokenLength) {
  // Some writers count the token bytes short; the operands in the body are still read.
  const TBiff8DecodeResult r = Decode({0x24, 0x01, 0x00, 0x02, 0x00}, 3);
  ASSERT_EQ(r.Tokens->Count(), 1);
  EXPECT_EQ(TokenAs<TRefToken>(r, 0).Col, 2);
}

struct TBadCase {
  const char* Name;
  Bytes Body;
  int32_t TokenLength;  // -1: the whole body
};

// Each body is damaged in one place; every read is checked against the body before it is
// read or anything is sized from it, and the whole formula fails.
const TBadCase kBadBodies[] = {
    {"tRef cut short", {0x24, 0x01, 0x00}, -1},
    {"tNum cut short", {0x1F, 0x00, 0x00, 0x00, 0x00}, -1},
    {"tStr characters past the body", {0x17, 0x05, 0x00, 'a', 'b'}, -1},
    {"tStr 16-bit characters past the body", {0x17, 0x02, 0x01, 'a', 0x00, 'b'}, -1},
    {"tStr rich runs past the body", {0x17, 0x01, 0x08, 0x40, 0x00, 'a'}, -1},
    {"token length past the body", {0x1E, 0x01, 0x00}, 9},
    {"tAttrChoose table past the body", {0x1E, 0x01, 0x00, 0x19, 0x04, 0xE8, 0x03, 0x00, 0x00}, -1},
    {"tArray of 16.7M values", {0x20, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x01, 0, 0, 0, 0, 0, 0, 0, 0}, 8},
    {"tArray value past the body", {0x20, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x00, 0x01, 0, 0, 0}, 8},
    {"tArray without extra data", {0x20, 0, 0, 0, 0, 0, 0, 0}, -1},
    {"tMemArea range count past the body", {0x26, 0, 0, 0, 0, 0x00, 0x00, 0xFF, 0xFF, 0, 0}, 7},
    {"function 255 without arguments", {0x22, 0x00, 0xFF, 0x00}, -1},
    {"tAttrSpace of kind 7", {0x19, 0x40, 0x07, 0x01, 0x1E, 0x01, 0x00}, -1},
    {"undefined token 0x00", {0x1E, 0x01, 0x00, 0x00}, -1},
    {"tSheet 0x1A", {0x1A, 0x00, 0x00}, -1},
    {"extended token 0x18", {0x18, 0x00, 0x00}, -1},
    {"tFunc without entry", {0x21, 0x67, 0x00}, -1},
};

TEST_F(Biff8FormulaDecoderTest, DamagedBodiesFailTheFormula) {
  for (const TBadCase& c : kBadBodies) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(ReaderErrorCode([&] { Decode(c.Body, c.TokenLength); }), 8);
  }
}

TEST_F(Biff8FormulaDecoderTest, ToleratedDamageGivesAnEmptyFormulaAndAProblem) {
  wb.Settings().Tolerate = true;
  wb.Settings().FileName = u"book.xls";
  std::vector<int32_t> problems;
  u16 file;
  TVevoZedTrace::SetEnabled(true);
  TVevoZedTrace::SetHandler([&](const TVevoZedErrorInfo& info) {
    problems.push_back(static_cast<int32_t>(info.Error));
    if (const auto* p = dynamic_cast<const TRecoveryInvalidFormulaTokens*>(&info)) file = p->FileName;
  });
  for (const TBadCase& c : kBadBodies) {
    SCOPED_TRACE(c.Name);
    const TBiff8DecodeResult r = Decode(c.Body, c.TokenLength);
    ASSERT_NE(r.Tokens, nullptr);
    EXPECT_EQ(r.Tokens->Count(), 0);
  }
  TVevoZedTrace::SetHandler(nullptr);
  EXPECT_EQ(problems, std::vector<int32_t>(std::size(kBadBodies), 0x601));
  EXPECT_EQ(file, u"book.xls");
}

TEST_F(Biff8FormulaDecoderTest, SharedFormulaFailureNamesNoCell) {
  try {
    TFormulaConvertBiff8ToInternal::ParseRPN(wb.Workbook(), -1, -1, Bytes{0x00}, 0, 1, true);
    FAIL() << "no error";
  } catch (const EVevoZedXlsAdapterException& e) {
    EXPECT_NE(std::string(e.what()).find("Row 0, column 0"), std::string::npos) << e.what();
  }
}

TEST_F(Biff8FormulaDecoderTest, ObjectFormulaTableToken) {
  const Bytes body = {0x02, 0x01, 0x00, 0x02, 0x00};
  const std::unique_ptr<TParsedTokenList> object =
      TTokenManipulator::CreateObjFmlaFromBiff8(wb.Workbook(), 0, 0, body, 0, 5, false);
  EXPECT_NE(dynamic_cast<const TTableObjToken*>(object->GetToken(0)), nullptr);
  const TBiff8DecodeResult cell = Decode(body);
  EXPECT_EQ(dynamic_cast<const TTableObjToken*>(cell.Tokens->GetToken(0)), nullptr);
  EXPECT_EQ(TokenAs<TTableToken>(cell, 0).Col, 2);
}

}  // namespace
}  // namespace moravex
