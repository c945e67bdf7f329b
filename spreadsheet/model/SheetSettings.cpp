#include "spreadsheet/model/SheetSettings.h"

#include <algorithm>
#include <bit>
#include <iterator>
#include <utility>

#include "spreadsheet/core/ExcelColor.h"

namespace moravex {

namespace {

// The length of the stretch of slots that the slot at 1-based position k counts.
size_t LowBit(size_t k) { return k & (~k + 1); }

}  // namespace

TXlsCellRange TMergedCells::operator[](int32_t index) const {
  // Steps down the tree from its widest stretch, passing every stretch that holds no more
  // live slots than are still to be passed; the slot after those passed is the one.
  const size_t size = FSlots.size();
  size_t passed = 0;
  int32_t left = index;
  for (size_t step = std::bit_floor(size); step != 0; step /= 2) {
    if (passed + step <= size && FSlots[passed + step - 1].LiveInStretch <= left) {
      passed += step;
      left -= FSlots[passed - 1].LiveInStretch;
    }
  }
  return FSlots[passed].Area;
}

const TMergedCells::TSlot& TMergedCells::SlotOf(uint32_t id) const {
  // Slots stay in the order of their ids, so a binary search finds one.
  return *std::lower_bound(FSlots.begin(), FSlots.end(), id, [](const TSlot& s, uint32_t v) { return s.Id < v; });
}

TMergedCells::TSlot& TMergedCells::SlotOf(uint32_t id) { return const_cast<TSlot&>(std::as_const(*this).SlotOf(id)); }

void TMergedCells::Append(const TXlsCellRange& area) {
  // The new slot's stretch is itself and the stretches before it that lie inside it.
  const size_t k = FSlots.size() + 1;
  int32_t live = 1;
  for (size_t j = k - 1; j > k - LowBit(k); j -= LowBit(j)) live += FSlots[j - 1].LiveInStretch;
  FSlots.push_back(TSlot{area, FNextId, true, live});
  FIndex.Add(area, FNextId++);
  ++FLive;
}

void TMergedCells::Remove(TSlot& slot) {
  FIndex.Remove(slot.Area, slot.Id);
  slot.Live = false;
  --FLive;
  for (size_t k = static_cast<size_t>(&slot - FSlots.data()) + 1; k <= FSlots.size(); k += LowBit(k))
    --FSlots[k - 1].LiveInStretch;
}

void TMergedCells::Pack() {
  std::erase_if(FSlots, [](const TSlot& s) { return !s.Live; });
  for (TSlot& slot : FSlots) slot.LiveInStretch = 1;
  for (size_t k = 1; k <= FSlots.size(); ++k)
    if (k + LowBit(k) <= FSlots.size()) FSlots[k + LowBit(k) - 1].LiveInStretch += FSlots[k - 1].LiveInStretch;
}

std::optional<TXlsCellRange> TMergedCells::AreaOf(int32_t row, int32_t col) const {
  std::vector<uint32_t> ids;
  FIndex.Overlapping(TXlsCellRange::Create(row, col, row, col), ids);
  if (ids.empty()) return std::nullopt;
  return SlotOf(ids.front()).Area;
}

void TMergedCells::Merge(TXlsCellRange area) {
  if (area.Top > area.Bottom) std::swap(area.Top, area.Bottom);
  if (area.Left > area.Right) std::swap(area.Left, area.Right);
  area.ValueFlag = true;
  if (area.Top == area.Bottom && area.Left == area.Right) return;
  // Taking in one area can make the union reach another: repeat until none overlaps. Every
  // area taken in overlaps the final union, and every area that overlaps it is taken in,
  // so which areas go does not depend on the order they are found in.
  std::vector<uint32_t> ids;
  for (FIndex.Overlapping(area, ids); !ids.empty(); FIndex.Overlapping(area, ids)) {
    for (const uint32_t id : ids) {
      TSlot& slot = SlotOf(id);
      area.Top = std::min(area.Top, slot.Area.Top);
      area.Left = std::min(area.Left, slot.Area.Left);
      area.Bottom = std::max(area.Bottom, slot.Area.Bottom);
      area.Right = std::max(area.Right, slot.Area.Right);
      Remove(slot);
    }
    ids.clear();
  }
  // Dead slots are packed away once they outnumber the live ones, so memory stays in
  // proportion to the areas held and the packing costs each removal a constant share.
  if (FSlots.size() > 2 * static_cast<size_t>(FLive) + 16) Pack();
  Append(area);
}

bool TMergedCells::UnMerge(const TXlsCellRange& range) {
  std::vector<uint32_t> ids;
  FIndex.Overlapping(range, ids);
  for (const uint32_t id : ids) {
    TSlot& slot = SlotOf(id);
    const TXlsCellRange& a = slot.Area;
    if (a.Top == range.Top && a.Left == range.Left && a.Bottom == range.Bottom && a.Right == range.Right) {
      Remove(slot);
      return true;
    }
  }
  return false;
}

void TMergedCells::UnMergeAllInRange(const TXlsCellRange& range) {
  std::vector<uint32_t> ids;
  FIndex.Overlapping(range, ids);
  for (const uint32_t id : ids) {
    TSlot& slot = SlotOf(id);
    const TXlsCellRange& a = slot.Area;
    if (range.Top <= a.Top && a.Bottom <= range.Bottom && range.Left <= a.Left && a.Right <= range.Right) Remove(slot);
  }
}

void TMergedCells::Clear() {
  FSlots.clear();
  FLive = 0;
  FIndex.Clear();
}

namespace {

// The first break at or after at, in a list const or not.
template <class List>
auto FindBreak(List& breaks, int32_t at) {
  return std::lower_bound(breaks.begin(), breaks.end(), at, [](const TPageBreak& b, int32_t v) { return b.At < v; });
}

}  // namespace

void TSheetSettings::InsertBreak(std::vector<TPageBreak>& breaks, const TPageBreak& brk) {
  const auto it = FindBreak(breaks, brk.At);
  if (it != breaks.end() && it->At == brk.At)
    *it = brk;
  else
    breaks.insert(it, brk);
}

void TSheetSettings::InsertBreaks(std::vector<TPageBreak>& breaks, std::vector<TPageBreak> added) {
  const auto byRow = [](const TPageBreak& a, const TPageBreak& b) { return a.At < b.At; };
  // Of the breaks at one row the last one given stands; a stable sort keeps them in the
  // order given, so the last of each run is the one to keep.
  std::stable_sort(added.begin(), added.end(), byRow);
  auto kept = added.begin();
  for (auto it = added.begin(); it != added.end(); ++it)
    if (std::next(it) == added.end() || std::next(it)->At != it->At) *kept++ = *it;
  added.erase(kept, added.end());
  std::vector<TPageBreak> joined;
  joined.reserve(breaks.size() + added.size());
  auto old = breaks.begin();
  for (const TPageBreak& brk : added) {
    for (; old != breaks.end() && old->At < brk.At; ++old) joined.push_back(*old);
    if (old != breaks.end() && old->At == brk.At) ++old;  // replaced by the new one
    joined.push_back(brk);
  }
  joined.insert(joined.end(), old, breaks.end());
  breaks = std::move(joined);
}

bool TSheetSettings::HasBreak(const std::vector<TPageBreak>& breaks, int32_t at) {
  const auto it = FindBreak(breaks, at);
  return it != breaks.end() && it->At == at;
}

void TSheetSettings::DeleteBreak(std::vector<TPageBreak>& breaks, int32_t at) {
  const auto it = FindBreak(breaks, at);
  if (it != breaks.end() && it->At == at) breaks.erase(it);
}

int32_t TSheetSettings::KeepLevel(const std::vector<TKeepTogether>& runs, int32_t at) {
  for (auto it = runs.rbegin(); it != runs.rend(); ++it)
    if (it->First <= at && at <= it->Last) return it->Level;
  return 0;
}

TColorPalette::TColorPalette() {
  for (int32_t i = 0; i < Size; ++i) FColors[static_cast<size_t>(i)] = DefaultPaletteColor(i);
}

bool TColorPalette::IsStandard() const {
  for (int32_t i = 0; i < Size; ++i)
    if (FColors[static_cast<size_t>(i)] != DefaultPaletteColor(i)) return false;
  return true;
}

}  // namespace moravex
