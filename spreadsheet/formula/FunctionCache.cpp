#include "spreadsheet/formula/FunctionCache.h"

#include "platform/Errors.h"
#include "spreadsheet/core/VadMessages.h"

namespace moravex {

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
