// The parsed form of one formula (TParsedTokenList), the builder that collects tokens while a
// formula is decoded or parsed (TParsedTokenListBuilder), and the small records that go with
// the token model.
//
// A list holds plain token pointers and owns those that are neither program-wide nor
// workbook-shared; it releases them only through TBaseParsedToken::FreeToken. Its Position is
// scratch state of whoever walks it: backwards with ResetPositionToLast and LightPop while not
// Bof, forwards with ResetPositionToStart and ForwardPop while not Eof.
//
// A list keeps its token pointers in one heap block; a list made by TInPlaceTokenBuilder keeps
// its owned tokens in that same block, after the pointers. A sheet holds one list per formula
// cell, and a heap block per token made loading and freeing a sheet of formulas mostly work
// for the allocator.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "spreadsheet/core/FormulaAddress.h"
#include "spreadsheet/formula/FormulaTokens.h"
#include "spreadsheet/formula/RefTokens.h"

namespace moravex {

class TBaseFunctionToken;
class TCellFunctionData;
class TFunctionCache;
struct TFunctionParams;

// One cell position as a map key.
struct TOneCellRef {
  int32_t Row = 0;
  int32_t Col = 0;

  static TOneCellRef Create(int32_t row, int32_t col) { return TOneCellRef{row, col}; }
  bool operator==(const TOneCellRef&) const = default;
};

// The cell address record with its workbook is the core's TAddress; these give it the
// "no address" value.
TAddress AddressNull();                       // no workbook, no book, sheet, row and column -1
bool AddressIsNull(const TAddress& address);  // no workbook, no book, sheet, row, col all < 0
inline bool AddressHasValue(const TAddress& address) { return !AddressIsNull(address); }

class TParsedTokenList {
 public:
  TParsedTokenList() = default;
  // Takes over the tokens (owned ones included).
  explicit TParsedTokenList(std::vector<TBaseParsedToken*> tokens);
  TParsedTokenList(const TParsedTokenList&) = delete;
  TParsedTokenList& operator=(const TParsedTokenList&) = delete;
  // Moving hands the tokens over (the source is left empty), so a record can hold its list
  // in place instead of through a pointer; the target's own tokens are released first.
  // A formula record's list is moved twice on its way from the decoder, and an empty one is
  // let go for each: both are written here so that they cost no call.
  TParsedTokenList(TParsedTokenList&& other) noexcept
      : FItems(std::exchange(other.FItems, nullptr)),
        FCount(std::exchange(other.FCount, 0)),
        FPosition(other.FPosition),
        FOwnsBlock(std::exchange(other.FOwnsBlock, true)),
        FPlainTokens(std::exchange(other.FPlainTokens, false)) {}
  TParsedTokenList& operator=(TParsedTokenList&& other) noexcept {
    if (this == &other) return *this;
    if (FItems != nullptr) Release();
    FItems = std::exchange(other.FItems, nullptr);
    FCount = std::exchange(other.FCount, 0);
    FPosition = other.FPosition;
    FOwnsBlock = std::exchange(other.FOwnsBlock, true);
    FPlainTokens = std::exchange(other.FPlainTokens, false);
    return *this;
  }
  // Releases every token through FreeToken, first to last.
  ~TParsedTokenList() {
    if (FItems != nullptr) Release();  // no block: no tokens
  }

  // Forgets the tokens without releasing any: they now belong to someone else. Only for a
  // list made over tokens held elsewhere (a view): tokens inside a list's own block end with
  // the block, so a list made by TInPlaceTokenBuilder never hands its tokens over this way.
  void ClearAndNotDestroy() noexcept;

  int32_t Count() const { return FCount; }
  bool IsEmpty() const { return FCount == 0; }
  // EArgumentOutOfRangeException outside 0 .. Count - 1.
  TBaseParsedToken* GetToken(int32_t index) const;
  // Puts token at index; the old one is released through FreeToken unless it is token.
  void ReplaceToken(int32_t index, TBaseParsedToken* token);
  // SetId on the token at index, keeping whatever token carries the new code.
  void SetTokenId(int32_t index, int32_t newId, TFunctionCache* cache);

  // Position
  void ResetPositionToLast() { FPosition = Count(); }
  void ResetPositionToStart() { FPosition = -1; }
  int32_t SavePosition() const { return FPosition; }
  void RestorePosition(int32_t position) { FPosition = position; }
  void MoveTo(int32_t position) { FPosition = position; }
  void MoveBack() { --FPosition; }
  bool Bof() const { return FCount == 0 || FPosition <= 0; }
  bool Eof() const { return FCount == 0 || FPosition >= FCount - 1; }
  // Position - 1 (or + 1), then the token there; EArgumentOutOfRangeException outside.
  TBaseParsedToken* LightPop();
  TBaseParsedToken* ForwardPop();

  // Steps back over one operand (with everything it consumes); false when the list starts
  // before it is complete.
  bool Flush();
  // Flush; a failure raises core error 0x16 (formula can't be evaluated).
  void FlushEx();

