#include "spreadsheet/xlsx/xml/XmlNamespaceStack.h"

#include "spreadsheet/core/VevoZedException.h"

namespace moravex {

namespace {
[[noreturn]] void RaiseInvalidXml() { throw EVevoZedException("Invalid XML file."); }
constexpr size_t BuiltInBindings = 2;
}  // namespace

TXmlNamespaceStack::TXmlNamespaceStack() {
  FHeads.fill(-1);
  Add(u"xml", u"xml");
  Add(u"", u"");
}

size_t TXmlNamespaceStack::Bucket(u16v prefix) {
  uint32_t h = 2166136261u;
  for (char16_t c : prefix) h = (h ^ c) * 16777619u;
  return (h ^ (h >> 16)) % BucketCount;
}

void TXmlNamespaceStack::Add(u16v prefix, u16v namespaceName) {
  if (FEntries.size() >= MaxDeclarations + BuiltInBindings) RaiseInvalidXml();
  const size_t b = Bucket(prefix);
  TEntry e{FLevel, FText.size(), prefix.size(),
           namespaceName.size(), FHeads[b]};
  FText.append(prefix);
  FText.append(namespaceName);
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
  while (FEntries.size() > BuiltInBindings && FEntries.back().Level > FLevel) {
    const TEntry& e = FEntries.back();
    FHeads[Bucket(EntryPrefix(FEntries.size() - 1))] = e.Shadowed;
    FText.resize(e.PrefixStart);
    FEntries.pop_back();
    removed = true;
  }
  if (removed) {
    FCache = -1;
    ++FChanges;
  }
}

int TXmlNamespaceStack::Find(u16v prefix) const {
  if (FCache >= 0 && EntryPrefix(static_cast<size_t>(FCache)) == prefix) return FCache;
  for (int i = FHeads[Bucket(prefix)]; i >= 0; i = FEntries[static_cast<size_t>(i)].Shadowed) {
    if (EntryPrefix(static_cast<size_t>(i)) == prefix) {
      FCache = i;
      return i;
    }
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
