// A numbered message table as the message units keep it: the texts listed with their
// numbers, laid out by number at compile time. A number without a text of its own answers
// with number 0, the table's internal-error text, so a raise never fails for want of one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "spreadsheet/core/StringHelpers.h"

namespace moravex {

struct TNumberedText {
  int32_t Code;
  u16v Text;
};

template <size_t Count, size_t N>
constexpr std::array<TResStringRec, Count> NumberedTable(const TNumberedText (&texts)[N]) {
  std::array<TResStringRec, Count> table{};
  for (const TNumberedText& t : texts) table[static_cast<size_t>(t.Code)].Text = t.Text;
  return table;
}

// The entry of number i: its own, or number 0's when it has no text.
template <size_t Count>
constexpr const TResStringRec* NumberedEntry(const std::array<TResStringRec, Count>& table, int32_t i) {
  const bool known = i >= 0 && static_cast<size_t>(i) < Count && !table[static_cast<size_t>(i)].Text.empty();
  return &table[known ? static_cast<size_t>(i) : 0];
}

}  // namespace moravex
