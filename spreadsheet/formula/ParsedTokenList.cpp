/*
 * Implements the token list that holds one parsed formula, and the two builders that fill it. A
 * TParsedTokenList keeps token pointers in one block. It releases the tokens it owns through
 * FreeToken, unless FPlainTokens says none need it. Its FPosition is moved by LightPop and
 * ForwardPop, and by Flush, which steps back over one whole operand. TParsedTokenListBuilder
 * collects tokens in a vector and hands them to a new list. TInPlaceTokenBuilder records pointers
 * inline, on the heap or in a lent block, and ToList moves them into a list and resets the
 * builder. The static GetParsed helpers pick program-wide operator tokens or cached function
 * tokens.
 */
#include "spreadsheet/formula/ParsedTokenList.h"

#include <algorithm>

#include "platform/Errors.h"
#include "spreadsheet/core/VadMessages.h"
#include "spreadsheet/formula/FunctionCache.h"
#include "spreadsheet/formula/FunctionTable.h"

namespace moravex {

// AddressIsNull accepts any negative sheet, row and column, so this is only one of the values that
// count as null.
TAddress AddressNull() { return TAddress{nullptr, u16(), -1, -1, -1}; }

bool AddressIsNull(const TAddress& address) {
  return address.Workbook == nullptr && address.ExternalName.empty() && address.Sheet < 0 &&
         address.Row < 0 && address.Col < 0;
}

// ---- TParsedTokenList

// The walk over a list that a token starts; it lives with the list it walks.
bool TBaseParsedToken::Flush(TParsedTokenList& list) const {
  // A count of operands still owed instead of one call per operand: a chain of 100,000
  // operators read from a file must not need 100,000 stack frames. Each token taken pays one
  // operand and owes its own. 64 bits: argument counts come from file bytes.
  int64_t owed = FlushCount();
  // Example: starting with owed 2 and taking two tokens whose FlushCount is 0 gives 1, then 0, and
  // the walk stops after two pops.
  while (owed > 0) {
    // Running out before the debt is paid means the operand is incomplete; the position is left
    // where the walk stopped.
    if (list.Bof()) return false;
    owed += static_cast<int64_t>(list.LightPop()->FlushCount()) - 1;
  }
  return true;
}

TBaseParsedToken** TParsedTokenList::AllocateBlock(size_t count) {
  // A null block is how the destructor and move assignment tell that a list has no tokens.
  if (count == 0) return nullptr;
  return static_cast<TBaseParsedToken**>(::operator new(count * sizeof(TBaseParsedToken*)));
}

void TParsedTokenList::Release() noexcept {
  // A plain list skips the per-token walk; ClearAndNotDestroy then frees the block only when the
  // list owns it.
  if (!FPlainTokens)
    for (int32_t i = 0; i < FCount; ++i) TBaseParsedToken::FreeToken(FItems[i]);
  ClearAndNotDestroy();
}

TParsedTokenList::TParsedTokenList(std::vector<TBaseParsedToken*> tokens)
    : FItems(AllocateBlock(tokens.size())), FCount(static_cast<int32_t>(tokens.size())) {
  std::copy(tokens.begin(), tokens.end(), FItems);
}

void TParsedTokenList::ClearAndNotDestroy() noexcept {
  if (FOwnsBlock && FItems != nullptr) ::operator delete(FItems);
  FItems = nullptr;
  FCount = 0;
  // Restores the default-constructed state, so a reused or moved-from list frees only a block it
  // later allocates itself.
  FOwnsBlock = true;
  FPlainTokens = false;
}

TBaseParsedToken* TParsedTokenList::GetToken(int32_t index) const {
  if (index < 0 || index >= Count()) RaiseArgEx();
  return FItems[index];
}

void TParsedTokenList::ReplaceToken(int32_t index, TBaseParsedToken* token) {
  TBaseParsedToken* old = GetToken(index);
  FItems[index] = token;
  // Storing the same pointer releases nothing and leaves FPlainTokens as it was.
  if (old == token) return;
  // The new token may need releasing; the old one is released now, plain or not.
  FPlainTokens = false;
  TBaseParsedToken::FreeToken(old);
}

void TParsedTokenList::SetTokenId(int32_t index, int32_t newId, TFunctionCache* cache) {
  // SetId may return the same token or a different one; ReplaceToken releases the old one only in
  // the second case.
  ReplaceToken(index, GetToken(index)->SetId(newId, cache));
}

TBaseParsedToken* TParsedTokenList::LightPop() {
  // GetToken throws before FPosition changes, so a failed pop leaves the position alone. After
  // ResetPositionToLast on 3 tokens, FPosition is 3, this returns token 2 and leaves 2.
  TBaseParsedToken* token = GetToken(FPosition - 1);
  --FPosition;
  return token;
}

TBaseParsedToken* TParsedTokenList::ForwardPop() {
  // After ResetPositionToStart (-1) the first ForwardPop returns token 0 and leaves FPosition at
  // 0.
  TBaseParsedToken* token = GetToken(FPosition + 1);
  ++FPosition;
  return token;
}

bool TParsedTokenList::Flush() {
  // The token just before Position ends the operand; its own Flush then walks back over whatever
  // it consumes.
  if (Bof()) return false;
  return LightPop()->Flush(*this);
}

void TParsedTokenList::FlushEx() {
  if (!Flush()) TVadMessages::ThrowException(TVadErr::FormulaCantBeEvaluated, u16());
}

std::unique_ptr<TParsedTokenList> TParsedTokenList::Clone(bool fullClone, TFunctionCache* cache) const {
  auto result = std::make_unique<TParsedTokenList>();
  // Filled in place so that the copies made so far are released if one copy fails.
  result->FItems = AllocateBlock(static_cast<size_t>(FCount));
  // A null cache means the program-wide one, as in GetParsedFormula.
  TFunctionCache& target = cache != nullptr ? *cache : TFunctionCache::ProgramWide();
  for (int32_t i = 0; i < FCount; ++i) {
    TBaseParsedToken* token = FItems[i];
    // Only cached tokens go to the target cache under fullClone; every other token is copied by
    // Clone.
    result->FItems[i] = fullClone && token->IsCached() ? token->FullClone(target) : token->Clone();
    // The result keeps FPlainTokens false, so every copy, in-place source or not, is later
    // released through FreeToken.
    ++result->FCount;
  }
  return result;
}

bool TParsedTokenList::SameTokens(const TParsedTokenList* other) const {
  if (other == nullptr || other->Count() != Count()) return false;
  for (int32_t i = FCount; i-- > 0;) {
    const TBaseParsedToken* a = FItems[i];
    const TBaseParsedToken* b = other->FItems[i];
    // Identical pointers (shared tokens) match without calling Same.
    if (a != b && !a->Same(b)) return false;
  }
  return true;
}

namespace {

TBaseRefToken& AsRefToken(TBaseParsedToken* token) {
  auto* ref = dynamic_cast<TBaseRefToken*>(token);
  // Any token that is not a reference token is an internal fault here.
  if (ref == nullptr) TVadMessages::ThrowException(TVadErr::InternalError);
  return *ref;
}

}  // namespace

void TParsedTokenList::UnShare(int32_t row, int32_t col, int32_t grid) {
  // The absolute form may be a new token; ReplaceToken releases the relative one when it differs.
  ReplaceToken(FPosition, AsRefToken(GetToken(FPosition)).UnShare(row, col, grid));
}

void TParsedTokenList::ArrangeRelativeRefs(int32_t rowOffset, int32_t colOffset, int32_t grid) {
  // Changes the token where it is; no replacement, no release.
  AsRefToken(GetToken(FPosition)).ArrangeRelativeRef(rowOffset, colOffset, grid);
}

bool TParsedTokenList::IsArrayFormula() const {
  // The single token must be of class TExp_Token.
  return FCount == 1 && dynamic_cast<const TExp_Token*>(FItems[0]) != nullptr;
}

// ---- TParsedTokenListBuilder

void TParsedTokenListBuilder::RemoveAt(int32_t index) {
  TBaseParsedToken* token = Item(index);
  // Removed from the vector before it is released, so the builder never holds a released pointer.
  FTokens.erase(FTokens.begin() + index);
  TBaseParsedToken::FreeToken(token);
}

void TParsedTokenListBuilder::Clear() {
  std::vector<TBaseParsedToken*> tokens;
  // The builder is empty before the first token is released; a second Clear or the destructor
  // finds nothing left.
  tokens.swap(FTokens);
  for (TBaseParsedToken* token : tokens) TBaseParsedToken::FreeToken(token);
}

std::unique_ptr<TParsedTokenList> TParsedTokenListBuilder::ToParsedTokenList() {
  // The builder keeps the tokens until the list holds them, so a failure releases them.
  auto list = std::make_unique<TParsedTokenList>(FTokens);
  // Cleared only after the list exists: if making it throws, the builder still owns and later
  // releases the tokens.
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
  // Each known code returns a program-wide instance; only the default case makes a new token.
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
  // argCount is part of the key, so one function with different argument counts gets separate
  // tokens.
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

// ---- TInPlaceTokenBuilder

void TInPlaceTokenBuilder::UseBlock(void* block, int32_t count, size_t tokenBytes, bool owned) {
  FBlock = block;
  FOwnsBlock = owned;
  FEntries = static_cast<TBaseParsedToken**>(block);
  FCapacity = count;
  // The pointer part is rounded up to the new alignment. With 8-byte pointers and 16-byte
  // alignment, 3 pointers take 24 bytes and tokens start at 32.
  FRoom = static_cast<std::byte*>(block) + TParsedTokenList::TokenRoomOffset(static_cast<size_t>(count));
  FRoomBytes = tokenBytes;
  FRoomUsed = 0;
}

TBaseParsedToken* TInPlaceTokenBuilder::Item(int32_t index) const {
  if (index < 0 || index >= FCount) RaiseArgEx();
  return FEntries[index];
}

void TInPlaceTokenBuilder::RemoveAt(int32_t index) {
  TBaseParsedToken* token = Item(index);
  // Shifts the later pointers down one place, keeping their order.
  std::copy(FEntries + index + 1, FEntries + FCount, FEntries + index);
  --FCount;
  // A token in the block leaves its bytes unused there.
  TBaseParsedToken::FreeToken(token);
}

void TInPlaceTokenBuilder::Clear() noexcept {
  for (int32_t i = 0; i < FCount; ++i) TBaseParsedToken::FreeToken(FEntries[i]);
  // The block is freed only after every token in it has gone through FreeToken.
  if (FOwnsBlock) ::operator delete(FBlock);
  Reset();
}

void TInPlaceTokenBuilder::Reset() noexcept {
  FMore.reset();
  FEntries = FInline.data();
  FCapacity = kInlineEntries;
  FCount = 0;
  FPlain = true;
  FBlock = nullptr;
  FOwnsBlock = false;
  FRoom = nullptr;
  FRoomBytes = FRoomUsed = 0;
}

void TInPlaceTokenBuilder::GrowEntries() {
  // Doubles the capacity (32 becomes 64), never going below the inline count.
  const int32_t capacity = std::max(FCapacity * 2, kInlineEntries);
  auto more = std::make_unique<TBaseParsedToken*[]>(static_cast<size_t>(capacity));
  std::copy(FEntries, FEntries + FCount, more.get());
  // Replacing FMore frees the previous heap array, whose pointers were just copied.
  FMore = std::move(more);
  FEntries = FMore.get();
  FCapacity = capacity;
}

TParsedTokenList TInPlaceTokenBuilder::ToList() {
  TParsedTokenList list;
  if (FBlock != nullptr) {
    // The pointers were recorded in the block unless there were more than it was given for.
    if (FEntries != FBlock) TVadMessages::ThrowException(TVadErr::InternalError);
    list.FItems = FEntries;
    list.FOwnsBlock = FOwnsBlock;
  } else {
    // Without a lent block the pointers are copied into a fresh block, which the list owns by
    // default.
    list.FItems = TParsedTokenList::AllocateBlock(static_cast<size_t>(FCount));
    std::copy(FEntries, FEntries + FCount, list.FItems);
  }
  list.FCount = FCount;
  list.FPlainTokens = FPlain;
  // Reset forgets the tokens and the block without releasing them, since the list now owns both.
  Reset();
  return list;
}

}  // namespace moravex
