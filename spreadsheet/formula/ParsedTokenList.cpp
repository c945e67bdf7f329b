#include "spreadsheet/formula/ParsedTokenList.h"

#include <algorithm>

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

TBaseParsedToken** TParsedTokenList::AllocateBlock(size_t count) {
  if (count == 0) return nullptr;
  return static_cast<TBaseParsedToken**>(::operator new(count * sizeof(TBaseParsedToken*)));
}

void TParsedTokenList::Release() noexcept {
  for (int32_t i = 0; i < FCount; ++i) TBaseParsedToken::FreeToken(FItems[i]);
  if (FOwnsBlock) ::operator delete(FItems);
  FItems = nullptr;
  FCount = 0;
  FOwnsBlock = true;
}

TParsedTokenList::TParsedTokenList(std::vector<TBaseParsedToken*> tokens)
    : FItems(AllocateBlock(tokens.size())), FCount(static_cast<int32_t>(tokens.size())) {
  std::copy(tokens.begin(), tokens.end(), FItems);
}

TParsedTokenList::~TParsedTokenList() { Release(); }

TParsedTokenList::TParsedTokenList(TParsedTokenList&& other) noexcept
    : FItems(std::exchange(other.FItems, nullptr)),
      FCount(std::exchange(other.FCount, 0)),
      FPosition(other.FPosition),
      FOwnsBlock(std::exchange(other.FOwnsBlock, true)) {}

TParsedTokenList& TParsedTokenList::operator=(TParsedTokenList&& other) noexcept {
  if (this == &other) return *this;
  Release();
  FItems = std::exchange(other.FItems, nullptr);
  FCount = std::exchange(other.FCount, 0);
  FPosition = other.FPosition;
  FOwnsBlock = std::exchange(other.FOwnsBlock, true);
  return *this;
}

void TParsedTokenList::ClearAndNotDestroy() {
  if (FOwnsBlock) ::operator delete(FItems);
  FItems = nullptr;
  FCount = 0;
  FOwnsBlock = true;
}

TBaseParsedToken* TParsedTokenList::GetToken(int32_t index) const {
  if (index < 0 || index >= Count()) RaiseArgEx();
  return FItems[index];
}

void TParsedTokenList::ReplaceToken(int32_t index, TBaseParsedToken* token) {
  TBaseParsedToken* old = GetToken(index);
  FItems[index] = token;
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
  result->FItems = AllocateBlock(static_cast<size_t>(FCount));
  TFunctionCache& target = cache != nullptr ? *cache : TFunctionCache::ProgramWide();
  for (int32_t i = 0; i < FCount; ++i) {
    TBaseParsedToken* token = FItems[i];
    result->FItems[i] = fullClone && token->IsCached() ? token->FullClone(target) : token->Clone();
    ++result->FCount;
  }
  return result;
}

bool TParsedTokenList::SameTokens(const TParsedTokenList* other) const {
  if (other == nullptr || other->Count() != Count()) return false;
  for (int32_t i = FCount; i-- > 0;) {
    const TBaseParsedToken* a = FItems[i];
    const TBaseParsedToken* b = other->FItems[i];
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
  return FCount == 1 && dynamic_cast<const TExp_Token*>(FItems[0]) != nullptr;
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
  // The builder keeps the tokens until the list holds them, so a failure releases them.
  auto list = std::make_unique<TParsedTokenList>(FTokens);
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

// ---- TInPlaceTokenBuilder

namespace {

// Alignments are powers of two: a mask instead of a division, which showed in the profile.
size_t AlignUp(size_t offset, size_t align) { return (offset + align - 1) & ~(align - 1); }

}  // namespace

TBaseParsedToken* TInPlaceTokenBuilder::Item(int32_t index) const {
  if (index < 0 || index >= FCount) RaiseArgEx();
  return FEntries[index].Token;
}

void TInPlaceTokenBuilder::RemoveAt(int32_t index) {
  TBaseParsedToken* token = Item(index);
  std::copy(FEntries + index + 1, FEntries + FCount, FEntries + index);
  --FCount;
  // A token in the scratch room leaves its bytes unused there until the builder is cleared.
  TBaseParsedToken::FreeToken(token);
}

void TInPlaceTokenBuilder::Clear() noexcept {
  for (int32_t i = 0; i < FCount; ++i) TBaseParsedToken::FreeToken(FEntries[i].Token);
  FCount = 0;
  FScratchUsed = 0;
}

void TInPlaceTokenBuilder::EnsureEntryRoom() {
  if (FCount < FCapacity) return;
  const int32_t capacity = FCapacity * 2;
  auto more = std::make_unique<TEntry[]>(static_cast<size_t>(capacity));
  std::copy(FEntries, FEntries + FCount, more.get());
  FMore = std::move(more);
  FEntries = FMore.get();
  FCapacity = capacity;
}

void* TInPlaceTokenBuilder::ScratchRoom(size_t size, size_t align) {
  const size_t at = AlignUp(FScratchUsed, align);
  if (at > kScratchBytes || size > kScratchBytes - at) return nullptr;
  FScratchUsed = at + size;
  return FScratch.data() + at;
}

size_t TInPlaceTokenBuilder::BlockBytes() const {
  if (FCount == 0) return 0;
  size_t tokenBytes = 0;
  for (int32_t i = 0; i < FCount; ++i) {
    const TEntry& entry = FEntries[i];
    if (entry.Move != nullptr) tokenBytes = AlignUp(tokenBytes, entry.Align) + entry.Size;
  }
  return TParsedTokenList::TokenRoomOffset(static_cast<size_t>(FCount)) + tokenBytes;
}

TParsedTokenList TInPlaceTokenBuilder::ToList() {
  const size_t bytes = BlockBytes();
  // Owned by the list from the start, so that a failure below frees it.
  TParsedTokenList list;
  if (bytes > 0) list.FItems = static_cast<TBaseParsedToken**>(::operator new(bytes));
  Fill(list);
  return list;
}

TParsedTokenList TInPlaceTokenBuilder::ToList(void* room) {
  TParsedTokenList list;
  if (FCount > 0) {
    list.FItems = static_cast<TBaseParsedToken**>(room);
    list.FOwnsBlock = false;
  }
  Fill(list);
  return list;
}

void TInPlaceTokenBuilder::Fill(TParsedTokenList& list) {
  const auto count = static_cast<size_t>(FCount);
  auto* room = reinterpret_cast<std::byte*>(list.FItems) + TParsedTokenList::TokenRoomOffset(count);
  size_t used = 0;
  // Each token passes to the list as soon as it is in place: whatever fails later, every token
  // is released once, by the list or by this builder.
  for (int32_t i = 0; i < FCount; ++i) {
    TEntry& entry = FEntries[i];
    if (entry.Move != nullptr) {
      used = AlignUp(used, entry.Align);
      entry.Token = entry.Move(entry.Token, room + used);
      used += entry.Size;
    }
    list.FItems[i] = entry.Token;
    entry.Token = nullptr;
    ++list.FCount;
  }
  FCount = 0;
  FScratchUsed = 0;
}

}  // namespace moravex
