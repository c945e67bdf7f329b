// The security registry of the statement model; declared with the rest of the model in
// ParsedTransaction.h.
#include "statement/ParsedTransaction.h"

#include <memory>
#include <utility>

#include "platform/NumberText.h"
#include "statement/ParsedRegistries.h"

namespace moravex {

using model_registries::Registries;

// Finds Key through its CaseFold form; -1 when no key was added.
int TSecurityList::IndexOf(u16v Key) const {
  const auto it = FIndex.find(CaseFold(Key));
  return it == FIndex.end() ? -1 : it->second;
}

// Returns the count before adding as the new index; the item is appended even when an equal key
// exists, and that key's lookup keeps pointing at the earlier one.
int TSecurityList::AddObject(u16 Key, std::unique_ptr<TSecurity> S) {
  const int i = static_cast<int>(FItems.size());
  FIndex.emplace(CaseFold(Key), i);  // an equal key added before keeps its position
  FItems.emplace_back(std::move(Key), std::move(S));
  return i;
}

// Creates the list on first use; after ClearSecurities the next call starts an empty one.
TSecurityList& Securities() {
  auto& r = Registries();
  if (!r.SecurityList) r.SecurityList = std::make_unique<TSecurityList>();
  return *r.SecurityList;
}

bool SecuritiesExist() { return Registries().SecurityList != nullptr; }

void ClearSecurities() { Registries().SecurityList.reset(); }

void RegisterSecurityLookup(u16v ID, u16v TypeID, u16v Name, u16v Ticker) {
  // With no TypeID and ID "42", the key is "INTERNAL:42".
  const u16 type = TypeID.empty() ? u16(u"INTERNAL") : u16(TypeID);
  const u16 key = UpperCase(type) + u":" + u16(ID);
  TSecurityList& list = Securities();
  int i = list.IndexOf(key);
  if (i < 0) {
    auto s = std::make_unique<TSecurity>();
    // A new security's ID is the list's count before adding, so the first one gets "0".
    s->ID = IntToStr(list.Count());
    s->TypeID = type;
    i = list.AddObject(key, std::move(s));
  }
  TSecurity* sec = list.Objects(i);
  // Name and Ticker are overwritten on every call, including for a security already registered.
  sec->Name = Name;
  sec->Ticker = Ticker;
}

}  // namespace moravex
