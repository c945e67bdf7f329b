// The open-addressing core of the program's flat hash tables (the text map of the recogniser
// caches, the counts of generated transaction references): one array of slots, linear
// probing, at most half full, doubled when it fills. Entries are never removed one by one.
//
// A slot type S is a small value type whose default value is a free slot, with
//   bool Free() const;       // whether the slot holds nothing
//   uint64_t Hash() const;   // the hash it was placed by (for moving it when the table grows)
// The caller keeps the keys; the core only finds slots for hashes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace moravex {

template <typename S>
class TOpenTable {
 public:
  // The slot whose entry `matches` accepts, or the free slot where an entry of this hash
  // goes; probing visits only slots placed by this hash or by others that collided with it,
  // and a free slot ends every probe since the table is at most half full. The table must
  // not be empty (see ReserveOne); the reference is valid until the next ReserveOne or Clear.
  template <typename Matches>
  S& Probe(uint64_t hash, Matches&& matches) {
    for (size_t i = StartOf(hash);; i = (i + 1) & FMask) {
      S& slot = FSlots[i];
      if (slot.Free() || matches(slot)) return slot;
    }
  }
  // The slot whose entry `matches` accepts, or null.
  template <typename Matches>
  const S* Find(uint64_t hash, Matches&& matches) const {
    if (FUsed == 0) return nullptr;
    for (size_t i = StartOf(hash);; i = (i + 1) & FMask) {
      const S& slot = FSlots[i];
      if (slot.Free()) return nullptr;
      if (matches(slot)) return &slot;
    }
  }
  // Makes room for one more entry before a Probe that may fill a free slot; the caller then
  // calls Filled once it has filled it.
  void ReserveOne() {
    if ((FUsed + 1) * 2 > FSlots.size()) Grow(FSlots.empty() ? kFirstSize : FSlots.size() * 2);
  }
  void Filled() { ++FUsed; }
  // Makes room for Entries in all at once, for a caller that knows about how many will come:
  // growing by doubling holds the old and the new array together at each step, and the last
  // step, the largest, comes when the table is at its fullest.
  void Reserve(size_t Entries) {
    if (Entries > SIZE_MAX / 4) return;  // no table that large could be had; grow as entries come
    size_t size = FSlots.empty() ? kFirstSize : FSlots.size();
    while (Entries * 2 > size) size *= 2;
    if (size > FSlots.size()) Grow(size);
  }

  // Asks for the first slot of hash ahead of its Probe: a large table is far bigger than the
  // caches, and reading its slot would otherwise stall the caller once per look-up.
  void Prefetch(uint64_t hash) const {
    if (!FSlots.empty()) __builtin_prefetch(&FSlots[StartOf(hash)]);
  }

  size_t Count() const { return FUsed; }
  // The slots the table has room for (the memory it takes, counted in slots).
  size_t SlotCount() const { return FSlots.size(); }
  // Frees the slots' memory too: a table that served one large file does not keep it.
  void Clear() {
    std::vector<S>().swap(FSlots);
    FUsed = 0;
    FMask = 0;
    FShift = 64;
  }

 private:
  // Fibonacci hashing: the top bits of the product spread hashes that differ only in a few
  // bits (32-bit hashes, std::hash of short texts) over the whole table.
  size_t StartOf(uint64_t hash) const {
    return FShift >= 64 ? 0 : static_cast<size_t>((hash * 0x9E3779B97F4A7C15ull) >> FShift);
  }
  // Moves the entries into a new array of Size slots, a power of two.
  void Grow(size_t Size) {
    std::vector<S> old;
    old.swap(FSlots);
    FSlots.assign(Size, S{});
    FMask = FSlots.size() - 1;
    FShift = 64 - static_cast<unsigned>(__builtin_ctzll(FSlots.size()));
    for (const S& slot : old) {
      if (slot.Free()) continue;
      size_t i = StartOf(slot.Hash());
      while (!FSlots[i].Free()) i = (i + 1) & FMask;
      FSlots[i] = slot;
    }
  }

  static constexpr size_t kFirstSize = 64;
  std::vector<S> FSlots;
  size_t FUsed = 0;
  size_t FMask = 0;
  unsigned FShift = 64;  // 64 - log2(slots); 64 while there are none
};

}  // namespace moravex
