// Texts that many transactions of one statement hold alike (the dates of a day's rows, the
// payee of a merchant) kept once and shared, rather than once per row: a statement of a
// million rows would otherwise hold a million copies of a few thousand texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/OpenTable.h"
#include "platform/TextUtils.h"

namespace moravex {

// An immutable text shared by the rows that hold it; null stands for the empty text.
using TSharedText = std::shared_ptr<const u16>;

// Text as a shared text of its own (null when empty).
TSharedText MakeSharedText(u16v Text);

// Hands out one shared text for equal texts, for the life of the interner (one scan, one
// fill of the payees); the texts themselves live as long as a row holds them. Past
// kMostTexts texts or kMostUnits units kept, a new text is handed out unshared, so that a
// statement of all-different texts does not grow the table without end.
class TTextInterner {
 public:
  static constexpr size_t kMostTexts = size_t(1) << 16;
  static constexpr size_t kMostUnits = size_t(1) << 22;

  TSharedText Share(u16v Text);

 private:
  struct TSlot {
    uint64_t KeyHash = 0;
    uint32_t Index = 0;  // + 1 into FTexts; 0 marks a free slot
    bool Free() const { return Index == 0; }
    uint64_t Hash() const { return KeyHash; }
  };
  TOpenTable<TSlot> FTable;
  std::vector<TSharedText> FTexts;
  size_t FUnits = 0;
};

}  // namespace moravex
