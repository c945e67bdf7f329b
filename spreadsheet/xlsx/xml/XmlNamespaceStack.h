// The namespace bindings in scope while an XML part is read.
//
// Declarations are kept in document order with the nesting level of the element that made
// them; an element's end removes its declarations. Prefixes are found through a hash of
// chains, each chain holding the bindings of one bucket innermost first. There are more
// buckets than declarations may be in scope, and each binding keeps its prefix's full hash,
// so a lookup compares the text of about one prefix however many are declared: a part may
// declare a thousand prefixes on its root and still be read at the cost of one.
//
// The hash runs over the prefix's UTF-8 bytes, so a prefix is found both by its UTF-16 text
// and by the bytes the part writes it with (FindBytes), the latter hashed as they pass
// (HashStep) by a scan that has not decoded them.
// Both the nesting and the number of declarations in scope are limited, which bounds the
// memory a hostile part can claim and the cost of the worst lookup.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/TextUtils.h"

namespace moravex {

class TXmlNamespaceStack {
 public:
  // Open elements allowed at once; one more is "Invalid XML file.".
  static constexpr int MaxOpenElements = 256;
  // Declarations allowed in scope at once (besides the two built-in bindings).
  static constexpr size_t MaxDeclarations = 1024;

  // Level 1, with "xml" bound to "xml" and the empty prefix to the empty namespace name.
  TXmlNamespaceStack();

  // Binds prefix to namespaceName at the current level, shadowing any outer binding.
  void Add(u16v prefix, u16v namespaceName);
  // A start tag: applies a pending end, then opens one more level. (Inline with
  // EndElement and ApplyPending: the parser calls them on every tag.)
  void IncLevel() {
    ApplyPending();
    if (FLevel - 1 >= MaxOpenElements) RaiseTooDeep();
    ++FLevel;
  }
  // The end of an element (an end tag or "/>"): applies a pending end, then leaves one
  // pending, so the element's own bindings stay in scope while it is the current node.
  void EndElement() {
    ApplyPending();
    FPending = true;
  }
  // Elements opened and closed again, nested depth (at least 1) levels deep at most, none
  // declaring anything: what depth calls of IncLevel and as many of EndElement leave, in one
  // step. Only the deepest level is checked against the limit; nothing declared means every
  // level but the first closes without bindings to take out of scope.
  void PassElements(int depth) {
    ApplyPending();
    if (FLevel - 2 + depth >= MaxOpenElements) RaiseTooDeep();
    ++FLevel;
    FPending = true;
  }
  // Applies a pending end, if any.
  void ApplyPending() {
    if (!FPending) return;
    // Most elements declare nothing: closing them only leaves a level.
    if (FLevel > 1 && FEntries.back().Level < FLevel) {
      FPending = false;
      --FLevel;
      return;
    }
    DoDecLevel();
  }
  // Closes the current level: its bindings go out of scope. The level never falls below 1,
  // so stray end tags cannot buy room for deeper nesting later.
  void DoDecLevel();

  int Level() const { return FLevel; }
  // Counts the bindings made and taken out of scope: while it stays, every lookup gives
  // what it gave.
  uint64_t Changes() const { return FChanges; }
  // The innermost binding of prefix: its index, or -1 when the prefix is unbound.
  int Find(u16v prefix) const;
  // The same for a prefix given by its UTF-8 bytes and their hash (HashStart, then HashStep
  // for each byte).
  int FindBytes(std::string_view bytes, uint32_t hash) const;
  static constexpr uint32_t HashStart = kFnv1aBasis;
  static uint32_t HashStep(uint32_t hash, char byte) { return Fnv1aStep(hash, static_cast<unsigned char>(byte)); }
  // The UTF-8 length of the longest prefix in scope: no longer run of bytes can name one.
  size_t LongestPrefixBytes() const { return FEntries.back().Longest; }
  bool TryGetValue(u16v prefix, u16v& namespaceName) const;

  // The bindings in scope, outermost first (the two built-in ones at 0 and 1).
  size_t Count() const { return FEntries.size(); }
  int EntryLevel(size_t i) const { return FEntries[i].Level; }
  u16v EntryPrefix(size_t i) const { return u16v(FText).substr(FEntries[i].PrefixStart, FEntries[i].PrefixLength); }
  u16v EntryNamespace(size_t i) const {
    return u16v(FText).substr(FEntries[i].PrefixStart + FEntries[i].PrefixLength, FEntries[i].NamespaceLength);
  }

 private:
  // A power of two above twice the declarations allowed, so chains stay about one long.
  static constexpr size_t BucketCount = 4096;
  static_assert(BucketCount >= 2 * MaxDeclarations + 4 && (BucketCount & (BucketCount - 1)) == 0);
  static size_t Bucket(uint32_t hash) { return (hash ^ (hash >> 16)) & (BucketCount - 1); }
  [[noreturn]] static void RaiseTooDeep();

  struct TEntry {
    int Level;
    size_t PrefixStart, PrefixLength, NamespaceLength;
    size_t BytesStart, BytesLength;  // the prefix's UTF-8 form in FBytes
    uint32_t Hash;
    size_t Longest;  // the longest BytesLength of this entry and those before it
    int Shadowed;  // the previous head of this entry's bucket chain, -1 at its end
  };
  u16 FText;  // prefix and namespace name of each entry, one after another
  std::string FBytes;  // each entry's prefix as UTF-8, one after another
  std::vector<TEntry> FEntries;
  std::array<int, BucketCount> FHeads;
  int FLevel = 1;
  bool FPending = false;
  uint64_t FChanges = 0;
  mutable int FCache = -1;  // the last binding found or added
};

}  // namespace moravex
