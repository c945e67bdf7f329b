// The tokens one workbook's formulas share instead of copying: function tokens (one per
// function, token code and argument count), whitespace attributes (one per kind, count and
// volatile flag) and array constants (each its own, kept only so that it is freed with the
// workbook). The cache owns them all; token lists never free them. Memory grows with the
// number of distinct calls and whitespace runs, not with the number of formulas.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "spreadsheet/core/UDictionary.h"
#include "spreadsheet/formula/FormulaTokens.h"
#include "spreadsheet/formula/FunctionTable.h"

namespace moravex {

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
};

}  // namespace moravex
