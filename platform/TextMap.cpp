/*
 * Keeps each entry's key and value back to back in one character block, with an open-table slot
 * recording the key's offset, hash and lengths. Insert appends the text and fills the free slot
 * its probe ends on, and Find probes with the same hash and compares against the stored key.
 */
#include "platform/TextMap.h"

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace moravex {

bool TTextMap::Holds(const TSlot& Slot, uint64_t Hash, u16v Key) const {
  // KeyLength is the key's length plus one, so a 3-unit key stores 4 and 0 stays free.
  return Slot.KeyHash == Hash && Slot.KeyLength - 1 == Key.size() &&
         std::equal(Key.begin(), Key.end(), FChars.begin() + static_cast<std::ptrdiff_t>(Slot.Offset));
}

bool TTextMap::Find(u16v Key, u16v& Value) const {
  const uint64_t hash = std::hash<u16v>{}(Key);
  const TSlot* slot = FTable.Find(hash, [&](const TSlot& s) { return Holds(s, hash, Key); });
  if (!slot) return false;
  // The value begins right after the key.
  Value = u16v(FChars).substr(slot->Offset + slot->KeyLength - 1, slot->ValueLength);
  return true;
}

void TTextMap::Insert(u16v Key, u16v Value) {
  // A key of UINT32_MAX units would overflow the stored length plus one.
  if (Key.size() >= UINT32_MAX || Value.size() > UINT32_MAX)
    throw std::length_error("TTextMap: text too long");
  const uint64_t hash = std::hash<u16v>{}(Key);
  // Room is reserved before probing so the slot reference refers to the table this insert fills.
  FTable.ReserveOne();
  TSlot& slot = FTable.Probe(hash, [&](const TSlot& s) { return Holds(s, hash, Key); });
  if (!slot.Free()) return;
  slot.Offset = FChars.size();
  slot.KeyHash = hash;
  slot.KeyLength = static_cast<uint32_t>(Key.size() + 1);
  slot.ValueLength = static_cast<uint32_t>(Value.size());
  FChars += Key;
  FChars += Value;
  FTable.Filled();
}

void TTextMap::Clear() {
  FTable.Clear();
  FChars.clear();
}

}  // namespace moravex
