// A hash table from texts to texts for caches of tens of thousands of short entries.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/OpenTable.h"
#include "platform/TextUtils.h"

namespace moravex {

// Every key and value is kept in one block of characters and every entry in one flat array,
// so an entry costs no allocation of its own and a look-up reads one slot and the text it
// names. Entries are not removed one by one; Clear empties the table.
class TTextMap {
 public:
  // Whether Key is in the table; Value then views its value, valid until the next Insert or
  // Clear.
  bool Find(u16v Key, u16v& Value) const;
  bool Contains(u16v Key) const {
    u16v unused;
    return Find(Key, unused);
  }
  // Enters Key with Value; a key already in the table keeps its value. Throws
  // std::length_error for a key or value of 2^32 - 1 units or more.
  void Insert(u16v Key, u16v Value = u16v());
  size_t Count() const { return FTable.Count(); }
  // The code units of every key and value together, for a caller that bounds its memory.
  size_t Size() const { return FChars.size(); }
  void Clear();

 private:
  struct TSlot {
    uint64_t Offset = 0;     // of the key in FChars; the value follows it
    uint64_t KeyHash = 0;
    uint32_t KeyLength = 0;  // + 1; 0 marks a free slot
    uint32_t ValueLength = 0;
    bool Free() const { return KeyLength == 0; }
    uint64_t Hash() const { return KeyHash; }
  };
  // Whether slot holds Key (of hash Hash).
  bool Holds(const TSlot& Slot, uint64_t Hash, u16v Key) const;

  TOpenTable<TSlot> FTable;
  u16 FChars;
};

}  // namespace moravex
