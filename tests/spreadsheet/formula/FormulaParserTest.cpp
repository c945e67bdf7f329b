// Formula text read into tokens: the errors a user's text can meet, each with its message
// and position; nesting bounded before the stack is; and the token lists that decide how a
// formula computes (operand classes, offsets of shared formulas and names, numbers,
// whitespace, function calls).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "spreadsheet/formula/FormulaTextConverter.h"
#include "spreadsheet/formula/FunctionCache.h"
#include "spreadsheet/formula/FunctionTable.h"
#include "spreadsheet/formula/RefTokens.h"
#include "spreadsheet/formula/StructRef.h"
#include "FormulaTestWorkbook.h"

namespace moravex {
namespace {

using testing::TFormulaTestWorkbook;

// The raised core error: its number and its message, or -1 when the text parses.
struct TRaised {
  int Code = -1;
  std::string Message;
};

TRaised ParseError(TFormulaTestWorkbook& wb, u16v text, bool xlsx = false) {
  TFormulaConvertTextToInternal converter(&wb.Workbook(), 1, text, true);
  if (xlsx) converter.SetReadingXlsx(nullptr);
  try {
    converter.Parse();
  } catch (const EVevoZedCoreException& e) {
    return TRaised{static_cast<int>(e.ErrorCode()), e.what()};
  }
  return TRaised{};
}

// ---- errors

struct TErrorCase {
  const char* Text;
  int Code;
  const char* Message;
};

class FormulaParserErrorTest : public ::testing::TestWithParam<TErrorCase> {};

TEST_P(FormulaParserErrorTest, RaisesItsMessage) {
  const TErrorCase& c = GetParam();
  TFormulaTestWorkbook wb;
  const TRaised raised = ParseError(wb, U(c.Text));
  EXPECT_EQ(raised.Code, c.Code) << c.Text;
  EXPECT_EQ(raised.Message, c.Message) << c.Text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormulaParserErrorTest,
    ::testing::Values(
        TErrorCase{"=\"abc", 12, "Unterminated string on formula: \"=\"abc\""},
        TErrorCase{"='Sheet1!A1", 12, "Unterminated string on formula: \"='Sheet1!A1\""},
        TErrorCase{"=[1Sheet1!A1", 12, "Unterminated string on formula: \"=[1Sheet1!A1\""},
        TErrorCase{"=[1]Sheet1", 12, "Unterminated string on formula: \"=[1]Sheet1\""},
        // An array item is split at a comma even inside quotes.
        TErrorCase{"={\"a,b\"}", 12, "Unterminated string on formula: \"\"a\""},
        TErrorCase{"=XFE1", 13, "Unexpected Identifier: \"XFE1\" on formula \"=XFE1\""},
        TErrorCase{"=A0", 13, "Unexpected Identifier: \"A0\" on formula \"=A0\""},
        TErrorCase{"=#FOO", 13, "Unexpected Identifier: \"#F\" on formula \"=#FOO\""},
        TErrorCase{"=#N/", 13, "Unexpected Identifier: \"#N/\" on formula \"=#N/\""},
        TErrorCase{"=$Q", 13, "Unexpected Identifier: \"$Q\" on formula \"=$Q\""},
        // An array item that is no number fails with the item, whatever the locale.
        TErrorCase{"={1,x}", 13, "Unexpected Identifier: \"x\" on formula \"={1,x}\""},
        TErrorCase{"=1 2", 14, "Unexpected character \" \" at pos 2 on formula: \"=1 2\""},
        TErrorCase{"=A1 ", 14, "Unexpected character \" \" at pos 3 on formula: \"=A1 \""},
        // Factor counts its position from 1.
        TErrorCase{"=1+)", 14, "Unexpected character \")\" at pos 4 on formula: \"=1+)\""},
        TErrorCase{"=SUM(1;2)", 14, "Unexpected character \";\" at pos 6 on formula: \"=SUM(1;2)\""},
        TErrorCase{"=1,2", 14, "Unexpected character \",\" at pos 2 on formula: \"=1,2\""},
        TErrorCase{"=A1:1", 14, "Unexpected character \":\" at pos 3 on formula: \"=A1:1\""},
        TErrorCase{"=Table1[Col]", 15, "Table \"Table1\" doesn't exist at pos 7 on formula: \"=Table1[Col]\""},
        TErrorCase{"=(1", 17, "Missing closing parentheses on formula: \"=(1\""},
        TErrorCase{"={1,2", 17, "Missing closing parentheses on formula: \"={1,2\""},
        TErrorCase{"=PI(1)", 19,
                   "Invalid number of parameters to function \"PI\": Expected between 0 and 0 parameters and "
                   "found 1"},
        TErrorCase{"=IF()", 19,
                   "Invalid number of parameters to function \"IF\": Expected between 2 and 3 parameters and "
                   "found 0"},
        TErrorCase{"=SUM(1", 20, "Unexpected end of formula: \"=SUM(1\""},
        TErrorCase{"=SUM(1,", 20, "Unexpected end of formula: \"=SUM(1,\""},
        TErrorCase{"=", 20, "Unexpected end of formula: \"=\""},
        TErrorCase{"=1+", 20, "Unexpected end of formula: \"=1+\""},
        TErrorCase{"{=SUM(A1:A3*B1:B3)", 20, "Unexpected end of formula: \"{=SUM(A1:A3*B1:B3)\""},
        TErrorCase{"=NOSUCH(1)", 24, "Function not found: \"NOSUCH\" on formula \"=NOSUCH(1)\""},
        TErrorCase{"={1,2;3}", 101,
                   "Error on formula \"={1,2;3}\" Arrays must have the same number of columns on each row."},
        // Names never need quotes: a quoted word without a sheet after it is no name.
        TErrorCase{"='My Name'", 13, "Unexpected Identifier: \"My Name\" on formula \"='My Name'\""},
        TErrorCase{"=Sheet1!'My Name'", 13, "Unexpected Identifier: \"My Name\" on formula \"=Sheet1!'My Name'\""},
        TErrorCase{"=Sheet1!1X", 13, "Unexpected Identifier: \"1X\" on formula \"=Sheet1!1X\""},
        // A quoted name is written back without quotes: it must read as a word then.
        TErrorCase{"='x\xEF\xBF\xBD'", 13, "Unexpected Identifier: \"x\xEF\xBF\xBD\" on formula \"='x\xEF\xBF\xBD'\""},
        // ... and a ":" after it would join it to the next operand (o:Se, the columns O:SE).
        TErrorCase{"='o':Se", 13, "Unexpected Identifier: \"o\" on formula \"='o':Se\""},
        TErrorCase{"=Sheet1!'o':Se", 13, "Unexpected Identifier: \"o\" on formula \"=Sheet1!'o':Se\""},
        // Sheet names hold no brackets; one bracket pair before the sheet is a book part.
        TErrorCase{"='Sh]eet'!A1", 14, "Unexpected character \"]\" at pos 9 on formula: \"='Sh]eet'!A1\""}));

TEST(FormulaParserTest, TextWithoutTheLeadingEqualSignIsRefused) {
  TFormulaTestWorkbook wb;
  EXPECT_EQ(ParseError(wb, u"1+2").Code, 21);
  EXPECT_EQ(ParseError(wb, u"{1+2}").Code, 21);
}

TEST(FormulaParserTest, TextOfTheLengthLimitIsRefused) {
  TFormulaTestWorkbook wb;
  u16 text = u"=1";
  while (text.size() < 8190) text += u"+1";
  EXPECT_EQ(ParseError(wb, text).Code, -1);
  text += u"+1";
  const TRaised raised = ParseError(wb, text);
  EXPECT_EQ(raised.Code, 10);
  EXPECT_EQ(raised.Message.substr(0, 20), "Formula too long: \"=");
}

// Parentheses and function calls recurse once per level: text decides how deep, so the depth
// is bounded well before the stack is (also under the sanitizers' larger frames).
TEST(FormulaParserTest, NestingDeeperThanTheLimitFailsAtTheParenthesisThatExceedsIt) {
  TFormulaTestWorkbook wb;
  const auto nested = [](u16v open, int levels) {
    u16 text = u"=";
    for (int i = 0; i < levels; ++i) text += open;
    text += u"1";
    for (int i = 0; i < levels; ++i) text += u")";
    return text;
  };
  EXPECT_EQ(ParseError(wb, nested(u"(", 256)).Code, -1);
  const u16 deep = nested(u"(", 4000);  // 8,002 characters
  const TRaised raised = ParseError(wb, deep);
  EXPECT_EQ(raised.Code, 14);
  EXPECT_EQ(raised.Message.substr(0, raised.Message.find(" on ")), "Unexpected character \"(\" at pos 257");
  // Function levels count too; the position is that of the call's "(" (=ABS( is 5 wide).
  EXPECT_EQ(ParseError(wb, nested(u"ABS(", 256)).Code, -1);
  const TRaised calls = ParseError(wb, nested(u"ABS(", 300));
  EXPECT_EQ(calls.Code, 14);
  EXPECT_EQ(calls.Message.substr(0, calls.Message.find(" on ")), "Unexpected character \"(\" at pos 1028");
  // Mixed: 200 groups around 100 calls.
  u16 mixed = u"=";
  for (int i = 0; i < 200; ++i) mixed += u"(";
  for (int i = 0; i < 100; ++i) mixed += u"SUM(";
  EXPECT_EQ(ParseError(wb, mixed).Code, 14);
}

TEST(FormulaParserTest, LongChainsThatDoNotNestParse) {
  TFormulaTestWorkbook wb;
  u16 signs = u"=";
  for (int i = 0; i < 8000; ++i) signs += u"-";
  EXPECT_EQ(ParseError(wb, signs + u"1").Code, -1);
  u16 array = u"={1";
  for (int i = 0; i < 3000; ++i) array += u",1";
  EXPECT_EQ(ParseError(wb, array + u"}").Code, -1);
  u16 bracket = u"=Table1[";
  for (int i = 0; i < 3000; ++i) bracket += u"[";
  EXPECT_EQ(ParseError(wb, bracket, true).Code, 14);
}

// ---- token lists

u16 Hex(int32_t v) {
  static constexpr char16_t Digits[] = u"0123456789ABCDEF";
  return u16{Digits[(v >> 4) & 0xF], Digits[v & 0xF]};
}

u16 Num(int32_t v) { return U(std::to_string(v)); }

u16 Cell(int32_t row, int32_t col, bool rowAbs, bool colAbs) {
  u16 text = u"(";
  text.append(rowAbs ? u"$" : u"").append(Num(row)).append(u",");
  return text.append(colAbs ? u"$" : u"").append(Num(col)).append(u")");
}

// One token as code and fields: 44(0,0) is a value-class reference to A1, 4C(-1,$0) an offset
// reference with an absolute column, 3A[0](...) a 3-D reference through external sheet 0.
u16 Describe(const TBaseParsedToken* t) {
  u16 out = Hex(t->GetId());
  if (const auto* a = dynamic_cast<const TAreaToken*>(t)) {
    if (const auto* a3 = dynamic_cast<const TArea3dToken*>(t))
      out.append(u"[").append(Num(a3->ExternSheet)).append(u"]");
    return out + Cell(a->Row1, a->Col1, a->Row1Abs, a->Col1Abs) + Cell(a->Row2, a->Col2, a->Row2Abs, a->Col2Abs);
  }
  if (const auto* r = dynamic_cast<const TRefToken*>(t)) {
    if (const auto* r3 = dynamic_cast<const TRef3dToken*>(t)) out += u"[" + Num(r3->ExternSheet) + u"]";
    return out + Cell(r->Row, r->Col, r->RowAbs, r->ColAbs);
  }
  if (const auto* n = dynamic_cast<const TNumDataToken*>(t)) return out + u"(" + U(std::to_string(n->GetData())) + u")";
  if (const auto* i = dynamic_cast<const TIntDataToken*>(t)) return out + u"(" + Num(static_cast<int32_t>(i->GetData())) + u")";
  if (const auto* s = dynamic_cast<const TAttrSpaceToken*>(t)) return out + u"(" + Num(s->SpaceKind) + u"," + Num(s->SpaceCount) + u")";
  if (const auto* f = dynamic_cast<const TBaseFunctionToken*>(t))
    return out + u"(" + f->FunctionData->Name + u"," + Num(f->ArgCount) + u")";
  if (const auto* nx = dynamic_cast<const TNameXToken*>(t)) return out + u"[" + Num(nx->ExternSheet) + u"](" + Num(nx->NameIndex) + u")";
  if (const auto* nm = dynamic_cast<const TNameToken*>(t)) return out + u"(" + Num(nm->NameIndex) + u")";
  return out;
}

struct TTokenCase {
  const char* Text;
  const char* Tokens;  // the descriptions, space-separated
};

struct TSetup {
  bool Relative = false;
  bool NamesMode = false;
  int32_t FinalKind = 0;
  int32_t Row = 0;
  int32_t Col = 0;
  bool Xlsx = false;
};

std::string Tokens(TFormulaTestWorkbook& wb, u16v text, const TSetup& s) {
  TFormulaConvertTextToInternal converter(&wb.Workbook(), s.NamesMode ? -1 : 1, text, true, s.Relative,
                                          s.NamesMode, u"Sheet1", s.FinalKind, false);
  if (s.Xlsx) converter.SetReadingXlsx(nullptr);
  converter.SetStartForRelativeRefs(s.Row, s.Col);
  converter.Parse();
  const std::unique_ptr<TParsedTokenList> list = converter.GetTokens();
  u16 out;
  for (int32_t i = 0; i < list->Count(); ++i)
    out.append(i > 0 ? u" " : u"").append(Describe(list->GetToken(i)));
  return Utf16ToUtf8(out);
}

TEST(FormulaParserTest, CellFormulaTokens) {
  TFormulaTestWorkbook wb;
  const TTokenCase cases[] = {
      {"=1+2*3^2", "1E(1) 1E(2) 1E(3) 1E(2) 07 05 03"},
      {"=2^3^2", "1E(2) 1E(3) 07 1E(2) 07"},
      {"=-2^2", "1E(2) 13 1E(2) 07"},
      {"=2^-1", "1E(2) 1E(1) 13 07"},
      {"=-A1%", "44(0,0) 13 14"},
      {"=65535+65536+1.5", "1E(65535) 1F(65536.000000) 03 1F(1.500000) 03"},
      // References keep the reference class where a reference is expected, become values in
      // arithmetic, and arrays inside array arguments and array formulas.
      {"=A1", "44(0,0)"},
      {"=SUM(A1:A3)", "25(0,0)(2,0) 42(SUM,1)"},
      {"=SUM(A1)+A1", "24(0,0) 42(SUM,1) 44(0,0) 03"},
      {"{=SUM(A1:A3*2)}", "65(0,0)(2,0) 1E(2) 05 42(SUM,1)"},
      {"{=SUM(A1*2)}", "64(0,0) 1E(2) 05 42(SUM,1)"},
      {"{=SUM(A1)}", "24(0,0) 42(SUM,1)"},
      {"=A:A", "45($0,0)($1048575,0)"},
      {"=$2:$2", "45($1,$0)($1,$16383)"},
      {"=B2:A1", "45(1,1)(0,0)"},
      {"=SUM((A1,B1))", "24(0,0) 24(0,1) 10 15 42(SUM,1)"},
      {"=A1:B2 B1:B3", "25(0,0)(1,1) 25(0,1)(2,1) 0F"},
      {"=IF(A1,,2)", "44(0,0) 16 1E(2) 42(IF,3)"},
      {"=PI()", "41(PI,0)"},
      {"=SUM(1,)", "1E(1) 16 42(SUM,2)"},
      {"=Sheet2!A1", "5A[0](0,0)"},
      // Whitespace goes just before the token that follows it: before A1, before B1, before "+".
      {"= A1 + B1", "19(0,1) 44(0,0) 19(0,1) 44(0,1) 19(0,1) 03"},
      {"=SUM( A1 )", "19(0,1) 24(0,0) 19(4,1) 42(SUM,1)"},
      {"=\r\n\n A1", "19(1,2) 19(0,1) 44(0,0)"},
      // A future function keeps a variable-count code and its name in the workbook.
      {"=CONCAT(A1)", "24(0,0) 42(CONCAT,1)"},
  };
  for (const auto& c : cases) EXPECT_EQ(Tokens(wb, U(c.Text), TSetup{}), c.Tokens) << c.Text;
  EXPECT_GE(wb.Names().GetNamedRangeIndex(u"_xlfn.CONCAT", 0, true), 0);
}

TEST(FormulaParserTest, SharedFormulaMastersUseOffsetsForRelativeParts) {
  TFormulaTestWorkbook wb;
  TSetup atB2;
  atB2.Relative = true;
  atB2.Row = 1;
  atB2.Col = 1;
  // Fully absolute references stay absolute; each part keeps its own mark.
  EXPECT_EQ(Tokens(wb, u"=A1+$A$1", atB2), "4C(-1,-1) 44($0,$0) 03");
  EXPECT_EQ(Tokens(wb, u"=$A1", atB2), "4C(-1,$0)");
  TSetup atC3 = atB2;
  atC3.Row = 2;
  atC3.Col = 2;
  EXPECT_EQ(Tokens(wb, u"=SUM($A1:B$2)", atC3), "2D(-2,$0)($1,-1) 42(SUM,1)");
  // 3-D references are offset tokens in this mode, absolute ones too.
  EXPECT_EQ(Tokens(wb, u"=Sheet2!$A$1", atB2), "5A[0]($0,$0)");
}

TEST(FormulaParserTest, DefinedNamesBecome3dReferencesOnTheirSheet) {
  TFormulaTestWorkbook wb;
  TSetup name;
  name.Relative = true;
  name.NamesMode = true;
  name.FinalKind = 1;
  name.Xlsx = true;
  EXPECT_EQ(Tokens(wb, u"=Sheet1!$A$1:$B$2", name), "3B[0]($0,$0)($1,$1)");
  EXPECT_EQ(Tokens(wb, u"=$A$1", name), "3A[0]($0,$0)");
  EXPECT_EQ(Tokens(wb, u"=B3", name), "3A[0](2,1)");
  EXPECT_EQ(Tokens(wb, u"=#REF!", name), "3C[1](0,0)");
}

TEST(FormulaParserTest, XlsxTextMayNameFunctionsAndNamesTheWorkbookDoesNotHave) {
  TFormulaTestWorkbook wb;
  TSetup xlsx;
  xlsx.Xlsx = true;
  EXPECT_EQ(Tokens(wb, u"=_xlfn.CONCAT(A1)", xlsx), "24(0,0) 42(CONCAT,1)");
  // An unknown function is a call of function 255 whose first argument is a new name.
  const std::string call = Tokens(wb, u"=MYFUNC(1)", xlsx);
  const int32_t myFunc = wb.Names().GetNamedRangeIndex(u"MYFUNC", 0, true);
  ASSERT_GE(myFunc, 0);
  EXPECT_EQ(call.substr(0, call.find(' ')), "23(" + std::to_string(myFunc + 1) + ")");
  EXPECT_EQ(call.substr(call.rfind(' ') + 1).substr(0, 3), "42(");
  EXPECT_EQ(call.substr(call.size() - 3), ",2)");
  // An unknown name becomes an empty name of the workbook.
  const std::string name = Tokens(wb, u"=NewName+1", xlsx);
  EXPECT_EQ(name, "43(" + std::to_string(wb.Names().GetNamedRangeIndex(u"NewName", 0, true) + 1) + ") 1E(1) 03");
  // Without XLSX (and without allowing it) both are errors.
  EXPECT_EQ(ParseError(wb, u"=OTHERFUNC(1)").Code, 24);
  EXPECT_EQ(ParseError(wb, u"=OtherName").Code, 13);
}

TEST(FormulaParserTest, XlsxStructuredReferencesAreDeferredUntilTablesAreKnown) {
  TFormulaTestWorkbook wb;
  TPendingStructRefList pending;
  TFormulaConvertTextToInternal converter(&wb.Workbook(), 2, u"=SUM(Table1[Col])+[@Price]", true);
  converter.SetReadingXlsx(&pending);
  converter.SetStartForRelativeRefs(4, 3);
  converter.Parse();
  const std::unique_ptr<TParsedTokenList> tokens = converter.GetTokens();
  ASSERT_EQ(pending.Count(), 2);
  EXPECT_EQ(pending[0].ArgsText, u"Col");
  EXPECT_EQ(pending[1].ArgsText, u"@Price");
  EXPECT_EQ(pending[1].Sheet, 2);
  EXPECT_EQ(pending[1].Row, 4);
  EXPECT_EQ(pending[1].Col, 3);
  // Unresolved, the reference writes no columns.
  EXPECT_EQ(pending[0].Token->GetText(true, wb.Workbook()), u"Table1[]");
  pending.FixAll(wb.Workbook());
  const auto* first = dynamic_cast<const TStructRefToken*>(tokens->GetToken(0));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetText(true, wb.Workbook()), u"Table1[Col]");
}

}  // namespace
}  // namespace moravex
