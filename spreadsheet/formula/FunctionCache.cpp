#include "spreadsheet/formula/FunctionCache.h"

#include "platform/Errors.h"
#include "spreadsheet/core/VadMessages.h"

namespace moravex {

// ---- shared tokens

TBaseParsedToken* TAttrSpaceToken::FullClone(TFunctionCache& cache) {
  return cache.GetAttrSpaceToken(SpaceKind, SpaceCount, Volatile);
}

bool TAttrSpaceToken::Same(const TBaseParsedToken* other) const {
  if (!SameClass(other)) return false;
  const auto* o = static_cast<const TAttrSpaceToken*>(other);
  return Volatile == o->Volatile && SpaceCount == o->SpaceCount && SpaceKind == o->SpaceKind;
}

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

TAttrSumToken* TAttrSumToken::Instance() {
  static TAttrSumToken instance;  // made on first use (thread-safe), kept until the program ends
  return &instance;
}

// ---- TAttrSpaceCache

std::unique_ptr<TAttrSpaceToken>& TAttrSpaceCache::Slot(int32_t kind, int32_t count, bool isVolatile) const {
  // Kind and count come from file bytes: a kind of 7 or more has no slot.
  if (kind < 0 || kind >= KindCount || count < 0 || count >= MaxCount)
    throw ERangeError("Whitespace attribute kind or count out of range");
  std::unique_ptr<TTable>& table = isVolatile ? FVolatileSpaces : FSpaces;
  if (!table) table = std::make_unique<TTable>();
  return (*table)[static_cast<size_t>(kind)][static_cast<size_t>(count)];
}

TAttrSpaceToken* TAttrSpaceCache::TryGetValue(int32_t kind, int32_t count, bool isVolatile) const {
  return Slot(kind, count, isVolatile).get();
}

void TAttrSpaceCache::Add(int32_t kind, int32_t count, std::unique_ptr<TAttrSpaceToken> token,
                          bool isVolatile) {
  Slot(kind, count, isVolatile) = std::move(token);
}

void TAttrSpaceCache::Clear() {
  FSpaces.reset();
  FVolatileSpaces.reset();
}

// ---- TFunctionCache

TFunctionCache::~TFunctionCache() {
  // What the cache keeps may hold its tokens: it goes before them.
  FKept.clear();
  // Functions first, then whitespace, then arrays; no token refers to another, so the
  // order only keeps the freeing predictable.
  FFunctions.Clear();
  FAttrSpaces.Clear();
  FArrays.clear();
}

TFunctionCache& TFunctionCache::ProgramWide() {
  static TFunctionCache cache;
  return cache;
}

TBaseFunctionToken* TFunctionCache::TryGetValue(int32_t functionIndex, int32_t tokenId,
                                                int32_t argCount) const {
  const TFunctionKey key = TFunctionKey::Create(functionIndex, tokenId, argCount);
  TRecent& recent = FRecent[static_cast<uint32_t>(functionIndex * 7 + tokenId * 3 + argCount) % FRecent.size()];
  if (recent.Token != nullptr && recent.Key == key) return recent.Token;
  TBaseFunctionToken* token = nullptr;
  if (FFunctions.TryGetValue(key, token)) recent = TRecent{key, token};
  return token;
}

void TFunctionCache::Add(int32_t functionIndex, int32_t tokenId, TBaseFunctionToken* token,
                         int32_t argCount) {
  const TFunctionKey key = TFunctionKey::Create(functionIndex, tokenId, argCount);
  // Checked before ownership moves: on a duplicate the token stays with the caller (a
  // token registering itself from its constructor is then freed by the failed new).
  if (FFunctions.ContainsKey(key)) TVadMessages::ThrowException(TVadErr::DuplicatedKey);
  FFunctions.Add(key, std::unique_ptr<TBaseFunctionToken>(token));
}

void TFunctionCache::Keep(std::shared_ptr<const void> owned) { FKept.push_back(std::move(owned)); }

void TFunctionCache::AddArrayToken(TArrayDataToken* token) {
  std::unique_ptr<TArrayDataToken> owned(token);
  FArrays.push_back(std::move(owned));
}

TAttrSpaceToken* TFunctionCache::GetAttrSpaceToken(int32_t kind, int32_t count, bool isVolatile) {
  if (TAttrSpaceToken* found = FAttrSpaces.TryGetValue(kind, count, isVolatile)) return found;
  auto token = std::make_unique<TAttrSpaceToken>(kind, count, isVolatile);
  TAttrSpaceToken* result = token.get();
  FAttrSpaces.Add(kind, count, std::move(token), isVolatile);
  return result;
}

}  // namespace moravex
