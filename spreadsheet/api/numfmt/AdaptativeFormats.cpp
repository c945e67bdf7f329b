/*
 * Keeps a rendered number text's fill position and its sorted separator list in step as text is
 * added, removed or joined. Each edit shifts every position at or after the edit point, so later
 * inserts can still binary-search by position.
 */
#include "spreadsheet/api/numfmt/AdaptativeFormats.h"

#include <algorithm>

namespace moravex {

void TAdaptativeFormats::AddSeparator(u16v text, int32_t pos) {
  // The first entry at or after pos; for positions {2, 5} and pos 4 it points at 5, so the insert
  // keeps the order.
  auto it = std::lower_bound(Separators.begin(), Separators.end(), pos,
                             [](const TCharAndPos& s, int32_t p) { return s.Pos < p; });
  if (it != Separators.end() && it->Pos == pos) {
    it->Text = u16(text);
    return;
  }
  Separators.insert(it, TCharAndPos{pos, u16(text)});
}

void TAdaptativeFormats::AddSeparator(u16v section, int32_t index, int32_t pos) {
  if (index < 0 || static_cast<size_t>(index) >= section.size()) return;
  const size_t i = static_cast<size_t>(index);
  // A high surrogate followed by a low one is taken whole; a lone surrogate is taken as one unit.
  const bool pair = IsHighSurrogate(section[i]) && i + 1 < section.size() && IsLowSurrogate(section[i + 1]);
  AddSeparator(section.substr(i, pair ? 2 : 1), pos);
}

void TAdaptativeFormats::InsertedPosition(int32_t pos, int32_t count) {
  if (FillPos >= pos) FillPos += count;
  for (TCharAndPos& s : Separators)
    if (s.Pos >= pos) s.Pos += count;
}

// For example, FillPos 7 with three characters removed at 5 gives 4, which is below 5, so the fill
// lands at 5.
void TAdaptativeFormats::RemovedPosition(int32_t pos, int32_t count) {
  // The fill is a place between characters (the text holds no fill character), so a
  // removal moves it but never takes it away.
  if (FillPos > pos) FillPos = FillPos - count < pos ? pos : FillPos - count;
  std::vector<TCharAndPos> kept;
  kept.reserve(Separators.size());
  for (TCharAndPos& s : Separators) {
    // Only an entry exactly at pos is dropped; later entries shift left by count and keep their
    // order.
    if (s.Pos == pos) continue;
    if (s.Pos > pos) s.Pos -= count;
    kept.push_back(std::move(s));
  }
  Separators = std::move(kept);
}

void TAdaptativeFormats::Mix(const TAdaptativeFormats& other, int32_t offset) {
  // This record's own fill, when set, is kept over other's.
  if (FillPos < 0 && other.FillPos >= 0) FillPos = other.FillPos + offset;
  for (const TCharAndPos& s : other.Separators) Separators.push_back({s.Pos + offset, s.Text});
}

}  // namespace moravex
