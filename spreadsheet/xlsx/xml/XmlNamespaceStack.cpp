/*
 * Stores the namespace bindings in scope. Add appends each binding's prefix and name to shared
 * buffers and pushes it onto its bucket's chain, keeping the old head in Shadowed. DoDecLevel pops
 * the deeper entries and puts each old head back, so a chain holds only bindings in scope,
 * innermost first. Find and FindBytes walk a chain and compare the stored full hash before any
 * text.
 */
#include "spreadsheet/xlsx/xml/XmlNamespaceStack.h"

#include <algorithm>

#include "spreadsheet/core/VevoZedException.h"

namespace moravex {

namespace {
[[noreturn]] void RaiseInvalidXml() { throw EVevoZedException("Invalid XML file."); }
// The two bindings the constructor adds, which DoDecLevel never pops.
constexpr size_t BuiltInBindings = 2;
}  // namespace

TXmlNamespaceStack::TXmlNamespaceStack() {
  // -1 marks an empty chain; the first Add to a bucket stores it as its Shadowed end.
  FHeads.fill(-1);
  Add(u"xml", u"xml");
  Add(u"", u"");
}

void TXmlNamespaceStack::Add(u16v prefix, u16v namespaceName) {
  // With 1026 entries already in place, the next declaration raises.
  if (FEntries.size() >= MaxDeclarations + BuiltInBindings) RaiseInvalidXml();
  const std::string bytes = Utf16ToUtf8(prefix);
  const uint32_t hash = Fnv1aOfUtf8(prefix);
  const size_t b = Bucket(hash);
  // A running maximum: popping entries leaves the earlier maximum on the new last entry without
  // recounting.
  const size_t longest = std::max(bytes.size(), FEntries.empty() ? 0 : FEntries.back().Longest);
  TEntry e{FLevel, FText.size(), prefix.size(), namespaceName.size(), FBytes.size(), bytes.size(), hash, longest,
           FHeads[b]};
  FText.append(prefix);
  FText.append(namespaceName);
  FBytes.append(bytes);
  FEntries.push_back(e);
  FHeads[b] = static_cast<int>(FEntries.size() - 1);
  FCache = FHeads[b];
  ++FChanges;
}

void TXmlNamespaceStack::RaiseTooDeep() { RaiseInvalidXml(); }

void TXmlNamespaceStack::DoDecLevel() {
  FPending = false;
  if (FLevel > 1) --FLevel;
  bool removed = false;
  // Entries are in level order, so popping from the back stops at the first entry still in scope.
  while (FEntries.size() > BuiltInBindings && FEntries.back().Level > FLevel) {
    const TEntry& e = FEntries.back();
    // Undoes Add's push; pops run in reverse order of adds, so each chain head comes back exactly.
    FHeads[Bucket(e.Hash)] = e.Shadowed;
    FText.resize(e.PrefixStart);
    FBytes.resize(e.BytesStart);
    FEntries.pop_back();
    removed = true;
  }
  if (removed) {
    // The cache may name a popped index.
    FCache = -1;
    ++FChanges;
  }
}

int TXmlNamespaceStack::Find(u16v prefix) const {
  if (FCache >= 0 && EntryPrefix(static_cast<size_t>(FCache)) == prefix) return FCache;
  const uint32_t hash = Fnv1aOfUtf8(prefix);
  for (int i = FHeads[Bucket(hash)]; i >= 0; i = FEntries[static_cast<size_t>(i)].Shadowed) {
    const TEntry& e = FEntries[static_cast<size_t>(i)];
    if (e.Hash == hash && EntryPrefix(static_cast<size_t>(i)) == prefix) {
      FCache = i;
      return i;
    }
  }
  return -1;
}

int TXmlNamespaceStack::FindBytes(std::string_view bytes, uint32_t hash) const {
  for (int i = FHeads[Bucket(hash)]; i >= 0; i = FEntries[static_cast<size_t>(i)].Shadowed) {
    const TEntry& e = FEntries[static_cast<size_t>(i)];
    if (e.Hash == hash && std::string_view(FBytes).substr(e.BytesStart, e.BytesLength) == bytes) return i;
  }
  return -1;
}

bool TXmlNamespaceStack::TryGetValue(u16v prefix, u16v& namespaceName) const {
  const int i = Find(prefix);
  if (i < 0) return false;
  namespaceName = EntryNamespace(static_cast<size_t>(i));
  return true;
}

}  // namespace moravex
