// A hash table that keeps slots, not keys: open addressing with linear probing in one array
// of a power of two slots, at most three quarters full. An index over texts that another
// structure already holds (sheet names in their records, defined names in theirs) stores
// in each slot only what finds the text again (a position, a record) and the text's hash;
// the caller says which slot is the one it asks for. A chained table keeps a copy of every
// key in a node of its own, which for a workbook of hundreds of thousands of sheets cost
// more than the sheets' own names.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace moravex {

// TSlot: a default-made slot is free; `Free()` tells a free slot; `Hash` is the hash of its
// entry (any unsigned integer; the caller passes the same value it stored). Slots are moved
// while the table grows and while an entry is erased.
template <class TSlot>
class TProbeTable {
 public:
  size_t Count() const { return FCount; }

  // The slot of the entry with that hash for which same(slot) holds, or null.
  template <class TSame>
  TSlot* Find(size_t hash, TSame&& same) {
    if (FCount == 0) return nullptr;
    TSlot& slot = FSlots[SlotOf(hash, same)];
    return slot.Free() ? nullptr : &slot;
  }
  template <class TSame>
  const TSlot* Find(size_t hash, TSame&& same) const {
    return const_cast<TProbeTable*>(this)->Find(hash, same);
  }

  // The slot of the entry with that hash for which same(slot) holds and false; when there is
  // none, a free slot where it goes, already counted, and true: the caller fills it at once
  // (its Hash with hash), so it is no longer free. One probe serves the question and the
  // insertion.
  template <class TSame>
  std::pair<TSlot*, bool> Emplace(size_t hash, TSame&& same) {
    if ((FCount + 1) * 4 > FSlots.size() * 3) Grow();
    TSlot& slot = FSlots[SlotOf(hash, same)];
    if (!slot.Free()) return {&slot, false};
    ++FCount;
    return {&slot, true};
  }

  // Frees the slot of an entry (one Find or Emplace gave), moving back the entries after it
  // that probed past it, so that every entry stays reachable from its home slot.
  void Erase(TSlot* slot) {
    const size_t mask = FSlots.size() - 1;
    size_t hole = static_cast<size_t>(slot - FSlots.data());
    FSlots[hole] = TSlot();
    // Ends: a quarter of the slots at least is free.
    for (size_t i = (hole + 1) & mask; !FSlots[i].Free(); i = (i + 1) & mask) {
      // The entry may fill the hole when the hole lies on its probe, from its home slot to i.
      if (((i - HomeOf(FSlots[i].Hash)) & mask) >= ((i - hole) & mask)) {
        FSlots[hole] = std::exchange(FSlots[i], TSlot());
        hole = i;
      }
    }
    --FCount;
  }

  void Clear() {
    FSlots = std::vector<TSlot>();
    FCount = 0;
    FShift = 64;
  }

  // Every slot, free ones too, for changing what the entries refer to; never their hash nor
  // whether they are free.
  std::span<TSlot> Slots() { return FSlots; }

 private:
  // The slot a hash starts its probe at: the top bits of a Fibonacci product, so that
  // hashes that differ only in high or only in low bits spread all the same.
  size_t HomeOf(size_t hash) const {
    return FShift >= 64 ? 0 : static_cast<size_t>((uint64_t{hash} * 0x9E3779B97F4A7C15ull) >> FShift);
  }

  // The slot holding the entry asked for, or the free slot where it would go.
  template <class TSame>
  size_t SlotOf(size_t hash, TSame& same) const {
    const size_t mask = FSlots.size() - 1;
    // Ends: a quarter of the slots at least is free.
    for (size_t i = HomeOf(hash);; i = (i + 1) & mask) {
      const TSlot& slot = FSlots[i];
      if (slot.Free() || (slot.Hash == hash && same(slot))) return i;
    }
  }

  // Twice the slots, each entry moved to its slot there.
  void Grow() {
    const size_t size = std::max<size_t>(16, FSlots.size() * 2);
    std::vector<TSlot> old = std::exchange(FSlots, std::vector<TSlot>(size));
    FShift = 64 - std::countr_zero(size);
    const size_t mask = size - 1;
    for (TSlot& slot : old) {
      if (slot.Free()) continue;
      size_t i = HomeOf(slot.Hash);
      while (!FSlots[i].Free()) i = (i + 1) & mask;
      FSlots[i] = std::move(slot);
    }
  }

  std::vector<TSlot> FSlots;
  size_t FCount = 0;
  int FShift = 64;
};

}  // namespace moravex
