// The two memories of the date recogniser. The recogniser is asked about every field of every
// row, and the fields of a statement repeat from row to row, so answers that depend on the text
// alone are remembered. Both memories are bounded: a file of texts that never repeat must
// not make them grow. Internal to the recogniser (DateHelper*.cpp); each thread keeps its own.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/TextMap.h"
#include "platform/TextUtils.h"

namespace moravex::date_recogniser {

// Yes-or-no answers about short texts, in 256 slots: a text takes the slot of its hash and
// overwrites whatever answer held the slot before, so the memory is fixed whatever the
// input, and a text whose slot was taken over is merely worked out again.
class TShortTextMemo {
 public:
  static constexpr size_t kLongest = 15;  // longer texts, and the empty text, are not kept
  static constexpr size_t kSlots = 256;

  // The remembered answer about s, or Work(s), remembered, when there is none.
  template <class TWork>
  bool Answer(u16v s, TWork&& Work) {
    if (s.empty() || s.size() > kLongest) return Work(s);
    TSlot& slot = FSlots[SlotOf(s)];
    if (slot.size == s.size() && std::equal(s.begin(), s.end(), slot.text)) return slot.answer;
    const bool answer = Work(s);
    std::copy(s.begin(), s.end(), slot.text);
    slot.size = static_cast<uint8_t>(s.size());
    slot.answer = answer;
    return answer;
  }

 private:
  struct TSlot {
    char16_t text[kLongest];
    uint8_t size = 0;  // 0: empty slot
    bool answer = false;
  };

  static size_t SlotOf(u16v s) {
    uint32_t h = kFnv1aBasis;
    for (char16_t c : s) h = Fnv1aStep(h, c);
    return (h ^ (h >> 16)) % kSlots;
  }

  TSlot FSlots[kSlots];
};

// What a date conversion found beyond its answer: that the date read proves the file's
// day-month order (a day above 12 with a year that looks real). Whether it proves it depends
// on the clock, so the memory keeps what the test needs and the test runs again.
struct TOrderProof {
  int FormatIndex = -1;  // the order read in, among the default formats; -1: nothing to prove
  int WrittenYear = 0;
  bool Separated = false;
};

// The answers of whole date conversions of short texts: a statement repeats its dates row
// after row and its amounts often, and each went the whole way through the rewrites each
// time. The answer depends on the text, the order asked for, the year given to dates
// without one, the state generation and the format settings; the proof it carries is
// replayed by the caller. 4096 slots: a text takes the slot of its hash and overwrites what
// held it, so the memory is fixed whatever the input; a change of generation or settings
// empties it at once.
//
// A longer text (a description) seldom comes back on a later row, but the same row asks about
// it twice: the splitter when the text holds a slash or a dash, and the scan that learns the
// file's date order. So the last longer text refused is kept too, whatever the order asked
// for: a refusal does not depend on the order, since every order is tried before a text is
// refused (see TRefusalCache).
class TConversionMemo {
 public:
  static constexpr size_t kLongest = 24;      // longer texts are not kept
  static constexpr size_t kLongestOrder = 8;  // "M/D/Y" and the like
  static constexpr size_t kSlots = 4096;

  struct TAnswer {
    bool Result = false;
    double Date = 0;
    TOrderProof Proof;
  };

  static constexpr size_t kLongestRefusal = 4096;  // the last refusal kept, when longer than kLongest

  // The remembered answer for the key, or null.
  const TAnswer* Find(uint64_t Generation, u16v s, u16v Order, int YearToUse);
  // Remembers the answer for the key last given to Find (unless it was not kept).
  void Remember(u16v s, u16v Order, int YearToUse, const TAnswer& Answer);
  // Whether s, longer than kLongest, is the last longer text refused with YearToUse, under the
  // generation Generation and the format settings in force.
  bool RefusedLast(uint64_t Generation, u16v s, int YearToUse) const;

 private:
  struct TSlot {
    uint64_t epoch = 0;  // 0: empty
    char16_t text[kLongest];
    char16_t order[kLongestOrder];
    uint8_t size = 0, orderSize = 0;
    int year = 0;
    TAnswer answer;
  };

  static bool Keeps(u16v s, u16v Order) {
    return !s.empty() && s.size() <= kLongest && Order.size() <= kLongestOrder;
  }
  static size_t SlotOf(u16v s, u16v Order, int YearToUse);

  uint64_t FGeneration = 0;
  uint64_t FSettings = 0;
  uint64_t FEpoch = 0;
  std::unique_ptr<TSlot[]> FSlots;
  TSlot* FLast = nullptr;  // the slot last found or filled: a slot of FSlots, or none
  // The last refusal of a text the slots do not keep, valid in the epoch FRefusedEpoch.
  uint64_t FRefusedEpoch = 0;
  int FRefusedYear = 0;
  u16 FRefusedText;
  static const TAnswer kRefusal;
};

// The texts that the whole way through the date conversion refused. Whether that way ends in
// a date depends on the text, the year given to dates without one, and what the recogniser's
// state generation and the format settings (month names, date separator) stand for: never on
// the order asked for, since every order is tried before a text is refused, nor on the clock,
// which only decides what a date proves. A refusal changes nothing. So while the generation
// and the settings stay, a text refused once with a year is refused again; a change of
// either empties the memory.
class TRefusalCache {
 public:
  // Whether s with YearToUse is a known refusal under the state generation Generation. Key
  // receives the text the refusal is kept under (for Remember): s followed by the year in two
  // units, so that no two pairs share a key.
  bool Refused(uint64_t Generation, u16v s, int YearToUse, u16& Key);
  // Remembers the refusal kept under Key (given by the last Refused), unless Key is too long,
  // the memory is full (at most 65536 texts of 2M units in all; texts longer than 256 units
  // are not kept) or, past the first 4096 texts asked about, fewer than one in eight was found.
  void Remember(const u16& Key);

 private:
  // Judged on the first texts: below one in eight asked again, keeping more is not worth it.
  bool WorthKeeping() const {
    constexpr size_t kJudgedAfter = 4096;
    return FLookups < kJudgedAfter || FHits * 8 >= FLookups;
  }

  uint64_t FGeneration = 0;
  uint64_t FSettings = 0;
  bool FValid = false;
  TTextMap FTexts;
  // Texts asked about and found since the memory was last emptied. Descriptions that hardly
  // repeat would fill it for nothing: once the first texts show that few come again, no more
  // are kept.
  size_t FLookups = 0;
  size_t FHits = 0;
};

}  // namespace moravex::date_recogniser
