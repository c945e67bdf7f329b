// Texts that many transactions of one statement hold alike (the dates of a day's rows, the
// payee of a merchant) kept once and shared, rather than once per row: a statement of a
// million rows would otherwise hold a million copies of a few thousand texts.
#pragma once

#include <cstddef>
#include <memory>
#include <unordered_map>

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
  // Keyed by views into the shared texts themselves, which never move.
  std::unordered_map<u16v, TSharedText> FTexts;
  size_t FUnits = 0;
};

}  // namespace moravex
