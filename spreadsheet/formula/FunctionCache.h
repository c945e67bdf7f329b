// The tokens one workbook's formulas share instead of copying: function tokens (one per
// function, token code and argument count), whitespace attributes (one per kind, count and
// volatile flag) and array constants (each its own, kept only so that it is freed with the
// workbook), and the cache that holds them. The cache owns them all; token lists never free
// them. Memory grows with the number of distinct calls and whitespace runs, not with the
// number of formulas.
//
// The shared tokens are declared here rather than with the other tokens: each one registers
// itself in the cache or finds its copy there, and the cache makes and frees them, so token
// classes and cache are one piece.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "spreadsheet/core/UDictionary.h"
#include "spreadsheet/formula/FormulaTokens.h"
#include "spreadsheet/formula/FunctionTable.h"

namespace moravex {

// What a function token is made for: the table entry and the workbook's cache (null: the
// program-wide cache, for tokens made outside any workbook).
struct TFunctionParams {
  TFunctionCache* FunctionCache = nullptr;
  const TCellFunctionData* FunctionData = nullptr;

  static TFunctionParams Create(const TCellFunctionData* functionData, TFunctionCache* functionCache) {
    return TFunctionParams{functionCache, functionData};
  }
};

// Whitespace kept for the formula text; shared per workbook through its cache
// (TFunctionCache::GetAttrSpaceToken). Kinds: 0 spaces / 1 line breaks before the next
// token, 2 / 3 before an opening parenthesis, 4 / 5 before a closing one, 6 spaces before
// the whole formula.
class TAttrSpaceToken : public TAttrToken {
 public:
  TAttrSpaceToken(int32_t spaceKind, int32_t spaceCount, bool isVolatile)
      : Volatile(isVolatile), SpaceKind(spaceKind), SpaceCount(spaceCount) {}
  TBaseParsedToken* Clone() override { return this; }
  TBaseParsedToken* FullClone(TFunctionCache& cache) override;
  bool IsCached() const override { return true; }
  bool IsStatic() const override { return true; }
  bool Same(const TBaseParsedToken* other) const override;
  const bool Volatile;
  const int32_t SpaceKind;
  const int32_t SpaceCount;

 protected:
  TBaseParsedToken* MemberwiseClone() const override { return new TAttrSpaceToken(*this); }
};

// An array constant, shared per workbook: its cache frees it. Copies made for another code
// or another workbook share the same values.
class TArrayDataToken : public TBaseParsedToken {
 public:
  TArrayDataToken(int32_t tokenId, TFormulaValueArray2 arrayData);
  TArrayDataToken(int32_t tokenId, std::shared_ptr<const TFormulaValueArray2> arrayData)
      : TBaseParsedToken(0), TokenId(tokenId), ArrayData(std::move(arrayData)) {}
  int32_t GetId() const override { return TokenId; }
  TBaseParsedToken* Clone() override { return this; }
  // A copy registered in the target cache (AddArrayToken).
  TBaseParsedToken* FullClone(TFunctionCache& cache) override;
  bool IsCached() const override { return true; }
  bool IsStatic() const override { return true; }
  // Itself for its own code, else a new token with the same values registered in cache
  // (null: the program-wide cache).
  TBaseParsedToken* SetId(int32_t newId, TFunctionCache* cache) override;
  // Same values in the same shape; the class code is not compared.
  bool Same(const TBaseParsedToken* other) const override;
  const TFormulaValueArray2& Values() const { return *ArrayData; }

  const int32_t TokenId;
  const std::shared_ptr<const TFormulaValueArray2> ArrayData;

 protected:
  TBaseParsedToken* MemberwiseClone() const override { return new TArrayDataToken(*this); }
};

// Function calls, shared per workbook: one token per (function, code, argument count) in
// the workbook's cache. TokenId is 0x21/0x41/0x61 (fixed argument count), 0x22/0x42/0x62
// (variable) or 0x19 (the sum attribute).
class TBaseFunctionToken : public TBaseParsedToken {
 public:
  // Registers the token in params.FunctionCache when there is one; the key must be new.
  TBaseFunctionToken(int32_t argCount, int32_t tokenId, const TFunctionParams& params);
  int32_t GetId() const override { return TokenId; }
  TBaseParsedToken* Clone() override { return this; }
  // The target cache's token for the same key, or a copy registered there.
  TBaseParsedToken* FullClone(TFunctionCache& cache) override;
  bool IsCached() const override { return true; }
  bool IsStatic() const override { return true; }
  // Itself for its own code; else the cache's token for (index, newId, ArgCount), or a copy
  // registered there (null cache: the program-wide one).
  TBaseParsedToken* SetId(int32_t newId, TFunctionCache* cache) override;
  // Any function token with the same code, argument count and table entry.
  bool Same(const TBaseParsedToken* other) const override;
  const TCellFunctionData* GetFunctionData() const { return FunctionData; }

  int32_t TokenId;
  const TCellFunctionData* FunctionData;  // program-wide, not owned

 protected:
  TBaseFunctionToken(const TBaseFunctionToken&) = default;
  // A copy with another code registered in cache under its key.
  TBaseFunctionToken* CopyInto(TFunctionCache& cache, int32_t tokenId) const;
};

// Every built-in function: evaluation is not this reader's business, so one class serves
// every index.
class TFunctionToken : public TBaseFunctionToken {
 public:
  using TBaseFunctionToken::TBaseFunctionToken;

