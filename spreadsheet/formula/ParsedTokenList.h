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
#include <utility>
#include <vector>

#include "spreadsheet/core/FormulaAddress.h"
#include "spreadsheet/formula/FormulaTokens.h"

namespace moravex {

class TCellFunctionData;
class TFunctionCache;

// What a function token is made for: the table entry and the workbook's cache (null: the
// program-wide cache, for tokens made outside any workbook).
struct TFunctionParams {
  TFunctionCache* FunctionCache = nullptr;
  const TCellFunctionData* FunctionData = nullptr;

  static TFunctionParams Create(const TCellFunctionData* functionData, TFunctionCache* functionCache) {
    return TFunctionParams{functionCache, functionData};
  }
};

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
  TParsedTokenList(TParsedTokenList&& other) noexcept;
  TParsedTokenList& operator=(TParsedTokenList&& other) noexcept;
  // Releases every token through FreeToken, first to last.
  ~TParsedTokenList();

  // Forgets the tokens without releasing any: they now belong to someone else. Only for a
  // list made over tokens held elsewhere (a view): tokens inside a list's own block end with
  // the block, so a list made by TInPlaceTokenBuilder never hands its tokens over this way.
  void ClearAndNotDestroy();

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
};

// Collects the tokens of one formula while it is decoded and hands them over as a list that
// holds its pointers and its owned tokens in one block of exactly their size. Tokens are made
// in scratch room inside the builder (a formula of usual length needs no heap block while it
// is decoded) and moved into the list's block at the end; tokens beyond the room are made on
// the heap and moved all the same. Tokens given by Add (program-wide, workbook-shared or
// heap tokens of classes that cannot be moved) are kept as they are.
class TInPlaceTokenBuilder {
 public:
  TInPlaceTokenBuilder() = default;
  TInPlaceTokenBuilder(const TInPlaceTokenBuilder&) = delete;
  TInPlaceTokenBuilder& operator=(const TInPlaceTokenBuilder&) = delete;
  ~TInPlaceTokenBuilder() { Clear(); }

  // A new owned token of class T, appended.
  template <class T, class... Args>
  T* Make(Args&&... args) {
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
    EnsureEntryRoom();  // first, so that a token once made is always recorded
    void* where = ScratchRoom(sizeof(T), alignof(T));
    T* token =
        where != nullptr ? new (where) T(std::forward<Args>(args)...) : new T(std::forward<Args>(args)...);
    static_cast<TBaseParsedToken*>(token)->FInPlace = where != nullptr;
    FEntries[FCount++] =
        TEntry{token, &MoveInto<T>, static_cast<uint32_t>(sizeof(T)), static_cast<uint32_t>(alignof(T))};
    return token;
  }
  // Appends a token that stays where it is.
  void Add(TBaseParsedToken* token) {
    EnsureEntryRoom();
    FEntries[FCount++] = TEntry{token, nullptr, 0, 0};
  }

  int32_t Count() const { return FCount; }
  // EArgumentOutOfRangeException outside 0 .. Count - 1.
  TBaseParsedToken* Item(int32_t index) const;
  // Releases the token at index through FreeToken and removes it.
  void RemoveAt(int32_t index);
  // Releases every token through FreeToken, first to last.
  void Clear() noexcept;
  // The list over the tokens, in a block of its own; the builder is left empty.
  TParsedTokenList ToList();
  // The bytes of the block the list needs; 0 when there are no tokens.
  size_t BlockBytes() const;
  // The same list in room the caller provides: BlockBytes() bytes at the default alignment of
  // new, kept until the list has gone (a record can then hold its tokens in its own block).
  TParsedTokenList ToList(void* room);

 private:
  struct TEntry {
    TBaseParsedToken* Token;
    // Moves the token into the given room and releases the original; null: kept as it is.
    TBaseParsedToken* (*Move)(TBaseParsedToken* from, void* where);
    uint32_t Size;
    uint32_t Align;
  };

  template <class T>
  static TBaseParsedToken* MoveInto(TBaseParsedToken* from, void* where) {
    T* source = static_cast<T*>(from);
    TBaseParsedToken* moved = new (where) T(std::move(*source));
    moved->FInPlace = true;
    TBaseParsedToken::FreeToken(source);
    return moved;
  }

  void EnsureEntryRoom();
  void* ScratchRoom(size_t size, size_t align);
  // Moves the tokens into list's block (pointers first, then the made tokens).
  void Fill(TParsedTokenList& list);

  // Room for the tokens of a formula of usual length.
  static constexpr size_t kScratchBytes = 1024;
  static constexpr int32_t kInlineEntries = 32;
  alignas(__STDCPP_DEFAULT_NEW_ALIGNMENT__) std::array<std::byte, kScratchBytes> FScratch;
  size_t FScratchUsed = 0;
  std::array<TEntry, kInlineEntries> FInline;
  std::unique_ptr<TEntry[]> FMore;  // replaces FInline when a formula has more tokens
  TEntry* FEntries = FInline.data();
  int32_t FCapacity = kInlineEntries;
  int32_t FCount = 0;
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