  // A copy: owned tokens copied, shared ones reused; with fullClone the shared tokens come
  // from the target workbook's cache instead.
  std::unique_ptr<TParsedTokenList> Clone(bool fullClone, TFunctionCache* cache) const;
  // Same count and, from last to first, each pair the same object or Same.
  bool SameTokens(const TParsedTokenList* other) const;

  // Replaces the relative reference at Position by its absolute form for (row, col).
  void UnShare(int32_t row, int32_t col, int32_t grid);
  // Moves the relative parts of the reference at Position; another token raises core
  // error 0 (the caller picked a token by its code, so this is an internal fault).
  void ArrangeRelativeRefs(int32_t rowOffset, int32_t colOffset, int32_t grid);
  // Exactly one token, a pointer to a shared or array master.
  bool IsArrayFormula() const;

 private:
  friend class TInPlaceTokenBuilder;
  // A block of count pointers (null for none).
  static TBaseParsedToken** AllocateBlock(size_t count);
  // Where the tokens start in a block of count pointers followed by tokens.
  static size_t TokenRoomOffset(size_t count) {
    constexpr size_t align = __STDCPP_DEFAULT_NEW_ALIGNMENT__;
    return (count * sizeof(TBaseParsedToken*) + align - 1) / align * align;
  }
  // Releases every token, then the block when it is the list's own.
  void Release() noexcept;

  TBaseParsedToken** FItems = nullptr;  // the block; null when empty
  int32_t FCount = 0;
  int32_t FPosition = 0;
  bool FOwnsBlock = true;  // false: the block is room its holder lent (TInPlaceTokenBuilder::ToList)
  bool FPlainTokens = false;  // no token needs releasing (see IsPlainToken)
};

// Tokens whose fields are all plain numbers: destroying one frees nothing. A list whose owned
// tokens are all such and all inside its block is let go without visiting them, which is
// most of what closing a sheet of formulas costs.
template <class T>
inline constexpr bool IsPlainToken =
    std::is_same_v<T, TRefToken> || std::is_same_v<T, TRefNToken> || std::is_same_v<T, TRef3dToken> ||
    std::is_same_v<T, TRef3dNToken> || std::is_same_v<T, TAreaToken> || std::is_same_v<T, TAreaNToken> ||
    std::is_same_v<T, TArea3dToken> || std::is_same_v<T, TArea3dNToken> || std::is_same_v<T, TExp_Token> ||
    std::is_same_v<T, TTableToken> || std::is_same_v<T, TTableObjToken> || std::is_same_v<T, TAttrGotoToken> ||
    std::is_same_v<T, TAttrOptIfToken> || std::is_same_v<T, TMemErrToken> || std::is_same_v<T, TMemNoMemToken> ||
    std::is_same_v<T, TMemFuncToken> || std::is_same_v<T, TMemAreaNToken> || std::is_same_v<T, TMemNoMemNToken> ||
    std::is_same_v<T, TNameToken> || std::is_same_v<T, TNameXToken>;

// Collects the tokens of one formula while it is decoded and hands them over as a list that
// holds its pointers and its owned tokens in one block. The block is given before the first
// token (its size worked out from the token bytes beforehand), so each token is made where
// the list keeps it: no token is built twice. Tokens that do not fit, or all of them when no
// block was given, are made on the heap; tokens given by Add (program-wide, workbook-shared
// or heap tokens of other classes) are kept as they are.
class TInPlaceTokenBuilder {
 public:
  TInPlaceTokenBuilder() = default;
  TInPlaceTokenBuilder(const TInPlaceTokenBuilder&) = delete;
  TInPlaceTokenBuilder& operator=(const TInPlaceTokenBuilder&) = delete;
  ~TInPlaceTokenBuilder() { Clear(); }

  // The bytes of a block for count pointers and tokenBytes of tokens.
  static size_t BlockBytes(int32_t count, size_t tokenBytes) {
    return TParsedTokenList::TokenRoomOffset(static_cast<size_t>(count)) + tokenBytes;
  }
  // tokenBytes grown by one token of class T, as Make places them.
  template <class T>
  static size_t AddTokenBytes(size_t tokenBytes) {
    return AlignUp(tokenBytes, alignof(T)) + sizeof(T);
  }
  // Lends the list's block, BlockBytes(count, tokenBytes) bytes at the default alignment of
  // new: the next tokens are recorded and made in it. With owned, the block came from
  // ::operator new and the list frees it; otherwise its lender keeps it until the list has
  // gone. Called on an empty builder.
  void UseBlock(void* block, int32_t count, size_t tokenBytes, bool owned);