 protected:
  TBaseParsedToken* MemberwiseClone() const override { return new TFunctionToken(*this); }
};

// A call of function 255: its first operand names the function called (an add-in, a
// macro or a future function), so text writers print that name instead.
class TUserDefinedToken : public TBaseFunctionToken {
 public:
  using TBaseFunctionToken::TBaseFunctionToken;

 protected:
  TBaseParsedToken* MemberwiseClone() const override { return new TUserDefinedToken(*this); }
};

// The sum attribute (SUM of one argument stored as an attribute): program-wide, not in any
// cache, and SetId leaves it as it is.
class TAttrSumToken : public TBaseFunctionToken {
 public:
  static TAttrSumToken* Instance();
  TBaseParsedToken* Clone() override { return this; }
  TBaseParsedToken* FullClone([[maybe_unused]] TFunctionCache& cache) override { return this; }
  bool IsCached() const override { return false; }
  TBaseParsedToken* SetId([[maybe_unused]] int32_t newId, [[maybe_unused]] TFunctionCache* cache) override {
    return this;
  }

 protected:
  TBaseParsedToken* MemberwiseClone() const override { return const_cast<TAttrSumToken*>(this); }

 private:
  TAttrSumToken();
};

// Whitespace attributes by kind (0 to 6) and count (0 to 255), one table without and one
// with the volatile bit. Owns its tokens.
class TAttrSpaceCache {
 public:
  static constexpr int32_t KindCount = 7;
  static constexpr int32_t MaxCount = 256;

  TAttrSpaceCache() = default;
  TAttrSpaceCache(const TAttrSpaceCache&) = delete;
  TAttrSpaceCache& operator=(const TAttrSpaceCache&) = delete;

  // The stored token, or null; a kind or count outside the tables raises ERangeError.
  TAttrSpaceToken* TryGetValue(int32_t kind, int32_t count, bool isVolatile) const;
  // Stores (and owns) the token at [kind][count], freeing one stored there before.
  void Add(int32_t kind, int32_t count, std::unique_ptr<TAttrSpaceToken> token, bool isVolatile);
  // Frees every stored token.
  void Clear();

 private:
  using TTable = std::array<std::array<std::unique_ptr<TAttrSpaceToken>, MaxCount>, KindCount>;
  std::unique_ptr<TAttrSpaceToken>& Slot(int32_t kind, int32_t count, bool isVolatile) const;

  // Made on first use: most workbooks hold few whitespace runs.
  mutable std::unique_ptr<TTable> FSpaces;
  mutable std::unique_ptr<TTable> FVolatileSpaces;
};

class TFunctionCache {
 public:
  TFunctionCache() = default;
  TFunctionCache(const TFunctionCache&) = delete;
  TFunctionCache& operator=(const TFunctionCache&) = delete;
  ~TFunctionCache();

  // The cache for tokens made outside any workbook (a null cache argument): lives until the
  // program ends, so such tokens are neither leaked nor freed twice. Not thread-safe.
  static TFunctionCache& ProgramWide();

  // The function token under (functionIndex, tokenId, argCount), or null. The token found is
  // kept for the next lookups, so even lookups are for one thread at a time.
  TBaseFunctionToken* TryGetValue(int32_t functionIndex, int32_t tokenId, int32_t argCount) const;
  // Takes ownership of token under the key; a key already present raises the dictionary's
  // duplicate-key error and leaves the token to the caller.
  void Add(int32_t functionIndex, int32_t tokenId, TBaseFunctionToken* token, int32_t argCount);
  // Takes ownership of an array constant.
  void AddArrayToken(TArrayDataToken* token);
  // The shared whitespace token for the triple, made when missing. A kind of 7 or more (or a
  // count outside 0 to 255) raises ERangeError.
  TAttrSpaceToken* GetAttrSpaceToken(int32_t kind, int32_t count, bool isVolatile);

  // Keeps an object as long as the cache, freed before the cache's own tokens (it may use
  // them): the tokens of shared formulas, from which the cells of a block build their own
  // when they are asked for (KeepSharedFormula).
  void Keep(std::shared_ptr<const void> owned);

  int32_t FunctionCount() const { return FFunctions.Count(); }
  int32_t ArrayCount() const { return static_cast<int32_t>(FArrays.size()); }

 private:
  TFVDictionary<TFunctionKey, TBaseFunctionToken> FFunctions;
  // Tokens found lately, by a hash of their key: a sheet calls the same few functions cell
  // after cell, and hashing the key into the dictionary was most of decoding a call. Tokens
  // stay in the dictionary as long as the cache, so an entry never goes stale.
  struct TRecent {
    TFunctionKey Key;
    TBaseFunctionToken* Token = nullptr;  // null: an empty entry
  };
  mutable std::array<TRecent, 16> FRecent{};
  TAttrSpaceCache FAttrSpaces;
  std::vector<std::unique_ptr<TArrayDataToken>> FArrays;
  std::vector<std::shared_ptr<const void>> FKept;
};

}  // namespace moravex
