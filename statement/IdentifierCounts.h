// How often each deterministic identifier of the file being written has been given out, so
// that a repeat can be told apart from the first one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/OpenTable.h"

namespace moravex {

// Such an identifier is "R" and the decimal text of a 32-bit hash, so the hash alone tells
// identifiers apart. A statement has up to millions of lines, each needing a look-up, and
// the table is alive beside every transaction while the file is written: a hash takes one
// 32-bit slot of a flat table, and only the hashes given out more than once (identical lines,
// a few at most) are counted apart. A slot is free while it holds 0, so the hash 0 is counted
// on its own.
class TIdentifierCounts {
 public:
  // Counts one more use of Hash and returns its uses so far.
  uint32_t Add(uint32_t Hash) {
    if (Hash == 0) return ++FZeroUses;
    if (FSeen.Count() == 0) FSeen.ReserveClosely(FExpected);
    FSeen.ReserveOne();
    TSeenSlot& slot = FSeen.Probe(Hash, [Hash](const TSeenSlot& s) { return s.Value == Hash; });
    if (slot.Free()) {
      slot.Value = Hash;
      FSeen.Filled();
      return 1;
    }
    FRepeats.ReserveOne();
    TRepeatSlot& repeat =
        FRepeats.Probe(Hash, [Hash](const TRepeatSlot& s) { return static_cast<uint32_t>(s.Word) == Hash; });
    if (repeat.Free()) {
      // The second use: its first is in the table of hashes seen.
      repeat.Word = Hash | kOne;
      FRepeats.Filled();
    }
    repeat.Word += kOne;
    return static_cast<uint32_t>(repeat.Word >> 32);
  }
  // The uses of Hash counted so far (0 for a hash never given out).
  uint32_t Uses(uint32_t Hash) const {
    if (Hash == 0) return FZeroUses;
    if (!FSeen.Find(Hash, [Hash](const TSeenSlot& s) { return s.Value == Hash; })) return 0;
    const TRepeatSlot* repeat =
        FRepeats.Find(Hash, [Hash](const TRepeatSlot& s) { return static_cast<uint32_t>(s.Word) == Hash; });
    return repeat ? static_cast<uint32_t>(repeat->Word >> 32) : 1;
  }
  // About how many identifiers the file will give out: the table is sized for them at the
  // first Add, so it does not grow, holding its old and new arrays at once, while the
  // transactions are all alive. A file that gives none out takes no room for them.
  void Expect(size_t Identifiers) { FExpected = Identifiers; }
  // Asks for Hash's slot ahead of Add (see TOpenTable::Prefetch).
  void Prefetch(uint32_t Hash) const { FSeen.Prefetch(Hash); }
  void Clear() {
    FSeen.Clear();
    FRepeats.Clear();
    FZeroUses = 0;
    FExpected = 0;
  }

 private:
  static constexpr uint64_t kOne = uint64_t{1} << 32;
  struct TSeenSlot {
    uint32_t Value = 0;
    bool Free() const { return Value == 0; }
    uint64_t Hash() const { return Value; }
  };
  // (uses << 32 | hash), for a hash given out at least twice.
  struct TRepeatSlot {
    uint64_t Word = 0;
    bool Free() const { return Word == 0; }
    uint64_t Hash() const { return static_cast<uint32_t>(Word); }
  };
  TOpenTable<TSeenSlot> FSeen;
  TOpenTable<TRepeatSlot> FRepeats;
  uint32_t FZeroUses = 0;
  size_t FExpected = 0;
};

}  // namespace moravex
