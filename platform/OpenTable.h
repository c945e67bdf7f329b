// The open-addressing core of the program's flat hash tables (the text map of the recogniser
// caches, the counts of generated transaction references): one array of slots, linear
// probing, at most half full (three quarters when sized for a known count), doubled when it
// fills. Entries are never removed one by one.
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

// The slot of a table whose entries stand in an array of the caller's own: the entry's hash
// and its place in that array, plus one (0 marks a free slot).
struct TIndexSlot {
  uint64_t KeyHash = 0;
  uint32_t Index = 0;
  bool Free() const { return Index == 0; }
  uint64_t Hash() const { return KeyHash; }
};

template <typename S>
class TOpenTable {
 public:
  // The slot whose entry `matches` accepts, or the free slot where an entry of this hash
  // goes; probing visits only slots placed by this hash or by others that collided with it,
  // and a free slot ends every probe since the table is never full. The table must
  // not be empty (see ReserveOne); the reference is valid until the next ReserveOne or Clear.
  template <typename Matches>
  S& Probe(uint64_t hash, Matches&& matches) {
    for (size_t i = StartOf(hash);; i = Next(i)) {
      S& slot = FSlots[i];
      if (slot.Free() || matches(slot)) return slot;
    }
  }
  // The slot whose entry `matches` accepts, or null.
  template <typename Matches>
  const S* Find(uint64_t hash, Matches&& matches) const {
    if (FUsed == 0) return nullptr;
    for (size_t i = StartOf(hash);; i = Next(i)) {
      const S& slot = FSlots[i];
      if (slot.Free()) return nullptr;
      if (matches(slot)) return &slot;
    }
  }
  // Makes room for one more entry before a Probe that may fill a free slot; the caller then
  // calls Filled once it has filled it.
  void ReserveOne() {
    if (FUsed + 1 > FLimit) Grow(FSlots.empty() ? kFirstSize : FSlots.size() * 2);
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
  // Reserve for a caller that knows the count closely and keeps the table alive beside
  // everything else at its fullest (the references of a million transactions): the table is
  // sized for Entries at three quarters full, not doubled to the next power of two, so a
  // million entries take 1.33 million slots rather than two million. Past Entries it grows as
  // any other.
  void ReserveClosely(size_t Entries) {
    if (Entries > SIZE_MAX / 4 || Entries <= kFirstSize / 2) return Reserve(Entries);
    const size_t size = Entries + (Entries + 2) / 3;
    if (size > FSlots.size()) Grow(size, Entries);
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
    FLimit = 0;
  }

 private:
  // Fibonacci hashing: the top bits of the product spread hashes that differ only in a few
  // bits (32-bit hashes, std::hash of short texts) over the whole table. The top 32 bits are
  // scaled to the table's size, which for a power of two 2^k is the product's top k bits.
  size_t StartOf(uint64_t hash) const {
    const uint64_t top = (hash * 0x9E3779B97F4A7C15ull) >> 32;
    return static_cast<size_t>((top * FSlots.size()) >> 32);
  }
  size_t Next(size_t i) const { return i + 1 == FSlots.size() ? 0 : i + 1; }
  // Moves the entries into a new array of Size slots (fewer than 2^32), Limit of which may be
  // filled before it grows again (half by default).
  void Grow(size_t Size, size_t Limit = 0) {
    std::vector<S> old;
    old.swap(FSlots);
    FSlots.assign(Size, S{});
    FLimit = Limit ? Limit : Size / 2;
    for (const S& slot : old) {
      if (slot.Free()) continue;
      size_t i = StartOf(slot.Hash());
      while (!FSlots[i].Free()) i = Next(i);
      FSlots[i] = slot;
    }
  }

  static constexpr size_t kFirstSize = 64;
  std::vector<S> FSlots;
  size_t FUsed = 0;
  size_t FLimit = 0;  // the entries it may hold before it grows
};

}  // namespace moravex
