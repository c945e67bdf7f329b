#include "spreadsheet/formula/FormulaTokens.h"

#include <typeinfo>

#include "spreadsheet/core/VadConsts.h"
#include "spreadsheet/core/VadMessages.h"
#include "spreadsheet/formula/FunctionCache.h"
#include "spreadsheet/formula/FunctionTable.h"
#include "spreadsheet/formula/ParsedTokenList.h"

namespace moravex {

bool TBaseParsedToken::Flush(TParsedTokenList& list) const {
  // A count of operands still owed instead of one call per operand: a chain of 100,000
  // operators read from a file must not need 100,000 stack frames. Each token taken pays one
  // operand and owes its own. 64 bits: argument counts come from file bytes.
  int64_t owed = FlushCount();
  while (owed > 0) {
    if (list.Bof()) return false;
    owed += static_cast<int64_t>(list.LightPop()->FlushCount()) - 1;
  }
  return true;
}

bool TBaseParsedToken::SameClass(const TBaseParsedToken* other) const {
  return other != nullptr && typeid(*this) == typeid(*other);
}

bool TBaseParsedToken::Same(const TBaseParsedToken* other) const { return SameClass(other); }

// Program-wide instances, made on first use (thread-safe) and kept until the program ends.
#define MORAVEX_INSTANCE(Name) \
  Name* Name::Instance() {     \
    static Name instance;      \
    return &instance;          \
  }
MORAVEX_INSTANCE(TAddToken)
MORAVEX_INSTANCE(TSubToken)
MORAVEX_INSTANCE(TMulToken)
MORAVEX_INSTANCE(TDivToken)
MORAVEX_INSTANCE(TPowerToken)
MORAVEX_INSTANCE(TNegToken)
MORAVEX_INSTANCE(TPercentToken)
MORAVEX_INSTANCE(TUPlusToken)
MORAVEX_INSTANCE(TConcatToken)
MORAVEX_INSTANCE(TLTToken)
MORAVEX_INSTANCE(TLEToken)
MORAVEX_INSTANCE(TEQToken)
MORAVEX_INSTANCE(TGEToken)
MORAVEX_INSTANCE(TGTToken)
MORAVEX_INSTANCE(TNEToken)
MORAVEX_INSTANCE(TISectToken)
MORAVEX_INSTANCE(TRangeToken)
MORAVEX_INSTANCE(TUnionToken)
MORAVEX_INSTANCE(TMissingArgDataToken)
MORAVEX_INSTANCE(TParenToken)
MORAVEX_INSTANCE(TAttrVolatileToken)
MORAVEX_INSTANCE(TAttrSumToken)
#undef MORAVEX_INSTANCE

bool TExp_Token::Same(const TBaseParsedToken* other) const {
  if (!SameClass(other)) return false;
  const auto* o = static_cast<const TExp_Token*>(other);
  return Row == o->Row && Col == o->Col;
}

bool TAttrGotoToken::Same(const TBaseParsedToken* other) const {
  return SameClass(other) && JumpTarget == static_cast<const TAttrGotoToken*>(other)->JumpTarget;
}

bool TAttrOptChooseToken::Same(const TBaseParsedToken* other) const {
  return SameClass(other) && JumpTargets == static_cast<const TAttrOptChooseToken*>(other)->JumpTargets;
}

TBaseParsedToken* TAttrSpaceToken::FullClone(TFunctionCache& cache) {
  return cache.GetAttrSpaceToken(SpaceKind, SpaceCount, Volatile);
}

bool TAttrSpaceToken::Same(const TBaseParsedToken* other) const {
  if (!SameClass(other)) return false;
  const auto* o = static_cast<const TAttrSpaceToken*>(other);
  return Volatile == o->Volatile && SpaceCount == o->SpaceCount && SpaceKind == o->SpaceKind;
}

TBaseParsedToken* TSimpleMemToken::SetId(int32_t newId, [[maybe_unused]] TFunctionCache* cache) {
  TokenId = newId;
  return this;
}

bool TSimpleMemToken::Same(const TBaseParsedToken* other) const {
  if (!SameClass(other)) return false;
  const auto* o = static_cast<const TSimpleMemToken*>(other);
  return TokenId == o->TokenId && SubExprEnd == o->SubExprEnd;
}

bool TMemAreaToken::Same(const TBaseParsedToken* other) const {
  return TSimpleMemToken::Same(other) &&
         Ranges.size() == static_cast<const TMemAreaToken*>(other)->Ranges.size();
}

bool TMemErrToken::Same(const TBaseParsedToken* other) const {
  return TSimpleMemToken::Same(other) && ErrorCode == static_cast<const TMemErrToken*>(other)->ErrorCode;
}

bool TDataToken::Same(const TBaseParsedToken* other) const {
  if (!SameClass(other)) return false;
  const auto& v = static_cast<const TDataToken*>(other)->Value;
  if (v.IsEmpty()) return Value.IsEmpty();
  return Value == v;
}

namespace {

// The value of a text constant, checked first so that the token is made once.
TFormulaValue CheckedText(u16&& text, u16v formulaText, bool checkLength) {
  if (checkLength && text.size() > static_cast<size_t>(TVadConsts::Get_Max_FormulaStringConstant()))
    TVadMessages::ThrowException(TVadErr::FormulaStringTooLong, text, u16(formulaText));
  return TFormulaValue(std::move(text));
}

}  // namespace

TStrDataToken::TStrDataToken(u16 text, u16v formulaText, bool checkLength)
    : TDataToken(CheckedText(std::move(text), formulaText, checkLength)) {}

TArrayDataToken::TArrayDataToken(int32_t tokenId, TFormulaValueArray2 arrayData)
    : TArrayDataToken(tokenId, std::make_shared<const TFormulaValueArray2>(std::move(arrayData))) {}

TBaseParsedToken* TArrayDataToken::FullClone(TFunctionCache& cache) {
  auto* copy = new TArrayDataToken(TokenId, ArrayData);
  cache.AddArrayToken(copy);
  return copy;
}

TBaseParsedToken* TArrayDataToken::SetId(int32_t newId, TFunctionCache* cache) {
  if (newId == TokenId) return this;
  auto* copy = new TArrayDataToken(newId, ArrayData);
  (cache != nullptr ? *cache : TFunctionCache::ProgramWide()).AddArrayToken(copy);
  return copy;
}

bool TArrayDataToken::Same(const TBaseParsedToken* other) const {
  if (!SameClass(other)) return false;
  const auto* o = static_cast<const TArrayDataToken*>(other);
  return ArrayData == o->ArrayData || *ArrayData == *o->ArrayData;
}

TBaseParsedToken* TNameToken::SetId(int32_t newId, [[maybe_unused]] TFunctionCache* cache) {
  TokenId = newId;
  return this;
}

bool TNameToken::Same(const TBaseParsedToken* other) const {
  if (!SameClass(other)) return false;
  const auto* o = static_cast<const TNameToken*>(other);
  return NameIndex == o->NameIndex && TokenId == o->TokenId;
}

bool TNameXToken::Same(const TBaseParsedToken* other) const {
  return TNameToken::Same(other) && ExternSheet == static_cast<const TNameXToken*>(other)->ExternSheet;
}

TBaseParsedToken* TUnsupportedToken::SetId(int32_t newId, [[maybe_unused]] TFunctionCache* cache) {
  TokenId = newId;
  return this;
}

bool TUnsupportedToken::Same(const TBaseParsedToken* other) const {
  if (!SameClass(other)) return false;
  const auto* o = static_cast<const TUnsupportedToken*>(other);
  return ArgCount == o->ArgCount && TokenId == o->TokenId;
}

bool TTableToken::Same(const TBaseParsedToken* other) const {
  if (!SameClass(other)) return false;
  const auto* o = static_cast<const TTableToken*>(other);
  return Row == o->Row && Col == o->Col;
}

TBaseFunctionToken::TBaseFunctionToken(int32_t argCount, int32_t tokenId, const TFunctionParams& params)
    : TBaseParsedToken(argCount), TokenId(tokenId), FunctionData(params.FunctionData) {
  // Every caller passes a table entry (unknown ids get one made on demand); a token
  // without one could not be keyed, written or compared.
  if (FunctionData == nullptr) TVadMessages::ThrowException(TVadErr::InternalError);
  // Last: once registered the cache owns this object, so nothing may throw after it.
  if (params.FunctionCache != nullptr)
    params.FunctionCache->Add(FunctionData->Index, tokenId, this, argCount);
}

TBaseFunctionToken* TBaseFunctionToken::CopyInto(TFunctionCache& cache, int32_t tokenId) const {
  std::unique_ptr<TBaseFunctionToken> copy(static_cast<TBaseFunctionToken*>(MemberwiseClone()));
  copy->TokenId = tokenId;
  cache.Add(FunctionData->Index, tokenId, copy.get(), ArgCount);
  return copy.release();
}

TBaseParsedToken* TBaseFunctionToken::FullClone(TFunctionCache& cache) {
  if (TBaseFunctionToken* found = cache.TryGetValue(FunctionData->Index, TokenId, ArgCount)) return found;
  return CopyInto(cache, TokenId);
}

TBaseParsedToken* TBaseFunctionToken::SetId(int32_t newId, TFunctionCache* cache) {
  if (newId == TokenId) return this;
  TFunctionCache& target = cache != nullptr ? *cache : TFunctionCache::ProgramWide();
  if (TBaseFunctionToken* found = target.TryGetValue(FunctionData->Index, newId, ArgCount)) return found;
  return CopyInto(target, newId);
}

bool TBaseFunctionToken::Same(const TBaseParsedToken* other) const {
  const auto* o = dynamic_cast<const TBaseFunctionToken*>(other);
  return o != nullptr && TokenId == o->TokenId && ArgCount == o->ArgCount && FunctionData == o->FunctionData;
}

// SUM (function 4) of one argument, with no cache: it exists once for the whole program.
TAttrSumToken::TAttrSumToken()
    : TBaseFunctionToken(1, ptg::Attr, TFunctionParams::Create(TXlsFunction::GetData(4), nullptr)) {}

}  // namespace moravex
