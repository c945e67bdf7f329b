// The namespace bindings in scope while an XML part is read.
//
// Declarations are kept in document order with the nesting level of the element that made
// them; an element's end removes its declarations. Prefixes are found through a small hash
// of chains, each chain holding the bindings of one bucket innermost first, so a lookup
// compares only prefixes that share a bucket instead of walking every binding in scope.
// Both the nesting and the number of declarations in scope are limited, which bounds the
// memory a hostile part can claim and the cost of the worst lookup.
#pragma once

#include <array>
#include <cstdint>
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
  bool TryGetValue(u16v prefix, u16v& namespaceName) const;

  // The bindings in scope, outermost first (the two built-in ones at 0 and 1).
  size_t Count() const { return FEntries.size(); }
  int EntryLevel(size_t i) const { return FEntries[i].Level; }
  u16v EntryPrefix(size_t i) const { return u16v(FText).substr(FEntries[i].PrefixStart, FEntries[i].PrefixLength); }
  u16v EntryNamespace(size_t i) const {
    return u16v(FText).substr(FEntries[i].PrefixStart + FEntries[i].PrefixLength, FEntries[i].NamespaceLength);
  }

 private:
  static constexpr size_t BucketCount = 64;
  static size_t Bucket(u16v prefix);
  [[noreturn]] static void RaiseTooDeep();

  struct TEntry {
    int Level;
    size_t PrefixStart, PrefixLength, NamespaceLength;
    int Shadowed;  // the previous head of this entry's bucket chain, -1 at its end
  };
  u16 FText;  // prefix and namespace name of each entry, one after another
  std::vector<TEntry> FEntries;
  std::array<int, BucketCount> FHeads;
  int FLevel = 1;
  bool FPending = false;
  uint64_t FChanges = 0;
  mutable int FCache = -1;  // the last binding found or added
};

}  // namespace moravex
