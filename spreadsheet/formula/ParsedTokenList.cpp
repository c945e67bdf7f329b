#include "spreadsheet/formula/ParsedTokenList.h"

#include "platform/Errors.h"
#include "spreadsheet/core/VadMessages.h"
#include "spreadsheet/formula/FunctionCache.h"
#include "spreadsheet/formula/FunctionTable.h"

namespace moravex {

TAddress AddressNull() { return TAddress{nullptr, u16(), -1, -1, -1}; }

bool AddressIsNull(const TAddress& address) {
  return address.Workbook == nullptr && address.ExternalName.empty() && address.Sheet < 0 &&
         address.Row < 0 && address.Col < 0;
}

// ---- TParsedTokenList

TParsedTokenList::~TParsedTokenList() {
  for (TBaseParsedToken* token : FTokens) TBaseParsedToken::FreeToken(token);
}

TParsedTokenList::TParsedTokenList(TParsedTokenList&& other) noexcept
    : FTokens(std::move(other.FTokens)), FPosition(other.FPosition) {
  other.FTokens.clear();
}

TParsedTokenList& TParsedTokenList::operator=(TParsedTokenList&& other) noexcept {
  if (this == &other) return *this;
  for (TBaseParsedToken* token : FTokens) TBaseParsedToken::FreeToken(token);
  FTokens = std::move(other.FTokens);
  other.FTokens.clear();
  FPosition = other.FPosition;
  return *this;
}

TBaseParsedToken* TParsedTokenList::GetToken(int32_t index) const {
  if (index < 0 || index >= Count()) RaiseArgEx();
  return FTokens[static_cast<size_t>(index)];
}

void TParsedTokenList::ReplaceToken(int32_t index, TBaseParsedToken* token) {
  TBaseParsedToken* old = GetToken(index);
  FTokens[static_cast<size_t>(index)] = token;
  if (old != token) TBaseParsedToken::FreeToken(old);
}

void TParsedTokenList::SetTokenId(int32_t index, int32_t newId, TFunctionCache* cache) {
  ReplaceToken(index, GetToken(index)->SetId(newId, cache));
}

TBaseParsedToken* TParsedTokenList::LightPop() {
  TBaseParsedToken* token = GetToken(FPosition - 1);
  --FPosition;
  return token;
}

TBaseParsedToken* TParsedTokenList::ForwardPop() {
  TBaseParsedToken* token = GetToken(FPosition + 1);
  ++FPosition;
  return token;
}

bool TParsedTokenList::Flush() {
  if (Bof()) return false;
  return LightPop()->Flush(*this);
}

void TParsedTokenList::FlushEx() {
  if (!Flush()) TVadMessages::ThrowException(TVadErr::FormulaCantBeEvaluated, u16());
}

std::unique_ptr<TParsedTokenList> TParsedTokenList::Clone(bool fullClone, TFunctionCache* cache) const {
  auto result = std::make_unique<TParsedTokenList>();
  // Filled in place so that the copies made so far are released if one copy fails.
  result->FTokens.reserve(FTokens.size());
  TFunctionCache& target = cache != nullptr ? *cache : TFunctionCache::ProgramWide();
  for (TBaseParsedToken* token : FTokens)
    result->FTokens.push_back(fullClone && token->IsCached() ? token->FullClone(target) : token->Clone());
  return result;
}

bool TParsedTokenList::SameTokens(const TParsedTokenList* other) const {
  if (other == nullptr || other->Count() != Count()) return false;
  for (size_t i = FTokens.size(); i-- > 0;) {
    const TBaseParsedToken* a = FTokens[i];
    const TBaseParsedToken* b = other->FTokens[i];
    if (a != b && !a->Same(b)) return false;
  }
  return true;
}

namespace {

TBaseRefToken& AsRefToken(TBaseParsedToken* token) {
  auto* ref = dynamic_cast<TBaseRefToken*>(token);
  if (ref == nullptr) TVadMessages::ThrowException(TVadErr::InternalError);
  return *ref;
}

}  // namespace

void TParsedTokenList::UnShare(int32_t row, int32_t col, int32_t grid) {
  ReplaceToken(FPosition, AsRefToken(GetToken(FPosition)).UnShare(row, col, grid));
}

void TParsedTokenList::ArrangeRelativeRefs(int32_t rowOffset, int32_t colOffset, int32_t grid) {
  AsRefToken(GetToken(FPosition)).ArrangeRelativeRef(rowOffset, colOffset, grid);
}

bool TParsedTokenList::IsArrayFormula() const {
  return FTokens.size() == 1 && dynamic_cast<const TExp_Token*>(FTokens[0]) != nullptr;
}

// ---- TParsedTokenListBuilder

void TParsedTokenListBuilder::RemoveAt(int32_t index) {
  TBaseParsedToken* token = Item(index);
  FTokens.erase(FTokens.begin() + index);
  TBaseParsedToken::FreeToken(token);
}

void TParsedTokenListBuilder::Clear() {
  std::vector<TBaseParsedToken*> tokens;
  tokens.swap(FTokens);
  for (TBaseParsedToken* token : tokens) TBaseParsedToken::FreeToken(token);
}

std::unique_ptr<TParsedTokenList> TParsedTokenListBuilder::ToParsedTokenList() {
  // The list lives as long as its record, so it gets exactly its tokens' room; the
  // builder's room (reserved or grown) goes with the builder.
  auto list = std::make_unique<TParsedTokenList>(std::vector<TBaseParsedToken*>(FTokens.begin(), FTokens.end()));
  FTokens.clear();
  return list;
}

std::unique_ptr<TParsedTokenList> TParsedTokenListBuilder::ToParsedTokenListNoClear() const {
  return std::make_unique<TParsedTokenList>(FTokens);
}

TBaseParsedToken* TParsedTokenListBuilder::Item(int32_t index) const {
  if (index < 0 || index >= Count()) RaiseArgEx();
  return FTokens[static_cast<size_t>(index)];
}

void TParsedTokenListBuilder::SetItem(int32_t index, TBaseParsedToken* token) {
  if (index < 0 || index >= Count()) RaiseArgEx();
  FTokens[static_cast<size_t>(index)] = token;
}

TBaseParsedToken* TParsedTokenListBuilder::GetParsedOp(int32_t code) {
  switch (code) {
    case ptg::Add:
      return TAddToken::Instance();
    case ptg::Sub:
      return TSubToken::Instance();
    case ptg::Mul:
      return TMulToken::Instance();
    case ptg::Div:
      return TDivToken::Instance();
    case ptg::Power:
      return TPowerToken::Instance();
    case ptg::Concat:
      return TConcatToken::Instance();
    case ptg::LT:
      return TLTToken::Instance();
    case ptg::LE:
      return TLEToken::Instance();
    case ptg::EQ:
      return TEQToken::Instance();
    case ptg::GE:
      return TGEToken::Instance();
    case ptg::GT:
      return TGTToken::Instance();
    case ptg::NE:
      return TNEToken::Instance();
    case ptg::Uplus:
      return TUPlusToken::Instance();
    case ptg::Uminus:
      return TNegToken::Instance();
    case ptg::Percent:
      return TPercentToken::Instance();
    default:
      return new TUnsupportedToken(2, code);
  }
}

TBaseFunctionToken* TParsedTokenListBuilder::GetParsedFormula(int32_t code,
                                                              const TCellFunctionData* functionData,
                                                              uint8_t argCount, TFunctionCache* cache) {
  if (functionData == nullptr) TVadMessages::ThrowException(TVadErr::InternalError);
  TFunctionCache& target = cache != nullptr ? *cache : TFunctionCache::ProgramWide();
  if (TBaseFunctionToken* found = target.TryGetValue(functionData->Index, code, argCount)) return found;
  return GetNewParsedFunction(code, TFunctionParams::Create(functionData, &target), argCount);
}

TBaseFunctionToken* TParsedTokenListBuilder::GetNewParsedFunction(int32_t code, const TFunctionParams& params,
                                                                  uint8_t argCount) {
  TFunctionParams p = params;
  if (p.FunctionCache == nullptr) p.FunctionCache = &TFunctionCache::ProgramWide();
  if (p.FunctionData == nullptr) TVadMessages::ThrowException(TVadErr::InternalError);
  // The new token registers itself in the cache, which owns it from then on.
  if (p.FunctionData->Index == 255) return new TUserDefinedToken(argCount, code, p);
  return new TFunctionToken(argCount, code, p);
}

}  // namespace moravex
