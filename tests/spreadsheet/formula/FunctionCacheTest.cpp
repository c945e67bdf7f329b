#include <gtest/gtest.h>

#include "SpreadsheetErrorCodes.h"
#include "platform/Errors.h"
#include "spreadsheet/formula/FunctionCache.h"
#include "spreadsheet/formula/FunctionTable.h"
#include "spreadsheet/formula/ParsedTokenList.h"
#include "spreadsheet/formula/RefTokens.h"

namespace moravex {
namespace {

using testing::CoreErrorCode;

TEST(FunctionCache, OneTokenPerFunctionCodeAndArgumentCount) {
  TFunctionCache cache;
  const TCellFunctionData* sum = TXlsFunction::GetData(u"SUM");
  ASSERT_NE(sum, nullptr);
  // SUM of two arguments in a value-class formula and in an array formula.
  TBaseFunctionToken* value = TParsedTokenListBuilder::GetParsedFormula(0x42, sum, 2, &cache);
  TBaseFunctionToken* array = TParsedTokenListBuilder::GetParsedFormula(0x62, sum, 2, &cache);
  EXPECT_NE(value, array);
  EXPECT_EQ(cache.TryGetValue(sum->Index, 0x42, 2), value);
  EXPECT_EQ(cache.TryGetValue(sum->Index, 0x62, 2), array);
  EXPECT_EQ(cache.TryGetValue(sum->Index, 0x22, 2), nullptr);
  EXPECT_EQ(cache.FunctionCount(), 2);

  // A key made twice is refused, and the refused token is freed by its failed creation
  // (the sanitizer tells a leak or a double free).
  EXPECT_EQ(CoreErrorCode([&] {
              TParsedTokenListBuilder::GetNewParsedFunction(0x42, TFunctionParams::Create(sum, &cache), 2);
            }),
            static_cast<int>(TVadErr::DuplicatedKey));
  EXPECT_EQ(cache.TryGetValue(sum->Index, 0x42, 2), value);

  // Another workbook has its own tokens.
  TFunctionCache other;
  EXPECT_NE(TParsedTokenListBuilder::GetParsedFormula(0x42, sum, 2, &other), value);
}

TEST(FunctionCache, WhitespaceSharedByKindCountAndVolatile) {
  TFunctionCache cache;
  TAttrSpaceToken* one = cache.GetAttrSpaceToken(0, 1, false);
  EXPECT_EQ(cache.GetAttrSpaceToken(0, 1, false), one);
  EXPECT_NE(cache.GetAttrSpaceToken(0, 2, false), one);
  EXPECT_NE(cache.GetAttrSpaceToken(1, 1, false), one);
  TAttrSpaceToken* volatileOne = cache.GetAttrSpaceToken(0, 1, true);
  EXPECT_NE(volatileOne, one);
  EXPECT_TRUE(volatileOne->Volatile);
  EXPECT_EQ(one->SpaceCount, 1);
  EXPECT_EQ(one->GetId(), 0x19);
  EXPECT_TRUE(one->IsCached());
  EXPECT_TRUE(one->Same(cache.GetAttrSpaceToken(0, 1, false)));
  EXPECT_FALSE(one->Same(volatileOne));

  TAttrSpaceToken* last = cache.GetAttrSpaceToken(6, 255, true);
  EXPECT_EQ(last->SpaceKind, 6);
  EXPECT_EQ(last->SpaceCount, 255);
  // Kind and count are bytes of a file: a kind past 6 has no slot.
  EXPECT_THROW(cache.GetAttrSpaceToken(7, 0, false), ERangeError);
  EXPECT_THROW(cache.GetAttrSpaceToken(255, 0, true), ERangeError);
  EXPECT_THROW(cache.GetAttrSpaceToken(0, 256, false), ERangeError);
  EXPECT_THROW(cache.GetAttrSpaceToken(-1, 0, false), ERangeError);
}

// Many formulas of one workbook point at the same shared tokens; freeing the formulas
// leaves them, and freeing the workbook's cache afterwards frees each exactly once. The
// sanitizer reports a double free or a leak.
TEST(FunctionCache, FreesEachSharedTokenOnce) {
  auto cache = std::make_unique<TFunctionCache>();
  const TCellFunctionData* sum = TXlsFunction::GetData(4);
  auto* array =
      new TArrayDataToken(0x60, TFormulaValueArray2{{TSingleFormulaValue(1.0), TSingleFormulaValue(2.0)}});
  cache->AddArrayToken(array);
  std::vector<std::unique_ptr<TParsedTokenList>> formulas;
  for (int i = 0; i < 100; ++i) {
    TParsedTokenListBuilder builder;
    builder.Add(cache->GetAttrSpaceToken(0, 1, false));
    builder.Add(new TRefToken(0x24, i, 0, false, false));
    builder.Add(array);
    builder.Add(TParsedTokenListBuilder::GetParsedFormula(0x42, sum, 2, cache.get()));
    builder.Add(TAttrSumToken::Instance());
    formulas.push_back(builder.ToParsedTokenList());
    formulas.push_back(formulas.back()->Clone(false, cache.get()));
  }
  EXPECT_EQ(cache->FunctionCount(), 1);
  EXPECT_EQ(cache->ArrayCount(), 1);
  formulas.clear();  // formulas free only their own tokens
  cache.reset();     // the workbook's shared tokens go with its cache
}

}  // namespace
}  // namespace moravex
