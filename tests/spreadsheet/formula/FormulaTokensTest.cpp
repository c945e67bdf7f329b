/*
 * Checks the parsed formula tokens: how an operand-class code folds to its base code, how relative
 * offsets wrap into the row and column grid of each format, how shared relative references turn
 * into a cell's own references, and how Same, Clone, SetId and CreateInvalidRef behave. Tokens
 * built on the stack or owned through Owned are freed by the test. Program-wide instances and
 * those held in a TFunctionCache belong to their owner, so FreeToken and SetId must leave them as
 * they are. The table of (row, col) pairs per grid shows where relative offsets wrap: grid 0 has
 * 16384 rows, grid 1 65536 rows and 256 columns, grid 2 1048576 rows and 16384 columns.
 */
#include <gtest/gtest.h>

#include <memory>

#include "SpreadsheetErrorCodes.h"
#include "spreadsheet/formula/FunctionCache.h"
#include "spreadsheet/formula/FunctionTable.h"
#include "spreadsheet/formula/ParsedTokenList.h"
#include "spreadsheet/formula/RefTokens.h"

namespace moravex {
namespace {

using testing::CoreErrorCode;

// Frees an owned token at the end of a test; leaves program-wide and shared ones alone.
struct TokenDeleter {
  // Routes every owned token through FreeToken rather than delete, so the same deleter serves
  // tokens that FreeToken must skip.
  void operator()(TBaseParsedToken* t) const { TBaseParsedToken::FreeToken(t); }
};
using Owned = std::unique_ptr<TBaseParsedToken, TokenDeleter>;

// Codes from 0x20 up fold onto 0x20–0x3F whatever their class bits, so 0x44 and 0x64 both give
// 0x24; codes below 0x20, such as 0x03 and 0x1F, are their own base.
TEST(FormulaTokens, BaseIdFoldsTheOperandClass) {
  const struct {
    int32_t code, base;
  } cases[] = {{0x44, 0x24}, {0x64, 0x24}, {0x24, 0x24}, {0x41, 0x21}, {0x62, 0x22}, {0x03, 0x03},
               {0x1F, 0x1F}, {0x5A, 0x3A}, {0x7B, 0x3B}, {0x6D, 0x2D}, {0x4C, 0x2C}};
  // GetIdEx must still return the full code, class bits included, while GetBaseId drops them.
  for (const auto& c : cases) {
    EXPECT_EQ(TBaseParsedToken::CalcBaseToken(c.code), c.base) << std::hex << c.code;
    TRefToken ref(c.code, 0, 0, false, false);
    EXPECT_EQ(ref.GetBaseId(), c.base) << std::hex << c.code;
    EXPECT_EQ(ref.GetIdEx(), c.code);
  }
}

// Relative parts are stored as signed offsets in the grid's width, and absolute parts as plain
// cell numbers.
TEST(FormulaTokens, RelativeReferencesWrapIntoTheGrid) {
  const struct {
    int32_t grid, row, col;
    bool rowAbs, colAbs;
    int32_t storedRow, storedCol;
  } cases[] = {
      {1, 65535, 255, false, false, -1, -1},        // BIFF8 offsets stored unsigned
      {1, 65535, 255, true, true, 65535, 255},      // absolute parts are cell numbers
      {1, 32767, 127, false, false, 32767, 127},    // the top of the signed range stays
      {1, 32768, 128, false, false, -32768, -128},  // one past wraps to the bottom
      {1, -32769, -129, false, false, 32767, 127},
      {0, 0x3FFF, 0xFF, false, false, -1, -1},                    // grid 0: 16384 rows
      {2, 1048575, 16383, false, false, -1, -1},                  // the model's own grid
      {2, 2000000000, -2000000000, false, false, 365568, -5120},  // far values wrap without a loop
  };
  // Grid 2, far values: 2000000000 mod 1048576 is 365568, under half the grid, so it stays
  // positive; -2000000000 mod 16384 is 11264, at least 8192, so it becomes 11264 - 16384 = -5120.
  for (const auto& c : cases) {
    TRefNToken ref(ptg::RefN, c.row, c.col, c.rowAbs, c.colAbs, c.grid);
    EXPECT_EQ(ref.Row, c.storedRow) << c.row << " grid " << c.grid;
    EXPECT_EQ(ref.Col, c.storedCol) << c.col << " grid " << c.grid;
    // The area constructor must wrap each corner exactly as the single reference does.
    TAreaNToken area(ptg::AreaN, c.row, c.col, c.rowAbs, c.colAbs, c.row, c.col, c.rowAbs, c.colAbs, c.grid);
    EXPECT_EQ(area.Row1, ref.Row);
    EXPECT_EQ(area.Col2, ref.Col);
  }
}

// The unsigned wrap gives a value in 0..max, and WrapSigned maps 200 in a 0..255 range to 200 -
// 256 = -56.
TEST(FormulaTokens, WrapHelpers) {
  EXPECT_EQ(TBaseRefToken::WrapRow(-1, 1), 65535);
  EXPECT_EQ(TBaseRefToken::WrapRow(65536, 1), 0);
  EXPECT_EQ(TBaseRefToken::WrapRow(-1, 0), 0x3FFF);
  EXPECT_EQ(TBaseRefToken::WrapColumn(-1, 1), 255);
  EXPECT_EQ(TBaseRefToken::WrapColumn(16384, 2), 0);
  EXPECT_EQ(TBaseRefToken::WrapRow(INT32_MIN, 2), 0);  // INT32_MIN is a multiple of 2^20
  EXPECT_EQ(TBaseRefToken::WrapSigned(200, 255), -56);
  // An absolute row is passed through unwrapped, even past the grid.
  EXPECT_EQ(TBaseRefToken::WrapRowSigned(70000, true, 1), 70000);
  EXPECT_EQ(TBaseRefToken::GetMaxRow(0), 0x3FFF);
  EXPECT_EQ(TBaseRefToken::GetMaxRow(1), 0xFFFF);
  EXPECT_EQ(TBaseRefToken::GetMaxRow(2), 1048575);
}

// Codes keep their class bits: 0x2C becomes 0x24, 0x4C becomes 0x44, and 0x6C becomes 0x64.
TEST(FormulaTokens, UnShareMakesTheCellsReference) {
  // Row offset -1 seen from row 0 in BIFF8 is the last row; the column offset +2 from
  // column 254 wraps to column 0; the class of the code is kept.
  const struct { int32_t code, expectedCode; } codes[] = {{0x2C, 0x24}, {0x4C, 0x44}, {0x6C, 0x64}};
  for (const auto& c : codes) {
    TRefNToken rel(c.code, -1, 2, false, false, 1);
    Owned abs(rel.UnShare(0, 254, 1));
    auto* ref = dynamic_cast<TRefToken*>(abs.get());
    ASSERT_NE(ref, nullptr);
    // UnShare must make the plain reference type, not another relative-typed token.
    EXPECT_EQ(typeid(*ref), typeid(TRefToken));
    EXPECT_EQ(ref->GetId(), c.expectedCode);
    EXPECT_EQ(ref->Row, 65535);
    EXPECT_EQ(ref->Col, 0);
    EXPECT_FALSE(ref->RowAbs);
  }
  // Absolute parts stay as stored; relative ones are added to the cell.
  TAreaNToken area(0x4D, 3, 1, true, false, -2, 7, false, true, 1);
  Owned abs(area.UnShare(10, 20, 1));
  auto* a = dynamic_cast<TAreaToken*>(abs.get());
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(typeid(*a), typeid(TAreaToken));
  EXPECT_EQ(a->GetId(), 0x45);
  EXPECT_EQ(a->Row1, 3);
  EXPECT_EQ(a->Col1, 21);
  EXPECT_EQ(a->Row2, 8);
  EXPECT_EQ(a->Col2, 7);
  EXPECT_TRUE(a->Row1Abs);
  EXPECT_TRUE(a->Col2Abs);
}

// Each of these types, called through UnShare, must report core error code 0 via CoreErrorCode.
TEST(FormulaTokens, UnShareOnlyForRelativeCellsAndAreas) {
  TRefToken ref(ptg::Ref, 1, 1, false, false);
  TRef3dNToken ref3d(ptg::Ref3d, 0, 1, 1, false, false, 1);
  TArea3dNToken area3d(ptg::Area3d, 0, 1, 1, false, false, 2, 2, false, false, 1);
  for (TBaseRefToken* t : std::initializer_list<TBaseRefToken*>{&ref, &ref3d, &area3d})
    EXPECT_EQ(CoreErrorCode([&] { Owned made(t->UnShare(0, 0, 1)); }), 0) << typeid(*t).name();
}

// Grid 1 stores the offset, but GetRow1 resolves against the model's grid 2: row 0 - 1 wraps to
// 1048575, and row 5 - 1 gives 4.
TEST(FormulaTokens, RelativeRowsSeenFromACell) {
  // The text writer asks for the cell a relative offset names from the formula's cell.
  TRefNToken rel(ptg::RefN, -1, 3, false, true, 1);
  EXPECT_EQ(rel.GetRow1(0), 1048575);  // wraps in the model's grid
  EXPECT_EQ(rel.GetRow1(5), 4);
  EXPECT_EQ(rel.GetCol1(100), 3);  // absolute: the stored column
  TRefToken plain(ptg::Ref, 7, 8, false, false);
  EXPECT_EQ(plain.GetRow1(100), 7);  // cell numbers, whatever the cell
  EXPECT_EQ(plain.GetCol1(100), 8);
}

// The column is absolute, so -10 moves only the row: 5 - 10 = -5.
TEST(FormulaTokens, ArrangeRelativeRefMovesOnlyRelativeParts) {
  TRefNToken ref(ptg::RefN, 5, 5, false, true, 1);
  ref.ArrangeRelativeRef(-10, -10, 1);
  EXPECT_EQ(ref.Row, -5);
  EXPECT_EQ(ref.Col, 5);
  ref.ArrangeRelativeRef(32773, 0, 1);
  EXPECT_EQ(ref.Row, -32768);  // -5 + 32773 is one past the top of the signed range
  // Row1 is absolute and stays 0; Row2 1 + 1 = 2; the columns wrap in 256: 0 + 130 = 130 → -126, 1
  // + 130 = 131 → -125.
  TArea3dNToken area(ptg::Area3d, 2, 0, 0, true, false, 1, 1, false, false, 1);
  area.ArrangeRelativeRef(1, 130, 1);
  EXPECT_EQ(area.Row1, 0);
  EXPECT_EQ(area.Col1, -126);  // 0 + 130 wraps in 256 columns
  EXPECT_EQ(area.Row2, 2);
  EXPECT_EQ(area.Col2, -125);
}

// Same must tell apart the dynamic type as well as the code: nAsRef carries the plain Ref code but
// is still a TRefNToken, so it differs from a in either order.
TEST(FormulaTokens, SameComparesClassAndContents) {
  TRefToken a(ptg::Ref, 1, 2, true, false);
  TRefToken b(ptg::Ref, 1, 2, true, false);
  TRefToken rowAbs(ptg::Ref, 1, 2, false, false);
  TRefToken valueClass(0x44, 1, 2, true, false);
  TRefNToken n(ptg::RefN, 1, 2, true, false, 1);
  TRefNToken nAsRef(ptg::Ref, 1, 2, true, false, 1);
  TRef3dToken s1(ptg::Ref3d, 1, 1, 2, true, false);
  TRef3dToken s2(ptg::Ref3d, 2, 1, 2, true, false);
  TAreaToken area(ptg::Area, 1, 2, true, false, 1, 2, true, false);
  TIntDataToken i1(1);
  TNumDataToken d1(1.0);
  TStrDataToken str1(u"x", u"", false);
  TStrDataToken str2(u"x", u"", false);
  TExp_Token e1(3, 4);
  TExp_Token e2(3, 5);
  TMemAreaToken m1(0x26, {{1, 1, 2, 2}}, 5);
  TMemAreaToken m2(0x26, {{9, 9, 9, 9}}, 5);  // ranges compared by count only
  TMemAreaToken m3(0x26, {}, 5);
  TAttrOptChooseToken c1({3, 5, 7});
  TAttrOptChooseToken c2({3, 5, 8});
  TNameXToken x1(0x39, 1, 2);
  TNameXToken x2(0x39, 2, 2);
  const struct {
    const TBaseParsedToken* a;
    const TBaseParsedToken* b;
    bool same;
  } cases[] = {
      {&a, &b, true},       {&a, &rowAbs, false}, {&a, &valueClass, false}, {&nAsRef, &a, false},
      {&a, &nAsRef, false}, {&n, &n, true},       {&s1, &s2, false},        {&s1, &s1, true},
      {&a, &area, false},   {&i1, &d1, false},    {&str1, &str2, true},     {&e1, &e2, false},
      {&m1, &m2, true},     {&m1, &m3, false},    {&c1, &c2, false},        {&x1, &x2, false},
      {&a, nullptr, false},
  };
  // Case 16 checks that Same returns false, rather than failing, when given nullptr.
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(cases[i].a->Same(cases[i].b), cases[i].same) << "case " << i;
}

// 255 characters is the largest length allowed when the check flag is true; one more raises core
// error 0xA5, and its text quotes both the constant and the formula.
TEST(FormulaTokens, StringConstantLengthLimit) {
  const u16 max(255, u'a');
  TStrDataToken ok(max, u"=\"...\"", true);
  EXPECT_EQ(ok.GetData(), max);
  const u16 tooLong(256, u'b');
  try {
    TStrDataToken bad(tooLong, u"=LEN(\"bbb\")", true);
    FAIL() << "no error";
  } catch (const EVevoZedCoreException& e) {
    EXPECT_EQ(static_cast<int>(e.ErrorCode()), 0xA5);
    const u16 expected =
        u"String constant \"" + tooLong + u" in formula \"=LEN(\"bbb\")\" is too long. (max 255 chars)";
    EXPECT_EQ(Utf8ToUtf16(e.what()), expected);
  }
  // Without the check (a file's own constant) any length is kept, and so is a copy.
  TStrDataToken kept(tooLong, u"", false);
  Owned copy(kept.Clone());
  EXPECT_EQ(static_cast<TStrDataToken*>(copy.get())->GetData(), tooLong);
}

// Deletion moves each code to its deleted form and keeps its class bits, for example 0x44 → 0x4A
// and 0x3B → 0x3D; the relative 0x2C and 0x4D become the same deleted codes as their plain forms
// would.
TEST(FormulaTokens, DeletedReferenceCodes) {
  TRefToken ref(0x44, 0, 0, false, false);
  TRefNToken refN(0x2C, 0, 0, false, false, 1);
  TRef3dToken ref3d(0x7A, 0, 0, 0, false, false);
  TAreaToken area(0x25, 0, 0, false, false, 1, 1, false, false);
  TAreaNToken areaN(0x4D, 0, 0, false, false, 1, 1, false, false, 1);
  TArea3dToken area3d(0x3B, 0, 0, 0, false, false, 1, 1, false, false);
  const struct {
    TBaseRefToken* token;
    int32_t deleted;
  } cases[] = {{&ref, 0x4A}, {&refN, 0x2A}, {&ref3d, 0x7C}, {&area, 0x2B}, {&areaN, 0x4B}, {&area3d, 0x3D}};
  for (const auto& c : cases) {
    EXPECT_FALSE(c.token->IsErr());
    c.token->CreateInvalidRef();
    EXPECT_EQ(c.token->GetId(), c.deleted);
    EXPECT_TRUE(c.token->IsErr());
    c.token->CreateInvalidRef();  // a deleted reference stays deleted
    EXPECT_EQ(c.token->GetId(), c.deleted);
  }
}

// An owned token's Clone is a distinct object equal under Same, and it keeps the sheet index.
TEST(FormulaTokens, CopiesOwnedTokensAndSharesTheRest) {
  TArea3dNToken area(0x5B, 3, -1, 0, false, true, 2, 0, false, true, 1);
  Owned copy(area.Clone());
  EXPECT_NE(copy.get(), &area);
  EXPECT_TRUE(area.Same(copy.get()));
  EXPECT_EQ(copy->GetExternSheet(), 3);

  TMemAreaToken mem(0x26, {{1, 2, 3, 4}}, 9);
  Owned memCopy(mem.Clone());
  EXPECT_EQ(static_cast<TMemAreaToken*>(memCopy.get())->Ranges, mem.Ranges);

  // Static instances return themselves from Clone and are not cached; freeing one must leave it
  // usable for later tests.
  for (TBaseParsedToken* t : std::initializer_list<TBaseParsedToken*>{
           TAddToken::Instance(), TParenToken::Instance(), TMissingArgDataToken::Instance(),
           TAttrVolatileToken::Instance(), TAttrSumToken::Instance()}) {
    EXPECT_TRUE(t->IsStatic());
    EXPECT_FALSE(t->IsCached());
    EXPECT_EQ(t->Clone(), t);
    TBaseParsedToken::FreeToken(t);  // must not free a program-wide token
  }
}

// Owned tokens change their code in place and return themselves; a constant ignores the request
// and keeps 0x1E.
TEST(FormulaTokens, OwnedTokensStoreANewCode) {
  TRefToken ref(ptg::Ref, 0, 0, false, false);
  EXPECT_EQ(ref.SetId(0x64, nullptr), &ref);
  EXPECT_EQ(ref.GetId(), 0x64);
  TNameToken name(0x23, 1);
  EXPECT_EQ(name.SetId(0x43, nullptr), &name);
  EXPECT_EQ(name.GetId(), 0x43);
  TIntDataToken constant(5);  // a token without a code to change keeps its own
  EXPECT_EQ(constant.SetId(0x40, nullptr), &constant);
  EXPECT_EQ(constant.GetId(), 0x1E);
}

// A cached function token cannot be changed in place, since other formulas point at it. Asking for
// its own code returns it; asking for another code returns, or creates, the cache's token for that
// key.
TEST(FormulaTokens, SharedTokensHandBackAnotherToken) {
  TFunctionCache cache;
  const TCellFunctionData* sum = TXlsFunction::GetData(4);
  TBaseFunctionToken* f = TParsedTokenListBuilder::GetParsedFormula(0x42, sum, 2, &cache);
  EXPECT_EQ(f->SetId(0x42, &cache), f);
  TBaseParsedToken* g = f->SetId(0x62, &cache);
  EXPECT_NE(g, f);
  EXPECT_EQ(f->GetId(), 0x42);  // the shared token is left as it was
  EXPECT_EQ(g->GetId(), 0x62);
  EXPECT_EQ(g->ArgCount, 2);
  EXPECT_EQ(f->SetId(0x62, &cache), g);  // and the new one is the cache's from then on
  EXPECT_EQ(TParsedTokenListBuilder::GetParsedFormula(0x62, sum, 2, &cache), g);
  EXPECT_EQ(cache.FunctionCount(), 2);

  // An array token added to the cache is handled the same way: the differing code gives a new
  // token that is registered, so ArrayCount goes from 1 to 2.
  TArrayDataToken* arr = new TArrayDataToken(0x60, TFormulaValueArray2{{TSingleFormulaValue(1.0)}});
  cache.AddArrayToken(arr);
  EXPECT_EQ(arr->SetId(0x60, &cache), arr);
  TBaseParsedToken* arr2 = arr->SetId(0x40, &cache);
  EXPECT_NE(arr2, arr);
  EXPECT_EQ(arr->GetId(), 0x60);
  EXPECT_EQ(arr2->GetId(), 0x40);
  EXPECT_EQ(cache.ArrayCount(), 2);  // the copy is freed with the cache

  // The sum attribute exists once for the program and is never exchanged.
  TAttrSumToken* attrSum = TAttrSumToken::Instance();
  EXPECT_EQ(attrSum->SetId(0x41, &cache), attrSum);
  EXPECT_EQ(attrSum->GetId(), 0x19);
  EXPECT_EQ(attrSum->ArgCount, 1);
  EXPECT_EQ(attrSum->GetFunctionData()->Index, 4);
}

// Same on function tokens compares function, argument count and full code only. The cache that
// made them and their concrete type do not count.
TEST(FormulaTokens, FunctionTokensAreTheSameAcrossClasses) {
  TFunctionCache c1;
  TFunctionCache c2;
  const TCellFunctionData* sum = TXlsFunction::GetData(4);
  const TCellFunctionData* avg = TXlsFunction::GetData(5);
  TBaseFunctionToken* a = TParsedTokenListBuilder::GetParsedFormula(0x41, sum, 1, &c1);
  auto* b = new TUserDefinedToken(1, 0x41, TFunctionParams::Create(sum, &c2));
  EXPECT_TRUE(a->Same(b));
  EXPECT_TRUE(b->Same(a));
  EXPECT_FALSE(a->Same(TParsedTokenListBuilder::GetParsedFormula(0x41, avg, 1, &c1)));
  EXPECT_FALSE(a->Same(TParsedTokenListBuilder::GetParsedFormula(0x41, sum, 2, &c1)));
  EXPECT_FALSE(a->Same(TParsedTokenListBuilder::GetParsedFormula(0x61, sum, 1, &c1)));
  // The sum attribute is a one-argument SUM with its own code.
  EXPECT_FALSE(TAttrSumToken::Instance()->Same(a));
  EXPECT_TRUE(TAttrSumToken::Instance()->Same(TAttrSumToken::Instance()));
}

// Array constants compare size and cell values; the code (0x20 against 0x40) is ignored.
TEST(FormulaTokens, ArrayConstantsCompareValuesNotCodes) {
  const TFormulaValueArray2 values{
      {TSingleFormulaValue(1.0), TSingleFormulaValue(u"a")},
      {TSingleFormulaValue(true), TSingleFormulaValue(TVadFormulaErrorValue::ErrNA)}};
  TArrayDataToken a(0x20, values);
  TArrayDataToken b(0x40, values);
  TFormulaValueArray2 changed = values;
  changed[1][1] = TSingleFormulaValue(TVadFormulaErrorValue::ErrRef);
  TArrayDataToken c(0x20, changed);
  TArrayDataToken narrow(0x20, TFormulaValueArray2{{TSingleFormulaValue(1.0)}, {TSingleFormulaValue(true)}});
  EXPECT_TRUE(a.Same(&b));
  EXPECT_FALSE(a.Same(&c));
  EXPECT_FALSE(a.Same(&narrow));
  EXPECT_FALSE(a.Same(nullptr));
}

}  // namespace
}  // namespace moravex