  // A new owned token of class T, appended.
  template <class T, class... Args>
  T* Make(Args&&... args) {
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
    EnsureEntryRoom();  // first, so that a token once made is always recorded
    void* where = TokenRoom(sizeof(T), alignof(T));
    T* token =
        where != nullptr ? new (where) T(std::forward<Args>(args)...) : new T(std::forward<Args>(args)...);
    static_cast<TBaseParsedToken*>(token)->FInPlace = where != nullptr;
    if (where == nullptr || !IsPlainToken<T>) FPlain = false;
    FEntries[FCount++] = token;
    return token;
  }
  // Appends a token that stays where it is.
  void Add(TBaseParsedToken* token) {
    EnsureEntryRoom();
    if (FPlain && !token->IsStatic()) FPlain = false;
    FEntries[FCount++] = token;
  }

  int32_t Count() const { return FCount; }
  // EArgumentOutOfRangeException outside 0 .. Count - 1.
  TBaseParsedToken* Item(int32_t index) const;
  // Releases the token at index through FreeToken and removes it.
  void RemoveAt(int32_t index);
  // Releases every token through FreeToken, first to last, and frees an owned block.
  void Clear() noexcept;
  // The list over the tokens, in the block given (a block of pointers of its own without
  // one); the builder is left empty. More tokens than the block was given for raise core
  // error 0: the block was sized wrongly, an internal fault.
  TParsedTokenList ToList();

 private:
  // Alignments are powers of two: a mask instead of a division, which showed in the profile.
  static size_t AlignUp(size_t offset, size_t align) { return (offset + align - 1) & ~(align - 1); }
  void EnsureEntryRoom() {
    if (FCount == FCapacity) GrowEntries();
  }
  void GrowEntries();
  // Room in the given block, or null.
  void* TokenRoom(size_t size, size_t align) {
    const size_t at = AlignUp(FRoomUsed, align);
    if (at > FRoomBytes || size > FRoomBytes - at) return nullptr;
    FRoomUsed = at + size;
    return FRoom + at;
  }
  void Reset() noexcept;

  static constexpr int32_t kInlineEntries = 32;
  std::array<TBaseParsedToken*, kInlineEntries> FInline;
  std::unique_ptr<TBaseParsedToken*[]> FMore;  // replaces FInline when a formula has more tokens
  // The pointers: FInline, FMore, or the given block's pointer part.
  TBaseParsedToken** FEntries = FInline.data();
  int32_t FCapacity = kInlineEntries;
  int32_t FCount = 0;
  bool FPlain = true;  // every token so far needs no release (see IsPlainToken)
  // The given block, its token part and how much of that is used.
  void* FBlock = nullptr;
  bool FOwnsBlock = false;
  std::byte* FRoom = nullptr;
  size_t FRoomBytes = 0;
  size_t FRoomUsed = 0;
};

class TParsedTokenListBuilder {
 public:
  TParsedTokenListBuilder() = default;
  TParsedTokenListBuilder(const TParsedTokenListBuilder&) = delete;
  TParsedTokenListBuilder& operator=(const TParsedTokenListBuilder&) = delete;
  ~TParsedTokenListBuilder() { Clear(); }

  void Add(TBaseParsedToken* token) { FTokens.push_back(token); }
  void Reserve(int32_t count) {
    if (count > 0) FTokens.reserve(static_cast<size_t>(count));
  }
  // Releases the token at index through FreeToken and removes it.
  void RemoveAt(int32_t index);
  // Releases every token through FreeToken, first to last.
  void Clear();
  // A list over the tokens; the builder is left empty (the list owns them now).
  std::unique_ptr<TParsedTokenList> ToParsedTokenList();
  // The same, but the builder keeps them too: only one of the two may release them.
  std::unique_ptr<TParsedTokenList> ToParsedTokenListNoClear() const;

  int32_t Count() const { return static_cast<int32_t>(FTokens.size()); }
  // EArgumentOutOfRangeException outside 0 .. Count - 1; SetItem does not release the old
  // token.
  TBaseParsedToken* Item(int32_t index) const;
  void SetItem(int32_t index, TBaseParsedToken* token);

  // The program-wide operator for 0x03-0x0E and 0x12-0x14; any other code a new
  // TUnsupportedToken with two operands.
  static TBaseParsedToken* GetParsedOp(int32_t code);
  // The cache's token for (entry, code, argCount), made and registered when missing (null
  // cache: the program-wide one).
  static TBaseFunctionToken* GetParsedFormula(int32_t code, const TCellFunctionData* functionData,
                                              uint8_t argCount, TFunctionCache* cache);
  // A new function token (TUserDefinedToken for index 255), registered in params' cache.
  static TBaseFunctionToken* GetNewParsedFunction(int32_t code, const TFunctionParams& params,
                                                  uint8_t argCount);

 private:
  std::vector<TBaseParsedToken*> FTokens;
};

}  // namespace moravex

template <>
struct std::hash<moravex::TOneCellRef> {
  size_t operator()(const moravex::TOneCellRef& r) const noexcept {
    return static_cast<size_t>(static_cast<uint32_t>(r.Row) * 0x9E3779B1u) ^ static_cast<uint32_t>(r.Col);
  }
};
